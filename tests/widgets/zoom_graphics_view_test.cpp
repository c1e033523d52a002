/*
 * Exercises map items that follow a table row, and a zooming graphics view that hosts them. The
 * item tests hand a RecordingMapItem an index into a small model, feed it change ranges and read
 * back the setter calls it logged. The view tests send wheel and mouse events or call the view
 * directly, then check zoom level, scale, selection and region coordinates. Region checks go from
 * view or scene units to fractions of the scene and back. The raised item is static state shared
 * by all views, so the selection test follows it through deletion and clearing.
 */
#include "client/widgets/graphics/base_graphics_item.h"
#include "client/widgets/graphics/zoom_graphics_view.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A map item that records what the row's changes make it do.
class RecordingMapItem : public QGraphicsRectItem, public BaseGraphicsItem {
public:
    explicit RecordingMapItem(const QString& itemUid, QRectF area = QRectF(0, 0, 10, 10)) : QGraphicsRectItem(area)
    {
        // The selectable flag is needed because Qt ignores setSelected(true) on an item without
        // it, and the selection test relies on that call.
        uid = itemUid;
        setFlag(ItemIsSelectable);
    }
    void setTransparency(int percent) override { calls.push_back("transparency " + std::to_string(percent)); }
    void setColor(const QString& colour) override { calls.push_back("colour " + colour.toStdString()); }

    // Both setters append to this one list, so a test can check the order of calls across them as
    // well as their arguments.
    std::vector<std::string> calls;
};

std::unique_ptr<QStandardItemModel> mapItemModel()
{
    auto model = std::make_unique<QStandardItemModel>(2, 5);
    model->setHorizontalHeaderLabels({"Uid", "Transparency", "IdleColor", "CurrentColor", "Name"});
    // One inner array per row, in header order. Row "b" has an empty CurrentColor, which a test
    // later fills through the item.
    const char* rows[2][5] = {{"a", "40", "#111111", "#222222", "one"}, {"b", "70", "#333333", "", "two"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            // setItem hands the new item to the model, which deletes it.
            model->setItem(row, column, new QStandardItem(QString::fromLatin1(rows[row][column])));
        }
    }
    return model;
}

class BaseGraphicsItemTest : public ::testing::Test, protected widgets_test::WithApp {};

TEST_F(BaseGraphicsItemTest, RowChangesReachOnlyTheirOwnItemInColumnOrder)
{
    auto model = mapItemModel();
    RecordingMapItem item("a");
    item.index = model->index(0, 0);
    // The range covers row 1 while the item sits on row 0, so nothing may be logged.
    item.settingsChanged(model->index(1, 1), model->index(1, 3));
    EXPECT_TRUE(item.calls.empty());
    // Columns 1 to 4 of the item's own row: Transparency, IdleColor and CurrentColor each give one
    // call, and Name gives none. CurrentColor comes last, so its colour is the one that stays.
    item.settingsChanged(model->index(0, 1), model->index(0, 4));
    EXPECT_EQ((std::vector<std::string>{"transparency 40", "colour #111111", "colour #222222"}), item.calls);
}

TEST_F(BaseGraphicsItemTest, ColumnsAreFoundByHeaderText)
{
    auto model = mapItemModel();
    RecordingMapItem item("b");
    // The index points at the Name column on purpose: only its row matters, and the column is
    // looked up by header.
    item.index = model->index(1, 4);
    EXPECT_EQ(QVariant("70"), item.columnValue("Transparency"));
    EXPECT_FALSE(item.columnValue("Missing").isValid());
    item.setCurrentColor("#abcdef");
    EXPECT_EQ(QVariant("#abcdef"), model->index(1, 3).data());

    QStandardItemModel bare(1, 1);
    bare.setHorizontalHeaderLabels({"Uid"});
    bare.setItem(0, 0, new QStandardItem("b"));
    item.index = bare.index(0, 0);
    item.setCurrentColor("#000000");  // No such column: nothing.
    EXPECT_EQ(QVariant("b"), bare.index(0, 0).data());
    // Only Uid changed, which drives no setter. The list was never cleared, so its being empty
    // also shows that setCurrentColor writes to the model without calling setColor itself.
    item.settingsChanged(bare.index(0, 0), bare.index(0, 0));
    EXPECT_TRUE(item.calls.empty());
}

TEST_F(BaseGraphicsItemTest, IndexOfAGoneModelReadsNothing)
{
    RecordingMapItem item("a");
    {
        auto model = mapItemModel();
        // A plain QModelIndex would keep a dangling model pointer after this scope, so the item's
        // index has to notice that the model is gone.
        item.index = model->index(0, 0);
    }
    EXPECT_FALSE(item.columnValue("Uid").isValid());
    // There is no value left to compare; the write must simply do nothing and not crash.
    item.setCurrentColor("#123456");
}

TEST_F(BaseGraphicsItemTest, AnglesAndToolTips)
{
    EXPECT_DOUBLE_EQ(270, normalizedAngle(-90));
    EXPECT_DOUBLE_EQ(0, normalizedAngle(720));
    EXPECT_DOUBLE_EQ(10, normalizedAngle(370));
    // A rest too small to survive the shift to positive stays inside [0, 360).
    EXPECT_DOUBLE_EQ(0, normalizedAngle(-1e-15));
    // Doubles just below 360 are about 5.7e-14 apart, so 360 - 1e-14 rounds to exactly 360.0 and
    // adding a full turn is not enough by itself.
    EXPECT_LT(normalizedAngle(-1e-14), 360.0);
    showItemToolTip("Camera 4");
    EXPECT_TRUE(QToolTip::isVisible());
    showItemToolTip(QString());
    // Qt hides a tooltip through a short timer, so the test has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

class ZoomViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // Scene and viewport both measure 400 by 300, with no frame or scroll bars taking space, so
    // the fit scale is exactly 1 and view pixels equal scene units at level 0. The view must be
    // shown because it ignores zoom while hidden. EXPECT is used since ASSERT macros do not
    // compile in a constructor.
    ZoomViewTest()
    {
        view_.scene()->setSceneRect(0, 0, 400, 300);
        view_.resize(400, 300);
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setFrameShape(QFrame::NoFrame);
        view_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QCustomGraphicsViewWithZoom view_;
};

TEST_F(ZoomViewTest, WheelStepsZoomOnALogScale)
{
    QSignalSpy zoomed(&view_, &QCustomGraphicsViewWithZoom::zoomFactorChanged);
    QSignalSpy panned(&view_, &QCustomGraphicsViewWithZoom::panChanged);
    widgets_test::wheel(view_.viewport(), QPoint(10, 10), QPoint(0, -120));  // Down at level 0.
    EXPECT_EQ(0, zoomed.count());
    // Level 0 is the floor, so the zoom stays silent, yet the wheel event still reports a pan.
    EXPECT_EQ(1, panned.count());
    for (int i = 0; i < 5; ++i) {
        widgets_test::wheel(view_.viewport(), QPoint(10, 10), QPoint(0, 120));
    }
    // Each 120-unit notch adds 6 levels, so five give 30. The factor is 2^(level / 50), here
    // 2^0.6, and it multiplies the fit scale in the transform.
    EXPECT_EQ(30, view_.zoomLevel());
    EXPECT_NEAR(std::pow(2.0, 0.6), view_.zoomFactor(), 1e-12);
    EXPECT_NEAR(view_.fitScale() * std::pow(2.0, 0.6), view_.transform().m11(), 1e-9);
    zoomed.clear();
    view_.setZoom(1000);
    view_.setZoom(1000);
    view_.setZoom(5000);  // Bounded to 1000.
    // Only the first call changes the level; the repeat and the bounded 5000 both land on 1000
    // again.
    EXPECT_EQ(1, zoomed.count());
    EXPECT_EQ(1000, view_.zoomLevel());
}

TEST_F(ZoomViewTest, WheelEventsWithoutAngleLeaveTheZoom)
{
    // Touchpads send the start and end of a scroll gesture as wheel events with no angle.
    view_.setZoom(30);
    QSignalSpy zoomed(&view_, &QCustomGraphicsViewWithZoom::zoomFactorChanged);
    widgets_test::wheel(view_.viewport(), QPoint(10, 10), QPoint(0, 0));
    widgets_test::wheel(view_.viewport(), QPoint(10, 10), QPoint(0, 0));
    EXPECT_EQ(30, view_.zoomLevel());
    EXPECT_EQ(0, zoomed.count());
    widgets_test::wheel(view_.viewport(), QPoint(10, 10), QPoint(-120, 0));  // Sideways still zooms.
    EXPECT_EQ(24, view_.zoomLevel());
}

TEST_F(ZoomViewTest, FitsTheSceneAndIgnoresZoomWhileHidden)
{
    EXPECT_DOUBLE_EQ(1.0, view_.fitScale());
    view_.resize(200, 300);  // Narrow: the width decides.
    // The smaller ratio wins: 200 / 400 = 0.5 against 300 / 300 = 1.
    EXPECT_DOUBLE_EQ(0.5, view_.fitScale());
    view_.hide();
    view_.setZoom(50);
    EXPECT_EQ(0, view_.zoomLevel());
}

TEST_F(ZoomViewTest, RightDragWithoutScrollBarsKeepsTheCursorAndValues)
{
    widgets_test::press(view_.viewport(), QPoint(100, 100), Qt::RightButton);
    EXPECT_TRUE(view_.isPanning());
    // WA_SetCursor is set once a widget gets its own cursor, so this shows that panning began
    // without changing it.
    EXPECT_FALSE(view_.viewport()->testAttribute(Qt::WA_SetCursor));
    widgets_test::move(view_.viewport(), QPoint(60, 80), Qt::RightButton);
    EXPECT_EQ(0, view_.horizontalScrollBar()->value());
    widgets_test::release(view_.viewport(), QPoint(60, 80), Qt::RightButton);
    EXPECT_FALSE(view_.isPanning());
}

TEST_F(ZoomViewTest, NewSelectionReplacesTheOldAndIsRaised)
{
    auto* a = new RecordingMapItem("A");
    auto* b = new RecordingMapItem("B", QRectF(20, 0, 10, 10));
    view_.scene()->addItem(a);
    view_.scene()->addItem(b);
    EXPECT_EQ("-", view_.selectedItemUid().toStdString());
    view_.selectItem("A");
    EXPECT_EQ(QCustomGraphicsViewWithZoom::kRaisedZ, a->zValue());
    // Qt's setSelected adds to the selection, so it is the view that must deselect A and put its z
    // value back to 0.
    b->setSelected(true);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(2147483647.0, b->zValue());
    EXPECT_EQ(0.0, a->zValue());
    EXPECT_EQ("B", view_.selectedItemUid().toStdString());
    EXPECT_EQ(b, QCustomGraphicsViewWithZoom::raisedItem());

    delete b;  // The shared raised item never points at a destroyed item.
    EXPECT_EQ(nullptr, QCustomGraphicsViewWithZoom::raisedItem());
    a->setSelected(true);
    EXPECT_EQ(a, QCustomGraphicsViewWithZoom::raisedItem());
    view_.deselectAll();  // Without the selection handling: A stays raised.
    EXPECT_EQ(a, QCustomGraphicsViewWithZoom::raisedItem());
    // clear() deletes A, which the scene owns, while it is still the raised item.
    view_.scene()->clear();
    EXPECT_EQ(nullptr, QCustomGraphicsViewWithZoom::raisedItem());
}

TEST_F(ZoomViewTest, RegionsAreClampedAndRelative)
{
    const QPolygonF over(QRectF(370, 10, 40, 20));  // 10 units past the right edge.
    // The polygon is shifted, not cut: its right edge at 410 moves back to 400 and the width stays
    // 40. One wider than the scene, as below, keeps its size and starts at 0.
    EXPECT_EQ(QRectF(360, 10, 40, 20), view_.clampToScene(over).boundingRect());
    EXPECT_EQ(QRectF(0, 0, 500, 20), view_.clampToScene(QPolygonF(QRectF(-30, -5, 500, 20))).boundingRect());

    const QPolygonF region = view_.makeRegion(QPointF(200, 150), QSizeF(40, 30), false);
    // Four corners, unlike a QPolygonF made from a QRectF, which repeats the first point as a
    // fifth.
    ASSERT_EQ(4, region.size());
    EXPECT_EQ(QPointF(0.5, 0.5), region.boundingRect().center());
    // With false the point is the centre in scene units: 180 to 220 of 400 and 135 to 165 of 300
    // both give 0.45 to 0.55.
    EXPECT_EQ(QRectF(0.45, 0.45, 0.1, 0.1), region.boundingRect());
    EXPECT_EQ(QPolygonF(QRectF(0, 0, 400, 300)), view_.toAbsolute(view_.toRelative(QPolygonF(QRectF(0, 0, 400, 300)))));

    // A view point through the zoom: 2x, no margins, no scroll.
    view_.setZoom(50);
    const QPolygonF atView = view_.toAbsolute(view_.makeRegion(QPointF(100, 60), QSizeF(40, 30), true));
    // With true the point is the top left corner and the size is in view pixels, so everything is
    // halved: (100, 60) becomes (50, 30) and 40 by 30 becomes 20 by 15.
    EXPECT_EQ(QRectF(50, 30, 20, 15), atView.boundingRect());
}

TEST_F(ZoomViewTest, ScenesWithoutExtentGiveZeroNotInfinity)
{
    struct ExtentCase {
        QRectF scene;
        QPolygonF expected;
    };
    const QPolygonF polygon({QPointF(10, 20), QPointF(30, 0), QPointF(0, 45)});
    const ExtentCase cases[] = {
        {QRectF(0, 0, 0, 0), QPolygonF({QPointF(0, 0), QPointF(0, 0), QPointF(0, 0)})},
        {QRectF(0, 0, 100, 0), QPolygonF({QPointF(0.1, 0), QPointF(0.3, 0), QPointF(0, 0)})},
        {QRectF(0, 0, 0, 90), QPolygonF({QPointF(0, 20 / 90.0), QPointF(0, 0), QPointF(0, 0.5)})},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.scene.width());
        view_.scene()->setSceneRect(c.scene);
        const QPolygonF relative = view_.toRelative(polygon);
        // The loop indexes both polygons, so a size mismatch has to stop the test here.
        ASSERT_EQ(c.expected.size(), relative.size());
        for (int i = 0; i < relative.size(); ++i) {
            // An axis without extent must give 0 instead of a division by zero, while the other
            // axis still scales, as in 10 / 100 = 0.1.
            EXPECT_TRUE(std::isfinite(relative[i].x()) && std::isfinite(relative[i].y())) << i;
            EXPECT_DOUBLE_EQ(c.expected[i].x(), relative[i].x()) << i;
            EXPECT_DOUBLE_EQ(c.expected[i].y(), relative[i].y()) << i;
        }
        // A new region on such a scene is stored with finite corners too.
        for (const QPointF& corner : view_.makeRegion(QPointF(5, 5), QSizeF(40, 30), true)) {
            EXPECT_TRUE(std::isfinite(corner.x()) && std::isfinite(corner.y()));
        }
    }
}

TEST_F(ZoomViewTest, ViewPositionsTakeTheMarginsOffBeforeScaling)
{
    // Fitted at 2x into a wider view: 200 view pixels of margin on each side of the scene.
    view_.resize(1200, 600);
    ASSERT_DOUBLE_EQ(2.0, view_.fitScale());
    const QPolygonF region = view_.toAbsolute(view_.makeRegion(QPointF(300, 100), QSizeF(40, 30), true));
    // x is (300 - 200) / 2 = 50. Scaling before taking the margin off would give 300 / 2 - 200 =
    // -50, outside the scene.
    EXPECT_EQ(QRectF(50, 50, 20, 15), region.boundingRect());  // Under the point, not pushed to the edge.
}

}  // namespace
