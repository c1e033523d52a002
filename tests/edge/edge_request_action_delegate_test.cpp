// The action column of the edge request table in a real table view offscreen: which word a press at a
// pixel hits per status, the signals and log lines, the pointer over the words, and the words' pixels.
#include "client/edge/admin/edge_request_action_delegate.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/repositories/repositories_table_model.h"
#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::data_dict::resources::EdgeRequest;
using vms_common::repositories::TableModel;

// Statuses of the rows, in row order.
const std::vector<std::string> kActionStatuses = {"PENDING", "SYNCING", "COMPLETED", "DELETED",
                                                  "FAILED",  "PAUSED",  "pending"};

class EdgeRequestActionDelegateTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        std::vector<std::shared_ptr<vms_common::data_dict::resources::Object>> records;
        for (size_t i = 0; i < kActionStatuses.size(); ++i) {
            auto request = std::make_shared<EdgeRequest>();
            request->id = std::to_string(100 + i);
            request->status = kActionStatuses[i];
            request->deviceName = i == 2 ? "Lobby Cam" : "Cam " + std::to_string(i);
            records.push_back(request);
        }
        model_.addAll(records);
        table_.setModel(&model_);
        action_ = columnOf("action");
        ASSERT_GE(action_, 0);
        delegate_ = new EdgeRequestActionDelegate(&table_);
        table_.setItemDelegateForColumn(action_, delegate_);
        table_.viewport()->setMouseTracking(true);
        for (int column = 0; column < model_.columnCount(); ++column) {
            table_.setColumnHidden(column, column != action_ && column != columnOf("status"));
        }
        table_.setColumnWidth(action_, 260);
        table_.verticalHeader()->setDefaultSectionSize(30);
        table_.resize(600, 320);
        table_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table_));
    }

    int columnOf(const char* name) const
    {
        for (int column = 0; column < model_.columnCount(); ++column) {
            if (model_.headerData(column, Qt::Horizontal, Qt::EditRole).toString() == QLatin1String(name)) {
                return column;
            }
        }
        return -1;
    }
    QRect cell(int row) const { return table_.visualRect(model_.index(row, action_)); }
    // The width of a word in the action font, measured here on its own.
    static int widthOf(const char* word)
    {
        QFont font(QStringLiteral("Avenir Book"));
        font.setPixelSize(12);
        return QFontMetrics(font).horizontalAdvance(QString::fromLatin1(word));
    }

    TableModel<EdgeRequest> model_;
    QTableView table_;
    EdgeRequestActionDelegate* delegate_ = nullptr;
    int action_ = -1;
};

}  // namespace

TEST_F(EdgeRequestActionDelegateTest, APressHitsTheWordsTheStatusOffers)
{
    enum Offset { Before, FirstWord, FirstWordEnd, Gap, GapEnd, SecondWord };
    struct Case {
        int row;
        Offset offset;
        const char* expected;  // "" for no signal
    };
    const Case cases[] = {
        {0, Before, ""},
        {0, FirstWord, "abort"},
        {0, FirstWordEnd, "abort"},
        {0, Gap, ""},
        {1, FirstWord, "abort"},
        {1, SecondWord, ""},
        {2, FirstWord, "remove"},
        {2, SecondWord, ""},
        {3, FirstWord, ""},
        {3, Before, ""},
        {4, Before, ""},
        {4, FirstWord, "remove"},
        {4, Gap, ""},
        {4, GapEnd, ""},
        {4, SecondWord, "sync"},
        {5, FirstWord, "remove"},
        {5, SecondWord, "sync"},
        {6, FirstWord, "remove"},
        {6, SecondWord, "sync"},
    };
    // Rows 0 and 1 begin with "Abort", the others with "Remove"; only rows 4 to 6 have "Sync".
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " offset " + std::to_string(c.offset));
        QSignalSpy removes(delegate_, &EdgeRequestActionDelegate::remove);
        QSignalSpy aborts(delegate_, &EdgeRequestActionDelegate::abort);
        QSignalSpy syncs(delegate_, &EdgeRequestActionDelegate::sync);
        const QRect rect = cell(c.row);
        const int first = widthOf(c.row <= 1 ? "Abort" : "Remove");
        int x = rect.left();
        switch (c.offset) {
        case Before:
            x += 14;
            break;
        case FirstWord:
            x += 15;
            break;
        case FirstWordEnd:
            x += 15 + first - 1;
            break;
        case Gap:
            x += 15 + first;
            break;
        case GapEnd:
            x += 15 + first + 14;
            break;
        case SecondWord:
            x += 15 + first + 15;
            break;
        }
        widgets_test::press(table_.viewport(), QPoint(x, rect.center().y()));
        widgets_test::release(table_.viewport(), QPoint(x, rect.center().y()));
        const std::string expected = c.expected;
        EXPECT_EQ(removes.count(), expected == "remove" ? 1 : 0);
        EXPECT_EQ(aborts.count(), expected == "abort" ? 1 : 0);
        EXPECT_EQ(syncs.count(), expected == "sync" ? 1 : 0);
        for (QSignalSpy* spy : {&removes, &aborts, &syncs}) {
            if (!spy->isEmpty()) {
                const auto index = spy->first().at(0).value<QModelIndex>();
                EXPECT_EQ(index.row(), c.row);
                EXPECT_EQ(index.column(), action_);
            }
        }
    }
}

TEST_F(EdgeRequestActionDelegateTest, OnlyTheLeftButtonActsAndTheLogNamesRequestAndDevice)
{
    vexor::test::ScopedLogCapture log;
    QSignalSpy removes(delegate_, &EdgeRequestActionDelegate::remove);
    const QPoint onRemove(cell(2).left() + 20, cell(2).center().y());
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        widgets_test::press(table_.viewport(), onRemove, button);
        widgets_test::release(table_.viewport(), onRemove, button);
    }
    EXPECT_EQ(removes.count(), 0);
    EXPECT_FALSE(log->contains("edge request"));
    widgets_test::press(table_.viewport(), onRemove);
    EXPECT_EQ(removes.count(), 1);
    EXPECT_TRUE(log->contains("info", "Remove edge request 102 - Lobby Cam"));

    const QPoint onSync(cell(4).left() + 15 + widthOf("Remove") + 16, cell(4).center().y());
    widgets_test::press(table_.viewport(), onSync);
    EXPECT_TRUE(log->contains("info", "Sync edge request 104 - Cam 4"));
    widgets_test::press(table_.viewport(), QPoint(cell(1).left() + 16, cell(1).center().y()));
    EXPECT_TRUE(log->contains("info", "Abort edge request 101 - Cam 1"));
}

TEST_F(EdgeRequestActionDelegateTest, ThePointerIsAHandOnlyOverAWord)
{
    QWidget* viewport = table_.viewport();
    const auto shape = [&] { return viewport->cursor().shape(); };
    widgets_test::move(viewport, QPoint(cell(4).left() + 16, cell(4).center().y()));
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    widgets_test::move(viewport, QPoint(cell(4).left() + 14, cell(4).center().y()));
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    widgets_test::move(viewport, QPoint(cell(4).left() + 15 + widthOf("Remove") + 16, cell(4).center().y()));
    EXPECT_EQ(shape(), Qt::PointingHandCursor) << "over Sync";
    // Straight from a word onto the status column, which this delegate does not draw.
    const QRect status = table_.visualRect(model_.index(4, columnOf("status")));
    widgets_test::move(viewport, status.center());
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    widgets_test::move(viewport, QPoint(cell(3).left() + 16, cell(3).center().y()));
    EXPECT_EQ(shape(), Qt::ArrowCursor) << "a deleted request offers nothing";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the application's cursor is left alone";
    EXPECT_EQ(delegate_->sizeHint(QStyleOptionViewItem(), model_.index(0, action_)), QSize(180, 50));
}

TEST_F(EdgeRequestActionDelegateTest, TheWordsArePaintedInTheirColours)
{
    table_.viewport()->repaint();
    const QImage picture = widgets_test::grabWindowPixels(*table_.viewport());
    widgets_test::saveScreenshot(picture, "edge_request_actions", "edge");
    const qreal scale = static_cast<qreal>(picture.width()) / table_.viewport()->width();
    // Pixels of nearly that colour inside the rectangle (logical coordinates).
    const auto count = [&](const QRect& area, QColor colour) {
        int found = 0;
        for (int y = static_cast<int>(area.top() * scale); y < static_cast<int>((area.bottom() + 1) * scale); ++y) {
            for (int x = static_cast<int>(area.left() * scale); x < static_cast<int>((area.right() + 1) * scale); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) <
                    60) {
                    ++found;
                }
            }
        }
        return found;
    };
    const QColor red(Qt::red);
    const QColor lime = QColor::fromRgb(EdgeRequestActionDelegate::kSyncColor);
    const auto firstWord = [&](int row, const char* word) {
        return QRect(cell(row).left() + 15, cell(row).top(), widthOf(word), cell(row).height());
    };
    const auto secondWord = [&](int row) {
        const QRect first = firstWord(row, "Remove");
        return QRect(first.right() + 16, first.top(), widthOf("Sync"), first.height());
    };
    EXPECT_GT(count(firstWord(0, "Abort"), red), 5) << "Abort of a pending request";
    EXPECT_GT(count(firstWord(4, "Remove"), red), 5);
    EXPECT_GT(count(secondWord(4), lime), 5) << "Sync of a failed request";
    EXPECT_EQ(count(secondWord(4), red), 0);
    EXPECT_EQ(count(secondWord(2), lime), 0) << "a completed request has no Sync";
    EXPECT_EQ(count(cell(3), red) + count(cell(3), lime), 0) << "a deleted request shows no word";
}
