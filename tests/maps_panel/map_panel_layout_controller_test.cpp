// The map panel controller as the program has it: made, started and destroyed by the real layout controller,
// with the real layout manager (its map frame and the map item font dialog), over the layouts text of
// tests/data/maps/gen2.ini ("Control room" with its map panel "Hall map"); and the macro actions on map panels
// through that controller, on the selected panel of the selected monitor.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_detail_view.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/map_panel_macro_actions.h"
#include "client/viewer/editor/font_style_view.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_combobox_view.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/maps/maps_test_support.h"
#include "tests/viewer/edge_layout_test_support.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using controller_test::ControllerTestMonitor;
using vms_common::kova_core_client::ClientEnvironment;

const QString kRoomHallPanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kRoomHallMap = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kRoomStoreMap = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");
const QString kRoomHallCamera = QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ==");
const QString kRoomHallDoor = QStringLiteral("aGFsbC1kb29yLXVpZC0wMQ==");
const QString kRoomDoorMacro = QStringLiteral("aGFsbC1tYWNyby11aWQtMg==");

QByteArray roomPng(int width, int height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    widgets_test::solidImage(width, height, Qt::darkGray).save(&buffer, "PNG");
    return png;
}

// The layout controller with the real layout manager, the owner's sends recorded, the layouts text read (so
// the map controllers of the registry hold the control room's maps) and started.
class MapLayoutControllerTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        ClientEnvironment::instance().setupMode = false;
        PanelStateCache::instance().clear();
        layouts = std::make_unique<TCtrlLayout>(playbacks);
        auto form = std::make_unique<TfoLayoutManagerView>();
        manager = form.get();
        layouts->hooks().layoutManager = std::move(form);
        layouts->hooks().monitors.push_back(&monitor);
        monitor.selected = true;
        layouts->hooks().showWarning = [](const QString&) {};
        layouts->hooks().sendUserServerText1 = [this](const std::string& text) { asked.push_back(text); };
        layouts->hooks().sendUserServerData = [this](const std::string& name, const void* data, int size) {
            stored.emplace_back(name, std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
        };
        layouts->hooks().findButtonMacro = [](const std::string& key) {
            return key == "Control room.Hall door" ? QStringLiteral("bGVnYWN5LW1hY3JvLTAx") : QString();
        };
        layouts->hooks().onButtonMacroRemoved = [this](const QString& macro) { removedMacros.push_back(macro); };
        layouts->layoutsStore().setText(maps_test::fixture("gen2.ini"));
        layouts->init();
    }
    void TearDown() override
    {
        if (layouts) {
            layouts->editor().clearViewCallbacks();
            layouts->hooks().monitors.clear();
            controller_test::releaseMonitorLayouts(all);
            layouts.reset();
        }
        maps_test::clearControllers();
        PanelStateCache::instance().clear();
        ClientEnvironment::instance().setupMode = false;
    }

    MapPanelController* maps() const { return dynamic_cast<MapPanelController*>(layouts->hooks().mapPanelCtrl.get()); }
    TLayout* room() const { return layouts->hooks().layouts.findByName("Control room"); }
    void showRoom() { layouts->placement().showLayout(room(), &monitor, false, true); }

    std::array<TCtrlPlayback, 2> playbacks;
    std::vector<ControllerTestMonitor*> all;
    ControllerTestMonitor monitor{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    std::unique_ptr<TCtrlLayout> layouts;
    TfoLayoutManagerView* manager = nullptr;  // Owned by the layout controller.
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<QString> removedMacros;
};

// A recording server's map configuration (object 124): the maps and items the layouts do not hold join the
// map controllers under their panel; the same text again, the layouts' own maps and a text without maps add
// nothing.
TEST_F(MapLayoutControllerTest, AServersMapConfigurationAddsOnlyTheMapsTheLayoutsLack)
{
    const int images = maps_test::mapImages().configModel()->rowCount();
    const int items = maps_test::mapItems().configModel()->rowCount();
    const std::string server = "[Server maps]\r\ntag=c2VydmVyLWxheW91dC0wMQ==\r\nVersion=2\r\nPanelCount=1\r\n"
                               "Panel.1.Type=11\r\nPanel.1.tag=Y29udHJvbC1wYW5lbC0wMQ==\r\nPanel.1.MapCount=1\r\n"
                               "Panel.1.Version=2\r\nPanel.1.Map.1.Uid=c2VydmVyLW1hcC0wMQ==\r\n"
                               "Panel.1.Map.1.Name=Server floor\r\nPanel.1.Map.1.File=floor.png\r\n"
                               "Panel.1.Map.1.IconCount=1\r\nPanel.1.Map.1.Icon.1.Name=Floor cam\r\n"
                               "Panel.1.Map.1.Icon.1.Uid=Zmxvb3ItY2FtLTAwMDE=\r\nPanel.1.Map.1.Icon.1.SubType=1\r\n"
                               "Panel.1.Map.1.Icon.1.PointCount=1\r\nPanel.1.Map.1.Icon.1.Points.1.x=0.5\r\n"
                               "Panel.1.Map.1.Icon.1.Points.1.y=0.5\r\n\r\n";
    layouts->mapActions().loadMapConfig(server);
    EXPECT_EQ(maps_test::mapImages().configModel()->rowCount(), images + 1);
    EXPECT_EQ(maps_test::mapItems().configModel()->rowCount(), items + 1);
    EXPECT_EQ(maps_test::mapImages().data(QStringLiteral("c2VydmVyLW1hcC0wMQ=="), "ParentUid", false).toString(),
              kRoomHallPanel);
    EXPECT_EQ(maps_test::mapImages().data(kRoomHallMap, "Name", false).toString(), QStringLiteral("Hall"));

    for (const std::string& again :
         {server, maps_test::fixture("gen2.ini"), std::string("[x]\r\na=1\r\n"), std::string("not an ini at all")}) {
        layouts->mapActions().loadMapConfig(again);
        EXPECT_EQ(maps_test::mapImages().configModel()->rowCount(), images + 1);
        EXPECT_EQ(maps_test::mapItems().configModel()->rowCount(), items + 1);
    }
}

TEST_F(MapLayoutControllerTest, TheLayoutControllersMapControllerSitsInTheManagerAndServesThePanels)
{
    MapPanelController* controller = maps();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->detailView().parentWidget(), manager->mapSettingsContainer());

    // The room shown: its map panel gets its views and asks for its home map's picture through the owner's
    // send; the picture that comes back reaches the panel through the layout controller.
    showRoom();
    EXPECT_TRUE(controller->hasPanel(kRoomHallPanel));
    EXPECT_EQ(asked, std::vector<std::string>{"hall.png"});
    layouts->mapActions().setMapImage("hall.png", roomPng(400, 300));
    MapPanelItemView* items = controller->itemView(kRoomHallPanel);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->graphicsView()->sceneRect(), QRectF(0, 0, 400, 300));

    // A double-click on the camera icon opens its device through the layout controller.
    std::vector<std::pair<uint64_t, int32_t>> opened;
    layouts->hooks().onMapDeviceSignal = [&](uint64_t server, int32_t device) { opened.emplace_back(server, device); };
    auto& options = ClientEnvironment::instance().options;
    options.setBool(vms_common::kova_core_client::ClientOption::EnableOperatorMapSignal, true);
    emit items->graphicsView()->iconDoubleClicked(kRoomHallCamera);
    options.setBool(vms_common::kova_core_client::ClientOption::EnableOperatorMapSignal, false);
    EXPECT_EQ(opened, (std::vector<std::pair<uint64_t, int32_t>>{{12, 2}}));

    // The map controllers' hooks reach the owner: a picture file read for upload is stored with its bytes, a
    // legacy polygon key finds its macro, and a polygon's macro goes with the polygon.
    TRyxMemoryStream picture;
    picture.write("PNGDATA", 7);
    ASSERT_TRUE(maps_test::mapImages().imageUploadHook);
    maps_test::mapImages().imageUploadHook("yard.png", &picture);
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, std::string>>{{"yard.png", "PNGDATA"}}));
    EXPECT_EQ(maps_test::mapItems().legacyMacroUid("Control room.Hall door"), QStringLiteral("bGVnYWN5LW1hY3JvLTAx"));
    maps_test::mapItems().remove(kRoomHallDoor, true, true);
    EXPECT_EQ(removedMacros, std::vector<QString>{kRoomDoorMacro});

    // Hidden with its layout, the panel's views go.
    layouts->placement().detachMonitorLayout(&monitor);
    EXPECT_FALSE(controller->hasPanel(kRoomHallPanel));
}

// A double-click on a map polygon: outside setup mode it runs the polygon's macro, so the layout controller's
// map-polygon click hears the name the macro was made under ("<layout>.<panel>.<polygon>") and the polygon
// keeps its macro; in setup mode the same double-click edits the macro instead and raises nothing.
TEST_F(MapLayoutControllerTest, APolygonDoubleClickRunsItsMacroOutsideSetupModeAndEditsItInSetupMode)
{
    std::vector<std::string> clicks;
    LayoutViewerSignals macroSignals;
    macroSignals.onMapPolygonClick = [&](const std::string& text) { clicks.push_back(text); };
    layouts->setViewerSignals(std::move(macroSignals));
    std::vector<std::string> edited;
    layouts->hooks().editMapItemMacro = [&](const std::string& name, const QString&) {
        edited.push_back(name);
        return kRoomDoorMacro;
    };
    showRoom();
    MapPanelItemView* items = maps()->itemView(kRoomHallPanel);
    ASSERT_NE(items, nullptr);

    struct Case {
        bool setupMode;
        std::vector<std::string> clicks;
        std::vector<std::string> edited;
    };
    const std::vector<Case> cases{
        {false, {"Control room.Hall map.Hall door"}, {}},
        {true, {}, {"Control room.Hall map.Hall door"}},
    };
    for (const Case& c : cases) {
        clicks.clear();
        edited.clear();
        ClientEnvironment::instance().setupMode = c.setupMode;
        emit items->graphicsView()->polygonDoubleClicked(kRoomHallDoor);
        EXPECT_EQ(clicks, c.clicks) << c.setupMode;
        EXPECT_EQ(edited, c.edited) << c.setupMode;
        EXPECT_EQ(maps_test::mapItems().data(kRoomHallDoor, "MacroUid", false).toString(), kRoomDoorMacro)
            << c.setupMode;
    }

    // The name is of the panel's own layout, also when another monitor is the selected one.
    ClientEnvironment::instance().setupMode = false;
    ControllerTestMonitor second{all, "M2", ILayoutMonitorView::kLocalScreen};
    layouts->hooks().monitors.push_back(&second);
    second.select();
    clicks.clear();
    emit items->graphicsView()->polygonDoubleClicked(kRoomHallDoor);
    EXPECT_EQ(clicks, std::vector<std::string>{"Control room.Hall map.Hall door"});
    layouts->hooks().monitors.pop_back();
    all.pop_back();
    monitor.select();
}

// The item detail's font button runs the manager's map item font dialog, frameless and without effects and
// styles, while the manager's own button font editor keeps them; the accepted colour is stored.
TEST_F(MapLayoutControllerTest, TheItemDetailsFontDialogIsTheManagersMapItemFontEditor)
{
    ClientEnvironment::instance().setupMode = true;
    layouts->setLayoutManagerMode(true);
    showRoom();
    MapPanelController* controller = maps();
    ASSERT_NE(controller, nullptr);
    MapPanelItemDetailView& detail = controller->itemDetailView();
    detail.setParentUid(kRoomHallMap);
    detail.setCurrentUid(kRoomHallDoor);
    ASSERT_EQ(detail.currentUid(), kRoomHallDoor);

    auto* fonts = dynamic_cast<MapItemFontStyleDialog*>(manager->mapItemFontDialog());
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(fonts->editor().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(fonts->editor().findChild<QWidget*>("frame_2")->isHidden());
    EXPECT_FALSE(manager->buttonSettings().fontEditor().findChild<QWidget*>("frame_2")->isHidden());

    std::vector<QDialog*> ran;
    modal_dialogs::ScopedModalRunner answer([&](QDialog& dialog) {
        ran.push_back(&dialog);
        static_cast<FontStyleView&>(dialog).setColor(QColor(255, 128, 0));
        return static_cast<int>(QDialog::Accepted);
    });
    detail.findChild<QPushButton*>("btFont")->click();
    EXPECT_EQ(ran, std::vector<QDialog*>{&fonts->editor()});
    EXPECT_EQ(maps_test::mapItems().data(kRoomHallDoor, "FontColor", false).toString(), QStringLiteral("ff8000"));
}

// The sister layouts (the built-in layouts, each a layout controller of its own) make a map controller too but
// never start it: made and destroyed before or after the started one, they leave its hooks working; a
// started one goes cleanly before the map frame and the panels that hold its views.
TEST_F(MapLayoutControllerTest, SisterLayoutsMapControllersLeaveTheStartedOnesHooksAlone)
{
    showRoom();
    {
        edge_test::EdgeLog log;
        CtrlEdgeRequest requests(playbacks, std::make_unique<edge_test::EdgeFakeRequestView>(log));
        requests.init();
        TCtrlLayout unstarted(playbacks);
        EXPECT_NE(dynamic_cast<MapPanelController*>(unstarted.hooks().mapPanelCtrl.get()), nullptr);
        EXPECT_NE(dynamic_cast<MapPanelController*>(requests.hooks().mapPanelCtrl.get()), nullptr);
    }
    maps_test::mapItems().remove(kRoomHallDoor, true, true);
    EXPECT_EQ(removedMacros, std::vector<QString>{kRoomDoorMacro});

    // A sister made after the started controller and outliving it.
    auto late = std::make_unique<TCtrlLayout>(playbacks);
    layouts->editor().clearViewCallbacks();
    layouts->hooks().monitors.clear();
    controller_test::releaseMonitorLayouts(all);
    layouts.reset();
    EXPECT_FALSE(maps_test::mapImages().imageUploadHook);
    late.reset();
}

// The map views a macro action steers, found through the layout controller: the selected panel of the
// selected monitor's current layout.
class MapPanelMacroActionsTest : public MapLayoutControllerTest {
protected:
    void SetUp() override
    {
        MapLayoutControllerTest::SetUp();
        showRoom();
        // Only a visible panel is selected by name, and a map panel only in the editor's design view.
        monitor.window()->resize(900, 700);
        monitor.window()->show();
        layouts->hooks().layoutManagerMode = true;
        room()->selectPanelByName("Hall map");
        layouts->hooks().layoutManagerMode = false;
        layouts->mapActions().setMapImage("hall.png", roomPng(800, 600));
    }
    QVariant item(const QString& uid, const char* member) const
    {
        return maps_test::mapItems().data(uid, member, false);
    }
};

TEST_F(MapPanelMacroActionsTest, TheActionsReachTheSelectedMapPanel)
{
    MapPanelMacroActions actions(*layouts);
    ASSERT_EQ(actions.selectedPanelTag(), kRoomHallPanel);
    MapPanelController* controller = maps();
    MapPanelImageView* images = controller->imageView(kRoomHallPanel);
    MapPanelItemView* items = controller->itemView(kRoomHallPanel);
    ASSERT_NE(items, nullptr);

    EXPECT_TRUE(actions.execute("selectmapimage", kRoomStoreMap.toStdString()));
    EXPECT_EQ(images->currentUid(), kRoomStoreMap);
    EXPECT_EQ(controller->mapList(kRoomHallPanel)->currentUid(), kRoomStoreMap);
    EXPECT_EQ(items->parentUid(), kRoomStoreMap);
    EXPECT_TRUE(actions.execute("selectmapimage", kRoomHallMap.toStdString()));
    EXPECT_TRUE(actions.execute("selectmapitem", kRoomHallCamera.toStdString()));
    EXPECT_EQ(items->currentUid(), kRoomHallCamera);
    EXPECT_EQ(items->graphicsView()->selectedItemUid(), kRoomHallCamera);

    struct Case {
        const char* action;
        const char* value;
        const char* color;
        int duration;
    };
    const std::vector<Case> cases = {
        {"mapitemchangecolor", "Highlight1Color", "#F1C40F", 0},
        {"mapitemblink", "Highlight3Color", "#3498DB", -1},
        {"mapitemblinkduration", "7", "#3498DB", 7},
        {"mapitemblinkduration", "soon", "#3498DB", 0},
        {"mapitemblinkduration", "-5", "#3498DB", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.value);
        EXPECT_TRUE(actions.execute(c.action, c.value));
        EXPECT_EQ(item(kRoomHallCamera, "CurrentColor").toString(), QString::fromLatin1(c.color));
        EXPECT_EQ(item(kRoomHallCamera, "BlinkDuration").toInt(), c.duration);
    }
    EXPECT_FALSE(actions.execute("settext", "x"));
    EXPECT_FALSE(MapPanelMacroActions::handles("settext"));
    EXPECT_FALSE(MapPanelMacroActions::handles("SelectMapImage"));
    EXPECT_TRUE(MapPanelMacroActions::handles("mapitemblinkduration"));
}

// "mapitemblink" makes the item blink without end: each tick of the blink controller alternates its colour
// between the idle colour and the blink colour.
TEST_F(MapPanelMacroActionsTest, ABlinkingItemAlternatesItsColourOnEachTick)
{
    const kova::TDateTime start(std::string("2024-07-01 12:00:00.000"));
    kova::TDateTime now = start;
    BlinkItemExecuteCtrl blink([&now] { return now; });
    blink.connectConfigCtrl(BlinkItemExecuteCtrl::kMapItemConfigType);
    MapPanelMacroActions actions(*layouts);
    ASSERT_TRUE(actions.selectMapItem(kRoomHallCamera));
    ASSERT_TRUE(actions.changeItemColor("Highlight2Color", -1));
    std::vector<QString> colours;
    for (int step = 1; step <= 3; ++step) {
        now = kova::TDateTime(start.value() + 0.2 * step / 86400.0);
        blink.tick(now.utcToLocal());
        colours.push_back(item(kRoomHallCamera, "CurrentColor").toString());
    }
    const QString idle = item(kRoomHallCamera, "IdleColor").toString();
    const QString alarm = item(kRoomHallCamera, "Highlight2Color").toString();
    EXPECT_EQ(colours, (std::vector<QString>{idle, alarm, idle}));
}

TEST_F(MapPanelMacroActionsTest, TheTextOfTheCurrentItemTakesTheEventsValues)
{
    MapPanelMacroActions actions(*layouts);
    ASSERT_TRUE(actions.selectMapItem(kRoomHallDoor));
    const std::map<std::string, std::string> event = {
        {"EventId", "17"}, {"EventName", "Door open"}, {"extravalue", "north"}, {"ServerId", "12"}};
    EXPECT_TRUE(
        actions.setItemText("%EventName% (%EventId%) at %DeviceName%%ServerId%, %EventExtraValue% %eventname%", event));
    EXPECT_EQ(item(kRoomHallDoor, "CurrentText").toString(), QStringLiteral("Door open (17) at 12, north %eventname%"));
}

// Without a selected map panel with views the actions report false and change nothing.
TEST_F(MapPanelMacroActionsTest, WithoutTheSelectedPanelsViewsTheActionsReportFalse)
{
    MapPanelMacroActions actions(*layouts);
    const auto allFail = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(actions.execute("selectmapimage", kRoomStoreMap.toStdString()));
        EXPECT_FALSE(actions.execute("selectmapitem", kRoomHallCamera.toStdString()));
        EXPECT_FALSE(actions.execute("mapitemchangecolor", "Highlight1Color"));
        EXPECT_FALSE(actions.execute("mapitemblink", "Highlight1Color"));
        EXPECT_FALSE(actions.execute("mapitemblinkduration", "3"));
        EXPECT_FALSE(actions.setItemText("x", {}));
    };
    room()->selectPanelByName(std::string());
    EXPECT_EQ(actions.selectedPanelTag(), QString());
    allFail("no panel selected");
    layouts->hooks().layoutManagerMode = true;
    room()->selectPanelByName("Hall map");
    layouts->hooks().layoutManagerMode = false;
    ASSERT_EQ(actions.selectedPanelTag(), kRoomHallPanel);
    monitor.selected = false;
    allFail("no monitor selected");
    monitor.selected = true;
    layouts->placement().detachMonitorLayout(&monitor);
    allFail("the layout is not shown");
    EXPECT_EQ(item(kRoomHallCamera, "BlinkDuration").toInt(), 0);
    EXPECT_EQ(maps()->imageView(kRoomHallPanel), nullptr);
}

}  // namespace

// A map controller whose container goes first (the layout manager before the layout controller's members):
// the views the container took are not deleted again.
TEST(MapPanelControllerOwnership, TheContainerMayGoFirst)
{
    widgets_test::WithApp app;
    auto container = std::make_unique<QWidget>();
    container->setLayout(new QVBoxLayout);
    auto controller = std::make_unique<MapPanelController>();
    controller->init(container.get());
    const QPointer<MapPanelDetailView> side(&controller->detailView());
    container.reset();
    EXPECT_TRUE(side.isNull());
    controller.reset();
    // Never started: nothing to take out either.
    MapPanelController unstarted;
}
