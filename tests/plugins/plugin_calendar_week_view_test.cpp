// The week view offscreen: which half-hour slots an occurrence covers (inside one day, across midnight,
// of zero length, outside the week), what a redraw leaves behind, the selection that stays inside one day
// and out of events, the selected range's times, the double-click that opens the event shown (told apart
// by its client-side key also when several share id 0), and the row and column headings.
#include "client/plugins/calendar/plugin_calendar_week_view.h"
#include "tests/plugins/plugins_test_app.h"

#include "client/widgets/controls/custom_table_widget.h"

#include "ui_plugin_calendar_week_view.h"

#include <QHeaderView>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using PcwvCells = std::set<std::pair<int, int>>;  // (column, row)

kova::TDateTime pcwvAt(int day, int hour, int minute)
{
    kova::TDateTime value;
    value.encodeDateTime(2024, 5, static_cast<uint16_t>(day), static_cast<uint16_t>(hour),
                         static_cast<uint16_t>(minute), 0, 0);
    return value;
}

PluginCalendarWeekEvent pcwvEvent(int id, int key, const char* summary, kova::TDateTime start, kova::TDateTime end)
{
    PluginCalendarWeekEvent event;
    event.id = id;
    event.key = key;
    event.summary = summary;
    event.start = start;
    event.end = end;
    return event;
}

class PluginCalendarWeekViewTest : public ::testing::Test {
protected:
    PluginCalendarWeekViewTest()
    {
        for (int day = 6; day <= 12; ++day) {  // Monday 2024-05-06 to Sunday 05-12
            model.dates.push_back(pcwvAt(day, 0, 0));
        }
        model.columnLabels = {"Mon 6", "Tue 7", "Wed 8", "Thu 9", "Fri 10", "Sat 11", "Sun 12"};
        view.setModel(&model);
    }
    ~PluginCalendarWeekViewTest() override { view.setModel(nullptr); }

    QTableWidget* table() { return view.form()->tableWidget; }

    PcwvCells eventCells()
    {
        PcwvCells cells;
        for (int column = 0; column < 7; ++column) {
            for (int row = 0; row < 48; ++row) {
                if (table()->item(row, column)->background().color() == view.eventColour()) {
                    cells.insert({column, row});
                }
            }
        }
        return cells;
    }

    PcwvCells textCells()
    {
        PcwvCells cells;
        for (int column = 0; column < 7; ++column) {
            for (int row = 0; row < 48; ++row) {
                if (!table()->item(row, column)->text().isEmpty()) {
                    cells.insert({column, row});
                }
            }
        }
        return cells;
    }

    QApplication& app = plugins_test::application();  // before any widget
    PluginCalendarWeekModel model;
    PluginCalendarWeekView view;
};

TEST_F(PluginCalendarWeekViewTest, OccurrencesCoverTheSlotsTheyTouch)
{
    struct Case {
        const char* name;
        kova::TDateTime start;
        kova::TDateTime end;
        PcwvCells covered;
        PcwvCells text;
    };
    const Case cases[] = {
        {"10:00-11:00", pcwvAt(6, 10, 0), pcwvAt(6, 11, 0), {{0, 20}, {0, 21}}, {{0, 20}}},
        {"10:15-10:45", pcwvAt(7, 10, 15), pcwvAt(7, 10, 45), {{1, 20}, {1, 21}}, {{1, 20}}},
        {"end = start", pcwvAt(8, 10, 10), pcwvAt(8, 10, 10), {{2, 20}}, {{2, 20}}},
        {"23:00-01:00", pcwvAt(6, 23, 0), pcwvAt(7, 1, 0), {{0, 46}, {0, 47}, {1, 0}, {1, 1}}, {{0, 46}}},
        {"Sunday to the next week", pcwvAt(12, 23, 30), pcwvAt(13, 2, 0), {{6, 47}}, {{6, 47}}},
        {"outside the week", pcwvAt(14, 10, 0), pcwvAt(14, 11, 0), {}, {}},
    };
    for (const Case& c : cases) {
        model.events = {pcwvEvent(5, 0, c.name, c.start, c.end)};
        model.notifyViews();
        EXPECT_EQ(eventCells(), c.covered) << c.name;
        EXPECT_EQ(textCells(), c.text) << c.name;
        for (const auto& cell : c.covered) {
            QTableWidgetItem* item = table()->item(cell.second, cell.first);
            EXPECT_EQ(item->toolTip(), "5") << c.name;
        }
        for (const auto& cell : c.text) {
            QTableWidgetItem* item = table()->item(cell.second, cell.first);
            EXPECT_EQ(item->text().toStdString(), c.name);
            EXPECT_EQ(item->font().weight(), 75);
            EXPECT_EQ(item->textAlignment(), Qt::AlignCenter);
        }
    }
}

TEST_F(PluginCalendarWeekViewTest, SlotsHoldTheirStartAndARedrawRestoresTheRowShades)
{
    EXPECT_EQ(table()->item(19, 2)->data(Qt::UserRole).toString(), "2024-05-08 09:30:00");
    EXPECT_EQ(table()->item(0, 6)->data(Qt::UserRole).toString(), "2024-05-12 00:00:00");
    model.events = {pcwvEvent(3, 0, "a", pcwvAt(6, 10, 0), pcwvAt(6, 11, 0))};
    model.notifyViews();
    model.events = {pcwvEvent(4, 1, "b", pcwvAt(6, 10, 30), pcwvAt(6, 11, 30))};
    model.notifyViews();
    EXPECT_EQ(eventCells(), (PcwvCells{{0, 21}, {0, 22}}));
    QTableWidgetItem* left = table()->item(20, 0);
    EXPECT_EQ(left->background().color(), QColor(0x33, 0x33, 0x33));
    EXPECT_TRUE(left->toolTip().isEmpty());
    EXPECT_TRUE(left->text().isEmpty());
    EXPECT_EQ(table()->item(22, 0)->toolTip(), "4");
    EXPECT_EQ(table()->item(21, 0)->text(), "b");
    model.events.clear();
    model.notifyViews();
    EXPECT_EQ(table()->item(21, 0)->background().color(), QColor(0x30, 0x30, 0x30));
    EXPECT_TRUE(eventCells().empty());
}

TEST_F(PluginCalendarWeekViewTest, FewerDatesWriteNoSlotTimesAndAnEqualModelChangesNothing)
{
    model.dates.pop_back();
    model.events = {pcwvEvent(3, 0, "a", pcwvAt(6, 10, 0), pcwvAt(6, 11, 0))};
    model.notifyViews();
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole).toString(), "2024-05-06 00:00:00");
    EXPECT_EQ(eventCells(), (PcwvCells{{0, 20}, {0, 21}})) << "drawn against the last full week";

    table()->item(3, 3)->setText("touched");
    model.notifyViews();
    EXPECT_EQ(table()->item(3, 3)->text(), "touched");

    PluginCalendarWeekView fresh;
    PluginCalendarWeekModel partial = model;
    fresh.setModel(&partial);
    EXPECT_TRUE(fresh.form()->tableWidget->item(20, 0)->data(Qt::UserRole).toString().isEmpty());
    EXPECT_EQ(fresh.form()->tableWidget->item(20, 0)->background().color(), QColor(0x33, 0x33, 0x33));
    EXPECT_EQ(fresh.form()->tableWidget->item(21, 0)->background().color(), QColor(0x30, 0x30, 0x30));
    fresh.setModel(nullptr);
}

TEST_F(PluginCalendarWeekViewTest, SelectionStaysInOneDayAndOutOfEvents)
{
    model.events = {pcwvEvent(3, 0, "a", pcwvAt(6, 10, 0), pcwvAt(6, 11, 0))};
    model.notifyViews();
    // Monday 09:00 dragged into Tuesday 11:00.
    table()->setRangeSelected(QTableWidgetSelectionRange(18, 0, 22, 1), true);
    PcwvCells selected;
    for (QTableWidgetItem* item : table()->selectedItems()) {
        selected.insert({item->column(), item->row()});
    }
    EXPECT_EQ(selected, (PcwvCells{{0, 18}, {0, 19}, {0, 22}}));
    EXPECT_EQ(view.selectionStart().format("yyyy-mm-dd hh:nn"), "2024-05-06 09:00");
    EXPECT_EQ(view.selectionEnd().format("yyyy-mm-dd hh:nn"), "2024-05-06 11:30");

    view.clearSelection();
    EXPECT_EQ(view.selectionStart().value(), 0);
    EXPECT_EQ(view.selectionEnd().value(), 0);
    table()->setRangeSelected(QTableWidgetSelectionRange(18, 3, 20, 3), true);
    EXPECT_EQ(view.selectionStart().format("yyyy-mm-dd hh:nn"), "2024-05-09 09:00");
    EXPECT_EQ(view.selectionEnd().format("yyyy-mm-dd hh:nn"), "2024-05-09 10:30");
}

TEST_F(PluginCalendarWeekViewTest, ReleaseAfterSeveralSlotsAsksForANewEvent)
{
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int asked = 0;
    view.newEventHandler = [&] { ++asked; };
    QWidget* viewport = table()->viewport();
    table()->scrollToItem(table()->item(20, 2));
    const QPoint inside = table()->visualItemRect(table()->item(20, 2)).center();
    table()->setRangeSelected(QTableWidgetSelectionRange(20, 2, 20, 2), true);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(asked, 0) << "one slot is a click, not a new event";
    table()->setRangeSelected(QTableWidgetSelectionRange(20, 2, 21, 2), true);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(asked, 1);
    view.hide();
}

TEST_F(PluginCalendarWeekViewTest, DoubleClickOpensTheEventShownOrAsksForANewOne)
{
    // Two events not stored yet: both id 0, told apart by their keys.
    model.events = {pcwvEvent(0, 4, "first", pcwvAt(6, 10, 0), pcwvAt(6, 11, 0)),
                    pcwvEvent(0, 9, "second", pcwvAt(6, 14, 0), pcwvAt(6, 15, 0))};
    model.notifyViews();
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    std::vector<std::tuple<int, int, std::string>> opened;
    int asked = 0;
    view.openEventHandler = [&](int id, int key, const std::string& summary) { opened.emplace_back(id, key, summary); };
    view.newEventHandler = [&] { ++asked; };
    auto doubleClick = [&](int row, int column) {
        table()->scrollToItem(table()->item(row, column));
        const QPoint at = table()->visualItemRect(table()->item(row, column)).center();
        // A double click comes after the press and release of its first click.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick(28, 0);
    doubleClick(21, 0);
    doubleClick(12, 4);
    const std::vector<std::tuple<int, int, std::string>> expected = {{0, 9, "second"}, {0, 4, ""}};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(asked, 1);
    view.hide();
}

TEST_F(PluginCalendarWeekViewTest, HeadingsTakeOnlyFullSetsOfLabels)
{
    QAbstractItemModel* headers = table()->model();
    EXPECT_EQ(headers->headerData(0, Qt::Horizontal).toString(), "Mon 6");
    std::vector<std::string> hours;
    for (int hour = 0; hour < 24; ++hour) {
        hours.push_back(std::to_string(hour) + ":00");
    }
    model.rowLabels = hours;
    model.columnLabels = {"a", "b", "c", "d", "e", "f"};
    model.notifyViews();
    EXPECT_EQ(headers->headerData(0, Qt::Vertical).toString(), "0:00");
    EXPECT_EQ(headers->headerData(1, Qt::Vertical).toString(), " ");
    EXPECT_EQ(headers->headerData(46, Qt::Vertical).toString(), "23:00");
    EXPECT_EQ(headers->headerData(47, Qt::Vertical).toString(), " ");
    EXPECT_EQ(headers->headerData(0, Qt::Horizontal).toString(), "Mon 6") << "6 labels leave the headings";
    model.rowLabels.resize(30);
    model.notifyViews();
    EXPECT_EQ(headers->headerData(1, Qt::Vertical).toString(), " ");
}

}  // namespace

namespace {

TEST_F(PluginCalendarWeekViewTest, LongHeadingsAreShownWholeAtEveryWidth)
{
    // Headings of unlike lengths: at some widths "Friday 2 January" fits on one line where "Wednesday 31
    // December" does not, and the week must still read in one form.
    model.columnLabels = {"Wednesday 31 December", "Thursday 1 January", "Friday 2 January", "Saturday 3 January",
                          "Sunday 4 January",      "Monday 5 January",   "Tuesday 6 January"};
    model.notifyViews();
    QHeaderView* header = table()->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    const int wholeWidth = metrics.horizontalAdvance(QStringLiteral("Wednesday 31 December"));
    const int twoLineWidth = std::max(metrics.horizontalAdvance(QStringLiteral("Wednesday")),
                                      metrics.horizontalAdvance(QStringLiteral("31 December")));
    const int shortWidth = metrics.horizontalAdvance(QStringLiteral("31 Dec"));
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    // What the table takes beside its seven sections (frame, row headings, scroll bar), to give each case the
    // section width it wants.
    view.resize(2200, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(0) > 200; }, 10000));
    const int besides = 2200 - 7 * header->sectionSize(0);
    view.hide();
    const auto weekFor = [&](int section) { return besides + 7 * section + 3; };
    struct Case {
        int width;
        const char* first;  // the first heading as shown
        int lines;
        bool shortNames;
    };
    const Case cases[] = {
        {weekFor(wholeWidth + margin + 10), "Wednesday 31 December", 1, false},
        // Here "Friday 2 January" would fit on one line, the first heading not.
        {weekFor(wholeWidth + margin - 4), "Wednesday\n31 December", 2, false},
        {weekFor(twoLineWidth + margin + 2), "Wednesday\n31 December", 2, false},
        {weekFor(twoLineWidth + margin - 6), "Wed\n31 Dec", 2, true},
        {weekFor(shortWidth + margin + 2), "Wed\n31 Dec", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(QTest::qWaitFor([&] { return table()->horizontalHeaderItem(0)->text() == c.first; }, 10000))
            << table()->horizontalHeaderItem(0)->text().toStdString() << " at sections of " << header->sectionSize(0);
        for (int column = 0; column < 7; ++column) {
            QTableWidgetItem* item = table()->horizontalHeaderItem(column);
            EXPECT_EQ(item->toolTip().toStdString(), model.columnLabels[static_cast<size_t>(column)]);
            const QStringList lines = item->text().split('\n');
            // One form for the whole week: never "Thu\n1 Jan" beside "Wednesday\n31 December".
            EXPECT_EQ(lines.size(), c.lines) << item->text().toStdString();
            EXPECT_EQ(lines.first().size() == 3, c.shortNames) << item->text().toStdString();
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), header->sectionSize(column))
                    << line.toStdString() << " is cut";
            }
            EXPECT_GE(header->height(), metrics.height() * lines.size()) << "every line shown";
        }
        view.hide();
    }
}

}  // namespace
