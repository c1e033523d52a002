#include "client/widgets/graphics/resize_handles.h"

#include "tests/fakes/fake_map_icon.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vexor::fakes::FakeMapIcon;

class ResizeHandlesTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    ResizeHandlesTest() { view_.setScene(&scene_); }

    FakeMapIcon* addIcon(QPointF position, QSizeF size = QSizeF(100, 50))
    {
        auto* icon = new FakeMapIcon(position, size);
        scene_.addItem(icon);
        icon->controller.setEditable(true);
        icon->controller.setSelected(true);
        return icon;
    }

    static Handles::HandleItem* handleOf(FakeMapIcon* icon, int type)
    {
        for (Handles::HandleItem* handle : icon->controller.handles()->handles()) {
            if (handle->type == type) {
                return handle;
            }
        }
        return nullptr;
    }

    void send(QGraphicsItem* item, QEvent::Type type, QPointF at, QPointF downAt, Qt::KeyboardModifiers modifiers)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setPos(item->mapFromScene(at));
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        event.setButtonDownScenePos(Qt::LeftButton, downAt);
        event.setButtonDownPos(Qt::LeftButton, item->mapFromScene(downAt));
        event.setModifiers(modifiers);
        event.setWidget(view_.viewport());
        event.setScreenPos(view_.mapToGlobal(view_.mapFromScene(at)));
        event.setButtonDownScreenPos(Qt::LeftButton, view_.mapToGlobal(view_.mapFromScene(downAt)));
        scene_.sendEvent(item, &event);
    }

    // Press, two moves (the rule reads the handle where the previous move left it), optionally release.
    void dragHandle(Handles::HandleItem* handle, QPointF by, Qt::KeyboardModifiers modifiers, bool release = true)
    {
        const QPointF down = handle->scenePos();
        send(handle, QEvent::GraphicsSceneMousePress, down, down, modifiers);
        send(handle, QEvent::GraphicsSceneMouseMove, down + by, down, modifiers);
        send(handle, QEvent::GraphicsSceneMouseMove, down + by, down, modifiers);
        if (release) {
            send(handle, QEvent::GraphicsSceneMouseRelease, down + by, down, modifiers);
        }
    }

    static QRectF iconGeometry(FakeMapIcon* icon) { return QRectF(icon->pos(), icon->rect().size()); }

    QGraphicsScene scene_{0, 0, 600, 400};
    QGraphicsView view_;
};

TEST_F(ResizeHandlesTest, CornerKeepsProportionsUnlessControl)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    dragHandle(handleOf(icon, Handles::Bottom | Handles::Right), QPointF(50, 0), Qt::ControlModifier);
    EXPECT_EQ(QRectF(200, 200, 150, 50), iconGeometry(icon));

    FakeMapIcon* other = addIcon(QPointF(200, 300));
    dragHandle(handleOf(other, Handles::Bottom | Handles::Right), QPointF(50, 0), Qt::NoModifier);
    EXPECT_EQ(QRectF(200, 300, 100, 50), iconGeometry(other));
}

TEST_F(ResizeHandlesTest, SideHandleGrowsTheOtherSideEvenly)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    dragHandle(handleOf(icon, Handles::Right), QPointF(50, 0), Qt::NoModifier);
    EXPECT_EQ(QRectF(200, 187.5, 150, 75), iconGeometry(icon));
}

TEST_F(ResizeHandlesTest, MinimumSizeAndSceneMargin)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    dragHandle(handleOf(icon, Handles::Top | Handles::Left), QPointF(96, 0), Qt::ControlModifier);
    EXPECT_EQ(QRectF(290, 200, 10, 50), iconGeometry(icon));

    FakeMapIcon* atLeft = addIcon(QPointF(10, 300));
    dragHandle(handleOf(atLeft, Handles::Left), QPointF(-30, 0), Qt::ControlModifier);
    EXPECT_EQ(QRectF(2, 300, 108, 50), iconGeometry(atLeft));
}

TEST_F(ResizeHandlesTest, RotationFollowsThePointerAndSnapsWithControl)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    icon->setRotation(350);
    icon->controller.refresh();
    Handles::HandleItem* rotate = handleOf(icon, Handles::Rotate);
    const QPointF centre = icon->sceneBoundingRect().center();
    const QPointF up = centre + QPointF(0, -30);
    send(rotate, QEvent::GraphicsSceneMousePress, up, up, Qt::NoModifier);
    send(rotate, QEvent::GraphicsSceneMouseMove, centre + QPointF(30, 0), up, Qt::NoModifier);  // Clockwise.
    EXPECT_NEAR(80, icon->angle, 1e-9);
    send(rotate, QEvent::GraphicsSceneMouseRelease, centre + QPointF(30, 0), up, Qt::NoModifier);

    FakeMapIcon* other = addIcon(QPointF(100, 100));
    Handles::HandleItem* rotateOther = handleOf(other, Handles::Rotate);
    const QPointF otherCentre = other->sceneBoundingRect().center();
    const QPointF start = otherCentre + QPointF(0, -30);
    const double raw = 97 * M_PI / 180;
    const QPointF at = otherCentre + 30 * QPointF(std::sin(raw), -std::cos(raw));
    send(rotateOther, QEvent::GraphicsSceneMousePress, start, start, Qt::NoModifier);
    send(rotateOther, QEvent::GraphicsSceneMouseMove, at, start, Qt::NoModifier);
    EXPECT_NEAR(97, other->angle, 1e-9);
    send(rotateOther, QEvent::GraphicsSceneMouseMove, at, start, Qt::ControlModifier);
    EXPECT_NEAR(90, other->angle, 1e-9);
}

TEST_F(ResizeHandlesTest, HandlesHideDuringADragAndStandOnTheNewSizeAfter)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    Handles* handles = icon->controller.handles();
    ASSERT_EQ(8, handles->handles().size());
    dragHandle(handleOf(icon, Handles::Right), QPointF(50, 0), Qt::NoModifier, false);
    for (const Handles::HandleItem* handle : handles->handles()) {
        EXPECT_TRUE(handle->hidden);
    }
    EXPECT_FALSE(icon->flags() & QGraphicsItem::ItemIsMovable);
    send(handleOf(icon, Handles::Right), QEvent::GraphicsSceneMouseRelease, QPointF(350, 225), QPointF(300, 225),
         Qt::NoModifier);
    EXPECT_TRUE(icon->flags() & QGraphicsItem::ItemIsMovable);
    for (const Handles::HandleItem* handle : handles->handles()) {
        EXPECT_FALSE(handle->hidden);
    }
    EXPECT_EQ(QPointF(150, 75), handleOf(icon, Handles::Bottom | Handles::Right)->pos());
    EXPECT_EQ(QPointF(150, 36.5), handleOf(icon, Handles::Right)->pos());
    EXPECT_EQ(QRectF(200, 187.5, 150, 75), handles->geometry());
}

TEST_F(ResizeHandlesTest, ControllerCreatesHidesAndDeletes)
{
    FakeMapIcon* icon = addIcon(QPointF(200, 200));
    ASSERT_NE(nullptr, icon->controller.handles());
    icon->controller.setHidden(true);
    EXPECT_FALSE(icon->controller.handles()->isVisible());
    icon->controller.setHidden(false);
    EXPECT_TRUE(icon->controller.handles()->isVisible());
    icon->controller.setEditable(false);
    EXPECT_EQ(nullptr, icon->controller.handles());
    icon->controller.setEditable(true);
    icon->controller.setEnabled(false);
    EXPECT_EQ(nullptr, icon->controller.handles());
}

TEST_F(ResizeHandlesTest, IconWithEightHandlesOnScreen)
{
    addIcon(QPointF(200, 150));
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene_.render(&painter, QRectF(0, 0, 600, 400), scene_.sceneRect());
    }
    widgets_test::saveScreenshot(image, "icon_with_eight_handles");
    EXPECT_EQ(QColor(Qt::lightGray).rgb(), image.pixel(300, 200));  // The bottom-right square.
    EXPECT_EQ(QColor(Qt::yellow).rgb(), image.pixel(249, 150));  // The rotate handle.
}

}  // namespace
