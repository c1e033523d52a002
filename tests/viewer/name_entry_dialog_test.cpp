// The name-entry dialog: an unchanged name accepted without the caller's check, a changed one judged by it
// (red with the check's message when refused), names trimmed, and validation only after setName.
#include "client/viewer/controllers/name_entry_dialog.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_name_entry_dialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the answer inside the dialog's own modal loop: posted before the run, taken by that loop.
void nameEntryAnswer(TfoAddItemDialog& dialog, std::function<void(TfoAddItemDialog&)> answer)
{
    // The zero timeout fires once the dialog's modal loop starts to process events, so this must
    // be called before execute(). The dialog is also the timer's context object: if it is
    // destroyed first, the call is dropped and the captured reference is not used. The answer has
    // to end by pressing Ok or Cancel, or execute() does not return.
    QTimer::singleShot(0, &dialog, [&dialog, answer = std::move(answer)] { answer(dialog); });
}

// Bases are constructed before members, so WithApp's setup is done by the time the dialog member,
// a widget, is built.
class NameEntryDialogTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    void SetUp() override
    {
        dialog.setLabel("Edit layout");
        // Stands in for the caller's check. It records the name as the dialog hands it over, which
        // lets the tests see both the trimming and whether the check was asked at all.
        dialog.onCheckName = [this](const std::string& name, std::string& message) {
            checked.push_back(name);
            if (name == "Taken") {
                message = "Layout name already in use";
                return false;
            }
            // Refuses without writing the message, unlike "Taken", to show what the dialog does
            // with the text it already has on display.
            if (name == "Quiet") {
                return false;
            }
            return true;
        };
    }

    TfoAddItemDialog dialog;
    std::vector<std::string> checked;
};

TEST_F(NameEntryDialogTest, FormHasItsFieldsSizesAndTexts)
{
    TfoAddItemDialog fresh;
    EXPECT_EQ(fresh.objectName(), "foAddItem");
    EXPECT_EQ(fresh.windowTitle(), "Name");
    EXPECT_EQ(fresh.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(fresh.windowFlags().testFlag(Qt::FramelessWindowHint));
    struct Row {
        const char* name;
        const char* className;
        const char* text;
        QSize maximum;
    };
    // 16777215 is Qt's QWIDGETSIZE_MAX, the default maximum, so those rows limit the height alone.
    for (const Row& row : {Row{"laName", "QCustomLabel", "Name", QSize(16777215, 25)},
                           Row{"nameField", "QCustomLineEdit", "", QSize(16777215, 25)},
                           Row{"message", "QCustomLabel", "", QSize(16777215, 30)},
                           Row{"btOk", "QCustomPushButton", "Ok", QSize(80, 25)},
                           Row{"btCancel", "QCustomPushButton", "Cancel", QSize(80, 25)}}) {
        SCOPED_TRACE(row.name);
        QWidget* widget = fresh.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        // Reading "text" as a property lets one loop cover labels, the line edit and buttons
        // without casts.
        EXPECT_EQ(widget->property("text").toString().toStdString(), row.text);
        EXPECT_EQ(widget->maximumSize(), row.maximum);
    }
    EXPECT_EQ(fresh.form().laTitleBar->maximumHeight(), 30);
}

TEST_F(NameEntryDialogTest, AnUnchangedNameIsAcceptedWithoutTheCheck)
{
    // The spaces must not count as a change: the name is compared and returned as "X", and the
    // check list stays empty.
    dialog.setName("  X ");
    nameEntryAnswer(dialog, [](TfoAddItemDialog& shown) {
        EXPECT_TRUE(shown.form().btOk->isEnabled());
        shown.form().btOk->click();
    });
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.name(), "X");
    EXPECT_TRUE(checked.empty());
    EXPECT_EQ(dialog.form().laTitleBar->text(), "Edit layout");
}

TEST_F(NameEntryDialogTest, ARefusedNameTurnsRedWithTheChecksMessage)
{
    dialog.setName("");
    nameEntryAnswer(dialog, [this](TfoAddItemDialog& shown) {
        // Empty at the start: Ok off, not red, the check not asked.
        EXPECT_FALSE(shown.form().btOk->isEnabled());
        EXPECT_TRUE(shown.form().nameField->styleSheet().isEmpty());
        EXPECT_TRUE(checked.empty());
        // Each key is judged as an edit of its own: "T" to "Take" pass, then the last key makes
        // "Taken" and is refused.
        QTest::keyClicks(shown.form().nameField, "Taken");
        EXPECT_FALSE(shown.form().btOk->isEnabled());
        EXPECT_NE(shown.form().nameField->styleSheet().indexOf("#ff0000"), -1);
        EXPECT_EQ(shown.form().message->text(), "Layout name already in use");
        // A refusal without a message leaves the last one shown.
        shown.form().nameField->setText("Quie");
        // setText does not emit textEdited, so "Quie" goes unjudged and this key press is the edit
        // that counts. Had "Quie" been judged, its acceptance would have cleared the message.
        QTest::keyClick(shown.form().nameField, Qt::Key_T, Qt::NoModifier);
        ASSERT_EQ(shown.form().nameField->text(), "Quiet");
        EXPECT_EQ(shown.form().message->text(), "Layout name already in use");
        shown.form().nameField->clear();
        QTest::keyClicks(shown.form().nameField, " Free ");
        EXPECT_TRUE(shown.form().btOk->isEnabled());
        EXPECT_TRUE(shown.form().message->text().isEmpty());
        EXPECT_TRUE(shown.form().nameField->styleSheet().isEmpty());
        shown.form().btOk->click();
    });
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.name(), "Free");
    ASSERT_FALSE(checked.empty());
    // The check is asked at every key, so the last entry is the one to compare; the trailing space
    // is gone from it.
    EXPECT_EQ(checked.back(), "Free");
}

TEST_F(NameEntryDialogTest, EditsBeforeSetNameDoNotValidate)
{
    QTest::keyClicks(dialog.form().nameField, "Taken");
    EXPECT_TRUE(checked.empty());
    // Called directly, the verdict works without a check: the dialog words the message itself from
    // the text in the field.
    dialog.showNameValidity(false);
    EXPECT_EQ(dialog.form().message->text(), "Layout name \"Taken\" already exists: choose another");
    EXPECT_FALSE(dialog.form().btOk->isEnabled());
    dialog.showNameValidity(true);
    EXPECT_TRUE(dialog.form().btOk->isEnabled());
    EXPECT_TRUE(dialog.form().message->text().isEmpty());
}

TEST_F(NameEntryDialogTest, APatternRefusesItsCharactersAndABrokenOneKeepsTheOld)
{
    dialog.setValidator("^[A-Za-z ]+$");
    dialog.setName("");
    // The validator drops the "1" as it is typed and lets the other keys through, leaving "Abc".
    QTest::keyClicks(dialog.form().nameField, "Ab1c");
    EXPECT_EQ(dialog.form().nameField->text(), "Abc");
    // An unclosed group and bracket do not compile as a pattern. The letters-and-spaces one stays
    // in force, so "x9" gives "x".
    dialog.setValidator("([");
    dialog.form().nameField->clear();
    QTest::keyClicks(dialog.form().nameField, "x9");
    EXPECT_EQ(dialog.form().nameField->text(), "x");
}

}  // namespace

namespace {

// A name typed and then erased is refused with the caller's reason (an empty name the dialog opened with
// only keeps Ok grey, as nothing was typed yet).
TEST_F(NameEntryDialogTest, AnErasedNameIsRefusedWithTheChecksReason)
{
    // Replaces the check from SetUp, which would have accepted an empty name.
    dialog.onCheckName = [this](const std::string& name, std::string& message) {
        checked.push_back(name);
        if (name.empty()) {
            message = "Profile name can't be empty: type a name";
            return false;
        }
        return true;
    };
    dialog.setName("");
    nameEntryAnswer(dialog, [this](TfoAddItemDialog& shown) {
        EXPECT_TRUE(shown.form().message->text().isEmpty()) << "nothing typed yet";
        EXPECT_TRUE(checked.empty());
        QTest::keyClicks(shown.form().nameField, "A");
        EXPECT_TRUE(shown.form().btOk->isEnabled());
        // The text is back to the one the dialog opened with, yet it is judged, because something
        // was typed in between.
        QTest::keyClick(shown.form().nameField, Qt::Key_Backspace);
        EXPECT_FALSE(shown.form().btOk->isEnabled());
        EXPECT_EQ(shown.form().message->text().toStdString(), "Profile name can't be empty: type a name");
        shown.form().btCancel->click();
    });
    EXPECT_FALSE(dialog.execute());
    // Two edits give two questions; neither opening the dialog nor Cancel adds one.
    EXPECT_EQ(checked, (std::vector<std::string>{"A", ""}));
}

}  // namespace
