// The date-time ribbon drawn at width 600 and scale 900 (30 s per column) in two time zones, checked pixel by
// pixel: the playback marker in the middle, the hour and four-hour ticks on local clock times, the day line,
// the export selection with its handles; and its mouse: the drags, the edge scrolling and the click.
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

#include "tests/viewer/timeline_test_panel.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace timeline_test;

const QColor kRibbonMarker(0x9A, 0x12, 0x0B);
const QColor kRibbonOutsideRange(0x15, 0x15, 0x15);
const QColor kRibbonRecorded(0x25, 0x25, 0x25);
const QColor kRibbonInsideSelection(0x35, 0x36, 0x25);
const QColor kRibbonOutsideSelection(0x19, 0x19, 0x19);
const QColor kRibbonTick(0x3F, 0x3F, 0x3F);
const QColor kRibbonTickShadow(0x0B, 0x0B, 0x0B);
const QColor kRibbonSelectedTick(0x4C, 0x4D, 0x3C);
const QColor kRibbonSelectedTickShadow(0x1E, 0x1F, 0x0D);
const QColor kRibbonDateBackground(0x40, 0x40, 0x40);
const QColor kRibbonDayLine(0x11, 0x11, 0x11);

constexpr double kRibbonColumn = 30 * kSecond;  // scale 900

// A zone and a UTC hour of 15 January 2026 that is a four-hour boundary of its local time there.
struct RibbonZone {
    const char* zone;
    int utcHour;
    bool localMidnight;  // the boundary is also the local day's start
};

// The boundary moment X sits between columns 489 and 490 (widget x 289 and 290): the playback moment is
// X + 330 s, the centre column 500's centre, so column 490's left edge is X + 15 s.
class TimelineRibbonPixels : public ::testing::TestWithParam<RibbonZone> {
protected:
    TimelineRibbonPixels() : zone(GetParam().zone)
    {
        boundary = kJan15 + GetParam().utcHour / 24.0;
        panel.state.rangeStart = kJan15;
        panel.state.rangeEnd = kJan15 + 1;
        panel.state.currentDateTime = boundary + 330 * kSecond;
    }

    QWidget* label(const char* name) { return panel.ribbon->findChild<QWidget*>(QString::fromLatin1(name)); }

    widgets_test::ScopedTimeZone zone;
    TimelineTestPanel panel;
    double boundary = 0;
};

TEST_P(TimelineRibbonPixels, MarkerTicksAndDayLineFallOnLocalClockTimes)
{
    panel.makeRibbon(600, 56);
    QWidget* time = label("timeRibbon");
    QWidget* date = label("dateRibbon");
    ASSERT_EQ(time->width(), 600);
    const int h = time->height();
    ASSERT_GE(h, 24) << "the time strip is too low for the probes";
    const QImage pixels = panel.grab(time);
    const QImage datePixels = panel.grab(date);

    // The playback moment at W / 2, two columns, on both strips.
    EXPECT_EQ(probe(pixels, time, 300, 20), kRibbonMarker);
    EXPECT_EQ(probe(pixels, time, 301, 20), kRibbonMarker);
    EXPECT_EQ(probe(datePixels, date, 300, 5), kRibbonMarker);
    EXPECT_EQ(probe(datePixels, date, 301, 5), kRibbonMarker);
    EXPECT_EQ(probe(pixels, time, 299, 20), kRibbonRecorded);
    EXPECT_EQ(probe(pixels, time, 302, 20), kRibbonRecorded);

    // The four-hour boundary: a 40-pixel tick (the whole strip here when it is lower) with its shadow.
    EXPECT_EQ(probe(pixels, time, 289, h - 2), kRibbonTick);
    EXPECT_EQ(probe(pixels, time, 290, h - 2), kRibbonTickShadow);
    EXPECT_EQ(probe(pixels, time, 289, std::max(h - 40, 15)), kRibbonTick);
    // Hourly boundaries (every 120 columns) have 20-pixel ticks.
    for (const int x : {49, 169, 409, 529}) {
        EXPECT_EQ(probe(pixels, time, x, h - 2), kRibbonTick) << x;
        EXPECT_EQ(probe(pixels, time, x, h - 20), kRibbonTick) << x;
        EXPECT_EQ(probe(pixels, time, x, h - 21), kRibbonRecorded) << x;
        EXPECT_EQ(probe(pixels, time, x + 1, h - 2), kRibbonTickShadow) << x;
    }
    // Nothing between them.
    EXPECT_EQ(probe(pixels, time, 229, h - 2), kRibbonRecorded);
    EXPECT_EQ(probe(pixels, time, 350, h - 2), kRibbonRecorded);

    // The day line: at the boundary when it is local midnight, nowhere else.
    const QColor dayLine = probe(datePixels, date, 289, 5);
    if (GetParam().localMidnight) {
        EXPECT_EQ(dayLine, kRibbonDayLine);
    } else {
        EXPECT_EQ(dayLine, kRibbonDateBackground);
    }
    EXPECT_EQ(probe(datePixels, date, 100, 1), kRibbonDateBackground);
}

TEST_P(TimelineRibbonPixels, SelectionAndHandlesTakeTheirColours)
{
    panel.makeRibbon(600, 56);
    QWidget* time = label("timeRibbon");
    const int h = time->height();
    // From just after the centre of column 389 to just before that of 589: handles at columns 390 and 588,
    // away from the ticks that are drawn over them.
    panel.state.exportActive = true;
    panel.state.exportStart = boundary - 2990 * kSecond;
    panel.state.exportEnd = boundary + 2990 * kSecond;
    panel.grab(label("dateRibbon"));
    const QImage pixels = panel.grab(time);
    // The whole view for a person to look at: date strip, time strip and scroll bar.
    saveViewerScreenshot(widgets_test::grabWindowPixels(*panel.ribbon),
                         std::string("ribbon_with_selection_") + (GetParam().localMidnight ? "sydney" : "berlin"));

    EXPECT_EQ(panel.ribbon->startHandleColumn(), 390);
    EXPECT_EQ(panel.ribbon->endHandleColumn(), 588);
    EXPECT_EQ(probe(pixels, time, 250, h - 2), kRibbonInsideSelection);
    EXPECT_EQ(probe(pixels, time, 100, h - 2), kRibbonOutsideSelection);
    EXPECT_EQ(probe(pixels, time, 450, h - 2), kRibbonOutsideSelection);
    // A tick inside the selection has its own colours; one outside keeps the plain ones.
    EXPECT_EQ(probe(pixels, time, 289, h - 2), kRibbonSelectedTick);
    EXPECT_EQ(probe(pixels, time, 290, h - 2), kRibbonSelectedTickShadow);
    EXPECT_EQ(probe(pixels, time, 529, h - 2), kRibbonTick);

    // The handle picture at both handles: every opaque pixel of it shows.
    const QImage handle(QStringLiteral(":/panels/images/panel icons/ExportHandle.png"));
    ASSERT_EQ(handle.size(), QSize(5, 29));
    int opaque = 0;
    for (int y = 0; y < std::min(handle.height(), h - 1); ++y) {
        for (int x = 0; x < handle.width(); ++x) {
            const QColor colour = handle.pixelColor(x, y);
            if (colour.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(probe(pixels, time, 190 + x, y), QColor(colour.rgb())) << x << "," << y;
                EXPECT_EQ(probe(pixels, time, 388 + x, y), QColor(colour.rgb())) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 20);
}

INSTANTIATE_TEST_SUITE_P(TimelineZones, TimelineRibbonPixels,
                         ::testing::Values(RibbonZone{"Europe/Berlin", 11, false},
                                           RibbonZone{"Australia/Sydney", 13, true}));

TEST(TimelineRibbonRange, ARangeShorterThanTheViewLeavesTheScrollBarNoMovementAndTheRestDark)
{
    TimelineTestPanel panel;
    panel.state.rangeStart = kJan15 + 0.5;
    panel.state.rangeEnd = panel.state.rangeStart + 3600 * kSecond;  // 120 columns of 600
    panel.state.currentDateTime = panel.state.rangeStart + 1800 * kSecond;
    panel.makeRibbon(600, 56);
    QWidget* time = panel.ribbon->findChild<QWidget*>(QStringLiteral("timeRibbon"));
    const QImage pixels = panel.grab(time);
    const auto* bar = panel.ribbon->findChild<QScrollBar*>(QStringLiteral("horizontalScrollBar"));
    EXPECT_LT(bar->maximum(), 0);
    EXPECT_EQ(bar->minimum(), bar->maximum());
    // The range covers columns 440..560 around the centre; outside it the strip stays dark.
    EXPECT_EQ(probe(pixels, time, 250, 20), kRibbonRecorded);
    EXPECT_EQ(probe(pixels, time, 200, 20), kRibbonOutsideRange);
    EXPECT_EQ(probe(pixels, time, 400, 20), kRibbonOutsideRange);
}

// The mouse on the strip, slots called as the label emits them: W 600, scale 900, the playback moment at noon of
// a range of a whole day.
class TimelineRibbonMouse : public ::testing::Test {
protected:
    TimelineRibbonMouse()
    {
        panel.state.rangeStart = kJan15;
        panel.state.rangeEnd = kJan15 + 1;
        panel.state.currentDateTime = kJan15 + 0.5;
        panel.makeRibbon(600, 56);
        time = panel.ribbon->findChild<QWidget*>(QStringLiteral("timeRibbon"));
        panel.grab(time);
    }
    ~TimelineRibbonMouse() override { restoreCursors(); }

    static void restoreCursors()
    {
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    // The moment of widget x (its column's centre) before any scrolling.
    double at(int x) const { return panel.ribbon->pixelDateTime()(x + 200, 0); }
    // A hover first, as the pointer gets there: it disarms the handle flags of an earlier drag.
    void drag(int from, int to)
    {
        hover(from);
        panel.ribbon->timeRibbonMouseDown(Qt::LeftButton, from, 10);
        panel.ribbon->timeRibbonMouseMove(Qt::LeftButton, to, 10);
        panel.ribbon->timeRibbonMouseUp(Qt::LeftButton, to, 10);
    }
    void hover(int x) { widgets_test::move(time, QPoint(x, 10)); }

    TimelineTestPanel panel;
    QWidget* time = nullptr;
};

TEST_F(TimelineRibbonMouse, HandlesArmOnlyAfterADragAndTheStartHandleCarriesOnPastTheEnd)
{
    panel.state.exportActive = true;
    panel.state.exportStart = at(200);
    panel.state.exportEnd = at(260);
    const int fills = panel.tableFills;
    panel.grab(time);
    ASSERT_GT(panel.tableFills, fills);
    ASSERT_EQ(panel.ribbon->startHandleColumn(), 400);

    // Never dragged: hovering the handle arms nothing.
    hover(202);
    EXPECT_FALSE(panel.ribbon->draggingStart());

    // A drag of a new selection to the right of the press, then the handles react to hovering.
    panel.state.exportActive = false;
    drag(200, 260);
    ASSERT_TRUE(panel.state.exportActive);
    EXPECT_DOUBLE_EQ(panel.state.exportStart, at(200));
    EXPECT_DOUBLE_EQ(panel.state.exportEnd, at(260));
    EXPECT_TRUE(panel.ribbon->handlesArmed());
    panel.grab(time);
    hover(202);
    EXPECT_TRUE(panel.ribbon->draggingStart());

    // Dragged past the end handle, the start handle's drag continues on the end handle.
    panel.ribbon->timeRibbonMouseDown(Qt::LeftButton, 202, 10);
    EXPECT_FALSE(panel.ribbon->handlesArmed());
    panel.ribbon->timeRibbonMouseMove(Qt::LeftButton, 300, 10);
    EXPECT_TRUE(panel.ribbon->draggingEnd());
    EXPECT_FALSE(panel.ribbon->draggingStart());
    EXPECT_DOUBLE_EQ(panel.state.exportStart, at(200));
    EXPECT_DOUBLE_EQ(panel.state.exportEnd, at(300));
    panel.ribbon->timeRibbonMouseUp(Qt::LeftButton, 300, 10);
    // Every move reported the range; no playback moment was picked.
    EXPECT_TRUE(panel.positionsAsked.empty());
}

TEST_F(TimelineRibbonMouse, AMovedSelectionPinnedAtEitherEndKeepsItsLength)
{
    panel.state.rangeStart = at(180);
    panel.state.rangeEnd = at(420);
    panel.grab(time);
    drag(200, 260);
    const double length = panel.state.exportEnd - panel.state.exportStart;
    ASSERT_GT(length, 0);

    drag(230, 100);  // grabbed inside, pushed past the range's start
    EXPECT_DOUBLE_EQ(panel.state.exportStart, panel.state.rangeStart);
    EXPECT_NEAR(panel.state.exportEnd - panel.state.exportStart, length, 1e-9);

    drag(210, 500);  // and past its end
    EXPECT_DOUBLE_EQ(panel.state.exportEnd, panel.state.rangeEnd);
    EXPECT_NEAR(panel.state.exportEnd - panel.state.exportStart, length, 1e-9);
}

TEST_F(TimelineRibbonMouse, AClickWithASelectionOnlyClearsItAndWithoutOnePicksTheMoment)
{
    drag(200, 260);
    const size_t reported = panel.exportsAsked.size();
    panel.ribbon->timeRibbonMouseDown(Qt::LeftButton, 100, 10);
    panel.ribbon->timeRibbonMouseUp(Qt::LeftButton, 100, 10);
    ASSERT_EQ(panel.exportsAsked.size(), reported + 1);
    EXPECT_EQ(panel.exportsAsked.back().active, 0);
    EXPECT_FALSE(panel.state.exportActive);
    EXPECT_TRUE(panel.positionsAsked.empty());

    const double clicked = at(100);
    panel.ribbon->timeRibbonMouseDown(Qt::LeftButton, 100, 10);
    panel.ribbon->timeRibbonMouseUp(Qt::LeftButton, 100, 10);
    ASSERT_EQ(panel.positionsAsked.size(), 1u);
    EXPECT_DOUBLE_EQ(panel.positionsAsked.back(), clicked);
    EXPECT_EQ(panel.exportsAsked.size(), reported + 1);
}

TEST_F(TimelineRibbonMouse, APointerBeyondTheRightEndScrollsByItsDistanceAndAtMost800Columns)
{
    const double start = panel.state.currentDateTime;
    panel.ribbon->timeRibbonMouseDown(Qt::LeftButton, 300, 10);
    panel.ribbon->timeRibbonMouseMove(Qt::LeftButton, 801, 10);  // W + 201
    ASSERT_EQ(panel.positionsAsked.size(), 1u);
    EXPECT_NEAR(panel.positionsAsked.back() - start, 601 * kRibbonColumn, 1e-9);

    const double second = panel.state.currentDateTime;
    panel.ribbon->timeRibbonMouseMove(Qt::LeftButton, 1300, 10);  // beyond 2 W
    ASSERT_EQ(panel.positionsAsked.size(), 2u);
    EXPECT_NEAR(panel.positionsAsked.back() - second, 800 * kRibbonColumn, 1e-9);

    // Beyond the left end, the mirror, never before the range.
    panel.ribbon->timeRibbonMouseMove(Qt::LeftButton, -301, 10);
    EXPECT_NEAR(panel.positionsAsked.back() - panel.positionsAsked[1], -101 * kRibbonColumn, 1e-9);
    panel.ribbon->timeRibbonMouseUp(Qt::LeftButton, -301, 10);
    EXPECT_TRUE(panel.exportsAsked.empty());
}

TEST_F(TimelineRibbonMouse, TheWheelStepsTheZoomAndTheScrollBarMovesTheMoment)
{
    widgets_test::wheel(time, QPoint(300, 10), QPoint(0, 120));
    EXPECT_EQ(panel.state.scale, 600);
    widgets_test::wheel(time, QPoint(300, 10), QPoint(0, -120));
    widgets_test::wheel(time, QPoint(300, 10), QPoint(0, -120));
    EXPECT_EQ(panel.state.scale, 1800);

    auto* bar = panel.ribbon->findChild<QScrollBar*>(QStringLiteral("horizontalScrollBar"));
    panel.grab(time);
    ASSERT_GT(bar->maximum(), 0);
    const int refreshes = panel.pictureRefreshes;
    bar->setValue(0);
    ASSERT_FALSE(panel.positionsAsked.empty());
    EXPECT_DOUBLE_EQ(panel.positionsAsked.back(), panel.state.rangeStart);
    // The thumbnails asked for around the old position are dropped.
    EXPECT_GT(panel.pictureRefreshes, refreshes);
}

}  // namespace
