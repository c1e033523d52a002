// The new-layout dialog: the name handed to the owner's check and back, the templates with the layouts to
// copy, the monitors offered, and what a run resets and keeps.
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_new_layout_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace layouts_test;

namespace {

// A model whose notification stands for the monitors model.
class NewLayoutMonitorsModel : public GenericModel {
public:
    // Public so that a test can swap the list and pass the same model to update() again.
    std::vector<NewLayoutMonitor> monitors;
};

// The dialog is a member, so it lives through several run() calls of one test; that is how the
// tests see what a run resets and what it keeps.
class NewLayoutDialogTest : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        // update() is given models of different kinds, and this callback tells them apart. False
        // means the model is not a monitors model and leaves the output untouched, as for the
        // LayoutModel in the copies test. A null model also gives false, since dynamic_cast of
        // null is null.
        dialog.monitorsOf = [](const GenericModel* model, std::vector<NewLayoutMonitor>& out) {
            const auto* monitors = dynamic_cast<const NewLayoutMonitorsModel*>(model);
            if (monitors == nullptr) {
                return false;
            }
            out = monitors->monitors;
            return true;
        };
        // Records the question and gives no verdict. A test that wants Ok enabled has to call
        // showNameValidity(true) itself, as the owner would.
        dialog.onCheckName = [this](const std::string& name) { checked.push_back(name); };
        dialog.init();
    }

    // Runs the dialog; the answer acts on it before Ok or Cancel.
    bool run(const std::function<void(TfoNewLayoutDialog&)>& answer)
    {
        // The runner takes the place of the modal loop, so the answer is called directly and no
        // timer is needed. The result is read after the answer, because the click on Ok or Cancel
        // is what sets it. The cast holds as long as the dialog run in this scope is a
        // TfoNewLayoutDialog.
        modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
            answer(static_cast<TfoNewLayoutDialog&>(shown));
            return shown.result();
        });
        // The runner is a local, destroyed after the return expression is evaluated, so it is in
        // place for the whole of execute().
        return dialog.execute();
    }

    TfoNewLayoutDialog dialog;
    std::vector<std::string> checked;
};

TEST_F(NewLayoutDialogTest, FormWidgetsHaveTheirClassesTextsAndOrder)
{
    struct Row {
        const char* name;
        const char* className;
        const char* text;
        bool enabled;
    };
    const Row rows[] = {
        {"laTitleBar", "QCustomLabel", "New Layout", true},
        {"laName", "QCustomLabel", "Name", true},
        {"edLayoutName", "QCustomLineEdit", "", true},
        {"tbResolutions", "QCustomSlider", "", true},
        {"laResolution", "QCustomLabel", "800 x 600", true},
        {"cxFullResolution", "QCheckBox", "Full Resolution", true},
        {"rbCreateEmpty", "QRadioButton", "Create empty layout", true},
        {"rbCreateTemplate", "QRadioButton", "Create from template", true},
        {"laTemplate", "QLabel", "Template", false},
        {"rbGenerateLayout", "QRadioButton", "Generate layout", true},
        {"cbIncludeControls", "QCheckBox", "Include Live/Playback controls", false},
        {"laVideoFit", "QLabel", "Video fit:", false},
        {"btOK", "QCustomPushButton", "Ok", true},
        {"btCancel", "QCustomPushButton", "Cancel", true},
    };
    // A dialog without init(), unlike the fixture's own, so the rows describe the form as it is
    // built.
    TfoNewLayoutDialog fresh;
    EXPECT_EQ(fresh.objectName(), "foNewLayout");
    EXPECT_EQ(fresh.windowTitle(), "New layout");
    EXPECT_EQ(fresh.maximumWidth(), 351);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = fresh.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        QString text = widget->property("text").toString();
        EXPECT_EQ(text.toStdString(), row.text);
    }
    EXPECT_EQ(fresh.form().tbResolutions->maximum(), 18);
    EXPECT_EQ(fresh.form().tbResolutions->pageStep(), 1);
    EXPECT_EQ(fresh.form().laQuestionmark->toolTipDuration(), 30000);
    EXPECT_EQ(fresh.form().cbVideoFit->count(), 3);
    const char* order[] = {"edLayoutName",      "cbMonitors", "rbCreateEmpty", "rbCreateTemplate", "cbTemplates",
                           "rbGenerateLayout",  "rbLive",     "rbPlayback",    "sbLayoutRows",     "sbLayoutColumns",
                           "cbIncludeControls", "btOK",       "btCancel"};
    // Compares neighbours: 13 names make 12 pairs, and the bound i + 1 keeps order[i + 1] inside
    // the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        // The focus chain links every widget of the window, also those that Tab does not stop at,
        // such as labels. The loop below steps over them to the next real stop. Disabled widgets
        // keep their place in the chain, so cbIncludeControls can be checked although it starts
        // disabled.
        QWidget* next = fresh.findChild<QWidget*>(order[i])->nextInFocusChain();
        // Qt's own parts (a spin box's line edit) belong to the widget before them.
        while ((next->focusPolicy() & Qt::TabFocus) == 0 || next->objectName().startsWith("qt_")) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, fresh.findChild<QWidget*>(order[i + 1]));
    }
    // After init the dialog is frameless and waits for a name.
    fresh.init();
    EXPECT_TRUE(fresh.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(fresh.form().laWarning->isHidden());
    EXPECT_FALSE(fresh.form().btOK->isEnabled());
}

TEST_F(NewLayoutDialogTest, ATypedNameIsJudgedAndReturnedTrimmed)
{
    const bool accepted = run([](TfoNewLayoutDialog& shown) {
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        QTest::keyClicks(shown.form().edLayoutName, "  Foo  ");
        // Ok waits for the owner's verdict.
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        // The test speaks for the owner here; a typed name alone leaves Ok disabled.
        shown.showNameValidity(true);
        EXPECT_TRUE(shown.form().btOK->isEnabled());
        EXPECT_TRUE(shown.form().laWarning->isHidden());
        shown.form().btOK->click();
    });
    EXPECT_TRUE(accepted);
    ASSERT_FALSE(checked.empty());
    // Compares the last question, as earlier keys may have asked about shorter names. The text
    // ends with two spaces, which must not reach the owner.
    EXPECT_EQ(checked.back(), "Foo");
    EXPECT_EQ(dialog.layoutName(), "Foo");
}

TEST_F(NewLayoutDialogTest, ARefusedOrErasedNameKeepsOkDisabled)
{
    run([](TfoNewLayoutDialog& shown) {
        QTest::keyClicks(shown.form().edLayoutName, "Lobby");
        shown.showNameValidity(false);
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        EXPECT_FALSE(shown.form().laWarning->isHidden());
        EXPECT_EQ(shown.form().laWarning->text(), "Layout name \"Lobby\" already exists: choose another");
        // Selecting the whole text first makes the erasure a single edit, from "Lobby" straight to
        // empty.
        shown.form().edLayoutName->selectAll();
        QTest::keyClick(shown.form().edLayoutName, Qt::Key_Backspace);
        EXPECT_FALSE(shown.form().laWarning->isHidden());
        EXPECT_EQ(shown.form().laWarning->text(), "Layout name can't be empty: type a name");
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        // Spaces alone, and a pasted page, are refused with their reasons before the owner is asked.
        QTest::keyClicks(shown.form().edLayoutName, "   ");
        EXPECT_EQ(shown.form().laWarning->text(), "Layout name can't be empty: type a name");
        // setText does not emit textEdited, so the signal is sent by hand below to stand for a
        // paste. The 10000 characters are well over the limit of 256.
        shown.form().edLayoutName->setText(QString(10000, QLatin1Char('l')));
        emit shown.form().edLayoutName->textEdited(shown.form().edLayoutName->text());
        EXPECT_EQ(shown.form().laWarning->text(), "Layout name is too long: at most 256 characters");
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        shown.form().btCancel->click();
    });
    ASSERT_FALSE(checked.empty());
    // "Lobby" is still the last question after the erased, the blank and the overlong text, so
    // none of the three got as far as the owner.
    EXPECT_EQ(checked.back(), "Lobby") << "the owner is not asked about a refused name";
}

TEST_F(NewLayoutDialogTest, LayoutsAreOfferedAsCopiesBesideTheBuiltInTemplates)
{
    LayoutModel layouts;
    LayoutInfo copy;
    // Deliberately the name of a built-in template. The two entries read the same and differ in
    // their data: 9 for the built-in at index 1, 31 for the copy at index 9.
    copy.name = "Live 9+1";
    layouts.layouts = {copy};
    // The list is filled before the run and has to survive the reset that execute() makes.
    dialog.update(&layouts);
    run([](TfoNewLayoutDialog& shown) {
        QComboBox& templates = *shown.form().cbTemplates;
        // Nine built-in templates and the one layout to copy, which comes after them.
        ASSERT_EQ(templates.count(), 10);
        EXPECT_EQ(templates.itemText(0), "Live 1+12");
        EXPECT_EQ(templates.itemText(1), "Live 9+1");
        EXPECT_EQ(templates.itemData(1).toInt(), 9);
        EXPECT_EQ(templates.itemText(3), "Event Live+Playback+Controls");
        EXPECT_EQ(templates.itemData(3).toInt(), 32);
        EXPECT_EQ(templates.itemText(9), "Live 9+1");
        EXPECT_EQ(templates.itemData(9).toInt(), 31);
        // With the name field empty, a template names the layout.
        shown.form().rbCreateTemplate->click();
        EXPECT_TRUE(templates.isEnabled());
        EXPECT_FALSE(shown.form().cbVideoFit->isEnabled());
        // Setting the index from code does not emit activated, the signal of a choice by the user,
        // so the test sends it itself.
        templates.setCurrentIndex(9);
        emit templates.activated(9);
        EXPECT_EQ(shown.form().edLayoutName->text(), "Live 9+1");
        shown.showNameValidity(true);
        shown.form().btOK->click();
    });
    // Exactly one question, with the full name: a name taken from a template goes to the owner's
    // check just as a typed one does.
    EXPECT_EQ(checked, std::vector<std::string>{"Live 9+1"});
    EXPECT_TRUE(dialog.isFromTemplate());
    // The id separates the copy from the built-in template of the same name, which would give 9.
    EXPECT_EQ(dialog.templateId(), 31);
    EXPECT_EQ(dialog.templateName(), "Live 9+1");

    // A name the operator typed stays when a template is picked.
    run([](TfoNewLayoutDialog& shown) {
        // The exact text "Mine" further down also shows that the "Live 9+1" of the previous run
        // was cleared.
        QTest::keyClicks(shown.form().edLayoutName, "Mine");
        shown.form().cbTemplates->setCurrentIndex(4);
        emit shown.form().cbTemplates->activated(4);
        EXPECT_EQ(shown.form().edLayoutName->text(), "Mine");
        shown.form().btCancel->click();
    });
}

TEST_F(NewLayoutDialogTest, OnlyLocalMonitorsInUseAreOffered)
{
    NewLayoutMonitorsModel monitors;
    // "Monitor 2" drops out through its false flag, "Remote" through its 2 where the local ones
    // have 0. "Monitor 1" and "Monitor 3" remain.
    monitors.monitors = {{"Monitor 1", "0", 0, true},
                         {"Monitor 2", "1", 0, false},
                         {"Remote", "r", 2, true},
                         {"Monitor 3", "2", 0, true}};
    dialog.update(&monitors);
    ASSERT_EQ(dialog.form().cbMonitors->count(), 2);
    EXPECT_EQ(dialog.form().cbMonitors->itemText(1), "Monitor 3");
    // Rows of the box are not rows of the model: box row 1 is "Monitor 3" with tag "2", while
    // model row 1 has tag "1".
    dialog.form().cbMonitors->setCurrentIndex(1);
    EXPECT_EQ(dialog.monitorTag(), "2");
    EXPECT_EQ(dialog.monitorName(), "Monitor 3");

    monitors.monitors = {{"Remote", "r", 2, true}};
    // A second update replaces the entries and does not add to them. With nothing left to offer
    // the tag is empty, not the "2" chosen before.
    dialog.update(&monitors);
    EXPECT_EQ(dialog.form().cbMonitors->count(), 0);
    EXPECT_EQ(dialog.monitorTag(), "");
}

TEST_F(NewLayoutDialogTest, GridChoicesSurviveTheNextRunWhileTheRestIsReset)
{
    run([](TfoNewLayoutDialog& shown) {
        EXPECT_EQ(shown.form().sbLayoutRows->minimum(), 1);
        EXPECT_EQ(shown.form().sbLayoutRows->maximum(), 8);
        EXPECT_EQ(shown.form().sbLayoutColumns->maximum(), 8);
        // The three ways to create a layout enable their own inputs: this one opens the grid
        // fields and closes the template box.
        shown.form().rbGenerateLayout->click();
        EXPECT_TRUE(shown.form().wiRowsColumns->isEnabled());
        EXPECT_FALSE(shown.form().cbTemplates->isEnabled());
        shown.form().sbLayoutRows->setValue(3);
        shown.form().sbLayoutColumns->setValue(4);
        shown.form().rbPlayback->click();
        shown.form().cxFullResolution->setChecked(true);
        QTest::keyClicks(shown.form().edLayoutName, "Grid");
        shown.showNameValidity(true);
        shown.form().btOK->click();
    });
    // The getters still give the accepted choices after the run; the reset comes with the next
    // execute().
    EXPECT_TRUE(dialog.isGenerateLayout());
    EXPECT_FALSE(dialog.isLive());
    EXPECT_TRUE(dialog.isFullResolution());
    run([](TfoNewLayoutDialog& shown) {
        EXPECT_EQ(shown.form().sbLayoutRows->value(), 3);
        EXPECT_EQ(shown.form().sbLayoutColumns->value(), 4);
        // Live or playback is kept while the way of creating goes back to empty, so the two sets
        // of radio buttons are independent of each other.
        EXPECT_TRUE(shown.form().rbPlayback->isChecked());
        EXPECT_TRUE(shown.form().rbCreateEmpty->isChecked());
        EXPECT_FALSE(shown.form().wiRowsColumns->isEnabled());
        EXPECT_FALSE(shown.form().cxFullResolution->isChecked());
        EXPECT_TRUE(shown.form().edLayoutName->text().isEmpty());
        EXPECT_FALSE(shown.form().btOK->isEnabled());
        shown.form().btCancel->click();
    });
    // The second run was cancelled with the grid fields disabled, and the counts are still those
    // of the first.
    EXPECT_EQ(dialog.rowCount(), 3);
    EXPECT_EQ(dialog.columnCount(), 4);
}

TEST_F(NewLayoutDialogTest, AGrooveClickTruncatesAndReportsTheResolution)
{
    int reports = 0;
    dialog.onResolutionChanged = [&] { ++reports; };
    // The position is cut, not rounded: 10.8 gives index 10, where rounding would give 11. The
    // callback carries no value, so its receiver has to ask resolutionIndex().
    dialog.setResolutions(10.8);
    EXPECT_EQ(dialog.resolutionIndex(), 10);
    EXPECT_EQ(reports, 1);
    // The owner passes the size back in, and the dialog just formats it for the label.
    dialog.showResolution(1920, 1080);
    EXPECT_EQ(dialog.form().laResolution->text(), "1920 x 1080");
}

}  // namespace
