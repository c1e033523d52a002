// The dewarping circle and the perspective shape of the camera form, driven with the mouse as an
// operator does, and the perspective view's picture in grey while disabled (screenshots under
// <build>/screenshots/setup/, in the client's style sheet).
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "client/widgets/graphics/region_items.h"
#include "tests/common/client_style_sheet.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString editorStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

// Selects the item under the point with a click, then drags from the point to the target in steps.
void editorDrag(QWidget* viewport, QPoint from, QPoint to, int steps)
{
    widgets_test::press(viewport, from);
    widgets_test::release(viewport, from);
    widgets_test::move(viewport, from);
    widgets_test::press(viewport, from);
    for (int i = 1; i <= steps; ++i) {
        widgets_test::move(viewport, from + (to - from) * i / steps, Qt::LeftButton);
    }
    widgets_test::release(viewport, to);
}

class DewarpGraphicsViewTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    DewarpGraphicsView view;
};

TEST_F(DewarpGraphicsViewTest, BeforeInitPlacingDoesNothing)
{
    view.placeCircle(10, 10, 10, true);
    view.placeCirclePercent(1, 2, 3);
    view.refreshCircle();
    EXPECT_EQ(view.circle(), nullptr);
    EXPECT_EQ(view.width, 0);
}

TEST_F(DewarpGraphicsViewTest, ACentredCircleAsHighAsThePicture)
{
    view.init();
    view.setAspectRatio(4.0 / 3.0);
    ASSERT_EQ(view.pictureProxy()->size(), QSizeF(400, 300));
    int calls = 0;
    view.setChangedCallback([&calls] { ++calls; });
    view.placeCircle(0, 0, 0, false);
    EXPECT_EQ(view.circle()->rect(), QRectF(0, 0, 300, 300));
    EXPECT_EQ(view.circle()->pos(), QPointF(50, 0));
    EXPECT_EQ(calls, 0);
    // A reset keeps the stored size at 2048 while the refreshed circle is the same centred one.
    view.resetCircle();
    view.refreshCircle();
    EXPECT_EQ(view.circle()->pos(), QPointF(50, 0));
    EXPECT_EQ(view.width, 2048);
    EXPECT_EQ(view.height, 2048);
}

TEST_F(DewarpGraphicsViewTest, ANarrowPictureIsCentredAcross)
{
    view.init();
    view.setAspectRatio(0.5);
    EXPECT_EQ(view.pictureProxy()->size(), QSizeF(150, 300));
    EXPECT_EQ(view.pictureProxy()->pos(), QPointF(125, 0));
}

TEST_F(DewarpGraphicsViewTest, DraggingTheRightEdgeTo330GivesTheUnits)
{
    view.init();
    view.setAspectRatio(4.0 / 3.0);
    view.placeCircle(0, 0, 0, false);
    int calls = 0;
    view.setChangedCallback([&calls] { ++calls; });
    // The right edge of the circle at (350, 150); dragged to x 380 the circle of side 330 grows around its
    // centre (each further step would measure from the grown circle's left edge).
    editorDrag(view.viewport(), QPoint(349, 150), QPoint(380, 150), 1);
    EXPECT_EQ(view.circle()->rect().width(), 330);
    EXPECT_EQ(view.width, 2252);
    EXPECT_EQ(view.height, 2252);
    EXPECT_EQ(view.radiusCompensation, 102);
    EXPECT_GT(calls, 0);
}

TEST_F(DewarpGraphicsViewTest, MovingTheCircleSetsTheCentreOffsets)
{
    view.init();
    view.setAspectRatio(4.0 / 3.0);
    view.placeCircle(0, 0, 0, false);
    editorDrag(view.viewport(), QPoint(200, 150), QPoint(220, 160), 2);
    ASSERT_EQ(view.circle()->pos(), QPointF(70, 10));
    // The circle reports a move after its position changed: the offsets follow the last step.
    EXPECT_EQ(view.centerOffsetX, 136);  // 20 px of 300 / 2048
    EXPECT_EQ(view.centerOffsetY, 68);
}

class PerspectiveViewTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        host.setStyleSheet(editorStyleSheet());
        host.resize(640, 480);
        view.setParent(&host);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setGeometry(0, 0, 640, 480);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        view.init();
        view.setImage(QPixmap::fromImage(widgets_test::solidImage(640, 480, QColor(200, 60, 30))));
        view.setPerspective(corners);
    }
    QWidget host;
    PlavikPerspectiveView view;
    const QPolygonF corners = QPolygonF({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
};

TEST_F(PerspectiveViewTest, CornersInPicturePixelsAndBack)
{
    EXPECT_EQ(view.shapeItem()->sceneCorners(), QPolygonF({{64, 48}, {576, 48}, {576, 432}, {64, 432}}));
    const QPolygonF back = view.getPerspective();
    ASSERT_EQ(back.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back[i].x(), corners[i].x(), 1e-9);
        EXPECT_NEAR(back[i].y(), corners[i].y(), 1e-9);
    }
}

TEST_F(PerspectiveViewTest, OnlyADraggedCornerReportsAChange)
{
    QSignalSpy spy(&view, &PlavikPerspectiveView::changed);
    view.setPerspective(corners);
    view.setImage(QPixmap::fromImage(widgets_test::solidImage(640, 480, QColor(200, 60, 30))));
    EXPECT_EQ(spy.count(), 0);
    const QPoint corner = view.mapFromScene(QPointF(576, 432));
    const QPoint inside = view.mapFromScene(QPointF(320, 240));
    widgets_test::press(view.viewport(), inside);
    widgets_test::release(view.viewport(), inside);
    widgets_test::move(view.viewport(), corner);
    widgets_test::press(view.viewport(), corner);
    widgets_test::move(view.viewport(), corner + QPoint(-20, -12), Qt::LeftButton);
    widgets_test::release(view.viewport(), corner + QPoint(-20, -12));
    EXPECT_GT(spy.count(), 0);
    EXPECT_LT(view.getPerspective()[2].x(), 0.9);
}

TEST_F(PerspectiveViewTest, DisabledGreyEnabledInColour)
{
    const auto centreOf = [this] {
        const QImage shot = view.grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    view.setPerspectiveEnabled(false);
    QApplication::processEvents();
    const QImage grey = view.grab().toImage();
    widgets_test::saveScreenshot(grey, "perspective_disabled", "setup");
    const QColor disabled = centreOf();
    EXPECT_EQ(disabled.red(), disabled.green());
    EXPECT_EQ(disabled.green(), disabled.blue());
    EXPECT_FALSE(view.shapeItem()->isEnabled());
    view.setPerspectiveEnabled(true);
    QApplication::processEvents();
    widgets_test::saveScreenshot(view.grab().toImage(), "perspective_enabled", "setup");
    const QColor enabled = centreOf();
    EXPECT_GT(enabled.red(), enabled.green() + 60);
    EXPECT_GT(enabled.green(), enabled.blue() + 10);
}

}  // namespace
