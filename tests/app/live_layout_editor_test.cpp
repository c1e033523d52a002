// The live mode's layout controller with the layout editor's real forms: the program makes them, the
// controller sets them up and answers them, the new-layout dialog lists the monitors model's screens in use,
// the multi-layout controller opens its editor from the manager, and every view leaves its model before the
// model or the view goes.
#include "client/app/live_layout_editor.h"
#include "client/app/setup/setup_layouts_page.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/editor/event_history_dialog.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/map_item_font_style_dialog.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/app/live_mode_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The form's widget of that name; the test fails on a missing one.
template <typename Widget>
Widget* child(QWidget* form, const char* name)
{
    auto* widget = form->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

bool registeredWith(const GenericModel& model, const GenericView* view)
{
    const auto& views = model.registeredViews();
    return std::find(views.begin(), views.end(), view) != views.end();
}

class LiveLayoutEditorTest : public live_test::LiveModeFixture {
protected:
    ~LiveLayoutEditorTest() override
    {
        viewer.reset();
        for (const int kind : {1, 2}) {
            ConfigCtrlRegistry::instance().clear(kind);
        }
    }

    TKovaMonitor* addScreen(const std::string& name, const std::string& tag, bool inUse)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setNotify(false);
        monitor->setType(ILayoutMonitorView::kLocalScreen);
        monitor->setTag(tag);
        monitor->setName(name);
        monitor->setActive(inUse);
        monitors.model().monitors.Add(monitor);
        return monitor;
    }

    TfoLayoutManagerView* manager() const
    {
        return dynamic_cast<TfoLayoutManagerView*>(layouts().hooks().layoutManager.get());
    }
    TfoNewLayoutDialog* newLayout() const
    {
        return dynamic_cast<TfoNewLayoutDialog*>(layouts().hooks().newLayoutDialog.get());
    }
    TCtrlLayout& layouts() const { return *viewer->ctrlLayout; }
};

TEST_F(LiveLayoutEditorTest, TheControllerHoldsTheRealDialogsSetUpByItsInit)
{
    makeAndInit();
    ASSERT_NE(newLayout(), nullptr);
    EXPECT_NE(dynamic_cast<TfoAddItemDialog*>(layouts().hooks().nameDialog.get()), nullptr);
    auto* history = dynamic_cast<TfoEventHistorySettingsDialog*>(layouts().hooks().eventHistorySettings.get());
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->windowFlags().testFlag(Qt::FramelessWindowHint));
    for (QWidget* dialog : {static_cast<QWidget*>(newLayout()), static_cast<QWidget*>(history)}) {
        EXPECT_EQ(dialog->parentWidget(), nullptr);
    }
    EXPECT_TRUE(static_cast<bool>(newLayout()->onCheckName));
    EXPECT_FALSE(layouts().hooks().layoutModel.resolutions.items.empty());
    EXPECT_TRUE(registeredWith(layouts().hooks().layoutModel, newLayout()));
    EXPECT_TRUE(registeredWith(monitors.model(), newLayout()));
}

// The manager is made when the editor first asks for it, long after the controller's init and the layouts
// text: it is then what init made of a manager it found, and lists what the models held before it existed.
TEST_F(LiveLayoutEditorTest, TheManagerMadeOnFirstUseIsSetUpAsInitSetsItUp)
{
    makeAndInit();
    layouts().layoutsStore().setText(live_test::liveFiveLayouts());
    EXPECT_EQ(manager(), nullptr) << "nothing made it before the editor needed it";
    EXPECT_EQ(layouts().hooks().layoutModel.registeredViews().size(), 2U)
        << "the new-layout dialog and the multi-layouts";

    TfoLayoutManager* made = layouts().layoutManagerForm();
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(made, layouts().hooks().layoutManager.get());
    EXPECT_EQ(layouts().layoutManagerForm(), made) << "made once";
    // The manager waits hidden in the first monitor's window with its panel kinds listed, its callbacks are
    // the controller's, and it lists the layouts read before it was made.
    EXPECT_EQ(manager()->parentWidget(), local.window());
    EXPECT_TRUE(manager()->isHidden());
    EXPECT_GT(child<QComboBox>(manager(), "cbPanelType")->count(), 0);
    EXPECT_TRUE(static_cast<bool>(manager()->onNewLayout));
    EXPECT_NE(child<QComboBox>(manager(), "cbLayouts")->findText("L2"), -1);
    // It observes the three models from now on.
    EXPECT_TRUE(registeredWith(layouts().hooks().layoutModel, manager()));
    EXPECT_TRUE(registeredWith(layouts().hooks().osdStyleCtrl->styles, manager()));
    EXPECT_TRUE(registeredWith(layouts().hooks().osmCtrl->model, manager()));
}

// The live mode's layout controller made its map panel controller and started it: once the manager is made,
// the map editor's views sit in its map frame and the item detail prepared the manager's map item font
// dialog (frameless, without effects and styles). The viewer then goes without touching them twice.
TEST_F(LiveLayoutEditorTest, TheMapEditorSitsInTheRealManager)
{
    makeAndInit();
    auto* maps = dynamic_cast<MapPanelController*>(layouts().hooks().mapPanelCtrl.get());
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(maps->detailView().parentWidget(), nullptr);
    layouts().setLayoutManagerMode(true);
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(maps->detailView().parentWidget(), manager()->mapSettingsContainer());
    auto* fonts = dynamic_cast<MapItemFontStyleDialog*>(manager()->mapItemFontDialog());
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(fonts->editor().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(child<QWidget>(&fonts->editor(), "frame_2")->isHidden());
    layouts().setLayoutManagerMode(false);
    viewer.reset();
}

TEST_F(LiveLayoutEditorTest, ALayoutNamedInTheRealDialogIsCreatedAndListedInTheManager)
{
    makeAndInit();
    layouts().hooks().userName = "u";
    layouts().setEditMode(true);
    ASSERT_NE(layouts().layoutManagerForm(), nullptr);
    layouts().hooks().layoutManagerMode = true;
    modal_dialogs::ScopedModalRunner typeName([](QDialog& dialog) {
        auto& shown = static_cast<TfoNewLayoutDialog&>(dialog);
        shown.show();
        QTest::keyClicks(child<QLineEdit>(&shown, "edLayoutName"), "  Lobby  ");
        child<QAbstractButton>(&shown, "btOK")->click();
        return dialog.result();
    });
    child<QAbstractButton>(manager(), "btNewLayout")->click();
    EXPECT_NE(layouts().hooks().layouts.findByName("Lobby"), nullptr);
    const std::vector<std::string> lines = userLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "u;CreatedLayout;Operator;Setup;LayoutName=Lobby"), lines.end());
    EXPECT_NE(child<QComboBox>(manager(), "cbLayouts")->findText("Lobby"), -1);
}

// The Layouts page with "Show grid" of its second layout edited in the manager: the layout chosen with the
// list's keys, as a person chooses it (its first row is the empty one), and the box ticked.
class LiveLayoutRevertTest : public LiveLayoutEditorTest {
protected:
    void chooseAndEdit()
    {
        makeAndInit();
        layouts().hooks().userName = "u";
        layouts().layoutsStore().setText(live_test::liveFiveLayouts());
        layouts().hooks().onLayoutsChanged = [this](bool) { ++edits; };
        setupLayoutsEditing(layouts(), true);
        setupLayoutsEnabled(layouts(), true);
        ASSERT_NE(manager(), nullptr);
        list = child<QComboBox>(manager(), "cbLayouts");
        grid = child<QCheckBox>(manager(), "cxShowGridButton");
        ASSERT_TRUE(list && grid);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentText().toStdString(), "L2");
        ASSERT_TRUE(grid->isEnabled());
        ASSERT_FALSE(grid->isChecked()) << "the layouts are stored without their grid";
        grid->click();
        ASSERT_EQ(edits, 1);
    }

    // What the settings bar does at its Revert: the edits dropped, then the page shown again.
    void revert(bool keepSelection)
    {
        setupLayoutsRevert(layouts(), keepSelection);
        setupLayoutsEditing(layouts(), true);
    }

    int edits = 0;
    QComboBox* list = nullptr;
    QCheckBox* grid = nullptr;
};

// Revert keeps the chosen layout, shows its stored grid and lets it be edited again; that next edit reaches
// the layout read anew and the page is told of it (so that leaving the page asks).
TEST_F(LiveLayoutRevertTest, RevertKeepsTheChosenLayoutWithItsStoredFieldsAndTheNextEditIsAnEdit)
{
    ASSERT_NO_FATAL_FAILURE(chooseAndEdit());
    revert(true);
    EXPECT_FALSE(layouts().hooks().layoutsChanged);
    EXPECT_EQ(list->currentText().toStdString(), "L2");
    EXPECT_FALSE(grid->isChecked()) << "the stored grid, not the edit";
    ASSERT_TRUE(grid->isEnabled());
    grid->click();
    EXPECT_EQ(edits, 2) << "an edit after Revert is an edit";
    EXPECT_TRUE(layouts().hooks().layoutsChanged);
    const TLayout* shown = layouts().hooks().layouts.findByName("L2");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->snapToGrid) << "the edit reached the layout read anew";
}

// Without keeping the choice (the page is being left), nothing stays chosen and the fields are greyed.
TEST_F(LiveLayoutRevertTest, RevertOnLeavingChoosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(chooseAndEdit());
    revert(false);
    EXPECT_FALSE(layouts().hooks().layoutsChanged);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(grid->isEnabled());
}

TEST_F(LiveLayoutEditorTest, TheNewLayoutDialogOffersTheMonitorsModelsScreensInUse)
{
    addScreen("Left screen", "0", true);
    addScreen("Spare screen", "1", false);
    addScreen("Right screen", "2", true);
    makeAndInit();
    monitors.model().notifyViews();
    QComboBox* offered = child<QComboBox>(newLayout(), "cbMonitors");
    ASSERT_EQ(offered->count(), 2);
    EXPECT_EQ(offered->itemText(0), "Left screen");
    EXPECT_EQ(offered->itemText(1), "Right screen");
    EXPECT_EQ(offered->itemData(1).toString(), "2");
}

// As the program tells them: the monitors there when the dialog is wired are listed at once, and the
// monitors controller's coded notifications (it sends no other) keep the list current.
TEST_F(LiveLayoutEditorTest, TheNewLayoutDialogListsTheScreensThereAndThoseTheMonitorsControllerAdds)
{
    addScreen("Left screen", "0", true);
    makeAndInit();
    QComboBox* offered = child<QComboBox>(newLayout(), "cbMonitors");
    ASSERT_EQ(offered->count(), 1);
    EXPECT_EQ(offered->itemText(0), "Left screen");
    addScreen("Right screen", "1", true);
    monitors.model().notifyViews(MonitorsModel::kMonitorsAdded);
    ASSERT_EQ(offered->count(), 2);
    EXPECT_EQ(offered->itemData(1).toString(), "1");
    monitors.model().getMonitor(0)->setActive(false);
    monitors.model().notifyViews(MonitorsModel::kMonitorDataChanged);
    ASSERT_EQ(offered->count(), 1);
    EXPECT_EQ(offered->itemText(0), "Right screen");
}

TEST_F(LiveLayoutEditorTest, ManageMultiLayoutsOpensTheMultiLayoutControllersEditor)
{
    makeAndInit();
    EXPECT_EQ(multi().manager, nullptr);
    ASSERT_NE(layouts().layoutManagerForm(), nullptr);
    ASSERT_EQ(multi().manager, manager());
    child<QAbstractButton>(manager(), "btOpenMultiLayoutEdit")->click();
    EXPECT_EQ(log.with("MultiLayout.editMultiLayouts").size(), 1U);
}

TEST_F(LiveLayoutEditorTest, TheDialogLeavesTheMonitorsModelWhenTheViewerGoes)
{
    makeAndInit();
    const GenericView* dialog = newLayout();
    ASSERT_TRUE(registeredWith(monitors.model(), dialog));
    viewer.reset();
    // The monitors outlive the viewer: a later notification must not reach the deleted dialog.
    EXPECT_TRUE(monitors.model().registeredViews().empty());
    monitors.model().notifyViews();
}

// Without the viewer: each form leaves each of the controller's models it observed, while both still exist.
TEST(LiveLayoutEditorAlone, EveryRegistrationIsUndoneWhenTheEditorGoes)
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts(playbacks);
    MonitorsModel monitorList;
    {
        LiveLayoutEditor editor(layouts);
        editor.observeMonitors(&monitorList);
        ASSERT_NE(layouts.layoutManagerForm(), nullptr);
        EXPECT_EQ(layouts.hooks().layoutManager.get(), editor.manager());
        EXPECT_EQ(layouts.hooks().newLayoutDialog.get(), &editor.newLayout());
        EXPECT_EQ(layouts.hooks().layoutModel.registeredViews().size(), 2U);
        EXPECT_EQ(layouts.hooks().osdStyleCtrl->styles.registeredViews().size(), 1U);
        EXPECT_EQ(layouts.hooks().osmCtrl->model.registeredViews().size(), 1U);
        EXPECT_EQ(monitorList.registeredViews().size(), 1U);
    }
    EXPECT_FALSE(static_cast<bool>(layouts.hooks().makeLayoutManager)) << "no manager is made over the editor gone";
    const std::array<const GenericModel*, 4> models = {&layouts.hooks().layoutModel,
                                                       &layouts.hooks().osdStyleCtrl->styles,
                                                       &layouts.hooks().osmCtrl->model, &monitorList};
    for (const GenericModel* model : models) {
        EXPECT_TRUE(model->registeredViews().empty());
    }
}

}  // namespace
