// The layout controller in setup mode over the layout editor's real forms: a layout created through the
// new-layout dialog, a panel shown in the layout manager and moved through its fields, a duplicate name
// refused, and an event-history panel's settings edited through their dialog.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/editor/event_history_dialog.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_event_history_dialog.h"
#include "ui_layout_manager.h"
#include "ui_name_entry_dialog.h"
#include "ui_new_layout_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using controller_test::ControllerTestMonitor;

// A layout "Side" (800 x 600, fixed) with a live panel at (0, 0) and an event-history panel at (400, 0), and an
// empty layout "Hall".
std::string realViewsLayouts()
{
    // The values are the starting points the tests assert. FixedResolution=1 and HasTargetMode=1
    // on "Side" let the settings test click both boxes off, and type 18 is the code the retyping
    // test expects to find unchanged after a refusal. 800 x 600 is also the first entry of the
    // fixture's resolution list.
    return "[Hall]\r\nid=Hall-id\r\nVersion=2\r\nWidth=800\r\nHeight=600\r\nFixedResolution=1\r\nPanelCount=0\r\n\r\n"
           "[Side]\r\nid=Side-id\r\nVersion=2\r\nWidth=800\r\nHeight=600\r\nFixedResolution=1\r\nHasTargetMode=1\r\n"
           "PanelCount=2\r\n"
           "Panel.1.Type=1\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=200\r\nPanel.1.Height=150\r\n"
           "Panel.1.Name=Live\r\nPanel.1.Id=1\r\n"
           "Panel.2.Type=18\r\nPanel.2.Left=400\r\nPanel.2.Top=0\r\nPanel.2.Width=200\r\nPanel.2.Height=150\r\n"
           "Panel.2.Name=History\r\nPanel.2.Id=2\r\n\r\n";
}

// Runs the controller against real forms, with a recorded question and warning callback in place
// of message boxes. The raw form pointers are borrowed: the controller's hooks own the forms, so
// the pointers are valid only as long as the hooks keep them.
class LayoutEditingRealViewsTest : public ::testing::Test, protected layouts_test::WithApp {
protected:
    // The order matters: each raw pointer is taken before its unique_ptr is moved away, and the
    // forms are in the hooks before init runs. The manager and the new-layout dialog are attached
    // to the layout model before the layouts are read, so they are already listening when "Hall"
    // and "Side" arrive.
    LayoutEditingRealViewsTest()
    {
        controller.hooks().userName = "u";
        auto managerForm = std::make_unique<TfoLayoutManagerView>();
        manager = managerForm.get();
        manager->observe(controller.hooks().layoutModel);
        controller.hooks().layoutManager = std::move(managerForm);
        auto newLayoutForm = std::make_unique<TfoNewLayoutDialog>();
        newLayout = newLayoutForm.get();
        newLayout->init();
        controller.hooks().layoutModel.addView(newLayout);
        controller.hooks().newLayoutDialog = std::move(newLayoutForm);
        controller.hooks().nameDialog = std::make_unique<TfoAddItemDialog>();
        auto historyForm = std::make_unique<TfoEventHistorySettingsDialog>();
        history = historyForm.get();
        controller.hooks().eventHistorySettings = std::move(historyForm);
        controller.hooks().monitors.push_back(&m1);
        m1.selected = true;
        controller.hooks().clientResolutions = {{800, 600}, {1280, 720}, {1920, 1080}};
        // Answers yes to each question, so the deletions in these tests go ahead; the recorded
        // texts show what was asked.
        controller.hooks().askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return true;
        };
        controller.hooks().showWarning = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        controller.init();
        controller.layoutsStore().setText(realViewsLayouts());
        controller.setEditMode(true);
        // Set directly on the hooks, so the controller treats the manager as open although
        // setLayoutManagerMode is not called.
        controller.hooks().layoutManagerMode = true;
        controller.placement().showLayout(controller.hooks().layouts.findByName("Side"), &m1, false, true);
        m1.window()->resize(900, 700);
        m1.window()->show();
        // Drops what the set-up itself logged, so the audit checks see just the lines a test
        // causes.
        capture->clear();
    }
    // Unhooks everything while all of it still exists. The model holds plain pointers to the two
    // views, so they are removed before the controller destroys the forms. m1 is declared after
    // the controller and is therefore destroyed before it, which is why the monitor list is
    // emptied and the monitors give up their layouts here, ahead of clearLayouts.
    ~LayoutEditingRealViewsTest() override
    {
        controller.hooks().layoutModel.removeView(newLayout);
        controller.hooks().layoutModel.removeView(manager);
        controller.editor().clearViewCallbacks();
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
        // The registry is one shared instance, so layout records (1) and panel records (2) left in
        // it would be seen by the next test.
        for (const int kind : {1, 2}) {
            ConfigCtrlRegistry::instance().clear(kind);
        }
    }

    // Keeps the user lines that carry the Setup field, in the order they were logged, for example
    // "u;CreatedLayout;Operator;Setup;LayoutName=Lobby"; the leading "u" is the user name given in
    // the constructor.
    std::vector<std::string> setupLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user" && line.text.find(";Setup;") != std::string::npos) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    // Declared first, so it exists before the controller is built and outlives it.
    vexor::test::ScopedLogCapture capture;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
    std::vector<ControllerTestMonitor*> all;
    ControllerTestMonitor m1{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    TfoLayoutManagerView* manager = nullptr;  // Owned by the controller.
    TfoNewLayoutDialog* newLayout = nullptr;
    TfoEventHistorySettingsDialog* history = nullptr;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;
};

TEST_F(LayoutEditingRealViewsTest, ALayoutNamedInTheDialogIsCreatedAndListed)
{
    std::vector<bool> okStates;
    // The runner has to be in place before the button is clicked: the click opens the dialog, and
    // this function then plays the operator and supplies the dialog's result. The cast relies on
    // the new-layout dialog being the one that opens.
    modal_dialogs::ScopedModalRunner typeName([&](QDialog& dialog) {
        auto& shown = static_cast<TfoNewLayoutDialog&>(dialog);
        // Shown, as a modal run shows it: the controller answers the visible dialog.
        shown.show();
        // Sends one key event per character, as typing does; the button's state is read once the
        // whole name is in.
        QTest::keyClicks(shown.form().edLayoutName, "side");
        okStates.push_back(shown.form().btOK->isEnabled());
        shown.form().edLayoutName->clear();
        QTest::keyClicks(shown.form().edLayoutName, "  Lobby  ");
        okStates.push_back(shown.form().btOK->isEnabled());
        // Qt ignores click() on a disabled button, so the dialog is accepted only if the name was
        // judged free.
        shown.form().btOK->click();
        return dialog.result();
    });
    manager->form().btNewLayout->click();
    // A case-only duplicate of "Side" is refused; "Lobby" is judged free.
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    ASSERT_NE(controller.hooks().layouts.findByName("Lobby"), nullptr);
    // Exactly one line: the refused "side" leaves no trace, and the spaces typed around "Lobby"
    // are gone.
    EXPECT_EQ(setupLines(), std::vector<std::string>{"u;CreatedLayout;Operator;Setup;LayoutName=Lobby"});
    EXPECT_NE(manager->form().cbLayouts->findText("Lobby"), -1);
    EXPECT_NE(manager->form().cbLayouts->findText("Side"), -1);
}

// The shown layout renamed through the real name dialog (a case-only duplicate of "Hall" and an empty name keep
// OK disabled), then deleted through the manager's button after its question: both audit lines, and the
// manager's list follows.
TEST_F(LayoutEditingRealViewsTest, ALayoutRenamedInTheNameDialogAndDeletedFromTheManager)
{
    // The operator picks "Side" in the manager's list (its first row is empty).
    QComboBox* layouts = manager->form().cbLayouts;
    const int side = layouts->findText("Side");
    // Rules out both -1, which means not found, and row 0, the empty entry.
    ASSERT_GT(side, 0);
    layouts->setCurrentIndex(side);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test sends it by
    // hand.
    emit layouts->activated(side);
    std::vector<bool> okStates;
    QString shownName;
    modal_dialogs::ScopedModalRunner typeName([&](QDialog& dialog) {
        auto& shown = static_cast<TfoAddItemDialog&>(dialog);
        shown.show();
        shownName = shown.form().nameField->text();
        // The field is cleared before each entry, so the empty string, which types nothing, is
        // judged as an empty field. The three entries give false, false and true.
        for (const char* typed : {"hall", "", "  Gate  "}) {
            shown.form().nameField->clear();
            QTest::keyClicks(shown.form().nameField, typed);
            okStates.push_back(shown.form().btOk->isEnabled());
        }
        shown.form().btOk->click();
        return dialog.result();
    });
    manager->form().btEditLayout->click();
    EXPECT_EQ(shownName, "Side");
    EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(controller.hooks().layouts.findByName("Side"), nullptr);
    ASSERT_NE(controller.hooks().layouts.findByName("Gate"), nullptr);
    EXPECT_EQ(layouts->findText("Side"), -1);
    EXPECT_EQ(layouts->currentText(), "Gate");

    // Nothing is picked again: the list followed the rename, so the button acts on "Gate". No
    // callback reports macros or multi-layouts using it, so the question is the plain one.
    manager->form().btDeleteLayout->click();
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete this layout?"});
    EXPECT_EQ(controller.hooks().layouts.findByName("Gate"), nullptr);
    EXPECT_EQ(layouts->findText("Gate"), -1);
    EXPECT_EQ(setupLines(),
              (std::vector<std::string>{"u;ChangedLayoutName;Operator;Setup;OldLayoutName=Side;NewLayoutName=Gate",
                                        "u;DeletedLayout;Operator;Setup;LayoutName=Gate"}));
}

// The layout-level settings through the manager's controls reach the picked layout and its model record: grid
// shown at 30, target mode off, the third resolution, full resolution off.
TEST_F(LayoutEditingRealViewsTest, LayoutSettingsFromTheManagersControlsReachTheLayoutAndItsRecord)
{
    QComboBox* layouts = manager->form().cbLayouts;
    const int row = layouts->findText("Side");
    ASSERT_GT(row, 0);
    layouts->setCurrentIndex(row);
    emit layouts->activated(row);
    auto& form = manager->form();
    // A click toggles a box, so both must start checked for the clicks below to turn them off. The
    // grid button's state is not assumed; it is clicked only when off.
    ASSERT_TRUE(form.cxHasTargetMode->isChecked());
    ASSERT_TRUE(form.cxFullResolution->isChecked());
    if (!form.cxShowGridButton->isChecked()) {
        form.cxShowGridButton->click();
    }
    // Slider steps are tens: position 3 gives a grid size of 30.
    form.tbGridSize->setValue(3);
    emit form.tbGridSize->activated(3);
    form.cxHasTargetMode->click();
    // Index 2 of the fixture's resolutions, counted from 0, is 1920 x 1080; the record keeps the
    // index while the layout takes the width and height.
    form.tbResolutions->setValue(2);
    form.cxFullResolution->click();

    TLayout* side = controller.hooks().layouts.findByName("Side");
    EXPECT_EQ(form.laGridSizeValue->text(), "30");
    EXPECT_EQ(side->gridSize, 30);
    EXPECT_TRUE(side->snapToGrid);
    EXPECT_FALSE(side->hasTargetMode);
    EXPECT_EQ(side->width, 1920);
    EXPECT_EQ(side->height, 1080);
    EXPECT_FALSE(side->fixedResolution);
    // Picking "Side" in the list also selected its record in the model, so the same changes are
    // looked for there.
    const LayoutInfo* record = controller.hooks().layoutModel.getSelectedLayout();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "Side");
    EXPECT_EQ(record->gridSize, 30);
    EXPECT_TRUE(record->snapToGrid);
    EXPECT_FALSE(record->hasTargetMode);
    EXPECT_EQ(record->resolutionIndex, 2);
    EXPECT_FALSE(record->fixedResolution);
}

TEST_F(LayoutEditingRealViewsTest, ASelectedPanelIsShownAndMovedThroughTheManagersFields)
{
    TLayout* side = controller.hooks().layouts.findByName("Side");
    TfoViewerPanel* live = side->panels.findByNumber(1);
    ASSERT_NE(live, nullptr);
    // Selecting takes three steps: the panel is flagged, the layout is told which panel is
    // current, and the manager's fields are filled from it.
    live->setSelected(true);
    side->setSelectedPanel(live);
    controller.editor().loadPanelIntoManager(live);
    EXPECT_EQ(manager->getPanelType(), 1);
    EXPECT_EQ(manager->getPanelName(), "Live");
    EXPECT_EQ(manager->form().edWidth->text(), "200");
    // isHidden is used because isVisible would also be false whenever a parent window is not
    // shown.
    EXPECT_FALSE(manager->form().paDeviceControls->isHidden());

    manager->form().edLeft->setText("100");
    // setText does not emit editingFinished, so the signal that commits the typed value is sent by
    // hand. Left 100 plus width 200 ends at 300, well inside the 800-wide layout, so the value is
    // taken as typed.
    emit manager->form().edLeft->editingFinished();
    EXPECT_EQ(live->geometry().left(), 100);
    EXPECT_EQ(manager->getPosition().x(), 100);
}

// Through the manager's own controls: the live panel retyped in the type list becomes an event list at its place, a
// second event list is refused with the warning and the list shows the kind again; a new panel beside the
// event list is a live one; the delete button removes the selected panel after its question.
TEST_F(LayoutEditingRealViewsTest, PanelsRetypedAddedAndDeletedThroughTheManagersControls)
{
    TLayout* side = controller.hooks().layouts.findByName("Side");
    TfoViewerPanel* live = side->panels.findByNumber(1);
    ASSERT_NE(live, nullptr);
    const QPoint place = live->pos();
    live->setSelected(true);
    side->setSelectedPanel(live);
    controller.editor().loadPanelIntoManager(live);
    QComboBox* types = manager->form().cbPanelType;
    // Rows are found by the type code stored as item data, not by their text. A failed ASSERT in
    // here leaves just this lambda, not the test.
    const auto chooseType = [types](int code) {
        const int row = types->findData(code);
        ASSERT_GE(row, 0) << code;
        types->setCurrentIndex(row);
        emit types->activated(row);
    };
    chooseType(3);
    // Each panel kind is a class of its own, so retyping puts a new object in the layout. It is
    // fetched through selectedPanel, and live must not be used from here on.
    TfoViewerPanel* events = side->selectedPanel;
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->getPanelType(), 3);
    EXPECT_EQ(events->pos(), place);
    EXPECT_EQ(manager->getPanelType(), 3);
    EXPECT_TRUE(warnings.empty());

    // This local hides the fixture's history member, which is the settings dialog.
    TfoViewerPanel* history = side->panels.findByNumber(2);
    ASSERT_NE(history, nullptr);
    history->setSelected(true);
    side->setSelectedPanel(history);
    controller.editor().loadPanelIntoManager(history);
    chooseType(3);
    EXPECT_EQ(warnings, std::vector<std::string>{"A panel of this type already exists. \nIt is not possible to have "
                                                 "two panels of this type."});
    EXPECT_EQ(history->getPanelType(), 18);
    // The list was set to 3 by the choice, so reading 18 shows that the refusal put it back.
    EXPECT_EQ(manager->getPanelType(), 18);

    // The event list becomes current again because a new panel takes after the selected one; a
    // layout holds one event list at most, so the result is a live panel.
    events->setSelected(true);
    side->setSelectedPanel(events);
    controller.editor().loadPanelIntoManager(events);
    const int before = side->panels.Count();
    manager->form().btNewPanel->click();
    ASSERT_EQ(side->panels.Count(), before + 1);
    TfoViewerPanel* made = side->selectedPanel;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPanelType(), 1);
    EXPECT_EQ(manager->getPanelType(), 1);

    // The new panel was selected when it was made, so it is the one deleted. The count returns to
    // its earlier value and no other panel takes over the selection.
    manager->form().btDeletePanel->click();
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete this panel?"});
    EXPECT_EQ(side->panels.Count(), before);
    EXPECT_EQ(side->selectedPanel, nullptr);
}

TEST_F(LayoutEditingRealViewsTest, AnEventHistoryPanelsSettingsAreEditedInTheirDialog)
{
    TLayout* side = controller.hooks().layouts.findByName("Side");
    auto* panel = qobject_cast<TfoViewerPanelEventHistory*>(side->panels.findByNumber(2));
    ASSERT_NE(panel, nullptr);
    panel->setSelected(true);
    side->setSelectedPanel(panel);
    controller.editor().loadPanelIntoManager(panel);
    ASSERT_FALSE(manager->form().paEventHistorySettings->isHidden());
    // Plays the operator in the dialog. Accepting it is what carries the values over to the panel:
    // the text "5" becomes history id 5, and the ticked box becomes the event name "Motion".
    modal_dialogs::ScopedModalRunner answer([](QDialog& dialog) {
        auto& shown = static_cast<TfoEventHistorySettingsDialog&>(dialog);
        shown.form().edId->setText("5");
        shown.form().cxMotion->setChecked(true);
        shown.form().btOk->click();
        return dialog.result();
    });
    manager->form().btEventHistorySettings->click();
    EXPECT_EQ(panel->settings.historyId, 5);
    // Comparing the whole list also shows that no other event was switched on.
    EXPECT_EQ(panel->settings.enabledEvents.lines, std::vector<std::string>{"Motion"});
}

}  // namespace
