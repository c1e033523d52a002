#include "client/widgets/graphics/polygon_handles.h"
#include "client/widgets/graphics/polygon_item.h"

#include "common/model/environment/client_environment.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

// Mouse events as the scene delivers them to an item, positions in scene terms.
void polygonMouse(QGraphicsScene& scene, QGraphicsItem* item, QEvent::Type type, QPointF at, QPointF downAt,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setPos(item->mapFromScene(at));
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setButtonDownScenePos(Qt::LeftButton, downAt);
    event.setButtonDownPos(Qt::LeftButton, item->mapFromScene(downAt));
    event.setModifiers(modifiers);
    // Items that ignore transformations read the view's transform through the event's widget.
    if (!scene.views().isEmpty()) {
        QGraphicsView* view = scene.views().first();
        event.setWidget(view->viewport());
        event.setScreenPos(view->mapToGlobal(view->mapFromScene(at)));
        event.setButtonDownScreenPos(Qt::LeftButton, view->mapToGlobal(view->mapFromScene(downAt)));
    }
    scene.sendEvent(item, &event);
}

class PolygonItemTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    PolygonItemTest()
    {
        ClientEnvironment::instance().setupMode = true;
        scene_.setSceneRect(0, 0, 400, 300);
        scene_.addItem(item_);
        view_.setScene(&scene_);
        item_->setPos(100, 100);
        item_->applyPolygon(QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, 60), QPointF(0, 60)}));
        item_->applyEditMode();
    }
    ~PolygonItemTest() override { ClientEnvironment::instance().setupMode = false; }

    // Deletes the handles removed by the last change (they wait for a zero timer).
    static void settle() { QApplication::processEvents(); }

    // A whole-item drag from the press point by the offset.
    QPointF dragBy(QPointF offset, Qt::KeyboardModifiers modifiers)
    {
        const QPointF down(150, 130);
        polygonMouse(scene_, item_, QEvent::GraphicsSceneMousePress, down, down, modifiers);
        polygonMouse(scene_, item_, QEvent::GraphicsSceneMouseMove, down + offset, down, modifiers);
        const QPointF reached = item_->pos();
        polygonMouse(scene_, item_, QEvent::GraphicsSceneMouseRelease, down + offset, down, modifiers);
        item_->setPos(100, 100);
        return reached;
    }

    QGraphicsScene scene_;
    QGraphicsView view_;
    GraphicsPolygonItem* item_ = new GraphicsPolygonItem;
};

TEST_F(PolygonItemTest, ControlLocksTheDragToOneAxis)
{
    struct Case {
        QPointF offset;
        QPointF expected;
    };
    const Case cases[] = {
        {QPointF(30, 10), QPointF(130, 100)},
        {QPointF(10, 30), QPointF(100, 130)},
        {QPointF(20, 20), QPointF(100, 120)},  // Equal: vertical.
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, dragBy(c.offset, Qt::ControlModifier)) << c.offset.x() << "," << c.offset.y();
    }
    EXPECT_EQ(QPointF(130, 110), dragBy(QPointF(30, 10), Qt::NoModifier));
}

TEST_F(PolygonItemTest, DragStopsTwoUnitsInsideTheScene)
{
    const QPointF reached = dragBy(QPointF(-500, 0), Qt::NoModifier);
    EXPECT_DOUBLE_EQ(2.0, reached.x() + item_->boundingRect().left());
}

TEST_F(PolygonItemTest, FollowsItsRow)
{
    QStandardItemModel model(1, 6);
    model.setHorizontalHeaderLabels({"Uid", "Text", "FontSize", "Transparency", "FontColor", "CurrentColor"});
    const char* row[] = {"p1", "Hall", "20", "100", "ff0000", "#0000FF"};
    for (int column = 0; column < 6; ++column) {
        model.setItem(0, column, new QStandardItem(QString::fromLatin1(row[column])));
    }
    item_->uid = "p1";
    item_->label()->setPlainText("Hall");
    QObject::connect(&model, &QAbstractItemModel::dataChanged, item_, &GraphicsPolygonItem::settingsChanged);
    model.setData(model.index(0, 2), "14");
    EXPECT_EQ(14, item_->label()->font().pointSize());
    EXPECT_EQ("Hall", item_->label()->toPlainText().toStdString());
    EXPECT_DOUBLE_EQ(1.0, item_->paintOpacity());
    model.setData(model.index(0, 3), "40");
    EXPECT_DOUBLE_EQ(0.4, item_->paintOpacity());
    model.setData(model.index(0, 4), "00ff00");
    EXPECT_EQ(QColor(0, 255, 0), item_->label()->defaultTextColor());
    model.setData(model.index(0, 5), "#FF00FF");
    EXPECT_EQ("#FF00FF", item_->colour().toStdString());
}

TEST_F(PolygonItemTest, EditModeSetsFlagsAndHandles)
{
    EXPECT_EQ(0x803, static_cast<int>(item_->flags()));
    item_->setSelected(true);
    ASSERT_NE(nullptr, item_->editController().nodes());
    ASSERT_NE(nullptr, item_->editController().lines());
    ClientEnvironment::instance().setupMode = false;
    item_->applyEditMode();
    settle();
    EXPECT_EQ(0x2, static_cast<int>(item_->flags()));
    EXPECT_EQ(nullptr, item_->editController().nodes());
    EXPECT_EQ(nullptr, item_->editController().lines());
    EXPECT_TRUE(item_->isSelected());
}

TEST_F(PolygonItemTest, PointEditsKeepATriangle)
{
    item_->removePoint(0);
    EXPECT_EQ(3, item_->polygon().size());
    item_->removePoint(0);
    EXPECT_EQ(3, item_->polygon().size());
    item_->insertPoint(7, QPointF(1, 1));  // Out of range: nothing.
    item_->replacePoint(-1, QPointF(1, 1));
    EXPECT_EQ(3, item_->polygon().size());
}

TEST_F(PolygonItemTest, EdgeDoubleClickInsertsTheFootOfThePerpendicular)
{
    item_->setSelected(true);
    struct Case {
        QPointF click;
        QPointF inserted;
    };
    for (const Case& c : {Case{QPointF(50, 0), QPointF(50, 0)}, Case{QPointF(30, -1.5), QPointF(30, 0)}}) {
        item_->applyPolygon(QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, 60), QPointF(0, 60)}));
        settle();
        PolygonLines::PolygonLine* edge = item_->editController().lines()->lines().at(0);
        polygonMouse(scene_, edge, QEvent::GraphicsSceneMouseDoubleClick, item_->mapToScene(c.click),
                     item_->mapToScene(c.click));
        ASSERT_EQ(5, item_->polygon().size());
        EXPECT_EQ(c.inserted, item_->polygon().at(1));
        EXPECT_EQ(QPointF(100, 0), item_->polygon().at(2));
        settle();  // The clicked edge is deleted only now.
        EXPECT_EQ(5, item_->editController().lines()->lines().size());
        EXPECT_EQ(5, item_->editController().nodes()->nodes().size());
    }
}

TEST_F(PolygonItemTest, NodesFollowAndDeleteTheirVertices)
{
    item_->setSelected(true);
    PolygonNodes* nodes = item_->editController().nodes();
    item_->applyPolygon(
        QPolygonF({QPointF(0, 0), QPointF(50, 0), QPointF(100, 0), QPointF(100, 60), QPointF(50, 60), QPointF(0, 60)}));
    ASSERT_EQ(6, nodes->nodes().size());
    item_->applyPolygon(QPolygonF({QPointF(0, 0), QPointF(80, 0), QPointF(40, 50), QPointF(10, 40)}).mid(0, 3));
    settle();
    ASSERT_EQ(3, nodes->nodes().size());
    EXPECT_EQ(QPointF(40, 50), nodes->nodes().at(2)->pos());

    item_->insertPoint(3, QPointF(0, 40));
    // Double-clicking the last node deletes its vertex, and with it the node itself.
    PolygonNodes::Node* last = nodes->nodes().at(3);
    polygonMouse(scene_, last, QEvent::GraphicsSceneMouseDoubleClick, last->scenePos(), last->scenePos());
    EXPECT_EQ(3, item_->polygon().size());
    settle();
    EXPECT_EQ(3, nodes->nodes().size());
    // A triangle keeps its points.
    PolygonNodes::Node* first = nodes->nodes().at(0);
    polygonMouse(scene_, first, QEvent::GraphicsSceneMouseDoubleClick, first->scenePos(), first->scenePos());
    EXPECT_EQ(3, item_->polygon().size());
}

TEST_F(PolygonItemTest, NodeDragsLockTheAxisAndStopInsideTheScene)
{
    item_->setSelected(true);
    PolygonNodes* nodes = item_->editController().nodes();
    PolygonNodes::Node* node = nodes->nodes().at(1);  // (100, 0) at scene (200, 100).
    const QPointF down = node->scenePos();
    polygonMouse(scene_, node, QEvent::GraphicsSceneMousePress, down, down);
    EXPECT_TRUE(node->hidden);
    EXPECT_FALSE(item_->flags() & QGraphicsItem::ItemIsMovable);
    polygonMouse(scene_, node, QEvent::GraphicsSceneMouseMove, down + QPointF(25, -5), down, Qt::ControlModifier);
    EXPECT_EQ(QPointF(125, 0), node->pos());
    polygonMouse(scene_, node, QEvent::GraphicsSceneMouseMove, down + QPointF(500, 0), down);
    polygonMouse(scene_, node, QEvent::GraphicsSceneMouseMove, down + QPointF(510, 0), down);
    EXPECT_EQ(398, node->scenePos().x());
    EXPECT_EQ(398, item_->mapToScene(item_->polygon().at(1)).x());  // The vertex one event later.
    polygonMouse(scene_, node, QEvent::GraphicsSceneMouseRelease, down + QPointF(510, 0), down);
    EXPECT_FALSE(node->hidden);
    EXPECT_TRUE(item_->flags() & QGraphicsItem::ItemIsMovable);
    for (int i = 0; i < item_->polygon().size(); ++i) {
        EXPECT_EQ(item_->polygon().at(i), nodes->nodes().at(i)->pos());
    }
}

TEST_F(PolygonItemTest, PaintsFillOutlineAndNodes)
{
    item_->setColor("#00FF00");
    item_->setTransparency(100);
    item_->setSelected(true);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 400, 300), scene_.sceneRect());
    }
    widgets_test::saveScreenshot(image, "map_polygon_with_nodes");
    EXPECT_EQ(qRgb(0, 255, 0), image.pixel(150, 140));  // The fill.
    EXPECT_EQ(QColor(Qt::lightGray).rgb(), image.pixel(200, 100) | 0xFF000000);  // A node square.

    item_->setSelected(false);
    item_->setEnabled(false);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 400, 300), scene_.sceneRect());
    }
    EXPECT_EQ(qRgb(0x27, 0x27, 0x27), image.pixel(150, 100));
}

TEST_F(PolygonItemTest, DoubleClicksThroughTheViewDeleteTheirOwnHandlesSafely)
{
    // The whole path of a real double-click (press, release, double-click, release) through the view and
    // the scene, which still use the handle after its handler removed it (run under the address sanitizer).
    view_.setFrameShape(QFrame::NoFrame);
    view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.resize(400, 300);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    item_->setSelected(true);
    item_->applyPolygon(QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, 60), QPointF(50, 90), QPointF(0, 60)}));
    settle();
    const auto clickTwice = [&](QPointF scenePoint) {
        const QPoint at = view_.mapFromScene(scenePoint);
        widgets_test::press(view_.viewport(), at);
        widgets_test::release(view_.viewport(), at);
        widgets_test::doubleClick(view_.viewport(), at);
        widgets_test::release(view_.viewport(), at);
    };
    clickTwice(item_->mapToScene(QPointF(0, 60)));  // The last node: it removes itself.
    ASSERT_EQ(4, item_->polygon().size());
    settle();
    EXPECT_EQ(4, item_->editController().nodes()->nodes().size());
    clickTwice(item_->mapToScene(QPointF(50, 0)));  // The first edge: it is rebuilt away.
    ASSERT_EQ(5, item_->polygon().size());
    EXPECT_EQ(QPointF(50, 0), item_->polygon().at(1));
    settle();
    EXPECT_EQ(5, item_->editController().lines()->lines().size());
}

TEST_F(PolygonItemTest, DeletingTheItemWithHandlesWaitingIsSafe)
{
    item_->setSelected(true);
    PolygonLines::PolygonLine* edge = item_->editController().lines()->lines().at(0);
    polygonMouse(scene_, edge, QEvent::GraphicsSceneMouseDoubleClick, item_->mapToScene(QPointF(50, 0)),
                 item_->mapToScene(QPointF(50, 0)));
    ASSERT_EQ(5, item_->polygon().size()) << "the double click rebuilt the handles, the old ones wait";
    delete item_;  // Before the zero timer: the waiting handles go with it, the timer with the QObject.
    item_ = nullptr;
    settle();
    EXPECT_TRUE(scene_.items().isEmpty()) << "no handle outlives its item";
}

}  // namespace
