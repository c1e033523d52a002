// The map panel controller over the map views and the configuration controllers filled from
// tests/data/maps/gen2.ini: the hall panel with the hall map (camera, target to the store map, polygon,
// text) and the store map, and a second map panel, the yard panel, with one map of its own whose target
// leads to the hall map. Map panels of the viewer library stand in their layouts; the layout manager's map
// container is a plain widget.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/maps/editor/map_panel_image_detail_view.h"
#include "client/maps/editor/map_panel_image_list_view.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_detail_view.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_combobox_view.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

const QString kHallPanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kYardPanel = QStringLiteral("eWFyZC1wYW5lbC10YWcwMQ==");
const QString kHallMap = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kStoreMap = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");
const QString kYardMap = QStringLiteral("eWFyZC1tYXAtdWlkLTAwMDE=");
const QString kHallCamera = QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ==");
const QString kHallTarget = QStringLiteral("dG8tc3RvcmUtdWlkLTAwMg==");
const QString kYardTarget = QStringLiteral("eWFyZC10YXJnZXQtMDAwMDE=");
const QString kHallDevice = QStringLiteral("ZGV2aWNlLXVpZC0wMDAwMg==");

class MapPanelCtrlTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        ClientEnvironment::instance().setupMode = false;
        PanelStateCache::instance().clear();
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
        auto yard = std::make_shared<vms_common::config::MapImageConfig>();
        yard->uid.value = kYardMap.toStdString();
        yard->parentUid.value = kYardPanel.toStdString();
        yard->name.value = "Yard";
        yard->file.value = "yard.png";
        maps_test::mapImages().configModel()->append(yard);
        auto target = std::make_shared<vms_common::config::MapItemConfig>();
        target->uid.value = kYardTarget.toStdString();
        target->parentUid.value = kYardMap.toStdString();
        target->subType.value = 2;
        target->name.value = "To hall";
        target->targetUid.value = kHallMap.toStdString();
        target->points.value = "0.1;0.1;0.2;0.2";
        maps_test::mapItems().configModel()->append(target);

        container.setLayout(new QVBoxLayout);
        hall.setTagText(kHallPanel.toStdString());
        hall.name = "Hall map";
        yardPanel.setTagText(kYardPanel.toStdString());
        yardPanel.name = "Yard map";
        ctrl = std::make_unique<MapPanelController>();
        ctrl->imageFileRequested = [this](const std::string& file) { requests.push_back(file); };
        ctrl->macroRemoved = [this](const QString& macro) { removedMacros.push_back(macro); };
        ctrl->init(&container);
    }
    void TearDown() override
    {
        ctrl.reset();
        maps_test::clearControllers();
        ConfigCtrlRegistry::instance().clear(3);
        PanelStateCache::instance().clear();
        ClientEnvironment::instance().setupMode = false;
    }
    void makeHome(const QString& uid)
    {
        for (const QString& map : {kHallMap, kStoreMap}) {
            maps_test::mapImages().setData(map, "IsHome", map == uid, false, false);
        }
    }

    QWidget container;
    TfoViewerPanelMap hall;
    TfoViewerPanelMap yardPanel;
    std::unique_ptr<MapPanelController> ctrl;
    std::vector<std::string> requests;
    std::vector<QString> removedMacros;
};

// Which map a panel shows when its layout is shown: the remembered one outside setup mode, then the one
// already current, the home map outside setup mode, the first one.
TEST_F(MapPanelCtrlTest, TheMapAPanelShowsFollowsItsRules)
{
    struct Case {
        const char* name;
        bool setupMode;
        QString remembered;
        QString home;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"remembered beats home", false, kHallMap, kStoreMap, kHallMap},
        {"home without memory", false, QString(), kStoreMap, kStoreMap},
        {"a remembered none", false, QStringLiteral("-"), kStoreMap, kStoreMap},
        {"setup mode takes the first", true, kStoreMap, kStoreMap, kHallMap},
        {"no home: the first", false, QString(), QString(), kHallMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientEnvironment::instance().setupMode = c.setupMode;
        PanelStateCache::instance().clear();
        if (!c.remembered.isEmpty()) {
            PanelStateCache::instance().mapPanels[kHallPanel.toStdString()] = c.remembered.toStdString();
        }
        makeHome(c.home);
        requests.clear();
        ctrl->setMapPanelVisible(&hall, true);
        MapPanelImageView* images = ctrl->imageView(kHallPanel);
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(images->currentUid(), c.expected);
        EXPECT_EQ(ctrl->mapList(kHallPanel)->currentUid(), c.expected);
        EXPECT_EQ(ctrl->itemView(kHallPanel)->parentUid(), c.expected);
        EXPECT_EQ(requests.back(), c.expected == kHallMap ? "hall.png" : "store.png");
        // The map shown is remembered for the panel.
        EXPECT_EQ(PanelStateCache::instance().mapPanels[kHallPanel.toStdString()], c.expected.toStdString());
        ctrl->setMapPanelVisible(&hall, false);
        EXPECT_FALSE(ctrl->hasPanel(kHallPanel));
    }
}

TEST_F(MapPanelCtrlTest, APanelWithoutMapsShowsNone)
{
    TfoViewerPanelMap empty;
    empty.setTagText("ZW1wdHktcGFuZWwtdGFnMQ==");
    ctrl->setMapPanelVisible(&empty, true);
    MapPanelImageView* images = ctrl->imageView(QStringLiteral("ZW1wdHktcGFuZWwtdGFnMQ=="));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->currentUid(), QStringLiteral("-"));
    EXPECT_TRUE(requests.empty());
    // Other panels and none at all are ignored.
    ctrl->setMapPanelVisible(nullptr, true);
    EXPECT_EQ(ctrl->imageView(QString()), nullptr);
}

TEST_F(MapPanelCtrlTest, ATargetDoubleClickSwitchesTheList_TheImageAndTheItems)
{
    makeHome(kHallMap);
    ctrl->setMapPanelVisible(&hall, true);
    MapPanelImageView* images = ctrl->imageView(kHallPanel);
    images->setImage(widgets_test::solidImage(800, 600, Qt::darkGray));
    MapPanelItemView* items = ctrl->itemView(kHallPanel);
    ASSERT_NE(items->graphicsView()->itemByUid(kHallTarget), nullptr);
    requests.clear();
    emit items->graphicsView()->targetDoubleClicked(kHallTarget);
    EXPECT_EQ(ctrl->mapList(kHallPanel)->currentUid(), kStoreMap);
    EXPECT_EQ(images->currentUid(), kStoreMap);
    EXPECT_EQ(items->parentUid(), kStoreMap);
    EXPECT_EQ(requests, std::vector<std::string>{"store.png"});
    // The picture of the store reaches the panel; one of another file does not.
    EXPECT_FALSE(ctrl->setMapImage(&hall, "hall.png", QByteArray()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    widgets_test::solidImage(400, 300, Qt::darkGray).save(&buffer, "PNG");
    EXPECT_TRUE(ctrl->setMapImage(&hall, "store.png", png));
    EXPECT_EQ(items->graphicsView()->sceneRect(), QRectF(0, 0, 400, 300));
    // The home button goes back, and the list follows.
    images->on_pbHome_clicked();
    EXPECT_EQ(ctrl->mapList(kHallPanel)->currentUid(), kHallMap);
    EXPECT_EQ(items->parentUid(), kHallMap);
}

TEST_F(MapPanelCtrlTest, TheEditorFollowsTheSelectedPanelAndItem)
{
    ClientEnvironment::instance().setupMode = true;
    ctrl->bindConfigCtrls();
    ctrl->reset();
    ctrl->setMapPanelVisible(&hall, true);
    ctrl->setMapPanelSelected(&hall, true);
    EXPECT_EQ(ctrl->imageListView().parentUid(), kHallPanel);
    EXPECT_EQ(ctrl->imageListView().currentUid(), kHallMap);
    EXPECT_EQ(ctrl->imageDetailView().currentUid(), kHallMap);
    EXPECT_EQ(ctrl->itemDetailView().parentUid(), kHallMap);
    MapPanelDetailView& side = ctrl->detailView();
    EXPECT_FALSE(side.imageListFrame()->isHidden());
    EXPECT_TRUE(side.itemDetailFrame()->isHidden());

    MapPanelImageView* images = ctrl->imageView(kHallPanel);
    images->setImage(widgets_test::solidImage(800, 600, Qt::darkGray));
    MapPanelItemView* items = ctrl->itemView(kHallPanel);
    // An item selected on the map: its details show.
    items->graphicsView()->selectItem(kHallCamera);
    EXPECT_EQ(ctrl->itemDetailView().currentUid(), kHallCamera);
    EXPECT_TRUE(side.imageListFrame()->isHidden());
    EXPECT_FALSE(side.itemDetailFrame()->isHidden());
    items->graphicsView()->scene()->clearSelection();
    EXPECT_FALSE(side.imageListFrame()->isHidden());
    EXPECT_TRUE(side.itemDetailFrame()->isHidden());

    // A map chosen in the editor's list is shown in the selected panel.
    ctrl->imageListView().setCurrentUid(kStoreMap);
    EXPECT_EQ(images->currentUid(), kStoreMap);
    EXPECT_EQ(items->parentUid(), kStoreMap);
    EXPECT_EQ(ctrl->imageDetailView().currentUid(), kStoreMap);

    // Deselected: the editor shows nothing and no longer steers the panel.
    ctrl->setMapPanelSelected(&hall, false);
    EXPECT_EQ(ctrl->imageListView().currentUid(), QStringLiteral("-"));
    ctrl->imageListView().setParentUid(kHallPanel);
    ctrl->imageListView().setCurrentUid(kHallMap);
    EXPECT_EQ(images->currentUid(), kStoreMap);
}

// Without the layout manager's container the editor views wait: a reset makes nothing, a map panel shown
// makes them (its views call into them) and the container given later takes them, still following the
// panel shown before.
TEST_F(MapPanelCtrlTest, TheEditorViewsAreMadeWhenFirstNeededAndPlacedInTheContainerGivenLater)
{
    ctrl = std::make_unique<MapPanelController>();
    ctrl->init(nullptr);
    const int before = QApplication::allWidgets().size();
    ctrl->reset();
    ctrl->clearViews();
    EXPECT_EQ(QApplication::allWidgets().size(), before) << "nothing made for views nobody showed";

    ctrl->setMapPanelVisible(&hall, true);
    ASSERT_NE(ctrl->imageView(kHallPanel), nullptr);
    EXPECT_EQ(ctrl->imageView(kHallPanel)->currentUid(), kHallMap);
    EXPECT_GT(QApplication::allWidgets().size(), before);

    QWidget manager;
    manager.setLayout(new QVBoxLayout);
    ctrl->placeEditor(&manager, nullptr);
    EXPECT_EQ(ctrl->detailView().parentWidget(), &manager);
    EXPECT_EQ(ctrl->itemDetailView().parentUid(), kHallMap);
    // Selected in the editor, the panel is steered by the placed views.
    ClientEnvironment::instance().setupMode = true;
    ctrl->bindConfigCtrls();
    ctrl->setMapPanelSelected(&hall, true);
    ctrl->imageListView().setCurrentUid(kStoreMap);
    EXPECT_EQ(ctrl->imageView(kHallPanel)->currentUid(), kStoreMap);
    ctrl.reset();
}

TEST_F(MapPanelCtrlTest, RemovingAHiddenPanelRemovesItsMaps)
{
    ctrl->setMapPanelVisible(&yardPanel, true);
    // The hall panel's layout is not shown: it has no views, yet its maps go.
    ctrl->removeMapPanel(&hall);
    EXPECT_TRUE(maps_test::mapImages().childIndexes(kHallPanel, false).isEmpty());
    EXPECT_FALSE(maps_test::mapImages().data(kYardMap, "Uid", false).isNull());
    // The yard's target led to the hall map: it leads nowhere now.
    EXPECT_EQ(maps_test::mapItems().data(kYardTarget, "TargetUid", false).toString(), QString());
    // The hall door polygon's macro is handed on.
    EXPECT_EQ(removedMacros, std::vector<QString>{QStringLiteral("aGFsbC1tYWNyby11aWQtMg==")});
    EXPECT_TRUE(ctrl->hasPanel(kYardPanel));
}

TEST_F(MapPanelCtrlTest, DeviceTipsAndIdsComeFromTheDeviceList)
{
    vms_common::kova_core_client::TDeviceSettingsList devices(true, true);
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->serverId = 12;
    device->id->setValue(2);
    device->CameraUid->setText(kHallDevice.toStdString());
    device->CameraName->setText("Hall entrance");
    devices.add(device);

    using DeviceState = MapPanelItemView::DeviceState;
    // Without a list the device is out of reach.
    MapPanelItemView::ToolTip tip = ctrl->deviceToolTip(kHallCamera);
    EXPECT_EQ(tip.text, QStringLiteral("No access"));
    EXPECT_EQ(tip.state, DeviceState::NoAccess);
    ctrl->setDeviceList(&devices);
    tip = ctrl->deviceToolTip(kHallCamera);
    EXPECT_EQ(tip.text, QStringLiteral("Hall entrance"));
    EXPECT_EQ(tip.state, DeviceState::Found);

    QSignalSpy changes(maps_test::mapItems().configModel(), &QAbstractItemModel::dataChanged);
    // No device: 0 and "", quietly.
    ctrl->syncDeviceIds(kHallCamera, QString());
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "DeviceId", false).toInt(), 0);
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "ServerId", false).toString(), QString());
    maps_test::mapItems().setData(kHallCamera, "DeviceUid", QString(), false, true);
    tip = ctrl->deviceToolTip(kHallCamera);
    EXPECT_EQ(tip.text, QStringLiteral("No device selected"));
    EXPECT_EQ(tip.state, DeviceState::NoDevice);
    ctrl->syncDeviceIds(kHallCamera, kHallDevice);
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "DeviceId", false).toInt(), 2);
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "ServerId", false).toString(), QStringLiteral("12"));
    // A device this client does not have.
    ctrl->syncDeviceIds(kHallCamera, QStringLiteral("bm8tc3VjaC1kZXZpY2UtMDE="));
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "DeviceId", false).toInt(), 0);
    EXPECT_EQ(changes.count(), 0);
    ctrl->setDeviceList(nullptr);
}

// What the macro actions on map panels do, through the views the controller hands out for a panel key:
// "selectmapimage", "selectmapitem", "mapitemchangecolor" and "mapitemblink"; the blink controller then
// alternates the item's colour on each tick.
TEST_F(MapPanelCtrlTest, MacroActionsReachThePanelsViewsAndBlink)
{
    const kova::TDateTime start(std::string("2024-07-01 12:00:00.000"));
    kova::TDateTime now = start;
    BlinkItemExecuteCtrl blink([&now] { return now; });
    blink.connectConfigCtrl(BlinkItemExecuteCtrl::kMapItemConfigType);
    ctrl->setMapPanelVisible(&hall, true);
    EXPECT_EQ(ctrl->itemView(kYardPanel), nullptr);
    MapPanelImageView* images = ctrl->imageView(kHallPanel);
    MapPanelItemView* items = ctrl->itemView(kHallPanel);
    ASSERT_NE(images, nullptr);
    ASSERT_NE(items, nullptr);

    // "selectmapimage": the panel, its list and its items follow.
    images->setCurrentUid(kStoreMap);
    EXPECT_EQ(ctrl->mapList(kHallPanel)->currentUid(), kStoreMap);
    EXPECT_EQ(items->parentUid(), kStoreMap);
    images->setCurrentUid(kHallMap);
    images->setImage(widgets_test::solidImage(800, 600, Qt::darkGray));
    // "selectmapitem": the item is selected on the map.
    items->setCurrentUid(kHallCamera);
    EXPECT_EQ(items->graphicsView()->selectedItemUid(), kHallCamera);

    // "mapitemchangecolor" with "Highlight1Color", then "mapitemblink" with "Highlight2Color".
    const auto act = [&](const char* member, int duration) {
        items->setCurrentValue("CurrentColor", items->currentValue(member, false), false);
        items->setCurrentValue("BlinkDuration", duration, false);
    };
    act("Highlight1Color", 0);
    EXPECT_EQ(maps_test::mapItems().data(kHallCamera, "CurrentColor", false).toString(), QStringLiteral("#F1C40F"));
    act("Highlight2Color", -1);
    const QString idle = maps_test::mapItems().data(kHallCamera, "IdleColor", false).toString();
    const QString alarm = maps_test::mapItems().data(kHallCamera, "Highlight2Color", false).toString();
    std::vector<QString> colours;
    for (int step = 1; step <= 2; ++step) {
        now = kova::TDateTime(start.value() + 0.2 * step / 86400.0);
        blink.tick(now.utcToLocal());
        colours.push_back(maps_test::mapItems().data(kHallCamera, "CurrentColor", false).toString());
    }
    EXPECT_EQ(colours, (std::vector<QString>{idle, alarm}));
}

}  // namespace
