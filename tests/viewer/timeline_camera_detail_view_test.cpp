// The camera detail bars drawn from day data held by the real timeline cache client, checked pixel by pixel
// at width 600: time without recording and recorded time in the row colours, the motion, audio, video-tag and
// event lanes, event colours by category, thumbnails of an open row, ticks; and the drag that scrubs.
//
// The playback moment is 11:00:25 UTC of 15 January 2026 at scale 900 (30 s per column): column i's left edge
// is 11:00:10 + (i - 500) x 30 s, widget x = i - 200. The cameras' first recording is 10:00 (column 380), the
// range ends at 11:30 (column 560).
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "client/viewer/timeline/timeline_event_colour_scheme.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "tests/viewer/timeline_test_panel.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace timeline_test;
using vms_common::kova_core_client::TimelineVideoTag;

const QColor kDetailBackground(0x30, 0x30, 0x30);
const QColor kDetailNoRecording(0x20, 0x20, 0x20);
const QColor kDetailRecorded[2] = {QColor(0x30, 0x30, 0x30), QColor(0x34, 0x34, 0x34)};
const QColor kDetailCursor(0x9A, 0x12, 0x0B);
const QColor kDetailMotionCap(0xB5, 0xBF, 0x24);
const QColor kDetailMotionBody(0x7B, 0x81, 0x2B);
const QColor kDetailAudio(0x2D, 0x67, 0xBD);
const QColor kDetailVideoTag(0xDE, 0x26, 0xE7);
const QColor kDetailEventDefault(0x2E, 0xCC, 0x71);
const QColor kDetailMotionCategory(0xE5, 0x18, 0x37);

constexpr uint64_t kDetailServer = 9;
constexpr int32_t kDetailDay = static_cast<int32_t>(kJan15);

double detailUtc(int hour, int minute, int second)
{
    return kJan15 + ((hour * 60 + minute) * 60 + second) * kSecond;
}

// Colours blended by the tick painter's opacity may differ by a step of rounding.
bool detailNear(const QColor& seen, const QColor& wanted, int tolerance = 2)
{
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

QColor detailBlend(const QColor& over, const QColor& under, double opacity)
{
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

class TimelineDetail : public ::testing::Test {
protected:
    explicit TimelineDetail(const char* zone = "Europe/Berlin") : zone_(zone)
    {
        panel.state.rangeStart = kJan15;
        panel.state.rangeEnd = detailUtc(11, 30, 0);
        panel.state.currentDateTime = detailUtc(11, 0, 25);
        panel.addCamera(kDetailServer, 1, "Entrance", detailUtc(10, 0, 0));
        panel.addCamera(kDetailServer, 2, "Parking", detailUtc(10, 0, 0));
    }
    ~TimelineDetail() override
    {
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
    }

    TimelineCameraDetailView& makeDetail(int height = 200)
    {
        TimelineCameraDetailView& view = panel.makeDetail(600, height);
        view.dataCache().setDataService(&feed.client);
        return view;
    }
    QWidget* label() const { return panel.detail->findChild<QWidget*>(QStringLiteral("cameraTime")); }
    // The first paint asks for the days; the answers are in the client already, so the second draws them.
    QImage paintTwice()
    {
        panel.grab(label());
        return panel.grab(label());
    }
    // Every lane of camera 1: motion 255 at 10:10-10:15 and 1 at 10:20-10:25, audio at 10:30-10:35, a video
    // tag at 10:40-10:45, a "Motion" event at 10:50:05 and one of a type no table knows at 10:52:05.
    void feedEveryLane()
    {
        feed.deliver(kDetailServer, 1, "Motion", kDetailDay, levelDay({{36600, 36900, 255}, {37200, 37500, 1}}));
        feed.deliver(kDetailServer, 1, "Audio", kDetailDay, levelDay({{37800, 38100, 50}}));
        TimelineVideoTag tag;
        tag.id = 3;
        tag.start = detailUtc(10, 40, 0);
        tag.dateTime = detailUtc(10, 41, 0);
        tag.end = detailUtc(10, 45, 0);
        tag.title = "Delivery";
        tag.comment = "van at the gate";
        feed.deliver(kDetailServer, 1, "videotag", kDetailDay, videoTagDay({tag}));
        feed.deliver(kDetailServer, 1, "Event", kDetailDay,
                     eventDay({{detailUtc(10, 50, 5), "Motion(Line 1)"}, {detailUtc(10, 52, 5), "Mystery(whatever)"}}));
        for (TimelineCameraRow& row : panel.state.cameras) {
            row.kindShown["audio"] = true;
            row.kindShown["videotag"] = true;
        }
        panel.detail->setEventColours({{"motion", "#e51837"}, {"alarm", "#0000ff"}});
    }

    widgets_test::ScopedTimeZone zone_;
    TimelineTestPanel panel;
    TimelineDataFeed feed;
};

class TimelineDetailZones : public TimelineDetail, public ::testing::WithParamInterface<const char*> {
protected:
    TimelineDetailZones() : TimelineDetail(GetParam()) {}
};

TEST_P(TimelineDetailZones, TimeWithoutRecordingIsDarkAndRecordedTimeTakesTheRowColour)
{
    makeDetail();
    const QImage pixels = paintTwice();
    QWidget* surface = label();
    for (int row = 0; row < 2; ++row) {
        const int y = row * 30 + 14;
        for (const int x : {0, 100, 179, 360, 450, 599}) {
            EXPECT_EQ(probe(pixels, surface, x, y), kDetailNoRecording) << x << "," << y;
        }
        for (const int x : {181, 240, 290, 320, 359}) {
            EXPECT_EQ(probe(pixels, surface, x, y), kDetailRecorded[row]) << x << "," << y;
        }
    }
    // The playback cursor, two columns at W / 2, over every row and below them.
    for (const int y : {5, 44, 150}) {
        EXPECT_EQ(probe(pixels, surface, 300, y), kDetailCursor) << y;
        EXPECT_EQ(probe(pixels, surface, 301, y), kDetailCursor) << y;
    }
    // Below the rows the background; the rows fit, so the scroll bar has nothing to scroll.
    EXPECT_EQ(probe(pixels, surface, 240, 100), kDetailBackground);
    EXPECT_EQ(panel.scrollMaximum, 0);
    EXPECT_EQ(panel.scrollPageStep, 200);
}

INSTANTIATE_TEST_SUITE_P(TimelineZones, TimelineDetailZones, ::testing::Values("Europe/Berlin", "Australia/Sydney"));

TEST_F(TimelineDetail, EveryLaneDrawsInItsColourAndEventsByTheirCategory)
{
    makeDetail();
    feedEveryLane();
    const QImage pixels = paintTwice();
    QWidget* surface = label();

    // Motion 255: a 26-row bar, a 3-row cap over the body, ending 2 rows above the row's bottom.
    EXPECT_EQ(probe(pixels, surface, 205, 2), kDetailRecorded[0]);
    EXPECT_EQ(probe(pixels, surface, 205, 3), kDetailMotionCap);
    EXPECT_EQ(probe(pixels, surface, 205, 5), kDetailMotionCap);
    EXPECT_EQ(probe(pixels, surface, 205, 6), kDetailMotionBody);
    EXPECT_EQ(probe(pixels, surface, 205, 28), kDetailMotionBody);
    // Motion 1: one light line of 2 rows.
    EXPECT_EQ(probe(pixels, surface, 225, 26), kDetailRecorded[0]);
    EXPECT_EQ(probe(pixels, surface, 225, 27), kDetailMotionCap);
    EXPECT_EQ(probe(pixels, surface, 225, 28), kDetailMotionCap);
    // Audio and the video tag fill the lane's height.
    EXPECT_EQ(probe(pixels, surface, 245, 14), kDetailAudio);
    EXPECT_EQ(probe(pixels, surface, 265, 14), kDetailVideoTag);
    // "Motion" takes the colour of the category "motion"; a type the table does not know the default.
    EXPECT_EQ(probe(pixels, surface, 279, 14), kDetailMotionCategory);
    EXPECT_EQ(probe(pixels, surface, 280, 14), kDetailMotionCategory);
    EXPECT_EQ(probe(pixels, surface, 284, 14), kDetailEventDefault);
    // Camera 2 has no data.
    EXPECT_EQ(probe(pixels, surface, 205, 44), kDetailRecorded[1]);

    // The marks of the paint: both events and the tag on camera 1's row, in label coordinates.
    const auto& marks = panel.detail->rowMarks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].deviceId, 1);
    ASSERT_EQ(marks[0].events.size(), 2u);
    ASSERT_EQ(marks[0].videoTags.size(), 1u);
    EXPECT_EQ(marks[0].videoTags[0].id, 3u);
    EXPECT_EQ(marks[0].videoTags[0].rect.top(), 0);
    EXPECT_EQ(marks[0].videoTags[0].rect.bottom(), 27);
    EXPECT_TRUE(marks[1].events.empty());
}

TEST_F(TimelineDetail, ThumbnailsOfOpenRowsShowTheMiddleOfTallPicturesAndShortOnesWhole)
{
    // Thumbnails every 160 columns' time (80 min): the one at 10:40 belongs to column 459, so the picture
    // covers x 179..338 and its border lines are x 337 and 338.
    std::set<std::pair<int32_t, double>> asked;
    panel.images.setLoader([&](uint64_t, int32_t device, double time, double) { asked.emplace(device, time); });
    panel.state.cameras[0].showThumbnails = true;
    panel.state.cameras[1].showThumbnails = true;
    makeDetail(300);
    feedEveryLane();
    paintTwice();
    ASSERT_EQ(asked.size(), 2u);

    QImage tall(160, 180, QImage::Format_RGB32);
    QPainter bands(&tall);
    bands.fillRect(0, 0, 160, 45, Qt::red);
    bands.fillRect(0, 45, 160, 90, Qt::green);
    bands.fillRect(0, 135, 160, 45, Qt::blue);
    bands.end();
    QImage shortPicture(160, 60, QImage::Format_RGB32);
    shortPicture.fill(Qt::red);
    for (const auto& [device, time] : asked) {
        const std::string bytes = jpegBytes(device == 1 ? tall : shortPicture);
        auto stream = std::make_unique<TRyxMemoryStream>();
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
        panel.images.put(kDetailServer, device, time, std::move(stream));
    }
    const QImage pixels = panel.grab(label());
    saveViewerScreenshot(pixels, "camera_detail_every_lane_and_thumbnails");
    QWidget* surface = label();

    const auto green = [](const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
    const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    // The tall picture's middle 90 rows: green from top to bottom, none of its red or blue bands.
    for (const int y : {2, 45, 87}) {
        EXPECT_TRUE(green(probe(pixels, surface, 250, y))) << y;
    }
    EXPECT_EQ(probe(pixels, surface, 337, 45), QColor(Qt::black));
    EXPECT_EQ(probe(pixels, surface, 338, 45), QColor(Qt::black));
    EXPECT_EQ(probe(pixels, surface, 339, 45), kDetailRecorded[0]);
    // The open row's lanes stay in its lower 30 rows.
    EXPECT_EQ(probe(pixels, surface, 205, 100), kDetailMotionBody);
    // The short picture drawn whole at the top of the second open row, the row's colour below it.
    EXPECT_TRUE(red(probe(pixels, surface, 250, 122)));
    EXPECT_TRUE(red(probe(pixels, surface, 250, 177)));
    EXPECT_EQ(probe(pixels, surface, 250, 185), kDetailRecorded[1]);
}

TEST_F(TimelineDetail, TicksAtScale60FallEvery75AndEvery300Seconds)
{
    // 2 s per column; the playback moment 10:01:22 puts 10:00 between columns 459 and 460 and 10:02:30 between
    // 534 and 535.
    panel.setScale(60);
    panel.state.rangeStart = kJan15;
    panel.state.rangeEnd = kJan15 + 1;
    panel.state.currentDateTime = detailUtc(10, 1, 22);
    panel.state.cameras[0].firstRecordingDateTime = kova::TDateTime(kJan15);
    makeDetail();
    const QImage pixels = paintTwice();
    QWidget* surface = label();
    const QColor dark = detailBlend(QColor(0x27, 0x27, 0x27), kDetailRecorded[0], 0.8);
    const QColor light = detailBlend(QColor(0x40, 0x40, 0x40), kDetailRecorded[0], 0.8);

    // 300 s: 30 rows, the row's whole height.
    EXPECT_TRUE(detailNear(probe(pixels, surface, 259, 5), dark))
        << probe(pixels, surface, 259, 5).name().toStdString();
    EXPECT_TRUE(detailNear(probe(pixels, surface, 260, 5), light))
        << probe(pixels, surface, 260, 5).name().toStdString();
    // 75 s: 20 rows.
    EXPECT_TRUE(detailNear(probe(pixels, surface, 334, 15), dark));
    EXPECT_TRUE(detailNear(probe(pixels, surface, 335, 15), light));
    EXPECT_EQ(probe(pixels, surface, 334, 5), kDetailRecorded[0]);
    // 150 s before 10:00 (between columns 384 and 385) a 20-row tick too; none between the boundaries.
    EXPECT_TRUE(detailNear(probe(pixels, surface, 184, 15), dark));
    EXPECT_EQ(probe(pixels, surface, 184, 5), kDetailRecorded[0]);
    EXPECT_EQ(probe(pixels, surface, 240, 15), kDetailRecorded[0]);
    EXPECT_EQ(probe(pixels, surface, 320, 15), kDetailRecorded[0]);
    // The second camera still starts at 10:00, so before column 460 it has no ticks.
    EXPECT_EQ(probe(pixels, surface, 184, 45), kDetailNoRecording);
}

TEST_F(TimelineDetail, DraggingTenColumnsRightAtScale300MovesTheMoment100SecondsEarlier)
{
    panel.setScale(300);
    makeDetail();
    panel.grab(label());
    panel.playing = true;
    const double start = panel.state.currentDateTime;

    widgets_test::press(label(), QPoint(300, 14));
    EXPECT_EQ(panel.dragsStarted, 1);
    EXPECT_FALSE(panel.playing) << "the press pauses playback";
    widgets_test::move(label(), QPoint(310, 14), Qt::LeftButton);
    ASSERT_FALSE(panel.positionsAsked.empty());
    EXPECT_NEAR((start - panel.positionsAsked.back()) / kSecond, 100.0, 1e-4);
    // Far to the right: never before the range.
    widgets_test::move(label(), QPoint(5000, 14), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel.positionsAsked.back(), panel.state.rangeStart);
    widgets_test::release(label(), QPoint(5000, 14));
    EXPECT_EQ(panel.dragsFinished, 1);

    // The right button does nothing; its release still ends the press.
    const size_t asked = panel.positionsAsked.size();
    widgets_test::press(label(), QPoint(300, 14), Qt::RightButton);
    widgets_test::move(label(), QPoint(320, 14), Qt::RightButton);
    widgets_test::release(label(), QPoint(320, 14), Qt::RightButton);
    EXPECT_EQ(panel.dragsStarted, 1);
    EXPECT_EQ(panel.positionsAsked.size(), asked);
}

// Drags and wheel steps over every row of the timeline, with two events under the pointer on the bars (where
// a hover would list them in a menu): over the bars and below them a drag scrubs by the dragged span, over
// the time ruler it selects that span; the wheel zooms over each; no menu is open after any of them.
TEST_F(TimelineDetail, DragsAndTheWheelOverEveryRowScrubOrSelectTheSpanAndZoomWithNoMenu)
{
    makeDetail();
    panel.makeRibbon(600, 56);
    QWidget* ruler = panel.ribbon->findChild<QWidget*>(QStringLiteral("timeRibbon"));
    ASSERT_NE(ruler, nullptr);
    paintTwice();
    // Two events at each end of the drag, on both cameras: 200 and 350 (label x) of the first paint, in the
    // recorded time (180 to 360).
    const auto column = [&](int x) { return panel.detail->pixelDateTime()(x + kTimelineMargin, 1) + 10 * kSecond; };
    const std::vector<std::pair<double, std::string>> pairs = {{column(200), "Door open"},
                                                               {column(200), "Door forced"},
                                                               {column(350), "Door open"},
                                                               {column(350), "Door forced"}};
    feed.deliver(kDetailServer, 1, "Event", kDetailDay, eventDay(pairs));
    feed.deliver(kDetailServer, 2, "Event", kDetailDay, eventDay(pairs));
    paintTwice();
    ASSERT_EQ(panel.detail->rowMarks().size(), 2u);
    ASSERT_EQ(panel.detail->rowMarks()[0].events.size(), 4u);
    // The pointer itself stays off the bars: only the drags below move over them.
    QCursor::setPos(label()->mapToGlobal(QPoint(300, 190)));

    struct Case {
        const char* row;
        QWidget* surface;
        int y;
        bool scrubs;  // else it selects
    };
    const std::vector<Case> cases = {
        {"camera 1's bar", label(), 14, true},
        {"camera 2's bar", label(), 44, true},
        {"below the bars", label(), 150, true},
        {"the time ruler", ruler, 10, false},
    };
    const double start = panel.state.currentDateTime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        panel.setScale(900);
        panel.state.currentDateTime = start;
        panel.setExportRange(0, 0, 0);
        paintTwice();
        panel.positionsAsked.clear();
        panel.exportsAsked.clear();
        // 150 columns to the right, in steps, the button held: at 30 s a column, 4500 s.
        widgets_test::press(c.surface, QPoint(200, c.y));
        for (int x = 210; x <= 350; x += 10) {
            widgets_test::move(c.surface, QPoint(x, c.y), Qt::LeftButton);
            EXPECT_FALSE(panel.detail->multiEventMenu().isVisible()) << "mid-drag at " << x;
        }
        widgets_test::release(c.surface, QPoint(350, c.y));
        if (c.scrubs) {
            ASSERT_FALSE(panel.positionsAsked.empty());
            EXPECT_NEAR((start - panel.state.currentDateTime) / kSecond, 4500.0, 30.0);
        } else {
            EXPECT_DOUBLE_EQ(panel.state.currentDateTime, start);
            ASSERT_FALSE(panel.exportsAsked.empty());
            EXPECT_TRUE(panel.state.exportActive);
            EXPECT_NEAR((panel.state.exportEnd - panel.state.exportStart) / kSecond, 4500.0, 30.0);
        }
        EXPECT_FALSE(panel.detail->multiEventMenu().isVisible()) << "after the release";

        widgets_test::wheel(c.surface, QPoint(350, c.y), QPoint(0, 120));
        EXPECT_EQ(panel.state.scale, 600) << "the wheel zooms";
        EXPECT_FALSE(panel.detail->multiEventMenu().isVisible()) << "after the wheel";
    }
}

// The menu of the events under the pointer waits until the pointer rests with no button held, and a press
// puts it away.
TEST_F(TimelineDetail, TheEventMenuWaitsForThePointerToRestAndAPressClosesIt)
{
    makeDetail();
    paintTwice();
    const double moment = panel.detail->pixelDateTime()(250 + kTimelineMargin, 1) + 10 * kSecond;
    feed.deliver(kDetailServer, 1, "Event", kDetailDay, eventDay({{moment, "Door open"}, {moment, "Door forced"}}));
    paintTwice();
    const QMenu& menu = panel.detail->multiEventMenu();

    // The pointer itself there too: a window system's own move while the hover waits tells the same place.
    QCursor::setPos(label()->mapToGlobal(QPoint(250, 14)));
    widgets_test::move(label(), QPoint(250, 14));
    EXPECT_FALSE(menu.isVisible()) << "a pointer passing by opens nothing";
    EXPECT_TRUE(panel.detail->hoverPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000)) << "the pointer rests over two events";
    EXPECT_EQ(menu.actions().size(), 2);

    widgets_test::press(label(), QPoint(250, 14));
    EXPECT_FALSE(menu.isVisible()) << "a press puts the menu away";
    widgets_test::release(label(), QPoint(250, 14));
    EXPECT_FALSE(panel.detail->hoverPending());
}

// The "Day" scheme of the demonstration colours motion and alarms: marks of both take its colours, motion
// among them though no default colour names it.
class DetailDaySchemeStandIn : public IUserSchemeService {
public:
    void subscribe() override {}
    void unsubscribe() override {}
    int getUserSchemeIndex(const std::string& id) const override { return id == "scheme-day" ? 0 : -1; }
    int rowCount() const override { return 1; }
    std::vector<std::string> columnNames() const override
    {
        return {"id", "type", "href", "name", "alarm", "motion", "exportpath"};
    }
    QVariant displayData(int row, int column) const override
    {
        if (row != 0) {
            return QVariant();
        }
        return column == 4   ? QVariant(QStringLiteral("#FF4040"))
               : column == 5 ? QVariant(QStringLiteral("#40A0FF"))
                             : QVariant();
    }
};

TEST_F(TimelineDetail, MotionAndAlarmMarksTakeTheColoursOfTheUsersScheme)
{
    makeDetail();
    TimelineEventColourScheme scheme(
        panel.detail.get(),
        [this](const TimelineEventColourScheme::EventColours& colours) { panel.detail->setEventColours(colours); });
    scheme.setService(std::make_shared<DetailDaySchemeStandIn>());
    scheme.setUserSchemeId("scheme-day");
    paintTwice();
    const auto at = [&](int x) { return panel.detail->pixelDateTime()(x + kTimelineMargin, 1) + 10 * kSecond; };
    feed.deliver(kDetailServer, 1, "Event", kDetailDay,
                 eventDay({{at(250), "Motion(Zone 1)"}, {at(320), "CamAlarmInputHigh(Door open)"}}));
    const QImage pixels = paintTwice();
    EXPECT_EQ(probe(pixels, label(), 250, 14), QColor(0x40, 0xA0, 0xFF)) << "motion";
    EXPECT_EQ(probe(pixels, label(), 320, 14), QColor(0xFF, 0x40, 0x40)) << "alarm";
    saveViewerScreenshot(pixels, "timeline_detail_day_scheme");
}

TEST_F(TimelineDetail, AFilterHidesRowsAndTheirHeightAndTheWheelZooms)
{
    for (int device = 3; device < 12; ++device) {
        panel.addCamera(kDetailServer, device, "Gate " + std::to_string(device), detailUtc(10, 0, 0));
    }
    makeDetail();
    panel.grab(label());
    EXPECT_EQ(panel.scrollMaximum, 11 * 30 - 200);
    panel.state.cameraFilter = "gate";
    panel.grab(label());
    EXPECT_EQ(panel.scrollMaximum, 9 * 30 - 200);
    EXPECT_EQ(panel.detail->rowMarks().front().deviceId, 3);

    widgets_test::wheel(label(), QPoint(100, 10), QPoint(0, 120));
    EXPECT_EQ(panel.state.scale, 600);
}

TEST_F(TimelineDetail, JumpsGoToTheNearestEventOfTheRowsThatShowEvents)
{
    makeDetail();
    feedEveryLane();
    panel.detail->dataCache().setClocks(nullptr, [] { return kJan15 + 1; });
    paintTwice();
    panel.detail->jumpToNextEvent(detailUtc(10, 51, 0));
    ASSERT_FALSE(panel.positionsAsked.empty());
    EXPECT_NEAR(panel.positionsAsked.back(), detailUtc(10, 52, 5), 1e-9);
    panel.detail->jumpToPreviousEvent(detailUtc(10, 52, 0));
    EXPECT_NEAR(panel.positionsAsked.back(), detailUtc(10, 50, 5), 1e-9);

    // A camera whose events are hidden is not asked.
    panel.state.cameras[0].kindShown["event"] = false;
    const size_t asked = panel.positionsAsked.size();
    panel.detail->jumpToNextEvent(detailUtc(10, 40, 0));
    EXPECT_EQ(panel.positionsAsked.size(), asked);
}

}  // namespace
