// The statistics page headless: header layout, row texts typed from the column table, the "Overall" row
// summing unrounded values, locale-free numbers (run again under a German locale), and a screenshot with
// the client's style sheet.
#include "client/admin/statistics_page.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "tests/admin/admin_test_app.h"

#include "ui_statistics_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core::TProcessStatistics;

namespace {

class StatisticsPage_numbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before initialize(), which builds the header, so every test starts with one optional
        // column and ten in all.
        page.showAvgFrameSize = true;
        page.initialize();
    }

    // Gives a record with only its name and id set. The caller has to keep it, because
    // fillStatistics() is handed plain pointers.
    std::unique_ptr<TProcessStatistics> record(const std::string& name, int id)
    {
        auto r = std::make_unique<TProcessStatistics>();
        r->name = name;
        r->deviceId = id;
        return r;
    }

    QString cell(int row, TfoStatistics::Column column) const
    {
        const QTableWidgetItem* item = page.form().twStatistics->item(row, page.tableColumn(column));
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    }

    QApplication& app = adminTestApp();  // before the first widget
    TfoStatistics page;
};

TEST_F(StatisticsPage_numbers, HeaderHasNineColumnsPlusOnePerFlag)
{
    EXPECT_EQ(page.form().twStatistics->columnCount(), 10);
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(0)->text(), "Device\nName");
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(1)->text(), "\nAvg. Frame Size\n(kB)");
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(9)->text(), "\nPacket loss\n(5min)");
    EXPECT_EQ(page.form().twStatistics->columnWidth(0), 180);
    EXPECT_EQ(page.form().twStatistics->columnWidth(2), 165);
    // The page itself is not shown in this test, so the question is whether the table would be
    // visible if the page were.
    EXPECT_FALSE(page.form().twStatistics->isVisibleTo(&page));
    EXPECT_TRUE(page.form().noStatistics->isVisibleTo(&page));

    page.showLiveFramerate = true;
    page.showProgFrameSize = true;
    page.showStoreFramerate = true;
    page.showMotion = true;
    // The header is built anew after the flags change. Four more flags give 9 + 5 = 14 columns,
    // and the optional ones take places among the others: the store frame rate lands at 4 and
    // motion at 8.
    page.buildHeader();
    EXPECT_EQ(page.form().twStatistics->columnCount(), 14);
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(4)->text(), "\nStore. Framerate\n");
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(8)->text(), "\nMotion\n(%)");
    EXPECT_EQ(page.form().twStatistics->horizontalHeaderItem(11)->text(), "Network\nInput\n(Mb/s)");
}

TEST_F(StatisticsPage_numbers, SpanTexts)
{
    struct Case {
        double days;
        const char* text;
    };
    // A day has 1440 minutes, so 185.0 / 1440 is 3 hours and 5 minutes. The day part is left out
    // when it is zero, minutes have two digits and hours are not padded. A negative span reads as
    // zero, and a huge one stops at 1000000000000 days.
    for (const Case& c : {Case{2 + 185.0 / 1440, "2d3h05m"}, Case{185.0 / 1440, "3h05m"}, Case{0, "0h00m"},
                          Case{-1.5, "0h00m"}, Case{59.0 / 1440, "0h59m"}, Case{1, "1d0h00m"},
                          Case{1 + 61.0 / 1440, "1d1h01m"}, Case{1e300, "1000000000000d0h00m"}}) {
        EXPECT_EQ(statisticsSpanText(c.days), c.text) << c.days;
    }
}

TEST_F(StatisticsPage_numbers, DeviceRowsAndTheOverallRowSumUnroundedValues)
{
    page.showLiveFramerate = true;
    page.showMotion = true;
    page.buildHeader();
    auto a = record("cam 10", 7);
    auto b = record("cam 9", 3);
    // Each row's 0.04 rounds to "0.0", but the two together make 0.08, which only a sum of the
    // unrounded values can show.
    a->keyAverage(0).setLastAverage(0.04F);
    b->keyAverage(0).setLastAverage(0.04F);
    // Bytes per second divided by frames per second: 0.04 * 2048 / 0.04 is 2048 bytes, shown as
    // "2.0".
    a->liveByteAverage.setLastAverage(0.04F * 2048);  // 2 kB per frame
    // Decimal gigabytes: 6250000000 bytes read "6.25", and both rows together "12.5".
    a->diskUsed = 6250000000;
    b->diskUsed = 6250000000;
    // With the 7 below the sum is 1234567, which six significant digits turn into "1.23457e+06".
    a->packetLoss.setFirstBucket(1234560);
    b->packetLoss.setFirstBucket(7);
    // 125000 bytes are 1000000 bits, so the cell reads "1.0".
    a->storeDataAverage.setLastAverage(125000);  // 1 Mb/s
    a->livePercentage = 87.3F;
    // The times count in days, so the span is 2 days and 185 minutes. The other record keeps its
    // default times and shows "-" and "0h00m".
    a->firstImage = kova::TDateTime(45000.0);
    a->lastImage = kova::TDateTime(45002.0 + 185.0 / 1440);
    fillStatistics(page, {a.get(), b.get()});

    ASSERT_EQ(page.rowCount(), 3);
    EXPECT_TRUE(page.form().twStatistics->isVisibleTo(&page));
    // The records were passed with "cam 10" first, so the order comes from the page and not from
    // the caller.
    EXPECT_EQ(cell(0, TfoStatistics::DeviceName), "cam 9") << "natural order: 9 before 10";
    EXPECT_EQ(cell(1, TfoStatistics::DeviceName), "cam 10");
    // The first cell of a row carries the device id, and this is what ties a row to its device
    // after sorting.
    EXPECT_EQ(page.form().twStatistics->item(1, 0)->data(Qt::UserRole).toInt(), 7);
    EXPECT_EQ(cell(1, TfoStatistics::AvgFrameSize), "2.0");
    EXPECT_EQ(cell(0, TfoStatistics::AvgFrameSize), "0.0");
    EXPECT_EQ(cell(0, TfoStatistics::LiveFramerate), "0.0");
    EXPECT_EQ(cell(1, TfoStatistics::LiveFramerate), "0.0");
    EXPECT_EQ(cell(1, TfoStatistics::LiveVsStore), "87.3");
    EXPECT_EQ(cell(1, TfoStatistics::Motion), "-");
    EXPECT_EQ(cell(1, TfoStatistics::DiskUse), "6.25");
    EXPECT_EQ(cell(1, TfoStatistics::StoreBandwidth), "1.0");
    EXPECT_EQ(cell(1, TfoStatistics::TotalTime), "2d3h05m");
    EXPECT_EQ(cell(0, TfoStatistics::TotalTime), "0h00m");
    EXPECT_EQ(cell(0, TfoStatistics::FirstImage), "-");
    // The record holds UTC and the cell shows local time, so the expected text is converted too
    // and the test holds in any time zone.
    EXPECT_EQ(cell(1, TfoStatistics::FirstImage).toStdString(), kova::TDateTime(45000.0).utcToLocal().toString(0));

    EXPECT_EQ(cell(2, TfoStatistics::DeviceName), "Overall");
    // The "Overall" row belongs to no device and carries id 0.
    EXPECT_EQ(page.form().twStatistics->item(2, 0)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(cell(2, TfoStatistics::LiveFramerate), "0.08") << "the rows' 0.0 texts would sum to 0";
    EXPECT_EQ(cell(2, TfoStatistics::DiskUse), "12.5");
    EXPECT_EQ(cell(2, TfoStatistics::PacketLoss), "1.23457e+06");
    // Averages and percentages cannot be added up, so the "Overall" row shows a dash for them.
    EXPECT_EQ(cell(2, TfoStatistics::AvgFrameSize), "-");
    EXPECT_EQ(cell(2, TfoStatistics::LiveVsStore), "-");
    EXPECT_EQ(cell(2, TfoStatistics::Motion), "-");
    EXPECT_EQ(cell(2, TfoStatistics::TotalTime), "2d3h05m");
    // 75 is the bold weight on Qt's scale of 0 to 99.
    EXPECT_EQ(page.form().twStatistics->item(2, 3)->font().weight(), 75);
    EXPECT_EQ(page.form().twStatistics->rowHeight(2), 50);
    EXPECT_FALSE(page.form().twStatistics->item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(StatisticsPage_numbers, NoDevicesShowOnlyTheOverallRow)
{
    // An empty list still gets its "Overall" row. The sums read "0" and the time without images a
    // dash.
    fillStatistics(page, {});
    ASSERT_EQ(page.rowCount(), 1);
    EXPECT_EQ(cell(0, TfoStatistics::DeviceName), "Overall");
    EXPECT_EQ(cell(0, TfoStatistics::DiskUse), "0");
    EXPECT_EQ(cell(0, TfoStatistics::PacketLoss), "0");
    EXPECT_EQ(cell(0, TfoStatistics::FirstImage), "-");
    EXPECT_EQ(cell(0, TfoStatistics::TotalTime), "0h00m");
}

TEST_F(StatisticsPage_numbers, HugeValuesFormatWhole)
{
    auto a = record("huge", 1);
    // A tiny frame rate under the largest float gives about 3.3e65 kB per frame: 66 digits, the
    // point and one decimal.
    a->keyAverage(0).setLastAverage(1e-30F);
    a->liveByteAverage.setLastAverage(FLT_MAX);
    a->lastImage = kova::TDateTime(1e300);
    fillStatistics(page, {a.get()});
    // Worked out in double, because this quotient is beyond the range of float and would become
    // infinity.
    const double average = static_cast<double>(FLT_MAX) / static_cast<double>(1e-30F) / 1024.0;
    // Room for any double in this format: the largest has 309 digits before the point.
    char expected[400];
    // std::to_chars ignores the locale, so the expected text has a point under the German locale
    // as well. It writes no terminating zero, which is why the string below is built from end.ptr.
    const auto end = std::to_chars(expected, expected + sizeof(expected), average, std::chars_format::fixed, 1);
    ASSERT_EQ(end.ec, std::errc());
    const QString text = cell(0, TfoStatistics::AvgFrameSize);
    EXPECT_GT(text.size(), 50) << "longer than a fixed 50-character buffer";
    EXPECT_EQ(text.toStdString(), std::string(expected, end.ptr));
    EXPECT_EQ(cell(0, TfoStatistics::TotalTime), "1000000000000d0h00m") << "capped, no overflow";
    EXPECT_EQ(cell(0, TfoStatistics::FirstImage), "-");
}

TEST_F(StatisticsPage_numbers, RowsAreKeptWhileTheCountStaysAndSelectionReportsTheDevice)
{
    auto a = record("a", 11);
    auto b = record("b", 12);
    fillStatistics(page, {a.get(), b.get()});
    // Only the address is compared later. Had the rows been made anew, this item would be gone.
    QTableWidgetItem* kept = page.form().twStatistics->item(0, 0);
    b->name = "c";
    fillStatistics(page, {a.get(), b.get()});
    EXPECT_EQ(page.form().twStatistics->item(0, 0), kept) << "same count: rows overwritten in place";
    EXPECT_EQ(cell(1, TfoStatistics::DeviceName), "c");

    std::vector<int> selected;
    page.onDeviceSelected = [&](int id) { selected.push_back(id); };
    // Row 1 is the renamed record with id 12. Row 2 is "Overall", which reports 0, so a receiver
    // has to expect an id that is no device.
    page.form().twStatistics->selectRow(1);
    page.form().twStatistics->selectRow(2);
    EXPECT_EQ(selected, (std::vector<int>{12, 0}));

    // A changed count changes the rows: one device and "Overall" make two.
    fillStatistics(page, {a.get()});
    EXPECT_EQ(page.rowCount(), 2);
}

TEST_F(StatisticsPage_numbers, ScreenWithRowsInTheClientStyle)
{
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    // The style sheet applies to the whole application. It is taken off again right after the
    // screenshot, before any check, so later tests start without it.
    app.setStyleSheet(css);
    // Owns the records, while list holds only pointers into them for fillStatistics().
    std::vector<std::unique_ptr<TProcessStatistics>> records;
    std::vector<const TProcessStatistics*> list;
    for (int i = 1; i <= 6; ++i) {
        records.push_back(record("Camera " + std::to_string(i), i));
        records.back()->keyAverage(0).setLastAverage(25.0F);
        // Multiplied in 64 bits, since a 32-bit int would overflow from the third camera on.
        records.back()->diskUsed = int64_t{1000000000} * i;
        list.push_back(records.back().get());
    }
    fillStatistics(page, list);
    page.resize(1400, 600);
    page.show();
    page.form().twStatistics->selectRow(1);
    const QImage shot = adminScreenshot(page, "statistics");
    app.setStyleSheet(QString());
    QTableWidget* table = page.form().twStatistics;
    // From the first to the sixth cell of the row, in the coordinates of the viewport, which is
    // why the pixel counts are given the viewport as well.
    const QRect selectedRow = table->visualItemRect(table->item(1, 0)).united(table->visualItemRect(table->item(1, 5)));
    const QRect otherRow = table->visualItemRect(table->item(0, 0)).united(table->visualItemRect(table->item(0, 5)));
    // Row 3 and the selected row 1 both have odd numbers, so row 3 shows the alternating colour
    // that the selection covers in row 1.
    const QRect alternateRow =
        table->visualItemRect(table->item(3, 0)).united(table->visualItemRect(table->item(3, 5)));
    // More than half of a row has to be its background colour, which leaves room for text and
    // lines.
    const int area = selectedRow.width() * selectedRow.height();
    // The selected row: the style's selection background with accent text and lines; the rows around it
    // in the table's two dark colours, never the light default of alternating rows.
    EXPECT_GT(adminCountPixels(shot, page, *table->viewport(), selectedRow, QColor(0x3a, 0x3a, 0x3a), 1), area / 2);
    EXPECT_GT(adminCountPixels(shot, page, *table->viewport(), selectedRow, QColor(0xc2, 0xcd, 0x23), 30), 100);
    EXPECT_GT(adminCountPixels(shot, page, *table->viewport(), otherRow, QColor(0x33, 0x33, 0x33), 1), area / 2);
    EXPECT_EQ(adminCountPixels(shot, page, *table->viewport(), otherRow, QColor(0xc2, 0xcd, 0x23), 30), 0);
    EXPECT_GT(adminCountPixels(shot, page, *table->viewport(), alternateRow, QColor(0x38, 0x38, 0x38), 1), area / 2);
    EXPECT_EQ(adminCountPixels(shot, page, *table->viewport(), table->viewport()->rect(), QColor(0xf7, 0xf7, 0xf7), 8),
              0);
}

}  // namespace

namespace {

// With the client's style, the header is as high as its three-line texts ("\nDisk use\n(GB)", "Network\nInput\n
// (Mb/s)"): no line of a header text is cut, with every column shown.
TEST_F(StatisticsPage_numbers, EveryLineOfTheColumnHeadersShows)
{
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    app.setStyleSheet(css);
    page.showLiveFramerate = true;
    page.showProgFrameSize = true;
    page.showStoreFramerate = true;
    page.showMotion = true;
    // Together with the flag from SetUp() all five optional columns are on, hence the 14 sections
    // counted at the end.
    page.buildHeader();
    std::vector<std::unique_ptr<TProcessStatistics>> records;
    records.push_back(record("Demo camera 1", 1));
    fillStatistics(page, {records.back().get()});
    page.resize(1800, 400);
    page.show();
    // Lets pending layout and paint events run, so the walk measures the header at its final size.
    QCoreApplication::processEvents();
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&page);
    walk.save("admin/statistics_headers");
    adminScreenshot(page, "statistics_headers");
    app.setStyleSheet(QString());
    size_t headers = 0;
    for (const vexor::test::ScreenCaption& caption : walk.captions) {
        if (caption.kind == vexor::test::CaptionKind::HeaderSection) {
            ++headers;
            // All its lines, the last one's descent too (the walk's own check allows a line's slack).
            EXPECT_LE(caption.textHeight, caption.rect.height())
                << caption.path.toStdString() << " \"" << caption.text.toStdString() << "\"";
            EXPECT_FALSE(caption.cut) << caption.path.toStdString();
        }
    }
    // Keeps the loop from passing without having checked anything: a walk that finds no header
    // sections fails here.
    EXPECT_EQ(headers, 14U);
    page.hide();
}

}  // namespace
