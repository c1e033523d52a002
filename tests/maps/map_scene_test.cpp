// The map scene offscreen: a GraphicsMapView shown at a fixed size over an 800 x 600 map image, its items
// made from rows of the map item controller. Pictures are kept under build/screenshots/maps/ and checked in
// logical pixels scaled by the picture's ratio (maps_scene_scale_2_offscreen runs them at ratio 2).
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/maps_resources.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/maps/scene/graphics_text_item.h"
#include "client/maps/scene/map_item_factory.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/graphics/polygon_item.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/link_records/status/status_list.h"
#include "common/model/environment/client_environment.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QGraphicsColorizeEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::config::MapItemConfig;
using vms_common::kova_core_client::ClientEnvironment;
namespace status = vms_common::kova_core_client::status;

// A scene unit is one pixel of this image, so a row's fraction times these sizes gives scene
// positions: 0.1 is 80 across and 60 down.
constexpr int kSceneWidth = 800;
constexpr int kSceneHeight = 600;
const QColor kSceneBackground(0x30, 0x30, 0x30);

// Mouse events as the scene delivers them to an item, positions in scene terms.
void sceneMouse(QGraphicsItem* item, QEvent::Type type, QPointF at, QPointF downAt,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The positions in item terms are mapped on each call, so after an earlier event has moved the
    // item they refer to where it stands now. The item has to be in a scene already.
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setPos(item->mapFromScene(at));
    // Qt's convention for mouse events: a move names no button as its cause but still has the left
    // one held, and a release names the left button while none is held any more.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setButtonDownScenePos(Qt::LeftButton, downAt);
    event.setButtonDownPos(Qt::LeftButton, item->mapFromScene(downAt));
    // The last position is the press point and not that of the previous move, so each move
    // describes the whole way since the press.
    event.setLastScenePos(downAt);
    event.setLastPos(item->mapFromScene(downAt));
    event.setModifiers(modifiers);
    // The event goes straight to the item without a hit test or a mouse grab. A test therefore
    // sends press, moves and release to the same item itself, and moves far outside the map still
    // arrive.
    item->scene()->sendEvent(item, &event);
}

// A row ready for addRow(). The sub type picks the kind of item: 1 icon, 2 target, 3 polygon, 4
// text. Points are fractions of the image as "x;y;x;y", two corners for a rectangle or one pair
// per polygon corner. The four state colours differ, so the colour shown tells which member was
// used.
std::shared_ptr<MapItemConfig> sceneRow(const std::string& uid, int subType, const std::string& points)
{
    auto record = std::make_shared<MapItemConfig>();
    record->uid.value = uid;
    record->parentUid.value = "map";
    record->subType.value = subType;
    record->points.value = points;
    record->name.value = uid;
    record->idleColor.value = "#00ff00";
    record->disconnectColor.value = "#ff0000";
    record->bayOkColor.value = "#0000ff";
    record->bayOccupiedColor.value = "#ffff00";
    return record;
}

// The item controller, the client environment and the status lists are shared by the whole
// process, so the fixture resets the first two around each test, and tests that set states use ids
// of their own.
class MapSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is built, so this comes before
        // showView().
        maps_test::app();
        // Items take over the mode when they are made. A test about setup mode switches it on
        // after this and before it adds the item.
        ClientEnvironment::instance().setupMode = false;
    }
    void TearDown() override
    {
        // The views go first, and their items with them, so that no item still follows a row while
        // the controllers are cleared.
        views.clear();
        maps_test::clearControllers();
        // Repeated here because a failed ASSERT leaves a test early, possibly with setup mode
        // still on.
        ClientEnvironment::instance().setupMode = false;
    }

    // A view of 500 x 300 without frame or scroll bars: the 800 x 600 map shows at half its size, with 50
    // pixels free on either side.
    GraphicsMapView& showView(bool withImage = true)
    {
        auto view = std::make_unique<GraphicsMapView>();
        // A frame or a scroll bar would take pixels from the viewport and change the scale that
        // the tests calculate with.
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Size and visibility are settled before the image comes. The fit is the smaller of 500 /
        // 800 and 300 / 600, so 0.5; the image is then 400 pixels wide and (500 - 400) / 2 = 50
        // stay free at each side.
        view->resize(500, 300);
        view->show();
        if (withImage) {
            view->setBackgroundImage(widgets_test::solidImage(kSceneWidth, kSceneHeight, kSceneBackground));
        }
        // The vector holds pointers, so the reference handed out stays valid when a second view is
        // added and the vector grows.
        views.push_back(std::move(view));
        return *views.back();
    }
    QModelIndex addRow(const std::shared_ptr<MapItemConfig>& record)
    {
        // The index returned is that of the last row, where append() has put the record. It is a
        // plain QModelIndex, so use it before rows are added or removed, and ask rowOf() for a new
        // one later.
        AbstractBaseModel* model = maps_test::mapItems().configModel();
        model->append(record);
        return model->index(model->rowCount() - 1, 0);
    }
    QModelIndex rowOf(const std::string& uid)
    {
        return maps_test::mapItems().index(QString::fromStdString(uid), "Uid", false);
    }
    QString cell(const std::string& uid, const std::string& member)
    {
        // Read as text whatever the member's type is: an angle of 135 comes back as "135".
        return maps_test::mapItems().data(QString::fromStdString(uid), member, false).toString();
    }
    bool flag(const std::string& uid, const std::string& member)
    {
        return maps_test::mapItems().data(QString::fromStdString(uid), member, false).toBool();
    }
    void setCell(const std::string& uid, const std::string& member, const QVariant& value)
    {
        // The change goes through the controller, which is how items already on a map hear of it.
        // Tests that write to a record's fields directly build a new item afterwards to see the
        // effect.
        maps_test::mapItems().setData(QString::fromStdString(uid), member, value, false, false);
    }
    template <typename Item>
    Item* itemOf(GraphicsMapView& view, const std::string& uid)
    {
        // Null both when the view has no item of that uid and when the item is of another class,
        // so a check against null also checks the kind.
        return dynamic_cast<Item*>(view.itemByUid(QString::fromStdString(uid)));
    }

    // The view's pixels and the colour at a point of the scene.
    static QImage picture(GraphicsMapView& view, const std::string& name)
    {
        // Handles what is still queued, such as updates after a row change, before the picture is
        // taken.
        QApplication::processEvents();
        // The image is in device pixels: 500 x 300 at ratio 1 and 1000 x 600 at ratio 2. The ratio
        // goes into the file name, so the pictures of the two runs do not overwrite each other.
        const QImage image = view.viewport()->grab().toImage();
        widgets_test::saveScreenshot(image, name + "_x" + std::to_string(std::lround(image.devicePixelRatio())),
                                     "maps");
        return image;
    }
    static QColor colourAt(GraphicsMapView& view, const QImage& image, QPointF scenePoint)
    {
        // mapFromScene() gives logical view pixels, which the ratio turns into image pixels. Scene
        // point (160, 140) is (160 * 0.5 + 50, 140 * 0.5) = (130, 70) in the view and pixel (260,
        // 140) at ratio 2.
        const QPoint at = view.mapFromScene(scenePoint);
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(std::lround(at.x() * ratio)),
                                static_cast<int>(std::lround(at.y() * ratio)));
    }
    static void expectColour(QColor shown, QColor wanted, const char* what)
    {
        // Eight steps per channel leave room for smoothing and rounding, while the colours
        // compared in these tests lie much further apart.
        EXPECT_LE(std::abs(shown.red() - wanted.red()), 8) << what << " " << shown.name().toStdString();
        EXPECT_LE(std::abs(shown.green() - wanted.green()), 8) << what << " " << shown.name().toStdString();
        EXPECT_LE(std::abs(shown.blue() - wanted.blue()), 8) << what << " " << shown.name().toStdString();
    }

    std::vector<std::unique_ptr<GraphicsMapView>> views;
};

TEST_F(MapSceneTest, OneItemPerKindOverTheImage)
{
    GraphicsMapView& view = showView();
    // From (80, 60) to (240, 220) in the scene, so the centre sampled below is (160, 140).
    auto icon = sceneRow("icon", 1, "0.1;0.1;0.3;0.3667");
    icon->iconType.value = "camera";
    auto target = sceneRow("target", 2, "0.7;0.1;0.8;0.2333");
    target->iconType.value = "";
    auto polygon = sceneRow("polygon", 3, "0.4;0.6;0.6;0.6;0.6;0.9;0.4;0.9");
    // Transparency is a percentage of opacity: 100 is a solid fill, so the sample inside shows the
    // pure colour and nothing of the map.
    polygon->transparency.value = 100;
    polygon->idleColor.value = "#0000ff";
    polygon->text.value = "Door";
    auto text = sceneRow("text", 4, "0.7;0.7;0.9;0.75");
    text->text.value = "EXIT";
    // Sub types 0 and 5 lie just outside the known kinds. Their points are good, so the kind alone
    // keeps them from getting an item.
    for (const auto& record : {icon, target, polygon, text, sceneRow("none", 0, "0.1;0.1;0.2;0.2"),
                               sceneRow("five", 5, "0.1;0.1;0.2;0.2")}) {
        view.addItem(addRow(record), true);
    }
    // An invalid index has to be ignored; an item made from it would upset the count below. That
    // count includes child items, which is why the polygon's children are added to it.
    view.addItem(QModelIndex(), true);

    EXPECT_NE(itemOf<GraphicsSvgItem>(view, "icon"), nullptr);
    ASSERT_NE(itemOf<GraphicsSvgItem>(view, "target"), nullptr);
    EXPECT_NE(itemOf<GraphicsPolygonItem>(view, "polygon"), nullptr);
    EXPECT_NE(itemOf<GraphicsTextItem>(view, "text"), nullptr);
    EXPECT_EQ(view.itemByUid("none"), nullptr);
    EXPECT_EQ(view.itemByUid("five"), nullptr);
    // The background and the four items.
    EXPECT_EQ(view.scene()->items().size(), 4 + 1 + itemOf<GraphicsPolygonItem>(view, "polygon")->childItems().size());
    ASSERT_NE(view.background(), nullptr);
    // Items start at z 0, so -1 keeps the image beneath them whatever the order of adding.
    EXPECT_EQ(view.background()->zValue(), -1);
    EXPECT_EQ(view.sceneRect(), QRectF(0, 0, kSceneWidth, kSceneHeight));
    // A target always draws the target symbol.
    EXPECT_EQ(itemOf<GraphicsSvgItem>(view, "target")->svgText().count(QStringLiteral("points=\"750,200")), 1);

    const QImage image = picture(view, "scene_items");
    expectColour(colourAt(view, image, QPointF(160, 140)), QColor("#00ff00"), "icon centre");
    expectColour(colourAt(view, image, QPointF(600, 100)), QColor("#00ff00"), "target centre");
    expectColour(colourAt(view, image, QPointF(400, 450)), QColor("#0000ff"), "polygon inside");
    // This point lies in the gap between the icon, which ends at x = 240, and the target, which
    // starts at x = 560.
    expectColour(colourAt(view, image, QPointF(400, 150)), kSceneBackground, "map image");
    // The corner of an icon's square lies outside its disc: the map shows through.
    expectColour(colourAt(view, image, QPointF(84, 64)), kSceneBackground, "icon corner");
    // A removed row's item goes.
    view.removeItem(rowOf("icon"));
    EXPECT_EQ(view.itemByUid("icon"), nullptr);
    // The row exists but never got an item. Nothing is asserted: the call just has to return.
    view.removeItem(rowOf("none"));
}

// A row still in old view pixels: converted once, while the view shows the image at half size with 50
// pixels free on the left; the row forgets the mark, and the editor hears the new points before the item
// exists.
TEST_F(MapSceneTest, TheLegacyConversionRunsOnce)
{
    GraphicsMapView& view = showView();
    // Left, top, right and bottom in view pixels, not fractions. HasConversion is what tells such
    // a row from one that is stored as fractions.
    auto legacy = sceneRow("legacy", 1, "110;20;140;50");
    legacy->hasConversion.value = true;
    const QModelIndex row = addRow(legacy);
    QSignalSpy moved(&view, qOverload<const QString&, const QPolygonF&>(&GraphicsMapView::handleItemMoved));
    // Starts at -1 so that a signal that never came cannot be mistaken for an empty scene.
    int itemsWhenMoved = -1;
    QObject::connect(&view, qOverload<const QString&, const QPolygonF&>(&GraphicsMapView::handleItemMoved), &view,
                     [&] { itemsWhenMoved = view.scene()->items().size(); });
    view.addItem(row, true);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].toString(), QStringLiteral("legacy"));
    // The two stored corners come back as the four corners of the rectangle, from the top left
    // clockwise, so index 2 is the bottom right one.
    const QPolygonF points = moved[0][1].value<QPolygonF>();
    ASSERT_EQ(points.size(), 4);
    // (110 - 50) / 0.5 = 120 and 20 / 0.5 = 40 in scene pixels, 60 x 60 large.
    EXPECT_NEAR(points[0].x(), 120.0 / kSceneWidth, 1e-9);
    EXPECT_NEAR(points[0].y(), 40.0 / kSceneHeight, 1e-9);
    EXPECT_NEAR(points[2].x(), 180.0 / kSceneWidth, 1e-9);
    EXPECT_NEAR(points[2].y(), 100.0 / kSceneHeight, 1e-9);
    EXPECT_EQ(itemsWhenMoved, 1) << "only the background existed";
    // With the mark gone from the row, adding it again does not convert fractions as if they were
    // pixels.
    EXPECT_FALSE(flag("legacy", "HasConversion"));
    // The item stands where the converted points say.
    auto* item = itemOf<GraphicsSvgItem>(view, "legacy");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pos(), QPointF(120, 40));
    EXPECT_EQ(item->size(), QSizeF(60, 60));

    // Added again without conversion, the mark and the points are as the row has them.
    auto second = sceneRow("second", 1, "0.25;0.5;0.5;0.75");
    second->hasConversion.value = true;
    // The second argument asks for the conversion. With false the marked row is read as fractions,
    // 0.25 * 800 = 200 and 0.5 * 600 = 300, and its mark stays for a later call.
    view.addItem(addRow(second), false);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_TRUE(flag("second", "HasConversion"));
    EXPECT_EQ(itemOf<GraphicsSvgItem>(view, "second")->pos(), QPointF(200, 300));

    // Without a map image there is nothing to convert against.
    view.setBackgroundImage(QImage());
    // An empty image removes the background and the items that stood on it, not just the picture.
    EXPECT_EQ(view.background(), nullptr);
    EXPECT_TRUE(view.scene()->items().isEmpty());
    auto third = sceneRow("third", 1, "110;20;140;50");
    third->hasConversion.value = true;
    view.addItem(addRow(third), true);
    EXPECT_EQ(moved.count(), 1);
    // The mark has to survive here: had it been cleared without a conversion, the pixel values
    // would later be taken for fractions.
    EXPECT_TRUE(flag("third", "HasConversion"));
}

TEST_F(MapSceneTest, OutlinesOutsideTheImageArePulledInside)
{
    GraphicsMapView& view = showView();
    // Lies from 960 to 1120 across and from 780 to 900 down, beyond the bottom right corner. Its
    // right edge has to end at 800 and its bottom edge at 600.
    view.addItem(addRow(sceneRow("right", 3, "1.2;1.3;1.4;1.3;1.4;1.5")), true);
    view.addItem(addRow(sceneRow("left", 1, "-0.5;-0.2;-0.4;-0.1")), true);
    // 2400 units wide, three times the map, so both sides cannot be brought inside. The left edge
    // wins and lands at 0.
    view.addItem(addRow(sceneRow("wide", 3, "-1;0.2;2;0.2;2;0.3")), true);
    const QRectF right = itemOf<GraphicsPolygonItem>(view, "right")->scenePolygon().boundingRect();
    EXPECT_DOUBLE_EQ(right.right(), kSceneWidth);
    EXPECT_DOUBLE_EQ(right.bottom(), kSceneHeight);
    EXPECT_EQ(itemOf<GraphicsSvgItem>(view, "left")->pos(), QPointF(0, 0));
    const QRectF wide = itemOf<GraphicsPolygonItem>(view, "wide")->scenePolygon().boundingRect();
    EXPECT_DOUBLE_EQ(wide.left(), 0);
}

TEST_F(MapSceneTest, ItemSignalsArriveWithTheUidOfTheirItem)
{
    GraphicsMapView& view = showView();
    view.addItem(addRow(sceneRow("icon", 1, "0.1;0.1;0.2;0.2333")), true);
    view.addItem(addRow(sceneRow("target", 2, "0.5;0.1;0.6;0.2333")), true);
    view.addItem(addRow(sceneRow("polygon", 3, "0.4;0.6;0.6;0.6;0.6;0.9")), true);
    view.addItem(addRow(sceneRow("text", 4, "0.7;0.7;0.9;0.75")), true);
    // Icons and targets are the same class and differ only by their row, so each has its own spy:
    // a target reported as an icon would show in both counts.
    QSignalSpy iconClicks(&view, qOverload<const QString&>(&GraphicsMapView::iconDoubleClicked));
    QSignalSpy targetClicks(&view, qOverload<const QString&>(&GraphicsMapView::targetDoubleClicked));
    QSignalSpy polygonClicks(&view, qOverload<const QString&>(&GraphicsMapView::polygonDoubleClicked));
    QSignalSpy iconHovers(&view, qOverload<const QString&>(&GraphicsMapView::iconHoverEntered));
    QSignalSpy targetHovers(&view, qOverload<const QString&>(&GraphicsMapView::targetHoverEntered));
    QSignalSpy drags(&view, qOverload<const QString&>(&GraphicsMapView::handleItemDragged));
    QSignalSpy turns(&view, qOverload<const QString&, qreal>(&GraphicsMapView::handleItemRotated));

    auto* icon = itemOf<GraphicsSvgItem>(view, "icon");
    auto* target = itemOf<GraphicsSvgItem>(view, "target");
    auto* polygon = itemOf<GraphicsPolygonItem>(view, "polygon");
    auto* text = itemOf<GraphicsTextItem>(view, "text");
    // The signals are emitted by hand with a null event, so the view has to pass them on without
    // looking at the event. What counts is the uid it adds.
    emit icon->itemDoubleClicked(nullptr);
    emit target->itemDoubleClicked(nullptr);
    emit polygon->itemDoubleClicked(nullptr);
    emit icon->itemHoverEntered(nullptr);
    emit target->itemHoverEntered(nullptr);
    icon->setAngle(30);
    // Turns of polygons and texts reach nobody, even when connected.
    QObject::connect(polygon, SIGNAL(itemRotated()), &view, SLOT(handleItemRotated()));
    QObject::connect(text, SIGNAL(itemRotated()), &view, SLOT(handleItemRotated()));
    // The count of turns must stay at 1, which is the icon's own turn by 30 degrees above.
    emit polygon->itemRotated();
    emit text->itemRotated();
    // A press and a move outside setup mode is a drag: the icon stays where it is.
    const QPointF from = icon->sceneBoundingRect().center();
    sceneMouse(icon, QEvent::GraphicsSceneMousePress, from, from);
    sceneMouse(icon, QEvent::GraphicsSceneMouseMove, from + QPointF(20, 0), from);
    sceneMouse(icon, QEvent::GraphicsSceneMouseMove, from + QPointF(40, 0), from);
    sceneMouse(icon, QEvent::GraphicsSceneMouseRelease, from + QPointF(40, 0), from);

    ASSERT_EQ(iconClicks.count(), 1);
    EXPECT_EQ(iconClicks[0][0].toString(), QStringLiteral("icon"));
    ASSERT_EQ(targetClicks.count(), 1);
    EXPECT_EQ(targetClicks[0][0].toString(), QStringLiteral("target"));
    ASSERT_EQ(polygonClicks.count(), 1);
    EXPECT_EQ(polygonClicks[0][0].toString(), QStringLiteral("polygon"));
    EXPECT_EQ(iconHovers.count(), 1);
    EXPECT_EQ(targetHovers.count(), 1);
    ASSERT_EQ(turns.count(), 1);
    EXPECT_EQ(turns[0][0].toString(), QStringLiteral("icon"));
    EXPECT_DOUBLE_EQ(turns[0][1].toReal(), 30);
    // One report for each of the two moves; press and release add none.
    EXPECT_EQ(drags.count(), 2);
    EXPECT_EQ(icon->sceneBoundingRect().center(), from);

    // A real double click on the icon's centre, through the view.
    const QPoint centre = view.mapFromScene(from);
    // Unlike the emits above, this runs through the viewport, the scene's hit test and the item's
    // own handler. It depends on live mode and on the icon still being centred where it was before
    // the drag.
    widgets_test::doubleClick(view.viewport(), centre);
    EXPECT_EQ(iconClicks.count(), 2);
}

TEST_F(MapSceneTest, DragsNeverReachTheScene)
{
    GraphicsMapView& view = showView();
    QMimeData data;
    data.setText(QStringLiteral("camera"));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so the event can end up unaccepted only if the view turns it down
    // itself.
    event.acceptProposedAction();
    // Drag events arrive at the viewport of a scroll area, which hands them to the view, so that
    // is where this one is sent.
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_FALSE(event.isAccepted());
}

TEST_F(MapSceneTest, ClearingTheMapEmptiesTheSceneAndResetsZoomAndPan)
{
    GraphicsMapView& view = showView();
    view.addItem(addRow(sceneRow("icon", 1, "0.1;0.1;0.2;0.2333")), true);
    // Level and factor are different scales: level 0 is the fitted map, and level 50 shows it at
    // twice that size.
    view.setZoomAndPan(0, 0, 50);
    EXPECT_EQ(view.zoomLevel(), 50);
    EXPECT_DOUBLE_EQ(view.zoomFactor(), 2.0);
    view.clearMap();
    EXPECT_TRUE(view.scene()->items().isEmpty());
    EXPECT_EQ(view.background(), nullptr);
    EXPECT_EQ(view.zoomLevel(), 0);
    // Hidden, the view keeps its zoom.
    view.setZoomAndPan(0, 0, 100);
    view.hide();
    view.clearMap();
    // 100 is neither the reset value nor the 50 used before, so it can only come from the call
    // made just before hiding.
    EXPECT_EQ(view.zoomLevel(), 100);
}

// ---- The device icon

TEST_F(MapSceneTest, TheAngleIsWrittenIntoTheDrawing)
{
    maps::ensureResources();
    // The item stands alone without scene or row; the resources have to be registered first
    // because the drawing is read from them.
    GraphicsSvgItem icon(GraphicsSvgItem::iconFile("camera"));
    icon.setIconType("camera");
    QSignalSpy turned(&icon, &GraphicsSvgItem::itemRotated);
    icon.setAngle(360);
    EXPECT_EQ(turned.count(), 0) << "360 is the angle it has";
    // Angles are brought into the range from 0 up to 360: -90 + 360 = 270. In the same way 360
    // became 0 above, which was no change and sent no signal.
    icon.setAngle(-90);
    EXPECT_DOUBLE_EQ(icon.angle(), 270);
    EXPECT_EQ(turned.count(), 1);
    EXPECT_TRUE(icon.svgText().contains(QStringLiteral("transform =\"rotate(270 750 750)\""))) << "rotate";
    // The old angle must be replaced, not joined by a second one.
    EXPECT_FALSE(icon.svgText().contains(QStringLiteral("rotate(0 750 750)")));
    // 725.5 - 2 * 360 = 5.5. This second change has to find the 270 written before rather than the
    // 0 of the file, and it keeps the fraction.
    icon.setAngle(725.5);
    EXPECT_DOUBLE_EQ(icon.angle(), 5.5);
    EXPECT_TRUE(icon.svgText().contains(QStringLiteral("rotate(5.5 750 750)")));
    // The item itself never turns: the drawing does.
    EXPECT_EQ(icon.QGraphicsItem::rotation(), 0);
}

// A colour enters the drawing only as the name of a valid colour; any other text leaves the drawing.
TEST_F(MapSceneTest, OnlyValidColoursReachTheDrawing)
{
    maps::ensureResources();
    GraphicsSvgItem icon(GraphicsSvgItem::iconFile("dome"));
    icon.setIconType("dome");
    // Given in capitals and expected in small letters: the drawing gets the name that the parsed
    // colour has, not the text passed in.
    icon.setColor(QStringLiteral("#C2CD23"));
    const QString drawn = icon.svgText();
    EXPECT_EQ(drawn.count(QStringLiteral("fill=\"#c2cd23\"")), 2);
    EXPECT_FALSE(drawn.contains(QStringLiteral("fill=\"#CCCCCC\"")));
    // Some of these would end the attribute and add markup of their own if they were pasted in;
    // the others are simply no colours, such as five hex digits. Each has to leave the drawing
    // exactly as the last valid colour made it.
    for (const char* text : {"red\" onload=\"alert(1)", "#12345", "", "url(#x)", "#ff0000\"/><script/>"}) {
        icon.setColor(QString::fromLatin1(text));
        EXPECT_EQ(icon.svgText(), drawn) << text;
    }
    // A colour name is written as its hex value, and both fills are found again although they no
    // longer hold the placeholder.
    icon.setColor(QStringLiteral("red"));
    EXPECT_EQ(icon.svgText().count(QStringLiteral("fill=\"#ff0000\"")), 2);
    // An icon kind without a drawing keeps the last drawing.
    const QString before = icon.svgText();
    icon.setIconType(QStringLiteral("no such kind"));
    EXPECT_EQ(icon.svgText(), before);
}

TEST_F(MapSceneTest, TheDiscIsTheHitShape)
{
    maps::ensureResources();
    GraphicsSvgItem icon(GraphicsSvgItem::iconFile("camera"));
    // The drawing's disc has radius 665.896 in a box of 1500, which is 44.4 at size 100. It starts
    // at 50 - 44.4 = 5.6 from the top, so 6.5 is a hit and 5 is not.
    icon.setSize(QSize(100, 100));
    EXPECT_TRUE(icon.shape().contains(QPointF(50, 50)));
    EXPECT_TRUE(icon.shape().contains(QPointF(50, 6.5)));
    EXPECT_FALSE(icon.shape().contains(QPointF(50, 5)));
    // Each corner point is 48 away from the centre in both directions, about 68 in a straight line
    // and well beyond the radius of 44.4.
    for (const QPointF corner : {QPointF(2, 2), QPointF(98, 2), QPointF(98, 98), QPointF(2, 98)}) {
        EXPECT_FALSE(icon.shape().contains(corner));
    }
    // A closed outline: four corners with the first one repeated at the end.
    EXPECT_EQ(icon.scenePolygon().size(), 5);
}

// In setup mode the icon follows the mouse, Control locks the move to one axis (a tie keeps x), and the
// icon stays 2 units inside the map.
TEST_F(MapSceneTest, SetupModeMovesWithAnAxisLockAndStaysInside)
{
    // Comes before the item is added, because an item made in live mode would not be movable.
    ClientEnvironment::instance().setupMode = true;
    GraphicsMapView& view = showView();
    // From (200, 150) to (300, 250), a square of 100 that the limits below are worked out with.
    view.addItem(addRow(sceneRow("icon", 1, "0.25;0.25;0.375;0.41667")), true);
    auto* icon = itemOf<GraphicsSvgItem>(view, "icon");
    ASSERT_NE(icon, nullptr);
    QSignalSpy moved(&view, qOverload<const QString&, const QPolygonF&>(&GraphicsMapView::handleItemMoved));
    const QPointF start = icon->pos();
    const QPointF grip = start + QPointF(50, 50);
    sceneMouse(icon, QEvent::GraphicsSceneMousePress, grip, grip, Qt::ControlModifier);
    EXPECT_EQ(icon->pressPosition(), start);
    // Both ways are 10 long, so the tie applies: x stays at its start and the icon moves down.
    sceneMouse(icon, QEvent::GraphicsSceneMouseMove, grip + QPointF(10, 10), grip, Qt::ControlModifier);
    EXPECT_EQ(icon->pos(), start + QPointF(0, 10));
    // Now 30 across beats 12 down. Moves are measured from the press position, so the 10 down from
    // the move before is taken back.
    sceneMouse(icon, QEvent::GraphicsSceneMouseMove, grip + QPointF(30, 12), grip, Qt::ControlModifier);
    EXPECT_EQ(icon->pos(), start + QPointF(30, 0));
    // Without Control, and past the bottom right corner of the map.
    sceneMouse(icon, QEvent::GraphicsSceneMouseMove, grip + QPointF(2000, 2000), grip);
    // The position is the top left corner, so the limit is the map less the margin and the icon's
    // size: 800 - 2 - 100 = 698 and 600 - 2 - 100 = 498.
    EXPECT_EQ(icon->pos(), QPointF(kSceneWidth - 2 - 100, kSceneHeight - 2 - 100));
    sceneMouse(icon, QEvent::GraphicsSceneMouseRelease, grip + QPointF(2000, 2000), grip);
    // The release puts the marker for "no press" back, so the start of this drag cannot serve the
    // next one.
    EXPECT_DOUBLE_EQ(icon->pressPosition().x(), GraphicsSvgItem::kNoPress);
    ASSERT_GE(moved.count(), 1);
    const QPolygonF stored = moved.last()[1].value<QPolygonF>();
    // The report holds fractions of the image again, here 798 / 800 = 0.9975 for the right edge.
    EXPECT_NEAR(stored.boundingRect().right(), (kSceneWidth - 2.0) / kSceneWidth, 1e-9);
    // Selected in setup mode: the handles show.
    icon->setSelected(true);
    // The handles exist only while the icon is selected: made on selection and gone again when it
    // ends.
    EXPECT_NE(icon->handles().handles(), nullptr);
    icon->setSelected(false);
    EXPECT_EQ(icon->handles().handles(), nullptr);
    // No hover outside of live mode, and double clicks mean nothing there.
    EXPECT_FALSE(icon->acceptHoverEvents());
    QSignalSpy clicks(&view, qOverload<const QString&>(&GraphicsMapView::iconDoubleClicked));
    // The same way in as the real double click that is counted in live mode, so a count of 0 comes
    // from the mode and not from a missed target.
    widgets_test::doubleClick(view.viewport(), view.mapFromScene(icon->sceneBoundingRect().center()));
    EXPECT_EQ(clicks.count(), 0);
}

// Two panels showing one map: a turn in one comes back as an "Angle" change that turns both.
TEST_F(MapSceneTest, OneMapInTwoViewsTurnsInBoth)
{
    GraphicsMapView& first = showView();
    GraphicsMapView& second = showView();
    const QModelIndex row = addRow(sceneRow("icon", 1, "0.1;0.1;0.2;0.2333"));
    first.addItem(row, true);
    second.addItem(row, true);
    // What the map editor does with a turn: the angle goes into the row.
    QObject::connect(&first, qOverload<const QString&, qreal>(&GraphicsMapView::handleItemRotated), &first,
                     [this](const QString& uid, qreal angle) {
                         // The row holds whole degrees, hence the rounding. Writing it sets the
                         // angle of both icons; setting an angle an icon already has sends no
                         // signal, so the round from turn to row and back comes to an end.
                         setCell(uid.toStdString(), "Angle", static_cast<int>(std::lround(angle)));
                     });
    itemOf<GraphicsSvgItem>(first, "icon")->rotateTo(135);
    EXPECT_DOUBLE_EQ(itemOf<GraphicsSvgItem>(first, "icon")->angle(), 135);
    EXPECT_DOUBLE_EQ(itemOf<GraphicsSvgItem>(second, "icon")->angle(), 135);
    EXPECT_EQ(cell("icon", "Angle"), QStringLiteral("135"));
}

// A change handed out to the icons of a row reaches no icon that went meanwhile: here the first view's turn
// clears the second view.
TEST_F(MapSceneTest, AnIconGoneDuringAChangeHearsNoMoreOfIt)
{
    GraphicsMapView& first = showView();
    GraphicsMapView& second = showView();
    const QModelIndex row = addRow(sceneRow("icon", 1, "0.1;0.1;0.2;0.2333"));
    first.addItem(row, true);
    second.addItem(row, true);
    // The first icon is told of the change first, and its turn deletes the second view's icon
    // while the same change is still being handed out. Going on with a list taken beforehand would
    // then call a deleted item.
    QObject::connect(&first, qOverload<const QString&, qreal>(&GraphicsMapView::handleItemRotated), &first,
                     [&second] { second.clearMap(); });
    setCell("icon", "Angle", 45);
    EXPECT_DOUBLE_EQ(itemOf<GraphicsSvgItem>(first, "icon")->angle(), 45);
    EXPECT_EQ(second.itemByUid(QStringLiteral("icon")), nullptr);
    // Later changes reach the icon that is left.
    setCell("icon", "Angle", 60);
    // This turn clears the second view once more, which is empty by now, and the icon that is left
    // still follows its row.
    EXPECT_DOUBLE_EQ(itemOf<GraphicsSvgItem>(first, "icon")->angle(), 60);
}

// ---- The factory

TEST_F(MapSceneTest, TheFactoryBuildsFromTheRow)
{
    auto row = sceneRow("icon", 1, "");
    row->iconType.value = "intercom";
    row->angle.value = 90;
    row->transparency.value = 70;
    const QModelIndex index = addRow(row);
    // The outline is passed in directly in scene units, so the row's points play no part. The item
    // belongs to no scene and is the caller's to delete.
    GraphicsSvgItem* icon = MapItemFactory::createSvgItem(index, QPolygonF(QRectF(12.5, 20.25, 40.7, 30.2)),
                                                          GraphicsSvgItem::iconFile("intercom"));
    std::unique_ptr<GraphicsSvgItem> owned(icon);
    // The size is cut to whole units, 40.7 to 40 and not to 41, while the position keeps its
    // fractions.
    EXPECT_EQ(icon->size(), QSizeF(40, 30));
    EXPECT_EQ(icon->pos(), QPointF(12.5, 20.25));
    EXPECT_DOUBLE_EQ(icon->angle(), 90);
    EXPECT_DOUBLE_EQ(icon->opacity(), 0.7);
    EXPECT_EQ(icon->uid, QStringLiteral("icon"));
    EXPECT_EQ(icon->color(), QStringLiteral("#00ff00")) << "no current colour: the idle colour";
    EXPECT_TRUE(icon->svgText().contains(QStringLiteral("rotate(90 750 750)")));
    owned.reset();

    // Written straight into the record, without a notice to anyone. The index still holds because
    // no row was added or removed, and the next icon reads the new value when it is built.
    row->currentColor.value = "#123456";
    std::unique_ptr<GraphicsSvgItem> current(
        MapItemFactory::createSvgItem(index, QPolygonF(QRectF(0, 0, 50, 50)), GraphicsSvgItem::iconFile("intercom")));
    EXPECT_EQ(current->color(), QStringLiteral("#123456"));

    // A text of a 12 high outline has a 12-point font and starts unturned; a polygon shows its current text.
    auto text = sceneRow("text", 4, "");
    text->text.value = "EXIT";
    text->angle.value = 45;
    std::unique_ptr<GraphicsTextItem> label(
        MapItemFactory::createTextItem(addRow(text), QPolygonF(QRectF(100, 200, 80, 12))));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 12);
    EXPECT_EQ(label->toPlainText(), QStringLiteral("EXIT"));
    EXPECT_EQ(label->pos(), QPointF(100, 200));
    EXPECT_EQ(label->rotation(), 0);
    auto polygon = sceneRow("polygon", 3, "");
    polygon->text.value = "Door";
    // Both texts are set so that the check shows which one wins: the current text goes before the
    // fixed one.
    polygon->currentText.value = "Door open";
    polygon->fontColor.value = "#BBBBBB";
    polygon->fontSize.value = 18;
    polygon->font.value = "DejaVu Sans";
    polygon->transparency.value = 0;
    std::unique_ptr<GraphicsPolygonItem> area(MapItemFactory::createPolygonItem(
        addRow(polygon), QPolygonF({QPointF(10, 10), QPointF(60, 10), QPointF(60, 50)})));
    EXPECT_EQ(area->label()->toPlainText(), QStringLiteral("Door open"));
    // The reader's default "#BBBBBB" is that grey, not black.
    EXPECT_EQ(area->label()->defaultTextColor(), QColor(0xbb, 0xbb, 0xbb));
    EXPECT_EQ(area->label()->font().pointSize(), 18);
    EXPECT_EQ(area->label()->font().family(), QStringLiteral("DejaVu Sans"));
    // Transparency 0: outline and fill are gone, the label stays.
    EXPECT_DOUBLE_EQ(area->paintOpacity(), 0);
    // In Qt a child takes on the opacity of its parent item, so the label can stay readable only
    // while the fading is confined to what the polygon paints itself.
    EXPECT_DOUBLE_EQ(area->label()->opacity(), 1);
}

TEST_F(MapSceneTest, InSetupModeIconsFollowNoState)
{
    auto row = sceneRow("setup icon", 1, "");
    // Server, device and bay are all set, so each of the three subscriptions could take place. The
    // ids occur in no other test here, as observers and states in the lists outlast a single test.
    row->serverId.value = "4711";
    row->deviceUid.value = "setup-device";
    row->reference.value = "setup bay";
    const QModelIndex index = addRow(row);
    ClientEnvironment::instance().setupMode = true;
    std::unique_ptr<GraphicsSvgItem> quiet(
        MapItemFactory::createSvgItem(index, QPolygonF(QRectF(0, 0, 50, 50)), GraphicsSvgItem::iconFile("camera")));
    // Checked while the icon is alive, so an empty list means that it never subscribed, not that
    // it has left again.
    EXPECT_TRUE(status::StatusList::get(status::kServerConnectionStatusType).find("4711")->observers.empty());
    EXPECT_TRUE(status::StatusList::get(status::kDeviceStatusType).find("setup-device")->observers.empty());
    EXPECT_TRUE(status::StatusList::get(status::kParkingBayStatusType).find("setup bay")->observers.empty());
    EXPECT_TRUE(quiet->editMode);
    ClientEnvironment::instance().setupMode = false;
    // The setup icon still exists here, so exactly one observer per list shows that a change of
    // mode does not subscribe it afterwards.
    std::unique_ptr<GraphicsSvgItem> live(
        MapItemFactory::createSvgItem(index, QPolygonF(QRectF(0, 0, 50, 50)), GraphicsSvgItem::iconFile("camera")));
    EXPECT_EQ(status::StatusList::get(status::kServerConnectionStatusType).find("4711")->observers.size(), 1u);
    EXPECT_EQ(status::StatusList::get(status::kDeviceStatusType).find("setup-device")->observers.size(), 1u);
    EXPECT_EQ(status::StatusList::get(status::kParkingBayStatusType).find("setup bay")->observers.size(), 1u);
    live.reset();
    // Deleting the icon has to take it off the list, or the next status would be sent to an object
    // that is gone.
    EXPECT_TRUE(status::StatusList::get(status::kServerConnectionStatusType).find("4711")->observers.empty());
}

// Server, device and bay together decide the colour, written into the row and from there into the drawing.
TEST_F(MapSceneTest, TheStateColourFollowsServerDeviceAndBay)
{
    struct StateCase {
        const char* server;
        const char* device;
        const char* bay;  // nullptr: the icon has no bay
        const char* colour;
    };
    // The order of the decision: a lost server or a lost device gives the disconnect colour
    // whatever the bay says. With both good, an icon without a bay is idle, BayOk gives the ok
    // colour and any other bay state counts as occupied.
    const StateCase cases[] = {
        {"ServerConnectionLost", "CameraNormal", "BayOk", "#ff0000"},
        {"ServerOk", "ConnectionLost", "BayOk", "#ff0000"},
        {"ServerOk", "CameraNormal", nullptr, "#00ff00"},
        {"ServerOk", "CameraNormal", "BayOk", "#0000ff"},
        {"ServerOk", "CameraNormal", "BayOccupied", "#ffff00"},
        {"ServerOk", "CameraNormal", "Anything else", "#ffff00"},
    };
    GraphicsMapView& view = showView();
    int n = 0;
    for (const StateCase& c : cases) {
        // Each case has its own uid and status ids, because a state set for one case stays in the
        // lists and would decide the next one from the start.
        const std::string uid = "state-" + std::to_string(n);
        const std::string server = "90" + std::to_string(n);
        const std::string device = "state-device-" + std::to_string(n);
        const std::string bay = "state-bay-" + std::to_string(n);
        ++n;
        auto row = sceneRow(uid, 1, "0.1;0.1;0.3;0.3667");
        row->iconType.value = "camera";
        row->serverId.value = server;
        row->deviceUid.value = device;
        if (c.bay != nullptr) {
            row->reference.value = bay;
        }
        view.addItem(addRow(row), true);
        auto* icon = itemOf<GraphicsSvgItem>(view, uid);
        ASSERT_NE(icon, nullptr);
        // Device and bay first: nothing shows until the server is good.
        status::StatusList::get(status::kDeviceStatusType).set(device, c.device, status::kDeviceStatusType);
        if (c.bay != nullptr) {
            status::StatusList::get(status::kParkingBayStatusType).set(bay, c.bay, status::kParkingBayStatusType);
        }
        // A server without a state counts as disconnected, even with device and bay already good.
        // This is checked in each case before the server's state arrives.
        EXPECT_EQ(cell(uid, "CurrentColor"), QStringLiteral("#ff0000")) << uid << ": the server is not known yet";
        status::StatusList::get(status::kServerConnectionStatusType)
            .set(server, c.server, status::kServerConnectionStatusType);
        EXPECT_EQ(cell(uid, "CurrentColor"), QString::fromLatin1(c.colour)) << uid;
        // The row was right one step earlier; this shows that the change has also reached the
        // icon, and the picture that it was painted.
        EXPECT_EQ(icon->color(), QString::fromLatin1(c.colour)) << uid;
        // The counter has already moved on, so the picture of "state-0" is called state_1.
        const QImage image = picture(view, "state_" + std::to_string(n));
        expectColour(colourAt(view, image, QPointF(160, 140)), QColor(c.colour), uid.c_str());
        // The cases share one place on the map, so the icon has to go before the next one is drawn
        // and sampled there.
        view.removeItem(rowOf(uid));
    }
}

// A state known before the icon is made shows at once: the colour the subscription writes reaches the
// drawing.
TEST_F(MapSceneTest, AStateKnownBeforeTheIconShowsAtOnce)
{
    // Set before the row and the icon exist. No change follows later, so the icon has to fetch the
    // state itself when it subscribes.
    status::StatusList::get(status::kServerConnectionStatusType)
        .set("8800", "ServerOk", status::kServerConnectionStatusType);
    status::StatusList::get(status::kDeviceStatusType).set("known-device", "CameraNormal", status::kDeviceStatusType);
    GraphicsMapView& view = showView();
    auto row = sceneRow("known", 1, "0.1;0.1;0.3;0.3667");
    row->iconType.value = "camera";
    row->serverId.value = "8800";
    row->deviceUid.value = "known-device";
    // A colour that no state of this row produces. If it is still there afterwards, the
    // subscription did not write its result.
    row->currentColor.value = "#ff00ff";
    view.addItem(addRow(row), true);
    EXPECT_EQ(cell("known", "CurrentColor"), QStringLiteral("#00ff00"));
    EXPECT_EQ(itemOf<GraphicsSvgItem>(view, "known")->color(), QStringLiteral("#00ff00"));
    const QImage image = picture(view, "state_known_before");
    expectColour(colourAt(view, image, QPointF(160, 140)), QColor("#00ff00"), "icon centre");
}

// ---- Texts

TEST_F(MapSceneTest, AMovedTextIsReportedAndKeepsItsSize)
{
    ClientEnvironment::instance().setupMode = true;
    GraphicsMapView& view = showView();
    auto row = sceneRow("text", 4, "0.25;0.5;0.375;0.54");
    row->text.value = "EXIT";
    view.addItem(addRow(row), true);
    auto* text = itemOf<GraphicsTextItem>(view, "text");
    ASSERT_NE(text, nullptr);
    const double points = text->font().pointSizeF();
    // The outline is 0.54 - 0.5 = 0.04 of the map high, 24 units, and that height is the font size
    // in points.
    EXPECT_NEAR(points, 0.04 * kSceneHeight, 1e-9);
    QSignalSpy moved(&view, qOverload<const QString&, const QPolygonF&>(&GraphicsMapView::handleItemMoved));
    // Moved by code and not by the mouse: in setup mode any change of position is reported, once.
    text->setPos(300, 100);
    ASSERT_EQ(moved.count(), 1);
    const QPolygonF stored = moved[0][1].value<QPolygonF>();
    // Stored and read again: the same place and the same font.
    setCell("text", "Points", polygonToText(stored));
    // Taken away and made anew, so that place and font come from the stored points and not from
    // the old item.
    view.removeItem(rowOf("text"));
    view.addItem(rowOf("text"), true);
    auto* again = itemOf<GraphicsTextItem>(view, "text");
    ASSERT_NE(again, nullptr);
    // Wider than the 1e-9 used elsewhere, because the points went through their text form in
    // between.
    EXPECT_NEAR(again->pos().x(), 300, 1e-3);
    EXPECT_NEAR(again->pos().y(), 100, 1e-3);
    // The reported outline has to keep the height the text was made from. The height of the drawn
    // text would come back as a different font size each time it is stored and read.
    EXPECT_NEAR(again->font().pointSizeF(), points, 1e-3);
}

TEST_F(MapSceneTest, ADraggedTextStaysOnTheMap)
{
    ClientEnvironment::instance().setupMode = true;
    GraphicsMapView& view = showView();
    auto row = sceneRow("text", 4, "0.25;0.5;0.375;0.54");
    row->text.value = "EXIT";
    view.addItem(addRow(row), true);
    auto* text = itemOf<GraphicsTextItem>(view, "text");
    const QPointF grip = text->sceneBoundingRect().center();
    sceneMouse(text, QEvent::GraphicsSceneMousePress, grip, grip);
    // Far past the left edge: the text stops at x = 0, without the margin of 2 units that icons
    // keep.
    sceneMouse(text, QEvent::GraphicsSceneMouseMove, grip - QPointF(1000, 0), grip);
    EXPECT_DOUBLE_EQ(text->x(), 0);
    sceneMouse(text, QEvent::GraphicsSceneMouseMove, grip + QPointF(2000, 2000), grip);
    // The right and bottom limits count the drawn text's own rectangle, not the outline stored in
    // the row.
    EXPECT_DOUBLE_EQ(text->x() + text->boundingRect().width(), kSceneWidth);
    EXPECT_DOUBLE_EQ(text->y() + text->boundingRect().height(), kSceneHeight);
    sceneMouse(text, QEvent::GraphicsSceneMouseRelease, grip + QPointF(2000, 2000), grip);
}

TEST_F(MapSceneTest, TextsFollowTheirRow)
{
    GraphicsMapView& view = showView();
    auto row = sceneRow("text", 4, "0.25;0.5;0.375;0.54");
    row->text.value = "EXIT";
    view.addItem(addRow(row), true);
    auto* text = itemOf<GraphicsTextItem>(view, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->acceptHoverEvents());
    // Added in live mode, so the text reacts to hovering but cannot be dragged.
    EXPECT_FALSE(text->flags() & QGraphicsItem::ItemIsMovable);
    setCell("text", "Text", QStringLiteral("WAY OUT"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("WAY OUT"));
    const QPointF corner = text->pos();
    setCell("text", "Angle", 90);
    EXPECT_EQ(text->rotation(), 90);
    EXPECT_EQ(text->mapToScene(QPointF(0, 0)), corner) << "turned about its top-left corner";
    setCell("text", "Transparency", 0);
    EXPECT_DOUBLE_EQ(text->opacity(), 0);
    // Fully see-through is not hidden: the item stays visible to the scene.
    EXPECT_TRUE(text->isVisible());
    setCell("text", "CurrentColor", QStringLiteral("#ff8000"));
    ASSERT_NE(text->colorEffect(), nullptr);
    // The colour is laid over the text by a graphics effect, and the effect the text remembers has
    // to be the one that is installed. An item holds one effect at a time and deletes the old one
    // when another is set.
    EXPECT_EQ(text->graphicsEffect(), text->colorEffect());
    EXPECT_EQ(text->colorEffect()->color(), QColor(0xff, 0x80, 0x00));
    setCell("text", "IdleColor", QStringLiteral("no colour"));
    // A text takes over the invalid colour, where an icon would keep its last valid one.
    EXPECT_FALSE(text->colorEffect()->color().isValid());
}

// A polygon on the map follows the members of its row, one by one.
TEST_F(MapSceneTest, PolygonsFollowTheirRow)
{
    GraphicsMapView& view = showView();
    // Corners at (200, 300) and (400, 450) in the scene, hence the centre (300, 375) checked
    // below.
    auto row = sceneRow("polygon", 3, "0.25;0.5;0.5;0.5;0.5;0.75;0.25;0.75");
    row->text.value = "Door";
    row->transparency.value = 100;
    view.addItem(addRow(row), true);
    auto* polygon = itemOf<GraphicsPolygonItem>(view, "polygon");
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->scenePolygon().boundingRect(), QRectF(200, 300, 200, 150));
    EXPECT_EQ(polygon->mapToScene(polygon->centerPoint()).toPoint(), QPoint(300, 375));
    // One change to the row and the test that tells whether the polygon shows it.
    struct PolygonRowCase {
        const char* member;
        QVariant value;
        std::function<bool(GraphicsPolygonItem&)> shows;
    };
    // The cases run on one polygon and build on each other: CurrentColor follows IdleColor and
    // CurrentText follows Text, so each has to replace what the case before it showed. The colour
    // and the 40 % left at the end are used for the picture below, so keep that in mind when
    // changing the order.
    const std::vector<PolygonRowCase> cases = {
        {"IdleColor", QStringLiteral("#123456"), [](GraphicsPolygonItem& p) { return p.colour() == "#123456"; }},
        {"CurrentColor", QStringLiteral("#ff8000"), [](GraphicsPolygonItem& p) { return p.colour() == "#ff8000"; }},
        {"Transparency", 40, [](GraphicsPolygonItem& p) { return std::abs(p.paintOpacity() - 0.4) < 1e-9; }},
        {"Text", QStringLiteral("Gate"), [](GraphicsPolygonItem& p) { return p.label()->toPlainText() == "Gate"; }},
        {"CurrentText", QStringLiteral("Gate open"),
         [](GraphicsPolygonItem& p) { return p.label()->toPlainText() == "Gate open"; }},
        {"FontSize", 22, [](GraphicsPolygonItem& p) { return p.label()->font().pointSize() == 22; }},
        {"FontColor", QStringLiteral("#00ff80"),
         [](GraphicsPolygonItem& p) { return p.label()->defaultTextColor() == QColor(0x00, 0xff, 0x80); }},
    };
    for (const PolygonRowCase& c : cases) {
        setCell("polygon", c.member, c.value);
        // EXPECT and not ASSERT, so one member that is not followed does not hide the result of
        // the others.
        EXPECT_TRUE(c.shows(*polygon)) << c.member;
    }
    // Another row's change leaves it as it is.
    view.addItem(addRow(sceneRow("other", 3, "0.1;0.1;0.2;0.1;0.2;0.2")), true);
    setCell("other", "IdleColor", QStringLiteral("#abcdef"));
    // The last colour from the cases above. Every item hears from the same controller, so a change
    // has to be matched with the item's own row.
    EXPECT_EQ(polygon->colour(), QStringLiteral("#ff8000"));
    const QImage image = picture(view, "polygon_rows");
    // 40 % of the fill over the map image.
    const QColor blended(static_cast<int>(std::lround(0.4 * 0xff + 0.6 * kSceneBackground.red())),
                         static_cast<int>(std::lround(0.4 * 0x80 + 0.6 * kSceneBackground.green())),
                         static_cast<int>(std::lround(0.6 * kSceneBackground.blue())));
    // Red is 0.4 * 255 + 0.6 * 48 = 131, green 80 and blue 29. The point lies 45 units below the
    // polygon's centre, away from the middle where text could change the sample.
    expectColour(colourAt(view, image, QPointF(300, 420)), blended, "polygon fill");
}

// The icon drawings keep what the item edits: the rotate group and the placeholder fill.
TEST(MapSceneResources, EveryIconHoldsThePlaceholders)
{
    maps::ensureResources();
    // The kinds that iconFile() is asked for by name. A file that cannot be opened ends the test,
    // since the checks after it would say nothing.
    for (const char* kind : {"camera", "dome", "intercom", "iodevice", "status", "target"}) {
        QFile file(GraphicsSvgItem::iconFile(QString::fromLatin1(kind)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kind;
        const QString text = QString::fromUtf8(file.readAll());
        // Angle and colour are put in by replacing text, so these strings have to match to the
        // letter, with the blank before the equals sign. A drawing saved again by a tool that
        // tidies it would still look right but no longer turn or change colour.
        EXPECT_TRUE(text.contains(QStringLiteral("transform =\"rotate(0 750 750)\""))) << kind;
        EXPECT_TRUE(text.contains(QStringLiteral("fill=\"#CCCCCC\""))) << kind;
        // The box of 1500 puts the centre at 750, 750, the point the rotation turns about. The
        // radius checked next is the one the hit shape is built to match.
        EXPECT_TRUE(text.contains(QStringLiteral("viewBox=\"0 0 1500 1500\""))) << kind;
        EXPECT_TRUE(text.contains(QStringLiteral("<circle cx=\"750\" cy=\"750\" r=\"665.896\""))) << kind;
    }
    // Without a kind the path falls back to the target drawing, so there is something to load in
    // any case.
    EXPECT_EQ(GraphicsSvgItem::iconFile(QString()), QStringLiteral(":/mapIcons/images/map icons/target.svg"));
}

}  // namespace
