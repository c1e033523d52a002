// The map item editor offscreen over the controllers filled from tests/data/maps/gen2.ini: the hall map
// (a camera, a target to the store map, a polygon and a text) shown in a view over an 800 x 600 image. Tools
// are pressed and the map is clicked as the window system delivers it; the scene's item signals are sent
// as the items send them. Pictures go to build/screenshots/maps/.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QGraphicsItem>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

const QString kEditorHallMap = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kEditorStoreMap = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");
const QString kEditorCamera = QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ==");
const QString kEditorTarget = QStringLiteral("dG8tc3RvcmUtdWlkLTAwMg==");
const QString kEditorPolygon = QStringLiteral("aGFsbC1kb29yLXVpZC0wMQ==");
const QString kEditorCameraDevice = QStringLiteral("ZGV2aWNlLXVpZC0wMDAwMg==");
constexpr int kEditorImageWidth = 800;
constexpr int kEditorImageHeight = 600;
const QColor kEditorImageColour(0x40, 0x40, 0x40);
const QColor kEditorAccent(0xc2, 0xcd, 0x23);
const QColor kEditorGreen(0x5c, 0xb8, 0x5c);

class MapItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        ClientEnvironment::instance().setupMode = true;
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
    }
    void TearDown() override
    {
        editor.reset();
        restoreOverrideCursors();
        maps_test::clearControllers();
        ConfigCtrlRegistry::instance().clear(3);
        ClientEnvironment::instance().setupMode = false;
    }

    // The editor bound as the map panel controller binds it, showing the hall map in a view of about
    // viewWidth x 450 pixels (less the canvas frame) without frame or scroll bars.
    MapPanelItemView& showEditor(int viewWidth = 600)
    {
        editor = std::make_unique<MapPanelItemView>();
        editor->filterByParent = true;
        editor->setConfigCtrl(&maps_test::mapItems());
        editor->panelName = QStringLiteral("Hall");
        editor->graphicsViewPressed = [this](QMouseEvent*) { ++presses; };
        editor->selectedChanged = [this](bool selected) { selections.push_back(selected); };
        editor->showToolTip = [this](const QString& text) { toolTips.push_back(text); };
        editor->addCurrentUidCallback([this](const QString& uid) { currentUids.push_back(uid); });
        editor->init();
        editor->setParentUid(kEditorHallMap);
        GraphicsMapView* view = editor->graphicsView();
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->show();
        // The tool bar takes its height; the view gets 600 x 450 below it.
        const int bar = editor->findChild<QFrame*>(QStringLiteral("itemsControls"))->sizeHint().height();
        editor->resize(viewWidth, 450 + bar);
        QApplication::processEvents();
        view->setBackgroundImage(widgets_test::solidImage(kEditorImageWidth, kEditorImageHeight, kEditorImageColour));
        editor->reloadItems();
        return *editor;
    }

    QCustomMultiCheckButton* tool(const char* name) const
    {
        return editor->findChild<QCustomMultiCheckButton*>(QString::fromLatin1(name));
    }
    void pressTool(const char* name)
    {
        QCustomMultiCheckButton* button = tool(name);
        widgets_test::press(button, button->rect().center());
        widgets_test::release(button, button->rect().center());
    }
    // A left press on the view at the scene point, as the window system delivers it.
    void pressMap(QPointF scenePoint)
    {
        GraphicsMapView* view = editor->graphicsView();
        const QPoint at = view->mapFromScene(scenePoint);
        widgets_test::press(view->viewport(), at);
        widgets_test::release(view->viewport(), at);
    }
    // The names of the hall map's items, in row order.
    std::vector<QString> hallNames() const
    {
        std::vector<QString> names;
        for (const QModelIndex& uid : maps_test::mapItems().childIndexes(kEditorHallMap, false)) {
            names.push_back(maps_test::mapItems().data(uid, "Name", false).toString());
        }
        return names;
    }
    QString uidNamed(const QString& name) const
    {
        for (const QModelIndex& uid : maps_test::mapItems().childIndexes(kEditorHallMap, false)) {
            if (maps_test::mapItems().data(uid, "Name", false).toString() == name) {
                return uid.data().toString();
            }
        }
        return QString();
    }
    QPolygonF pointsOf(const QString& uid) const
    {
        return polygonFromText(maps_test::mapItems().data(uid, "Points", false).toString());
    }

    std::unique_ptr<MapPanelItemView> editor;
    int presses = 0;
    std::vector<bool> selections;
    std::vector<QString> toolTips;
    std::vector<QString> currentUids;
};

// Every point of the outline inside the image, in relative terms.
void expectInsideImage(const QPolygonF& outline)
{
    ASSERT_EQ(outline.size(), 4);
    for (const QPointF& point : outline) {
        EXPECT_GE(point.x(), 0.0);
        EXPECT_LE(point.x(), 1.0);
        EXPECT_GE(point.y(), 0.0);
        EXPECT_LE(point.y(), 1.0);
    }
}

TEST_F(MapItemEditorTest, OnePressArmsForOneItemAndTheMoveToolComesBack)
{
    showEditor();
    ASSERT_TRUE(editor->findChild<QFrame*>(QStringLiteral("itemsControls"))->isEnabled());
    EXPECT_EQ(tool("pbMove")->state, 1);

    pressTool("pbCamera");
    EXPECT_EQ(tool("pbCamera")->state, 1);
    EXPECT_EQ(tool("pbMove")->state, 0);
    // The armed tool shows its "Checked" picture: the accent fills the button.
    const QImage armed = tool("pbCamera")->grab().toImage();
    widgets_test::saveScreenshot(armed, "editor_camera_armed", "maps");
    const double ratio = armed.devicePixelRatio();
    EXPECT_EQ(QColor(armed.pixel(int(4 * ratio), int(15 * ratio))).name(), kEditorAccent.name());

    pressMap(QPointF(100, 500));
    ASSERT_EQ(uidNamed(QStringLiteral("new camera")).isEmpty(), false);
    const QString uid = uidNamed(QStringLiteral("new camera"));
    EXPECT_EQ(maps_test::mapItems().data(uid, "SubType", false).toInt(), 1);
    EXPECT_EQ(maps_test::mapItems().data(uid, "IconType", false).toString(), QStringLiteral("camera"));
    EXPECT_EQ(maps_test::mapItems().data(uid, "ParentUid", false).toString(), kEditorHallMap);
    expectInsideImage(pointsOf(uid));
    // The new row reached the scene.
    EXPECT_NE(editor->graphicsView()->itemByUid(uid), nullptr);
    EXPECT_EQ(tool("pbMove")->state, 1);
    EXPECT_EQ(tool("pbCamera")->state, 0);
    EXPECT_EQ(presses, 1);

    // The move tool places nothing; the press still reaches the panel.
    const size_t before = hallNames().size();
    pressMap(QPointF(300, 500));
    EXPECT_EQ(hallNames().size(), before);
    EXPECT_EQ(presses, 2);
    // Pressing the active move tool keeps it active.
    pressTool("pbMove");
    EXPECT_EQ(tool("pbMove")->state, 1);
}

TEST_F(MapItemEditorTest, TwoPressesPlaceOnEveryPressUntilEscape)
{
    showEditor();
    pressTool("pbCamera");
    pressTool("pbCamera");
    EXPECT_EQ(tool("pbCamera")->state, 2);
    const QImage multi = tool("pbCamera")->grab().toImage();
    const double ratio = multi.devicePixelRatio();
    EXPECT_EQ(QColor(multi.pixel(int(4 * ratio), int(15 * ratio))).name(), kEditorGreen.name());

    pressMap(QPointF(100, 500));
    pressMap(QPointF(300, 500));
    EXPECT_EQ(tool("pbCamera")->state, 2);
    widgets_test::key(editor.get(), true, Qt::Key_Escape);
    EXPECT_EQ(tool("pbMove")->state, 1);
    EXPECT_EQ(tool("pbCamera")->state, 0);
    pressMap(QPointF(500, 500));

    EXPECT_FALSE(uidNamed(QStringLiteral("new camera")).isEmpty());
    EXPECT_FALSE(uidNamed(QStringLiteral("new camera(2)")).isEmpty());
    EXPECT_TRUE(uidNamed(QStringLiteral("new camera(3)")).isEmpty());
    for (const QString& name : {QStringLiteral("new camera"), QStringLiteral("new camera(2)")}) {
        const QPolygonF outline = pointsOf(uidNamed(name));
        EXPECT_EQ(maps_test::mapItems().data(uidNamed(name), "Points", false).toString().split(';').size(), 8);
        expectInsideImage(outline);
    }
}

// What each tool creates: its kind, icon type and name.
TEST_F(MapItemEditorTest, EachToolCreatesItsKind)
{
    struct Case {
        const char* button;
        const char* name;
        int subType;
        const char* iconType;
    };
    const std::vector<Case> cases = {
        {"pbDome", "new dome", 1, "dome"},
        {"pbIO", "new iodevice", 1, "iodevice"},
        {"pbIntercom", "new intercom", 1, "intercom"},
        {"pbStatus", "new status", 1, "status"},
        {"pbPolygon", "new polygon", 3, ""},
        {"pbTarget", "new target", 2, ""},
    };
    showEditor();
    double x = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pressTool(c.button);
        pressMap(QPointF(x, 550));
        x += 100;
        const QString uid = uidNamed(QString::fromLatin1(c.name));
        ASSERT_FALSE(uid.isEmpty());
        EXPECT_EQ(maps_test::mapItems().data(uid, "SubType", false).toInt(), c.subType);
        if (c.subType == 1) {
            EXPECT_EQ(maps_test::mapItems().data(uid, "IconType", false).toString(), QString::fromLatin1(c.iconType));
        }
        EXPECT_EQ(tool("pbMove")->state, 1);
    }
}

TEST_F(MapItemEditorTest, ANewItemCoversThirtyViewPixelsAtAnyZoomAndStaysInside)
{
    showEditor();
    GraphicsMapView* view = editor->graphicsView();
    view->setZoom(100);
    ASSERT_EQ(view->zoomLevel(), 100);
    // The zoomed view shows the top-left part of the image; press where the image is.
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    pressTool("pbCamera");
    pressMap(centre);
    const QString uid = uidNamed(QStringLiteral("new camera"));
    ASSERT_FALSE(uid.isEmpty());
    const QRectF box = pointsOf(uid).boundingRect();
    const QRectF sceneBox(box.x() * kEditorImageWidth, box.y() * kEditorImageHeight, box.width() * kEditorImageWidth,
                          box.height() * kEditorImageHeight);
    const QRect onView = view->mapFromScene(sceneBox).boundingRect();
    EXPECT_NEAR(onView.width(), 30, 1.5);
    EXPECT_NEAR(onView.height(), 30, 1.5);
    EXPECT_NEAR(sceneBox.center().x(), centre.x(), 1.0);
    EXPECT_NEAR(sceneBox.center().y(), centre.y(), 1.0);

    // At the image's bottom-right corner the square is moved inside, not cut.
    view->setZoom(0);
    pressTool("pbStatus");
    pressMap(QPointF(kEditorImageWidth - 1, kEditorImageHeight - 1));
    const QPolygonF corner = pointsOf(uidNamed(QStringLiteral("new status")));
    expectInsideImage(corner);
    EXPECT_NEAR(corner.boundingRect().right(), 1.0, 1e-6);
    EXPECT_NEAR(corner.boundingRect().bottom(), 1.0, 1e-6);
    EXPECT_NEAR(corner.boundingRect().width() * kEditorImageWidth * view->fitScale(), 30, 0.5);
}

TEST_F(MapItemEditorTest, APressBesideTheImagePlacesNothingButReachesThePanel)
{
    // About 100 view pixels wider than the image at its fitted size: some 50 free on either side.
    showEditor(700);
    GraphicsMapView* view = editor->graphicsView();
    const size_t before = hallNames().size();
    pressTool("pbCamera");
    const QPoint beside(view->viewport()->width() - 10, 200);
    ASSERT_GT(view->mapToScene(beside).x(), kEditorImageWidth);
    widgets_test::press(view->viewport(), beside);
    widgets_test::release(view->viewport(), beside);
    EXPECT_EQ(hallNames().size(), before);
    EXPECT_EQ(presses, 1);
    // Still armed: nothing was placed.
    EXPECT_EQ(tool("pbCamera")->state, 1);
}

TEST_F(MapItemEditorTest, DeleteRemovesOnlyASelectedItem)
{
    showEditor();
    const size_t before = hallNames().size();
    // Nothing selected: the key goes to the base handling and nothing is removed.
    widgets_test::key(editor.get(), true, Qt::Key_Delete);
    EXPECT_EQ(hallNames().size(), before);

    editor->graphicsView()->selectItem(kEditorCamera);
    EXPECT_EQ(editor->currentUid(), kEditorCamera);
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("remove"))->isEnabled());
    widgets_test::key(editor.get(), true, Qt::Key_Delete);
    EXPECT_EQ(hallNames().size(), before - 1);
    EXPECT_TRUE(maps_test::mapItems().data(kEditorCamera, "Name", false).isNull());
    EXPECT_EQ(editor->graphicsView()->itemByUid(kEditorCamera), nullptr);
    // The row after it is current, and selected in the scene.
    ASSERT_NE(editor->currentUid(), QStringLiteral("-"));
    EXPECT_EQ(editor->graphicsView()->selectedItemUid(), editor->currentUid());
}

TEST_F(MapItemEditorTest, ACopyIsMovedByAHundredthAndBecomesCurrent)
{
    showEditor();
    editor->graphicsView()->selectItem(kEditorCamera);
    const QPolygonF original = pointsOf(kEditorCamera);
    editor->findChild<QPushButton*>(QStringLiteral("copy"))->click();
    const QString copy = uidNamed(QStringLiteral("Hall cam_copy"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(editor->currentUid(), copy);
    EXPECT_EQ(editor->graphicsView()->selectedItemUid(), copy);
    const QPolygonF moved = pointsOf(copy);
    ASSERT_EQ(moved.size(), original.size());
    for (int i = 0; i < moved.size(); ++i) {
        EXPECT_NEAR(moved[i].x(), original[i].x() + 0.01, 1e-5);
        EXPECT_NEAR(moved[i].y(), original[i].y() + 0.01, 1e-5);
    }
}

TEST_F(MapItemEditorTest, MovesAndTurnsAreWrittenIntoTheRow)
{
    showEditor();
    GraphicsMapView* view = editor->graphicsView();
    emit view->handleItemMoved(
        kEditorCamera, QPolygonF({QPointF(0.25, 0.5), QPointF(0.3, 0.5), QPointF(0.3, 0.6), QPointF(0.25, 0.6)}));
    EXPECT_EQ(maps_test::mapItems().data(kEditorCamera, "Points", false).toString(),
              QStringLiteral("0.25;0.5;0.3;0.5;0.3;0.6;0.25;0.6"));
    emit view->handleItemRotated(kEditorCamera, 44.6);
    EXPECT_EQ(maps_test::mapItems().data(kEditorCamera, "Angle", false).toInt(), 45);

    // Without a bound controller nothing is written.
    MapPanelItemView unbound;
    unbound.init();
    emit unbound.graphicsView()->handleItemRotated(kEditorCamera, 10);
    EXPECT_EQ(maps_test::mapItems().data(kEditorCamera, "Angle", false).toInt(), 45);
}

TEST_F(MapItemEditorTest, SelectionFollowsBothWaysWithoutEcho)
{
    showEditor();
    currentUids.clear();
    selections.clear();
    // From another view: the scene follows, the change is reported once.
    editor->setCurrentUid(kEditorPolygon);
    EXPECT_EQ(editor->graphicsView()->selectedItemUid(), kEditorPolygon);
    EXPECT_EQ(currentUids, std::vector<QString>{kEditorPolygon});
    EXPECT_EQ(selections, std::vector<bool>{true});
    // From the scene.
    editor->graphicsView()->selectItem(kEditorTarget);
    EXPECT_EQ(editor->currentUid(), kEditorTarget);
    // Nothing selected: no current item.
    editor->graphicsView()->scene()->clearSelection();
    EXPECT_EQ(editor->currentUid(), QStringLiteral("-"));
    EXPECT_EQ(selections.back(), false);
}

TEST_F(MapItemEditorTest, DoubleClicksOpenTheDeviceTheTargetAndThePolygonsMacro)
{
    showEditor();
    std::vector<std::pair<std::uint64_t, int>> opened;
    std::vector<QString> targets;
    std::vector<std::pair<std::string, QString>> macros;
    editor->deviceOpenRequested = [&](std::uint64_t server, int device) { opened.emplace_back(server, device); };
    editor->targetRequested = [&](const QString& uid) { targets.push_back(uid); };
    editor->polygonMacroRequested = [&](const std::string& name, const QString& uid) {
        macros.emplace_back(name, uid);
        return QStringLiteral("bmV3LW1hY3JvLXVpZC0wMQ==");
    };
    GraphicsMapView* view = editor->graphicsView();
    emit view->iconDoubleClicked(kEditorCamera);
    emit view->targetDoubleClicked(kEditorTarget);
    emit view->polygonDoubleClicked(kEditorPolygon);

    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].first, 12U);
    EXPECT_EQ(opened[0].second, 2);
    EXPECT_EQ(targets, std::vector<QString>{kEditorStoreMap});
    ASSERT_EQ(macros.size(), 1U);
    EXPECT_EQ(macros[0].first, "Hall.Hall door");
    EXPECT_EQ(macros[0].second, QStringLiteral("aGFsbC1tYWNyby11aWQtMg=="));
    EXPECT_EQ(maps_test::mapItems().data(kEditorPolygon, "MacroUid", false).toString(),
              QStringLiteral("bmV3LW1hY3JvLXVpZC0wMQ=="));

    // A target that leads nowhere, or to a map nobody has, asks for nothing.
    for (const QString& dead : {QString(), QStringLiteral("bm8tc3VjaC1tYXAtdWlkLTk=")}) {
        maps_test::mapItems().setData(kEditorTarget, "TargetUid", dead, false, false);
        emit view->targetDoubleClicked(kEditorTarget);
    }
    EXPECT_EQ(targets.size(), 1U);
}

TEST_F(MapItemEditorTest, HoverTipsNameTheDeviceAndTheTargetMap)
{
    showEditor();
    editor->itemToolTipRequested = [](const QString& uid) {
        return MapPanelItemView::ToolTip{QStringLiteral("tip of ") + uid, MapPanelItemView::DeviceState::Found};
    };
    GraphicsMapView* view = editor->graphicsView();
    emit view->iconHoverEntered(kEditorCamera);
    emit view->targetHoverEntered(kEditorTarget);
    maps_test::mapItems().setData(kEditorTarget, "TargetUid", QString(), false, false);
    emit view->targetHoverEntered(kEditorTarget);
    // A polygon is no device icon: no tip.
    emit view->iconHoverEntered(kEditorPolygon);
    EXPECT_EQ(toolTips, (std::vector<QString>{QStringLiteral("tip of ") + kEditorCamera, QStringLiteral("Store"),
                                              QStringLiteral("No target selected")}));
    // Without the owner's answer the tip is hidden (an empty text).
    editor->itemToolTipRequested = nullptr;
    emit view->iconHoverEntered(kEditorCamera);
    EXPECT_EQ(toolTips.back(), QString());
}

TEST_F(MapItemEditorTest, ADragCarriesTheDevicesMimeTextUnlessTheDeviceIsOutOfReach)
{
    auto device = std::make_shared<vms_common::config::DeviceConfig>();
    device->uid.value = kEditorCameraDevice.toStdString();
    device->name.value = "Hall camera";
    ConfigCtrlRegistry::instance().controller(3)->configModel()->append(device);
    const QModelIndex deviceRow =
        ConfigCtrlRegistry::instance().controller(3)->index(kEditorCameraDevice, "Uid", false);
    const std::unique_ptr<QMimeData> expected(deviceRow.model()->mimeData({deviceRow}));
    ASSERT_FALSE(expected->text().isEmpty());

    showEditor();
    struct Dragged {
        QString label;
        QString text;
        Qt::DropActions actions;
    };
    std::vector<Dragged> drags;
    editor->runDrag = [&](QDrag& drag, Qt::DropActions actions) {
        auto* label = qobject_cast<QLabel*>(drag.source());
        drags.push_back({label ? label->text() : QStringLiteral("?"), drag.mimeData()->text(), actions});
        return Qt::IgnoreAction;
    };
    MapPanelItemView::DeviceState state = MapPanelItemView::DeviceState::Found;
    editor->itemToolTipRequested = [&](const QString&) {
        // Texts in another language than the editor's own: only the state decides.
        return MapPanelItemView::ToolTip{QStringLiteral("Kamera"), state};
    };
    GraphicsMapView* view = editor->graphicsView();
    emit view->handleItemDragged(kEditorCamera);
    state = MapPanelItemView::DeviceState::NoAccess;
    emit view->handleItemDragged(kEditorCamera);
    state = MapPanelItemView::DeviceState::NoDevice;
    emit view->handleItemDragged(kEditorCamera);
    // A device uid no device has still drags, with empty text.
    state = MapPanelItemView::DeviceState::Found;
    maps_test::mapItems().setData(kEditorCamera, "DeviceUid", QStringLiteral("bm8tZGV2aWNlLXVpZC05OQ=="), false, false);
    emit view->handleItemDragged(kEditorCamera);

    ASSERT_EQ(drags.size(), 2U);
    EXPECT_EQ(drags[0].label, QStringLiteral("Kamera"));
    EXPECT_EQ(drags[0].text, expected->text());
    EXPECT_EQ(drags[0].actions, Qt::DropActions(Qt::MoveAction));
    EXPECT_EQ(drags[1].text, QString());
}

TEST_F(MapItemEditorTest, ADeviceChangeOfARowIsReported)
{
    showEditor();
    std::vector<std::pair<QString, QString>> changes;
    editor->deviceUidChanged = [&](const QString& item, const QString& device) { changes.emplace_back(item, device); };
    maps_test::mapItems().setData(kEditorCamera, "Name", QStringLiteral("Renamed"), false, false);
    maps_test::mapItems().setData(kEditorCamera, "DeviceUid", QStringLiteral("bmV3LWRldmljZS11aWQtMQ=="), false, false);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].first, kEditorCamera);
    EXPECT_EQ(changes[0].second, QStringLiteral("bmV3LWRldmljZS11aWQtMQ=="));
}

TEST_F(MapItemEditorTest, OutsideSetupModeTheToolBarIsHiddenYetDoubleClicksWork)
{
    ClientEnvironment::instance().setupMode = false;
    showEditor();
    EXPECT_FALSE(editor->findChild<QFrame*>(QStringLiteral("itemsControls"))->isVisible());
    std::vector<int> opened;
    editor->deviceOpenRequested = [&](std::uint64_t, int device) { opened.push_back(device); };
    emit editor->graphicsView()->iconDoubleClicked(kEditorCamera);
    EXPECT_EQ(opened, std::vector<int>{2});
}

// Operating, the tip of a hovered icon stays while the pointer rests on it: the view's own tip request, which
// comes when the pointer has rested for a while, keeps it instead of hiding it; a target's tip too.
TEST_F(MapItemEditorTest, OperatingAHoverTipStaysWhileThePointerRests)
{
    ClientEnvironment::instance().setupMode = false;
    showEditor();
    editor->itemToolTipRequested = [](const QString& uid) {
        return MapPanelItemView::ToolTip{QStringLiteral("tip of ") + uid, MapPanelItemView::DeviceState::Found};
    };
    GraphicsMapView* view = editor->graphicsView();
    struct Hovered {
        QString uid;
        QString tip;
        void (GraphicsMapView::*entered)(const QString&);
    };
    for (const Hovered& hovered :
         {Hovered{kEditorCamera, QStringLiteral("tip of ") + kEditorCamera, &GraphicsMapView::iconHoverEntered},
          Hovered{kEditorTarget, QStringLiteral("Store"), &GraphicsMapView::targetHoverEntered}}) {
        SCOPED_TRACE(hovered.tip.toStdString());
        QGraphicsItem* item = view->itemByUid(hovered.uid);
        ASSERT_NE(item, nullptr);
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        const QPoint global = view->viewport()->mapToGlobal(at);
        editor->showToolTip = [global](const QString& text) { QToolTip::showText(global, text); };
        QToolTip::hideText();
        emit(view->*hovered.entered)(hovered.uid);
        ASSERT_TRUE(QToolTip::isVisible());
        ASSERT_EQ(QToolTip::text(), hovered.tip);

        // The view answers the request with the item's tip; unanswered, it hides the tip shown.
        QHelpEvent rested(QEvent::ToolTip, at, global);
        QApplication::sendEvent(view->viewport(), &rested);
        EXPECT_TRUE(rested.isAccepted()) << "the resting pointer's tip request hides the tip";
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), hovered.tip);
    }
    QToolTip::hideText();
}

// The pixels near the accent colour in the rectangle of the grab.
int editorAccentPixels(const QImage& grab, const QRect& rect)
{
    int found = 0;
    for (int y = std::max(rect.top(), 0); y <= rect.bottom() && y < grab.height(); ++y) {
        for (int x = std::max(rect.left(), 0); x <= rect.right() && x < grab.width(); ++x) {
            const QColor colour = grab.pixelColor(x, y);
            found += std::abs(colour.red() - kEditorAccent.red()) + std::abs(colour.green() - kEditorAccent.green()) +
                                 std::abs(colour.blue() - kEditorAccent.blue()) <
                             60
                         ? 1
                         : 0;
        }
    }
    return found;
}

// Operating, a single click on a camera's icon chooses it: the icon is ringed in the highlight colour and
// the camera's tip (its name and state) shows at once; a polygon chosen so shows no camera tip.
TEST_F(MapItemEditorTest, OperatingAClickOnACamerasIconChoosesItWithARingAndItsTip)
{
    ClientEnvironment::instance().setupMode = false;
    showEditor();
    editor->itemToolTipRequested = [](const QString& uid) {
        return MapPanelItemView::ToolTip{QStringLiteral("tip of ") + uid, MapPanelItemView::DeviceState::Found};
    };
    GraphicsMapView* view = editor->graphicsView();
    QGraphicsItem* icon = view->itemByUid(kEditorCamera);
    ASSERT_NE(icon, nullptr);
    const QRect place = view->mapFromScene(icon->sceneBoundingRect()).boundingRect().adjusted(-4, -4, 4, 4);
    const QImage before = view->viewport()->grab().toImage();
    pressMap(icon->sceneBoundingRect().center());
    EXPECT_TRUE(icon->isSelected());
    EXPECT_EQ(editor->currentUid(), kEditorCamera);
    ASSERT_FALSE(toolTips.empty());
    EXPECT_EQ(toolTips.back(), QStringLiteral("tip of ") + kEditorCamera);
    QApplication::processEvents();
    const QImage after = view->viewport()->grab().toImage();
    widgets_test::saveScreenshot(after, "editor_chosen_camera", "maps");
    const double ratio = after.devicePixelRatio();
    const QRect devicePlace(place.topLeft() * ratio, place.size() * ratio);
    EXPECT_GT(editorAccentPixels(after, devicePlace), editorAccentPixels(before, devicePlace) + 20)
        << "a ring in the highlight colour around the chosen icon";
    // Chosen without a pointer over it (the pointer's hover tells nothing then), the tip still shows.
    icon->setSelected(false);
    toolTips.clear();
    icon->setSelected(true);
    EXPECT_EQ(toolTips, std::vector<QString>{QStringLiteral("tip of ") + kEditorCamera});
    toolTips.clear();
    view->itemByUid(kEditorPolygon)->setSelected(true);
    EXPECT_TRUE(toolTips.empty());
}

TEST_F(MapItemEditorTest, WithoutAShownMapTheToolsAreOff)
{
    showEditor();
    editor->setParentUid(QStringLiteral("-"));
    EXPECT_FALSE(editor->findChild<QFrame*>(QStringLiteral("itemsControls"))->isEnabled());
    EXPECT_FALSE(editor->findChild<QPushButton*>(QStringLiteral("copy"))->isEnabled());
    EXPECT_FALSE(editor->findChild<QPushButton*>(QStringLiteral("remove"))->isEnabled());
}

// The editor in setup mode over the hall map, the camera tool armed: a picture for a person to look at,
// checked where the armed tool, an icon and the disabled remove button are drawn.
TEST_F(MapItemEditorTest, TheEditorInSetupModeAsShown)
{
    showEditor();
    pressTool("pbCamera");
    // On a real X server the window must be mapped, and the picture painted, before its pixels are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    editor->repaint();
    const QImage shot = widgets_test::grabWindowPixels(*editor);
    widgets_test::saveScreenshot(shot, "editor_setup_mode", "maps");
    const double ratio = shot.width() / double(editor->width());
    const auto at = [&](QWidget* widget, QPointF local) {
        const QPoint inEditor = widget->mapTo(editor.get(), local.toPoint());
        return QColor(shot.pixel(int(inEditor.x() * ratio), int(inEditor.y() * ratio)));
    };
    EXPECT_EQ(at(tool("pbCamera"), QPointF(4, 15)).name(), kEditorAccent.name());
    // An idle tool is its outline over the dark box, not the accent.
    EXPECT_EQ(at(tool("pbDome"), QPointF(4, 15)).name(), QColor(0x2b, 0x2b, 0x2b).name());
    // The remove button shows its disabled picture: the cross in the disabled grey.
    auto* remove = editor->findChild<QPushButton*>(QStringLiteral("remove"));
    ASSERT_FALSE(remove->isEnabled());
    const QColor cross = at(remove, QPointF(15, 15));
    EXPECT_NEAR(cross.red(), 0x50, 12);
    EXPECT_NEAR(cross.green(), 0x50, 12);
    // The hall camera's icon in its idle colour at its centre.
    GraphicsMapView* view = editor->graphicsView();
    QGraphicsItem* camera = view->itemByUid(kEditorCamera);
    ASSERT_NE(camera, nullptr);
    const QPoint centre = view->mapFromScene(camera->sceneBoundingRect().center());
    const QColor icon = at(view->viewport(), QPointF(centre));
    EXPECT_NEAR(icon.red(), 0xC2, 16);
    EXPECT_NEAR(icon.green(), 0xCD, 16);
    EXPECT_NEAR(icon.blue(), 0x23, 16);
}

// The form: object names, classes, sizes, initial states and texts.
TEST_F(MapItemEditorTest, TheFormAsDesigned)
{
    MapPanelItemView view;
    EXPECT_EQ(view.objectName(), QStringLiteral("MapPanelItemView"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Form"));
    EXPECT_TRUE(view.hasMouseTracking());
    EXPECT_EQ(view.styleSheet(), QStringLiteral("#MapPanelView {background-color:#2b2b2b;}\n"
                                                "#graphicsView {background-color:#2b2b2b;}\n"
                                                "#itemsControls {background-color:#333333;}"));
    struct Row {
        const char* name;
        const char* className;
        const char* toolTip;
        bool checkable;
        bool enabled;
        const char* icon;
    };
    const std::vector<Row> rows = {
        {"pbMove", "QCustomMultiCheckButton", "Movetool", false, true, "movetool"},
        {"pbCamera", "QCustomMultiCheckButton", "Camera", true, true, "camera"},
        {"pbDome", "QCustomMultiCheckButton", "Dome", true, true, "dome"},
        {"pbIO", "QCustomMultiCheckButton", "IO", true, true, "iodevice"},
        {"pbIntercom", "QCustomMultiCheckButton", "Intercom", true, true, "intercom"},
        {"pbStatus", "QCustomMultiCheckButton", "Status", true, true, "status"},
        {"pbPolygon", "QCustomMultiCheckButton", "Polygon", true, true, "polygon"},
        {"pbTarget", "QCustomMultiCheckButton", "Target", false, true, "target"},
        {"copy", "QPushButton", "Copy selected icon", false, false, "copy"},
        {"remove", "QPushButton", "Delete selected icon", false, false, "remove"},
    };
    auto* bar = view.findChild<QFrame*>(QStringLiteral("itemsControls"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isEnabled());
    std::vector<QString> order;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* button = view.findChild<QPushButton*>(QString::fromLatin1(row.name));
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->metaObject()->className(), row.className);
        EXPECT_EQ(button->parentWidget(), bar);
        EXPECT_EQ(button->minimumSize(), QSize(30, 30));
        EXPECT_EQ(button->maximumSize(), QSize(30, 30));
        EXPECT_EQ(button->iconSize(), QSize(30, 30));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(button->styleSheet(), QStringLiteral("QPushButton{border:none; background-color: none;}"));
        EXPECT_EQ(button->text(), QString());
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(row.toolTip));
        EXPECT_EQ(button->isCheckable(), row.checkable);
        EXPECT_EQ(button->testAttribute(Qt::WA_ForceDisabled), !row.enabled);
        // The pictures the form names exist.
        EXPECT_FALSE(QImage(MapPanelItemView::iconFolder() + row.icon + ".png").isNull());
        EXPECT_FALSE(QImage(MapPanelItemView::iconFolder() + row.icon + "Disabled.png").isNull());
        order.push_back(button->objectName());
    }
    // Left to right in the tool bar: the eight tools, the spacer, copy and remove.
    auto* layout = bar->layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 11);
    EXPECT_EQ(layout->itemAt(8)->spacerItem() != nullptr, true);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(layout->itemAt(i)->widget()->objectName(), order[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(layout->itemAt(9)->widget()->objectName(), QStringLiteral("copy"));
    EXPECT_EQ(layout->itemAt(10)->widget()->objectName(), QStringLiteral("remove"));
    GraphicsMapView* graphics = view.graphicsView();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->objectName(), QStringLiteral("graphicsView"));
    EXPECT_EQ(graphics->parentWidget()->objectName(), QStringLiteral("canvas"));
    EXPECT_EQ(graphics->alignment(), Qt::AlignCenter);
    EXPECT_EQ(graphics->transformationAnchor(), QGraphicsView::AnchorUnderMouse);
    EXPECT_EQ(graphics->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(graphics->hasMouseTracking());
    // Every state picture the tools load.
    for (const MapPanelItemView::Tool& t : MapPanelItemView::tools()) {
        SCOPED_TRACE(t.name);
        EXPECT_FALSE(QImage(MapPanelItemView::iconFolder() + t.name + "Checked.png").isNull());
        if (QLatin1String(t.name) != QLatin1String("movetool")) {
            EXPECT_FALSE(QImage(MapPanelItemView::iconFolder() + t.name + "MultiChecked.png").isNull());
        }
    }
}

TEST_F(MapItemEditorTest, ALanguageChangeRetranslatesTheToolTips)
{
    QTranslator catalogue;
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/maps_test_markers.qm")));
    MapPanelItemView view;
    QCoreApplication::installTranslator(&catalogue);
    QCoreApplication::processEvents();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&view, &change);
    const std::vector<std::pair<const char*, const char*>> translated = {
        {"pbMove", "Movetool"},
        {"pbCamera", "Camera"},
        {"pbDome", "Dome"},
        {"pbIO", "IO"},
        {"pbIntercom", "Intercom"},
        {"pbStatus", "Status"},
        {"pbPolygon", "Polygon"},
        {"pbTarget", "Target"},
        {"copy", "Copy selected icon"},
        {"remove", "Delete selected icon"},
    };
    for (const auto& [name, text] : translated) {
        EXPECT_EQ(view.findChild<QWidget*>(QString::fromLatin1(name))->toolTip(),
                  QStringLiteral("XX:") + QString::fromLatin1(text));
    }
    // Fixed texts stay.
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("copy"))->text(), QString());
    QCoreApplication::removeTranslator(&catalogue);
}

}  // namespace
