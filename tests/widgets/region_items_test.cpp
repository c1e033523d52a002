#include "client/widgets/graphics/region_items.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Hover and drag events as the scene delivers them, in item coordinates.
class RegionEvents {
public:
    static void hover(QGraphicsScene& scene, QGraphicsItem* item, QPointF at)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(at);
        event.setScenePos(item->mapToScene(at));
        scene.sendEvent(item, &event);
    }
    static void drag(QGraphicsScene& scene, QGraphicsItem* item, QPointF at)
    {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
        event.setPos(at);
        event.setScenePos(item->mapToScene(at));
        event.setButtons(Qt::LeftButton);
        event.setButtonDownPos(Qt::LeftButton, at);
        event.setButtonDownScenePos(Qt::LeftButton, item->mapToScene(at));
        scene.sendEvent(item, &event);
    }
};

class EllipseItemTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    EllipseItemTest()
    {
        scene_.setSceneRect(0, 0, 200, 200);
        scene_.addItem(item_);
        item_->setRectAndPos(QRectF(0, 0, 40, 40), QPointF(50, 50));
        item_->setSelected(true);
        item_->rectChanged = [this] { ++rectChanges_; };
        item_->positionChanged = [this] { ++moves_; };
    }

    QGraphicsScene scene_;
    FisheyeResizableEllipseItem* item_ = new FisheyeResizableEllipseItem;
    int rectChanges_ = 0;
    int moves_ = 0;
};

TEST_F(EllipseItemTest, HoverArmsAnEdgeWithinTwoUnitsOfItsLine)
{
    RegionEvents::hover(scene_, item_, QPointF(-100, 2));  // Anywhere along the top line.
    EXPECT_TRUE(item_->resizeTop);
    EXPECT_EQ(Qt::SizeVerCursor, item_->cursor().shape());
    EXPECT_FALSE(item_->flags() & QGraphicsItem::ItemIsMovable);
    RegionEvents::hover(scene_, item_, QPointF(20, 3));
    EXPECT_FALSE(item_->resizeTop);
    EXPECT_TRUE(item_->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(Qt::SizeAllCursor, item_->cursor().shape());
}

TEST_F(EllipseItemTest, EdgeDragsKeepTheMinimumSize)
{
    RegionEvents::hover(scene_, item_, QPointF(20, 0));
    RegionEvents::drag(scene_, item_, QPointF(20, 30));  // 10 would remain.
    EXPECT_EQ(QRectF(0, 0, 40, 40), item_->rect());
    EXPECT_EQ(0, rectChanges_);
    RegionEvents::drag(scene_, item_, QPointF(20, 29));
    EXPECT_EQ(QRectF(0, 29, 40, 11), item_->rect());
    EXPECT_EQ(1, rectChanges_);

    item_->setRect(0, 0, 40, 40);
    RegionEvents::hover(scene_, item_, QPointF(0, 20));
    ASSERT_TRUE(item_->resizeLeft);
    RegionEvents::drag(scene_, item_, QPointF(30, 20));
    EXPECT_EQ(QRectF(30, 0, 10, 40), item_->rect());
    RegionEvents::drag(scene_, item_, QPointF(31, 20));
    EXPECT_EQ(QRectF(30, 0, 10, 40), item_->rect());
}

TEST_F(EllipseItemTest, KeepCircleResizesAroundTheCentre)
{
    item_->keepCircle = true;
    item_->setRect(0, 0, 100, 100);
    RegionEvents::hover(scene_, item_, QPointF(100, 50));
    ASSERT_TRUE(item_->resizeRight);
    RegionEvents::drag(scene_, item_, QPointF(60, 50));
    EXPECT_EQ(QRectF(20, 20, 60, 60), item_->rect());
}

TEST_F(EllipseItemTest, QuietSettingAndMoveReports)
{
    item_->setRectAndPos(QRectF(0, 0, 30, 30), QPointF(10, 10));
    EXPECT_EQ(0, rectChanges_);
    EXPECT_EQ(0, moves_);
    QPointF seen;
    item_->positionChanged = [&] { seen = item_->pos(); };
    item_->setPos(70, 80);
    EXPECT_EQ(QPointF(70, 80), seen);
}

TEST_F(EllipseItemTest, PaintsDashedWithFourHandlesWhileSelected)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
    }
    widgets_test::saveScreenshot(image, "fisheye_ellipse");
    // The top handle square at (70, 50): its outline in the region colour.
    EXPECT_EQ(0xC3CE1Au, image.pixel(67, 50) & 0xFFFFFF);
    EXPECT_EQ(0xC3CE1Au, image.pixel(93, 70) & 0xFFFFFF);
}

class PlateRegionTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    PlateRegionTest()
    {
        scene_.setSceneRect(0, 0, 100, 100);
        item_->initInteraction();
        scene_.addItem(item_);
        item_->setPolygon(QPolygonF(QRectF(10, 10, 30, 20)).mid(0, 4));
        item_->setSelected(true);
        item_->regionChanged = [this] { ++changes_; };
    }

    QGraphicsScene scene_;
    LPRResizableRectItem* item_ = new LPRResizableRectItem;
    int changes_ = 0;
};

TEST_F(PlateRegionTest, HigherCornerWinsAndKeepRectangleMovesNeighbours)
{
    item_->setPolygon(QPolygonF({QPointF(10, 10), QPointF(12, 10), QPointF(40, 30), QPointF(10, 30)}));
    RegionEvents::hover(scene_, item_, QPointF(11, 10));
    EXPECT_EQ(1, item_->grabbedCorner);

    item_->keepRectangle = true;
    item_->setPolygon(QPolygonF(QRectF(10, 10, 30, 20)).mid(0, 4));
    RegionEvents::hover(scene_, item_, QPointF(40, 30));
    ASSERT_EQ(2, item_->grabbedCorner);
    RegionEvents::drag(scene_, item_, QPointF(50, 40));
    const QPolygonF corners = item_->polygon();
    EXPECT_EQ(QPointF(50, 40), corners[2]);
    EXPECT_EQ(40, corners[3].y());
    EXPECT_EQ(50, corners[1].x());
    EXPECT_EQ(1, changes_);
}

TEST_F(PlateRegionTest, CornersAreClampedIntoTheScene)
{
    scene_.setSceneRect(0, 0, 639.5, 100);
    RegionEvents::hover(scene_, item_, QPointF(40, 30));
    ASSERT_EQ(2, item_->grabbedCorner);
    RegionEvents::drag(scene_, item_, QPointF(700.7, 120.2));
    EXPECT_EQ(QPointF(639, 100), item_->polygon()[2]);
    RegionEvents::drag(scene_, item_, QPointF(639.9, 50));  // trunc 639 < trunc(640.5): inside as it is.
    EXPECT_EQ(QPointF(639.9, 50), item_->polygon()[2]);
}

TEST_F(PlateRegionTest, MoveOutOfTheSceneIsUndone)
{
    const QPolygonF before = item_->sceneCorners();
    item_->setPos(80, 0);  // Corner x 40 + 80 = 120: outside.
    EXPECT_EQ(before, item_->sceneCorners());
    EXPECT_EQ(0, changes_);
    // The item stays at 80 with its corners shifted back; a further 10 to the right is a move inside.
    EXPECT_EQ(QPointF(80, 0), item_->pos());
    item_->setPos(90, 0);
    EXPECT_EQ(1, changes_);
    EXPECT_EQ(before.translated(10, 0), item_->sceneCorners());
}

TEST_F(PlateRegionTest, PaintsHandlesWhileSelectedAndGreyWhenDisabled)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
    }
    widgets_test::saveScreenshot(image, "plate_region_selected");
    EXPECT_EQ(0xC3CE1Au, image.pixel(7, 12) & 0xFFFFFF);  // The left side of corner 0's square.
    item_->setSelected(false);
    item_->setEnabled(false);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
    }
    widgets_test::saveScreenshot(image, "plate_region_disabled");
    EXPECT_EQ(0x272727u, image.pixel(25, 10) & 0xFFFFFF);
}

}  // namespace
