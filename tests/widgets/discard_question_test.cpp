// Escape on a dialog: it closes at once while nothing was typed (or what was typed is back as it was), and
// asks first while an input holds an edit; No keeps the dialog and the edit, Yes closes it as Cancel does.
#include "client/widgets/dialogs/discard_question.h"

#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class DiscardQuestionTest : protected widgets_test::WithApp, public ::testing::Test {
protected:
    DiscardQuestionTest()
    {
        auto* layout = new QVBoxLayout(&dialog);
        name = new QLineEdit(&dialog);
        count = new QSpinBox(&dialog);
        count->setRange(0, 100);
        active = new QCheckBox(&dialog);
        layout->addWidget(name);
        layout->addWidget(count);
        layout->addWidget(active);
        DiscardQuestion& question = DiscardQuestion::watch(dialog);
        question.ask = [this] {
            ++asked;
            return answer;
        };
        QObject::connect(&dialog, &QDialog::rejected, [this] { ++rejected; });
    }

    void show() { dialog.show(); }

    void escape(QWidget* at) { QTest::keyClick(at, Qt::Key_Escape); }

    QDialog dialog;
    QLineEdit* name = nullptr;
    QSpinBox* count = nullptr;
    QCheckBox* active = nullptr;
    int asked = 0;
    bool answer = false;
    int rejected = 0;
};

TEST_F(DiscardQuestionTest, AnUntouchedDialogClosesOnEscapeWithoutAQuestion)
{
    // Filled by its owner before it shows: that is what the dialog holds, not an edit.
    name->setText(QStringLiteral("Door"));
    show();
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, AValueItsOwnerSetsAfterItShowsIsNoEdit)
{
    show();
    count->setValue(42);
    escape(count);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, TypedEditsAskAndNoKeepsTheDialogWithTheEdit)
{
    show();
    QTest::keyClicks(name, QStringLiteral("Gate"));
    escape(name);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Gate"));
    answer = true;
    escape(name);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, EachKindOfInputCountsAsAnEdit)
{
    show();
    QTest::keyClick(count, Qt::Key_Up);
    EXPECT_TRUE(DiscardQuestion::watch(dialog).edited());
    QTest::keyClick(count, Qt::Key_Down);
    EXPECT_FALSE(DiscardQuestion::watch(dialog).edited());
    active->click();
    EXPECT_TRUE(DiscardQuestion::watch(dialog).edited());
    active->click();
    EXPECT_FALSE(DiscardQuestion::watch(dialog).edited());
}

TEST_F(DiscardQuestionTest, AnEditTypedBackIsNone)
{
    show();
    QTest::keyClicks(name, QStringLiteral("x"));
    QTest::keyClick(name, Qt::Key_Backspace);
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, ARowAddedAfterTheFirstInputIsAnEdit)
{
    show();
    // The first input (a click that adds a row, say) takes what the dialog held.
    QTest::keyClick(name, Qt::Key_Home);
    auto* added = new QLineEdit(&dialog);
    dialog.layout()->addWidget(added);
    added->show();
    escape(name);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rejected, 0);
}

TEST_F(DiscardQuestionTest, ShownAgainItStartsFromWhatItHoldsThen)
{
    show();
    QTest::keyClicks(name, QStringLiteral("Gate"));
    dialog.hide();
    show();
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

}  // namespace
