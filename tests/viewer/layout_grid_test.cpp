// The edit grid behind a layout's panels (dots, guide lines, visibility) and the layout previews rendered
// from the layout and panel configuration controllers.
#include "client/viewer/layouts/layout_grid.h"
#include "tests/fakes/model_config_ctrl.h"
#include "tests/viewer/layouts_test_support.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using vexor::fakes::ConfigRegistryScope;
using vexor::fakes::ModelConfigCtrl;

const QColor kGridGrey(0x80, 0x80, 0x80);
// This QColor constructor ignores the alpha of the QRgb and gives an opaque colour, so the
// six-digit value works here and compares equal to the opaque pixels of the screenshot.
const QColor kGridGuide(QRgb(0x666C37));
// The same colour as the style sheet of the container in the screenshot test; the two have to
// change together.
const QColor kGridBackground(10, 10, 10);

// Picks the scene items of one kind by their type() value. The pointers belong to the scene, so a
// list taken before a redraw must not be dereferenced after it. The order is whatever items()
// gives, which is why tests with several items sort or search.
template <typename Item>
std::vector<Item*> gridItems(LayoutGrid& grid)
{
    std::vector<Item*> found;
    for (QGraphicsItem* item : grid.scene()->items()) {
        if (auto* typed = qgraphicsitem_cast<Item*>(item)) {
            found.push_back(typed);
        }
    }
    return found;
}

class LayoutGridTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    // The container is smaller than the grid's 2560 x 1600 and cuts it off, so the screenshots
    // show only its first 640 x 400 pixels.
    LayoutGridTest()
    {
        container.resize(640, 400);
        grid = new LayoutGrid(&container);
    }

    QWidget container;
    LayoutGrid* grid;  // Owned by the container.
};

TEST_F(LayoutGridTest, StartsHiddenWithAGridOf20AndGuideLines)
{
    EXPECT_TRUE(grid->isHidden());
    EXPECT_FALSE(grid->editMode());
    EXPECT_FALSE(grid->showGrid());
    EXPECT_TRUE(grid->showGuideLines());
    EXPECT_EQ(grid->gridSize(), 20);
    EXPECT_EQ(grid->scene()->sceneRect(), QRectF(0, 0, 2560, 1600));
    EXPECT_EQ(grid->size(), QSize(2560, 1600));
    EXPECT_EQ(grid->scene()->itemIndexMethod(), QGraphicsScene::NoIndex);
    EXPECT_EQ(grid->styleSheet(), QStringLiteral("background: transparent;"));
}

TEST_F(LayoutGridTest, IsVisibleExactlyInEditMode)
{
    grid->setSnapToGrid(true);
    EXPECT_TRUE(grid->isHidden()) << "outside edit mode, whatever the snapping";
    grid->setEditMode(true);
    EXPECT_FALSE(grid->isHidden());
    grid->setSnapToGrid(false);
    EXPECT_FALSE(grid->isHidden());
    grid->setEditMode(false);
    EXPECT_TRUE(grid->isHidden());
}

TEST_F(LayoutGridTest, TheSameSnappingAgainDoesNotRedraw)
{
    grid->setSnapToGrid(true);
    // The same pointers after the second call show that the item was kept instead of being removed
    // and drawn anew.
    const std::vector<QGraphicsRectItem*> first = gridItems<QGraphicsRectItem>(*grid);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->rect(), QRectF(0, 0, 2560, 1600));
    grid->setSnapToGrid(true);
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid), first);
    grid->setGridSize(20);
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid), first);
    grid->setGridSize(10);
    ASSERT_EQ(gridItems<QGraphicsRectItem>(*grid).size(), 1u);
    // The dots are one rectangle filled with a texture of a single cell, so the texture's side is
    // the spacing however large the scene is.
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid)[0]->brush().textureImage().size(), QSize(10, 10));
    grid->setSnapToGrid(false);
    EXPECT_TRUE(gridItems<QGraphicsRectItem>(*grid).empty());
}

TEST_F(LayoutGridTest, GuideLinesOnlyWithoutGridSnappingAndAcrossTheScene)
{
    grid->addGuideLine(Qt::Vertical, 0, kGridGuide);
    grid->addGuideLine(Qt::Horizontal, 77, kGridGuide);
    const std::vector<QGraphicsLineItem*> lines = gridItems<QGraphicsLineItem>(*grid);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<QLineF> drawn;
    for (QGraphicsLineItem* line : lines) {
        drawn.push_back(line->line());
        EXPECT_EQ(line->pen().color(), kGridGuide);
        EXPECT_EQ(line->pen().width(), 1);
    }
    // The test counts on no order of the items, so each line is searched for. Position 0 is a
    // valid place for a guide line and not a sign for none.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), QLineF(0, 0, 0, 1600)), drawn.end()) << "vertical at x 0";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), QLineF(0, 77, 2560, 77)), drawn.end());

    grid->setSnapToGrid(true);
    grid->addGuideLine(Qt::Vertical, 40, kGridGuide);
    // Turning the snapping on leaves the two lines drawn earlier in place; it only keeps new ones
    // from being added.
    EXPECT_EQ(gridItems<QGraphicsLineItem>(*grid).size(), 2u) << "nothing added while the grid shows";
    grid->clearGuideLines();
    EXPECT_TRUE(gridItems<QGraphicsLineItem>(*grid).empty());
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid).size(), 1u) << "the dots stay";
}

// A spacing from a layouts text far beyond any screen: its dots one by one where the design has them, and
// none when there would be too many, never an image of the spacing's square.
TEST_F(LayoutGridTest, ALargeSpacingDrawsItsDotsOneByOneAndNoTile)
{
    grid->setSnapToGrid(true);
    grid->setDesignSize(QSize(100000, 50000));
    // Dots stand at x 0, 40000 and 80000, as 120000 is past the width of 100000, and at y 0 and
    // 40000, as 80000 is past the height of 50000: three by two makes six.
    grid->setGridSize(40000);
    std::vector<QRectF> dots;
    for (QGraphicsRectItem* item : gridItems<QGraphicsRectItem>(*grid)) {
        EXPECT_TRUE(item->brush().textureImage().isNull());
        EXPECT_EQ(item->brush().style(), Qt::SolidPattern);
        dots.push_back(item->rect());
    }
    // Sorted by x and then y, so the comparison does not depend on the order in which the scene
    // lists its items.
    std::sort(dots.begin(), dots.end(), [](const QRectF& a, const QRectF& b) {
        return std::make_pair(a.x(), a.y()) < std::make_pair(b.x(), b.y());
    });
    EXPECT_EQ(dots,
              (std::vector<QRectF>{QRectF(0, 0, 1, 1), QRectF(0, 40000, 1, 1), QRectF(40000, 0, 1, 1),
                                   QRectF(40000, 40000, 1, 1), QRectF(80000, 0, 1, 1), QRectF(80000, 40000, 1, 1)}));
    // The spacing that made the allocation of 224 TB the fuzzer found, on the largest design: three by three.
    grid->setDesignSize(QSize(16777215, 16777215));
    // The multiples 0, 7486043 and 14972086 lie within 16777215 and the next, 22458129, does not,
    // which gives three dots each way.
    grid->setGridSize(7486043);
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid).size(), 9u);
    // Just above a tile's side on that design: millions of dots, so none.
    grid->setGridSize(1025);
    // At 1025 there would be 16369 dots each way, about 268 million items in all.
    EXPECT_TRUE(gridItems<QGraphicsRectItem>(*grid).empty());
    // A tile's side still draws one tiled rectangle.
    grid->setDesignSize(QSize(5120, 3200));
    grid->setGridSize(1024);
    ASSERT_EQ(gridItems<QGraphicsRectItem>(*grid).size(), 1u);
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid)[0]->brush().textureImage().size(), QSize(1024, 1024));
}

TEST_F(LayoutGridTest, TheSceneCoversALargerDesignSize)
{
    grid->setSnapToGrid(true);
    grid->setDesignSize(QSize(5120, 3200));
    EXPECT_EQ(grid->scene()->sceneRect(), QRectF(0, 0, 5120, 3200));
    EXPECT_EQ(grid->size(), QSize(5120, 3200));
    ASSERT_EQ(gridItems<QGraphicsRectItem>(*grid).size(), 1u);
    EXPECT_EQ(gridItems<QGraphicsRectItem>(*grid)[0]->rect(), QRectF(0, 0, 5120, 3200));
    grid->setSnapToGrid(false);
    grid->addGuideLine(Qt::Vertical, 4000, kGridGuide);
    EXPECT_EQ(gridItems<QGraphicsLineItem>(*grid)[0]->line(), QLineF(4000, 0, 4000, 3200));
    // A smaller design keeps the smallest area.
    grid->setDesignSize(QSize(1280, 720));
    EXPECT_EQ(grid->scene()->sceneRect(), QRectF(0, 0, 2560, 1600));
}

TEST_F(LayoutGridTest, MousePressesGoToTheCallback)
{
    // A graphics view receives mouse events through its viewport, so the presses are sent there.
    // The first comes while no callback is set, so the grid has to check for one before it calls
    // it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &press);  // no callback: nothing happens
    std::vector<QPoint> presses;
    grid->mousePressCallback = [&](QMouseEvent* event) { presses.push_back(event->pos()); };
    QMouseEvent second(QEvent::MouseButtonPress, QPointF(56, 78), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &second);
    EXPECT_EQ(presses, (std::vector<QPoint>{QPoint(56, 78)}));
}

TEST_F(LayoutGridTest, GridAndGuideLinesScreenshot)
{
    // The grid's own background is transparent, so this colour shows between the dots and lines.
    container.setStyleSheet(QStringLiteral("background: rgb(10, 10, 10);"));
    grid->setGridSize(20);
    grid->setSnapToGrid(true);
    grid->setEditMode(true);
    container.show();
    QApplication::processEvents();
    const QImage dots = container.grab().toImage();
    EXPECT_FALSE(layouts_test::saveScreenshot(dots, "layout_grid_dots").empty());
    // A grey dot at every multiple of 20, the background between them.
    for (const QPoint& point : {QPoint(0, 0), QPoint(20, 20), QPoint(40, 100), QPoint(620, 380), QPoint(100, 60)}) {
        EXPECT_EQ(layouts_test::pixelAt(dots, point.x(), point.y()), kGridGrey) << point.x() << "," << point.y();
    }
    // 21, 20 lies right beside a dot and 20, 29 in the same column as one, which shows that the
    // dots do not run together into lines.
    for (const QPoint& point : {QPoint(10, 10), QPoint(21, 20), QPoint(20, 29), QPoint(615, 385)}) {
        EXPECT_EQ(layouts_test::pixelAt(dots, point.x(), point.y()), kGridBackground) << point.x() << "," << point.y();
    }

    grid->setSnapToGrid(false);
    grid->addGuideLine(Qt::Vertical, 105, kGridGuide);
    grid->addGuideLine(Qt::Horizontal, 77, kGridGuide);
    QApplication::processEvents();
    const QImage guides = container.grab().toImage();
    EXPECT_FALSE(layouts_test::saveScreenshot(guides, "layout_grid_guide_lines").empty());
    for (int y : {0, 50, 200, 399}) {
        EXPECT_EQ(layouts_test::pixelAt(guides, 105, y), kGridGuide) << y;
    }
    for (int x : {0, 300, 639}) {
        EXPECT_EQ(layouts_test::pixelAt(guides, x, 77), kGridGuide) << x;
    }
    EXPECT_EQ(layouts_test::pixelAt(guides, 20, 20), kGridBackground) << "no dots without grid snapping";
    EXPECT_EQ(layouts_test::pixelAt(guides, 104, 50), kGridBackground);
    EXPECT_EQ(layouts_test::pixelAt(guides, 107, 50), kGridBackground);
}

// ---- Layout previews

class LayoutThumbnailTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    LayoutThumbnailTest() : layouts(0, "layout"), panels(0, "panel"), registry({{1, &layouts}, {2, &panels}})
    {
        auto lobby = layouts.append("L", "Lobby");
        lobby->width.value = 1600;
        lobby->height.value = 900;
        auto panel = panels.append("P1", "Panel1", "L");
        panel->left.value = 100;
        panel->top.value = 90;
        panel->width.value = 400;
        panel->height.value = 360;
        // This panel belongs to layout M and shares the controller with the panel of L, so
        // rendering L has to pick its panels by their parent.
        panels.append("P2", "Other layout's panel", "M")->width.value = 1600;
    }

    // Decodes the PNG that rendering stored in the layout's record. Missing or broken bytes leave
    // a null image, which the size assertions of the tests catch.
    QImage picture(const std::string& member)
    {
        QImage image;
        image.loadFromData(layouts.data(QStringLiteral("L"), member, false).toByteArray(), "PNG");
        return image;
    }

    static bool transparent(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() == 0; }

    // The registry is given pointers to the two controllers, so they are declared before it and
    // outlive it.
    ModelConfigCtrl layouts;
    ModelConfigCtrl panels;
    ConfigRegistryScope registry;
};

TEST_F(LayoutThumbnailTest, AWideLayoutInAWidePictureIsLimitedByTheHeight)
{
    // The scale is the smaller of 400 / 1600 and 100 / 900. At 1/9 the layout is 177.8 x 100, and
    // two pixels less each way give the frame.
    renderLayoutThumbnails(layouts.model.index(0, 0), QSize(400, 100));
    const QImage normal = picture("thumbnail");
    const QImage hover = picture("thumbnail_hover");
    ASSERT_EQ(normal.size(), QSize(400, 100));
    ASSERT_EQ(hover.size(), QSize(400, 100));
    layouts_test::saveScreenshot(normal, "layout_thumbnail_400x100");
    // f = 100 / 900: the frame is about 175.8 x 98 at (0, 1).
    const QColor frame(QStringLiteral("#535353"));
    EXPECT_EQ(normal.pixelColor(0, 50), frame);
    EXPECT_EQ(normal.pixelColor(60, 1), frame);
    EXPECT_EQ(normal.pixelColor(60, 99), frame);
    // The right edge falls at about 175.8, between two pixels, so either may carry the colour.
    EXPECT_TRUE(normal.pixelColor(175, 60) == frame || normal.pixelColor(176, 60) == frame);
    EXPECT_TRUE(transparent(normal, 60, 0));
    EXPECT_TRUE(transparent(normal, 180, 50));
    // The frame stays at the left of the wide picture; it is not centred across it.
    EXPECT_TRUE(transparent(normal, 300, 50));
    // The panel (100, 90, 400, 360) scaled: its left edge at x 11, from y 11; in each outline colour.
    EXPECT_EQ(normal.pixelColor(11, 30), QColor(QStringLiteral("#BBBBBB")));
    EXPECT_EQ(hover.pixelColor(11, 30), QColor(QStringLiteral("#C2CD23")));
    // Only the panel's outline changes in the hover picture; the frame keeps its colour.
    EXPECT_EQ(hover.pixelColor(0, 50), frame);
    // The panel is about 44 x 40 pixels and reaches from x 11 to 55 and y 11 to 51, so 30, 30 is
    // well inside and unfilled.
    EXPECT_TRUE(transparent(normal, 30, 30)) << "inside the panel";
}

TEST_F(LayoutThumbnailTest, ASquarePictureIsLimitedByTheWidth)
{
    // 100 / 1600 is smaller than 100 / 900. The layout becomes 100 x 56.25, its frame 98 x 54.25,
    // and half of the remaining 45.75 is the top of 22.875.
    renderLayoutThumbnails(layouts.model.index(0, 0), QSize(100, 100));
    const QImage normal = picture("thumbnail");
    ASSERT_EQ(normal.size(), QSize(100, 100));
    layouts_test::saveScreenshot(normal, "layout_thumbnail_100x100");
    // f = 0.0625: the frame is 98 x 54.25 at (0, 22.875).
    const QColor frame(QStringLiteral("#535353"));
    EXPECT_EQ(normal.pixelColor(0, 50), frame);
    EXPECT_TRUE(normal.pixelColor(50, 22) == frame || normal.pixelColor(50, 23) == frame);
    EXPECT_TRUE(normal.pixelColor(50, 77) == frame || normal.pixelColor(50, 76) == frame);
    EXPECT_TRUE(normal.pixelColor(98, 50) == frame || normal.pixelColor(97, 50) == frame);
    for (int y : {0, 10, 20, 80, 99}) {
        EXPECT_TRUE(transparent(normal, 50, y)) << y;
    }
    EXPECT_TRUE(transparent(normal, 99, 50));
}

TEST_F(LayoutThumbnailTest, ALayoutWithoutWidthKeepsItsPictures)
{
    // Bytes that no render would produce, so finding them again shows that nothing was written. A
    // width of 0 leaves no scale to work with.
    layouts.setData(QStringLiteral("L"), "thumbnail", QByteArray("old"), false, false);
    layouts.setData(QStringLiteral("L"), "Width", 0, false, false);
    renderLayoutThumbnails(layouts.model.index(0, 0), QSize(400, 100));
    EXPECT_EQ(layouts.data(QStringLiteral("L"), "thumbnail", false).toByteArray(), QByteArray("old"));
    EXPECT_TRUE(layouts.data(QStringLiteral("L"), "thumbnail_hover", false).toByteArray().isEmpty());
}

TEST_F(LayoutThumbnailTest, AnEmptyPictureSizeRendersNothing)
{
    renderLayoutThumbnails(layouts.model.index(0, 0), QSize(0, 100));
    EXPECT_TRUE(layouts.data(QStringLiteral("L"), "thumbnail", false).toByteArray().isEmpty());
}

TEST(LayoutThumbnailWithoutRegistryTest, DoesNothing)
{
    // A plain TEST has no WithApp base, so the application is asked for here. The test makes no
    // registry scope, so its controller is not registered and no panels' controller is offered.
    layouts_test::app();
    ModelConfigCtrl layouts(0, "layout");
    layouts.append("L", "Lobby")->width.value = 1600;
    renderLayoutThumbnails(layouts.model.index(0, 0), QSize(100, 100));
    EXPECT_TRUE(layouts.data(QStringLiteral("L"), "thumbnail", false).toByteArray().isEmpty());
}

}  // namespace
