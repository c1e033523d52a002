#include "client/widgets/views/resource_delegate.h"
#include "client/widgets/views/resource_list_view.h"

#include "client/widgets/base/drag_exec.h"
#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

class ResourceListViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    ResourceListViewTest()
    {
        model_.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("thumbnail")});
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 20; ++i) {
            auto* thumbnail = new QStandardItem;
            thumbnail->setData(widgets_test::encodeImage(widgets_test::solidImage(50, 30, colours[i % 3])),
                               Qt::DisplayRole);
            model_.appendRow({new QStandardItem(QStringLiteral("Camera %1").arg(i)), thumbnail});
        }
        view_.setModel(&model_);
        view_.setItemDelegate(&delegate_);  // rows 50 pixels high
        view_.setFrameShape(QFrame::NoFrame);
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view_.setDragDropMode(QAbstractItemView::DragOnly);
        view_.resize(260, 200);
    }
    ~ResourceListViewTest() override { widgets::setDragRunner(nullptr); }

    // Captures the drags the view starts.
    struct Drag {
        QImage picture;
        QPoint hotSpot;
        Qt::DropActions offered;
        QStringList formats;
    };
    std::vector<Drag>& captureDrags(Qt::DropAction result = Qt::CopyAction)
    {
        widgets::setDragRunner([this, result](QDrag& drag, Qt::DropActions offered, Qt::DropAction) {
            drags_.push_back({drag.pixmap().toImage(), drag.hotSpot(), offered,
                              drag.mimeData() ? drag.mimeData()->formats() : QStringList()});
            return result;
        });
        return drags_;
    }

    void showView()
    {
        view_.show();
        QApplication::processEvents();
    }

    static std::vector<int> rows(const QModelIndexList& indexes)
    {
        std::vector<int> r;
        for (const QModelIndex& index : indexes) {
            r.push_back(index.row());
        }
        return r;
    }

    QStandardItemModel model_;
    ryx::view::ResourceDelegate delegate_;
    ryx::view::ListView view_;
    std::vector<Drag> drags_;
};

}  // namespace

TEST_F(ResourceListViewTest, VisibleRowsEndAtTheRowWhoseBottomTouchesTheViewportEdge)
{
    EXPECT_TRUE(view_.collectVisibleRows().isEmpty());  // hidden
    showView();
    ASSERT_EQ(view_.viewport()->height(), 200);
    EXPECT_EQ(rows(view_.collectVisibleRows()), (std::vector<int>{0, 1, 2}));
    view_.resize(260, 202);
    ASSERT_EQ(view_.viewport()->height(), 202);
    EXPECT_EQ(rows(view_.collectVisibleRows()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rows(view_.visibleRows), (std::vector<int>{0, 1, 2, 3}));
    view_.resize(260, 200);
    view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->maximum());
    // Rows 16 to 19 fill the viewport; the last one touches its bottom edge and is not reported.
    EXPECT_EQ(rows(view_.collectVisibleRows()), (std::vector<int>{16, 17, 18}));
    view_.hide();
    EXPECT_TRUE(view_.collectVisibleRows().isEmpty());
}

TEST_F(ResourceListViewTest, ShowResizeAndEachScrollStepReportTheVisibleRows)
{
    QSignalSpy reports(&view_, &ryx::view::ListView::scrollFinished);
    showView();
    ASSERT_GE(reports.count(), 1);
    view_.resize(260, 202);
    const int afterResize = reports.count();
    ASSERT_GT(afterResize, 1);

    view_.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step <= 3; ++step) {
        view_.verticalScrollBar()->setValue(step * 20);
    }
    while (reports.count() < afterResize + 3) {
        ASSERT_TRUE(reports.wait(5000));
    }
    // Each step gets its own report, 300 ms after it; nothing is merged.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(reports.count(), afterResize + 3);
    EXPECT_FALSE(reports.wait(500));
    const auto last = reports.last().at(0).value<QModelIndexList>();
    EXPECT_EQ(rows(last).front(), 1);  // scrolled 60 pixels: row 1 is at the top
}

TEST_F(ResourceListViewTest, ThreeDraggedRowsFanOutIntoA70By50Picture)
{
    auto& drags = captureDrags();
    showView();
    QSignalSpy started(&view_, &ryx::view::ListView::dragStarted);
    QSignalSpy finished(&view_, &ryx::view::ListView::dragFinished);
    view_.selectionModel()->select(QItemSelection(model_.index(0, 0), model_.index(2, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    widgets_test::press(view_.viewport(), QPoint(10, 10));
    view_.selectionModel()->select(QItemSelection(model_.index(0, 0), model_.index(2, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    widgets_test::move(view_.viewport(), QPoint(20, 20), Qt::LeftButton);
    ASSERT_EQ(drags.size(), 1u);
    const Drag& drag = drags[0];
    EXPECT_EQ(drag.picture.size(), QSize(70, 50));
    EXPECT_EQ(drag.hotSpot, QPoint(70, 50));
    EXPECT_EQ(drag.offered, Qt::CopyAction);
    EXPECT_FALSE(drag.formats.isEmpty());
    // Rows 0 (red), 1 (green), 2 (blue) at (0,0), (10,10), (20,20), later ones on top.
    EXPECT_EQ(drag.picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(drag.picture.pixelColor(15, 15), QColor(Qt::green));
    EXPECT_EQ(drag.picture.pixelColor(25, 25), QColor(Qt::blue));
    EXPECT_EQ(drag.picture.pixelColor(69, 49), QColor(Qt::blue));
    EXPECT_EQ(drag.picture.pixelColor(55, 5).alpha(), 0);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
}

namespace {

// A list model whose drag data names the rows it was given.
class ListDragRowsModel : public QStandardItemModel {
public:
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QStringList rows;
        for (const QModelIndex& index : indexes) {
            rows.append(QString::number(index.row()));
        }
        auto* mime = new QMimeData;
        mime->setText(rows.join(QLatin1Char(',')));
        return mime;
    }
};

}  // namespace

// A site's whole camera list dragged at once: the picture fans out five thumbnails and shows the count of
// all rows on a badge, in a moment and without a picture per row; the drag data still names every row.
TEST_F(ResourceListViewTest, ThreeThousandRowsDragFiveThumbnailsAndACountBadge)
{
    ListDragRowsModel many;
    many.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("thumbnail")});
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QByteArray thumbnails[3];
    for (int i = 0; i < 3; ++i) {
        thumbnails[i] = widgets_test::encodeImage(widgets_test::solidImage(50, 30, colours[i]));
    }
    QModelIndexList rows;
    for (int i = 0; i < 3000; ++i) {
        auto* thumbnail = new QStandardItem;
        thumbnail->setData(thumbnails[i % 3], Qt::DisplayRole);
        many.appendRow({new QStandardItem(QStringLiteral("Camera %1").arg(i)), thumbnail});
    }
    for (int i = 0; i < 3000; ++i) {
        rows.append(many.index(i, 0));
    }
    view_.setModel(&many);
    QString dragged;
    QImage picture;
    widgets::setDragRunner([&](QDrag& drag, Qt::DropActions, Qt::DropAction) {
        picture = drag.pixmap().toImage();
        dragged = drag.mimeData() ? drag.mimeData()->text() : QString();
        return Qt::CopyAction;
    });

    const vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    QElapsedTimer clock;
    clock.start();
    view_.startThumbnailDrag(rows);
    const qint64 elapsed = clock.elapsed();
    EXPECT_LT(growth.kib(), 16 * 1024) << "KiB above the resident size before the drag";
    // A few milliseconds of work; the bound leaves room for a loaded machine.
    EXPECT_LT(elapsed, 2000);

    QStringList expected;
    for (int i = 0; i < 3000; ++i) {
        expected.append(QString::number(i));
    }
    EXPECT_EQ(dragged, expected.join(QLatin1Char(',')));
    ASSERT_EQ(picture.size(), QSize(90, 70));
    widgets_test::saveScreenshot(picture, "list_drag_3000_rows");
    // Rows 0 to 4 (red, green, blue, red, green) at (0,0) ... (40,40), later ones on top.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(25, 25), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(35, 35), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(45, 45), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(85, 5).alpha(), 0);
    // The badge in the bottom-right corner: dark, with white text in it.
    const QColor badge(40, 40, 40);
    EXPECT_EQ(picture.pixelColor(89, 69), badge);
    int badgePixels = 0;
    int textPixels = 0;
    for (int y = 50; y < 70; ++y) {
        for (int x = 50; x < 90; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            badgePixels += pixel == badge ? 1 : 0;
            textPixels += pixel.lightness() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(badgePixels, 150);
    EXPECT_GT(textPixels, 10);
}

TEST_F(ResourceListViewTest, DragStartsOnlyBeyondNinePixelsWithTheLeftButtonAlone)
{
    auto& drags = captureDrags(Qt::IgnoreAction);
    showView();
    QSignalSpy finished(&view_, &ryx::view::ListView::dragFinished);
    view_.setSelectionMode(QAbstractItemView::NoSelection);  // the row under the mouse is dragged
    widgets_test::press(view_.viewport(), QPoint(10, 10));
    widgets_test::move(view_.viewport(), QPoint(15, 14), Qt::LeftButton);  // 9 pixels
    EXPECT_TRUE(drags.empty());
    widgets_test::move(view_.viewport(), QPoint(15, 15), Qt::RightButton);
    widgets_test::move(view_.viewport(), QPoint(15, 15), Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(drags.empty());
    widgets_test::move(view_.viewport(), QPoint(15, 15), Qt::LeftButton);  // 10 pixels
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].picture.size(), QSize(50, 30));
    EXPECT_EQ(drags[0].picture.pixelColor(25, 15), QColor(Qt::red));  // row 0's thumbnail
    EXPECT_EQ(finished.count(), 1);  // ended with no action

    view_.setDragDropMode(QAbstractItemView::DropOnly);
    widgets_test::move(view_.viewport(), QPoint(40, 40), Qt::LeftButton);
    EXPECT_EQ(drags.size(), 1u);
}

// A quick hand (or moves merged while the UI thread was busy): the first move the view sees lies over the
// next row down already, and the row the press was on is the one dragged.
TEST_F(ResourceListViewTest, TheRowPressedIsDraggedWhereverTheFirstMoveLands)
{
    auto& drags = captureDrags();
    showView();
    view_.setSelectionMode(QAbstractItemView::NoSelection);
    const QRect second = view_.visualRect(model_.index(1, 0));
    const QRect third = view_.visualRect(model_.index(2, 0));
    ASSERT_FALSE(second.intersects(third));
    widgets_test::press(view_.viewport(), second.center());
    widgets_test::move(view_.viewport(), third.center() + QPoint(20, 0), Qt::LeftButton);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].picture.pixelColor(25, 15), QColor(Qt::green));  // row 1's, not row 2's blue
}

TEST_F(ResourceListViewTest, RowsWithoutThumbnailColumnShowTheRowIcon)
{
    widgets_test::IconFolder icons;
    icons.add(QStringLiteral("Camera.png"), Qt::magenta, 50);
    QStandardItemModel plain;
    plain.setHorizontalHeaderLabels({QStringLiteral("Name")});
    plain.appendRow(new QStandardItem(QStringLiteral("Lobby")));
    plain.appendRow(new QStandardItem(QStringLiteral("Gate")));
    view_.setModel(&plain);
    view_.iconFolder = icons.path();
    view_.iconName = QStringLiteral("Camera");
    view_.iconSuffix = QStringLiteral(".png");
    EXPECT_EQ(view_.iconPath(), icons.path() + QStringLiteral("Camera.png"));
    auto& drags = captureDrags();
    view_.startThumbnailDrag({plain.index(0, 0), plain.index(1, 0)});
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].picture.size(), QSize(60, 40));
    EXPECT_EQ(drags[0].picture.pixelColor(25, 15), QColor(Qt::magenta));
    EXPECT_EQ(drags[0].picture.pixelColor(35, 25), QColor(Qt::magenta));
}

TEST_F(ResourceListViewTest, KeyPressIsReportedBeforeTheNormalHandling)
{
    showView();
    view_.setCurrentIndex(model_.index(0, 0));
    int currentWhenReported = -1;
    QObject::connect(&view_, &ryx::view::ListView::keyPressed,
                     [&] { currentWhenReported = view_.currentIndex().row(); });
    widgets_test::key(&view_, true, Qt::Key_Down);
    EXPECT_EQ(currentWhenReported, 0);
    EXPECT_EQ(view_.currentIndex().row(), 1);
}
