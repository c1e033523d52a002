// The timeline panel offscreen: range and position arithmetic, the pixel table, zoom, speed and transport
// with a recording stand-in of the playback controller, display kinds, selection, export and bookmark, the
// saved state, the rights, and the event colours from a recording stand-in of the user-scheme service.
#include "client/viewer/panels/viewer_panel_timeline.h"

#include "ui_viewer_panel_timeline.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/viewer/panels/panel_state_cache.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/timeline/playback_image_loader.h"
#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace timeline_panel_test {

using vms_common::kova_core_client::OperatorRights;

// Date values count days as doubles, so one second is 1/86400, about 0.0000116. Adding kSecond
// moves a value by a second, and adding 0.25 moves it by six hours.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kJan15 = 46037.0;  // 2026-01-15 00:00 UTC

// What the playback controller heard from the panel.
struct ControllerRecorder {
    // The lambdas keep this, so a recorder has to stay at its address while the panel can still
    // call it. Create it after the setup whose reports a test doesn't want to see, and before the
    // step under test.
    explicit ControllerRecorder(TfoViewerPanelTimeline& panel)
    {
        panel.onPlaybackDateTime = [this](const kova::TDateTime& t) { positions.push_back(t.value()); };
        panel.onSelection = [this](double from, double to) { selections.emplace_back(from, to); };
        panel.speedControl().onSpeed = [this](int code) { calls.push_back("speed " + std::to_string(code)); };
        panel.onAudio = [this](bool on) { calls.push_back(on ? "audio on" : "audio off"); };
        panel.onStart = [this] { calls.push_back("start"); };
        panel.onStop = [this] { calls.push_back("stop"); };
        // The data arrives as a pointer and is copied at once, so the test reads its own copy
        // after the callback has returned.
        panel.exportButtons().onExportVideo = [this](ExportVideoData* data) {
            calls.push_back("export video");
            exported = *data;
        };
        panel.exportButtons().onExportImage = [this] { calls.push_back("export image"); };
        panel.exportButtons().onBookmark = [this] { calls.push_back("bookmark"); };
        panel.exportButtons().onCreateVideoTag = [this](ExportVideoData* data) {
            calls.push_back("video tag");
            exported = *data;
        };
    }

    std::vector<double> positions;
    std::vector<std::pair<double, double>> selections;
    std::vector<std::string> calls;
    ExportVideoData exported;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Holds a reference, so the counter variable has to be declared before the filter and outlive
    // it.
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count_;
        }
        // The base class returns false, which lets the event go on to the widget. Returning true
        // would swallow the paint that is being counted.
        return QObject::eventFilter(watched, event);
    }

private:
    int& count_;
};

// Each test gets a new panel and an empty state cache. The panel sits in a unique_ptr so that a
// test can destroy it midway with reset() and look at what its destructor did.
class TimelinePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A QWidget can't be built without an application object, so this has to come before the
        // panel.
        widgets_test::app();
        // The cache is one instance for the whole process. Without clearing it here and in
        // TearDown, zoom, speed or selection kept by one test could reach a later one.
        PanelStateCache::instance().clear();
        panel = std::make_unique<TfoViewerPanelTimeline>();
    }
    void TearDown() override { PanelStateCache::instance().clear(); }

    // Rows as the device list would give them, without recording info.
    void addRows(int count)
    {
        for (int index = 0; index < count; ++index) {
            TimelineCameraRow row;
            // Every row shares server 7, and device ids start at 1. The row at index 1 is
            // therefore device 2, which is how the loading test addresses it.
            row.serverId = 7;
            row.deviceId = index + 1;
            row.name = "Camera " + std::to_string(index + 1);
            mutableState().cameras.push_back(row);
        }
    }
    // Writes go straight into the panel's state, past its setters, so no callback fires, nothing
    // is clamped and no button is updated. That lets a test set up a starting point without a
    // trace in the recorder.
    TimelineViewState& mutableState() { return const_cast<TimelineViewState&>(panel->timelineState()); }
    const TimelineViewState& state() const { return panel->timelineState(); }
    Ui_foViewerPanelTimeline& form() { return *panel->form; }

    // Declared before panel, so the zone is set before the panel is built and is put back only
    // after the panel is gone. The local-time column of the pixel table depends on it.
    widgets_test::ScopedTimeZone zone{"Europe/Berlin"};
    std::unique_ptr<TfoViewerPanelTimeline> panel;
};

TEST_F(TimelinePanelTest, NewPanelStartsAtNowWithNormalSpeedAndNoRows)
{
    const double now = kova::TDateTime::nowUtc().value();
    EXPECT_EQ(panel->getPanelType(), 28);
    // The clock is read before the checks while the panel read it earlier in SetUp, so the values
    // can't be equal. Five seconds of tolerance covers the gap.
    EXPECT_NEAR(state().currentDateTime, now, 5 * kSecond);
    EXPECT_EQ(state().rangeStart, 0.0);
    EXPECT_NEAR(state().rangeEnd, now, 5 * kSecond);
    EXPECT_EQ(state().scale, 900);
    EXPECT_TRUE(state().cameras.empty());
    // Slider position 1, not 0, is normal speed. The range is lopsided, -9 to 8, because position
    // 0 belongs to the forward side.
    EXPECT_EQ(form().tbSpeed->value(), 1);
    EXPECT_EQ(form().tbSpeed->toolTip(), "Normal");
    EXPECT_EQ(form().tbSpeed->minimum(), -9);
    EXPECT_EQ(form().tbSpeed->maximum(), 8);
    EXPECT_EQ(form().slZoomFactor->maximum(), 14);
    EXPECT_NE(form().laCurrentDateTime->text(), "00:50:23:231");
    EXPECT_TRUE(panel->repaintTimer().isActive());
    EXPECT_EQ(panel->repaintTimer().interval(), 1000);
    // The mask drops other window flags, so only these two have to be set.
    EXPECT_EQ(panel->calendar().windowFlags() & (Qt::Popup | Qt::FramelessWindowHint),
              Qt::Popup | Qt::FramelessWindowHint);
    EXPECT_EQ(panel->eventColourScheme().eventColours(), TimelineEventColourScheme::defaultEventColours());
}

// ---- Range and position

struct RangeCase {
    const char* name;
    double start0, end0, position0;  // the range and position before
    double start, end;  // setRange's arguments
    double expectStart, expectEnd, expectPosition;
};

class TimelineRangeTest : public TimelinePanelTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(TimelineRangeTest, RangeOnlyGrows)
{
    const RangeCase& c = GetParam();
    // Set directly, since a first setRange would itself be subject to the rule under test.
    mutableState().rangeStart = c.start0;
    mutableState().rangeEnd = c.end0;
    mutableState().currentDateTime = c.position0;
    panel->setRange(kova::TDateTime(c.start), kova::TDateTime(c.end));
    EXPECT_DOUBLE_EQ(state().rangeStart, c.expectStart);
    EXPECT_DOUBLE_EQ(state().rangeEnd, c.expectEnd);
    EXPECT_DOUBLE_EQ(state().currentDateTime, c.expectPosition);
}

// The position follows the new range only if it falls outside: 15 becomes 14 in 5..14, and 11
// becomes 12 in 12..30, while 15 stays in 12..30. In the last case the old start of 0 counts as
// not set, so 12..18 is taken although it lies inside 0..20.
INSTANTIATE_TEST_SUITE_P(TimelineRanges, TimelineRangeTest,
                         ::testing::Values(RangeCase{"inner ignored", 10, 20, 15, 12, 18, 10, 20, 15},
                                           RangeCase{"later end replaces both", 10, 20, 15, 12, 30, 12, 30, 15},
                                           RangeCase{"earlier start replaces both", 10, 20, 15, 5, 14, 5, 14, 14},
                                           RangeCase{"start after position moves it", 10, 20, 11, 12, 30, 12, 30, 12},
                                           RangeCase{"zero start before", 0, 20, 15, 12, 18, 12, 18, 15}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter name, so "inner ignored" becomes "inner_ignored". The
                                 // cast is needed because std::isalnum is undefined for negative
                                 // char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// An end of zero means no end is known. The start passed along is then ignored as well: start, end
// and position all become the current time, though kJan15 was given as start.
TEST_F(TimelinePanelTest, ZeroEndCollapsesRangeToNow)
{
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    mutableState().currentDateTime = kJan15 + 0.5;
    // The panel reads the clock between these two readings, so its values must lie between them.
    // This needs no tolerance.
    const double before = kova::TDateTime::nowUtc().value();
    panel->setRange(kova::TDateTime(kJan15), kova::TDateTime(0.0));
    const double after = kova::TDateTime::nowUtc().value();
    EXPECT_GE(state().rangeStart, before);
    EXPECT_LE(state().rangeEnd, after);
    EXPECT_GE(state().currentDateTime, before);
    EXPECT_LE(state().currentDateTime, after);
}

// The shown position and the reported one differ on purpose here: the panel shows the range start,
// kJan15, while the controller hears the requested kJan15 - 0.25. The controller gets the raw
// request and not what the panel could display.
TEST_F(TimelinePanelTest, RequestBelowRangeIsShownClampedAndReportedUnclamped)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    panel->setPlaybackDateTime(kJan15 - 0.25);
    EXPECT_DOUBLE_EQ(state().currentDateTime, kJan15);
    ASSERT_EQ(controller.positions.size(), 1u);
    EXPECT_DOUBLE_EQ(controller.positions[0], kJan15 - 0.25);
}

// The position is limited by the end as it was before the call. A report of day +2 against a range
// ending at +1 moves the end to +2 but leaves the position at +1.
TEST_F(TimelinePanelTest, ControllerPositionAfterEndExtendsRangeWhilePositionStays)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    panel->applyPlaybackDateTime(kova::TDateTime(kJan15 + 2));
    EXPECT_DOUBLE_EQ(state().rangeEnd, kJan15 + 2);
    EXPECT_DOUBLE_EQ(state().currentDateTime, kJan15 + 1);
    EXPECT_TRUE(controller.positions.empty()) << "the controller's own position is never reported back";
    // The flag has to be true again after the call.
    EXPECT_TRUE(panel->notifyController);
}

// Rows from addRows carry no recording info, so their first recording falls back to the current
// time. That fallback must not feed into the panel's range, which keeps both its ends.
TEST_F(TimelinePanelTest, RowWithoutRecordGetsNowAndRangeStays)
{
    addRows(2);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    const double before = kova::TDateTime::nowUtc().value();
    panel->refreshRecordingRanges();
    for (const TimelineCameraRow& row : state().cameras) {
        EXPECT_GE(row.firstRecordingDateTime.value(), before);
    }
    EXPECT_DOUBLE_EQ(state().rangeStart, kJan15);
    EXPECT_DOUBLE_EQ(state().rangeEnd, kJan15 + 1);
}

// The date comes from the picker, the time of day from the current position. Day +1.25 is 16
// January 06:00 UTC, so picking 16 January gives the same instant. 1 March 2026 lies past the end
// and becomes +3, and 1 March 2025 lies before the start and becomes kJan15. Unlike
// setPlaybackDateTime, the reported value is already clamped.
TEST_F(TimelinePanelTest, DatePickedKeepsTimeOfDayAndClampsToEndBeforeStart)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 3;
    mutableState().currentDateTime = kJan15 + 1.25;
    panel->onDatePicked(QDate(2026, 1, 16));
    panel->onDatePicked(QDate(2026, 3, 1));
    panel->onDatePicked(QDate(2025, 3, 1));
    ASSERT_EQ(controller.positions.size(), 3u);
    // The tolerance of 1e-9 days is about a tenth of a millisecond, enough for rounding when date
    // and time are split and joined.
    EXPECT_NEAR(controller.positions[0], kJan15 + 1.25, 1e-9);
    EXPECT_DOUBLE_EQ(controller.positions[1], kJan15 + 3);
    EXPECT_DOUBLE_EQ(controller.positions[2], kJan15);
}

// The buttons report the range ends but leave the shown position at +0.5.
TEST_F(TimelinePanelTest, FirstAndLastTellOnlyTheController)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    mutableState().currentDateTime = kJan15 + 0.5;
    form().pbFirst->click();
    form().pbLast->click();
    EXPECT_EQ(controller.positions, (std::vector<double>{kJan15, kJan15 + 1}));
    EXPECT_DOUBLE_EQ(state().currentDateTime, kJan15 + 0.5);
}

// ---- Pixel table

struct PixelCase {
    int width;
    int entries;
};

// The table maps each pixel column to dates. Row 0 holds the column's own time, row 1 the time
// half a pixel earlier, and row 2 that same time in local time.
class TimelinePixelsTest : public TimelinePanelTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(TimelinePixelsTest, TableCoversTheStripAndItsMargins)
{
    panel->resize(GetParam().width + 199 + 40, 400);
    panel->ribbonView().resize(GetParam().width, 56);
    // The strip's label fills the ribbon view; its width decides the table.
    panel->ribbonView().findChild<QWidget*>(QStringLiteral("timeRibbon"))->resize(GetParam().width, 20);
    // The width is read back from the view instead of taken from the parameter, since the widget
    // decides what it really has. The fixed entry count is compared only if it came out as 1000.
    const int width = panel->ribbonView().timeRibbonWidth();
    mutableState().currentDateTime = kJan15 + 0.5;
    mutableState().scale = 900;
    panel->determinePixelDateTimes();
    const TimelinePixelTable& table = panel->pixelTable();
    // The table has 400 columns more than the strip is wide, plus one: 1000 pixels give 1401
    // columns, numbered 0 to 1400.
    EXPECT_EQ(table.columns(), width + 401);
    if (width == 1000) {
        EXPECT_EQ(table.columns(), GetParam().entries);
    }
    // The current position sits in the middle column, 700 for a width of 1000. At scale 900
    // neighbouring columns are 30 seconds apart, so half a pixel is 15 seconds.
    const int mid = (width + 400) / 2;
    EXPECT_DOUBLE_EQ(table.value(mid, 0), kJan15 + 0.5);
    EXPECT_NEAR(table.value(mid + 1, 0) - table.value(mid, 0), 30 * kSecond, 1e-9);
    EXPECT_NEAR(table.value(mid, 1), kJan15 + 0.5 - 15 * kSecond, 1e-9);
    // Berlin is one hour ahead of UTC in January.
    EXPECT_NEAR(table.value(mid, 2), kJan15 + 0.5 - 15 * kSecond + 1.0 / 24, 1e-9);
    // The last column is dated too, however wide the strip.
    EXPECT_NE(table.value(width + 400, 0), 0.0);
    // Reading one column past the last, or a fourth row, gives 0.0. Callers can therefore take 0.0
    // as "no date here".
    EXPECT_EQ(table.value(width + 401, 0), 0.0);
    EXPECT_EQ(table.value(mid, 3), 0.0);
    // The views read the same table.
    EXPECT_DOUBLE_EQ(panel->cameraDetailView().pixelDateTime()(mid, 0), kJan15 + 0.5);
    EXPECT_DOUBLE_EQ(panel->ribbonView().pixelDateTime()(width + 400, 0), table.value(width + 400, 0));
}

// The wide strip shows that the table grows with the strip: at 4000 pixels the last column, 4400,
// still has to hold a date.
INSTANTIATE_TEST_SUITE_P(TimelineWidths, TimelinePixelsTest,
                         ::testing::Values(PixelCase{1000, 1401}, PixelCase{4000, 4401}));

// ---- Zoom

TEST_F(TimelinePanelTest, StepZoomStopsAtBothEnds)
{
    const struct {
        int start;
        int direction;
        int expected;
    } cases[] = {{0, -1, 0}, {14, 1, 14}, {7, -1, 6}, {7, 1, 8}, {7, 0, 8}};
    // Only a negative direction steps down, so 0 counts as a step up: 7 becomes 8. At 0 and 14 a
    // step outwards leaves the index as it is. The scale is checked with the slider because the
    // two must not drift apart.
    for (const auto& c : cases) {
        panel->setZoomIndex(c.start);
        panel->stepZoom(c.direction);
        EXPECT_EQ(form().slZoomFactor->value(), c.expected) << c.start << " " << c.direction;
        EXPECT_EQ(state().scale, TfoViewerPanelTimeline::kZoomLevels[c.expected]);
    }
}

TEST_F(TimelinePanelTest, ZoomIndexOutsideLevelsIsIgnored)
{
    panel->setZoomIndex(11);
    EXPECT_EQ(state().scale, 10);
    // Both neighbours of the valid indexes 0 to 14 are tried. Slider, scale and cached record must
    // all keep the values of index 11.
    panel->setZoomIndex(-1);
    panel->setZoomIndex(15);
    EXPECT_EQ(form().slZoomFactor->value(), 11);
    EXPECT_EQ(state().scale, 10);
    // saveState was not called, so setZoomIndex writes the cache record itself. A record created
    // by this lookup would hold index 7, not 11.
    EXPECT_EQ(PanelStateCache::instance().timelines[panel->tag].zoomIndex, 11);
}

// ---- Speed and transport

TEST_F(TimelinePanelTest, SliderClickRoundsHalfAwayFromZero)
{
    ControllerRecorder controller(*panel);
    panel->speedControl().jump(2.5);
    EXPECT_EQ(form().tbSpeed->toolTip(), "Fast");
    panel->speedControl().jump(-2.5);
    EXPECT_EQ(form().tbSpeed->toolTip(), "Back fast (fine)");
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"speed 4", "audio off", "speed -3", "audio off"}));
}

TEST_F(TimelinePanelTest, SpeedToolTipsByPosition)
{
    // 42 lies beyond the slider's maximum of 8 and gets the text of position 0, not that of the
    // nearest end, "Skip more".
    const std::map<int, std::string> texts = {{8, "Skip more"},  {1, "Normal"},       {0, "Slow"},
                                              {-1, "Back slow"}, {-2, "Back normal"}, {-9, "Skip back more"},
                                              {42, "Slow"}};
    for (const auto& [position, text] : texts) {
        panel->speedControl().jump(position);
        EXPECT_EQ(form().tbSpeed->toolTip().toStdString(), text) << position;
    }
}

// Audio needs both conditions. With no audio row, normal speed still sends "audio off"; one of two
// rows showing audio is enough to turn it on. Position -2, "Back normal", counts as a different
// speed. Every jump sends the audio state after the speed, even if neither has changed.
TEST_F(TimelinePanelTest, AudioOnlyAtNormalSpeedWithAnAudioRow)
{
    ControllerRecorder controller(*panel);
    addRows(2);
    panel->speedControl().jump(1);
    mutableState().cameras[1].kindShown["audio"] = true;
    panel->speedControl().jump(1);
    panel->speedControl().jump(2);
    panel->speedControl().jump(-2);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"speed 2", "audio off", "speed 2", "audio on", "speed 3",
                                                          "audio off", "speed -2", "audio off"}));
}

TEST_F(TimelinePanelTest, PlayButtonsTurnTheSpeedStepAround)
{
    ControllerRecorder controller(*panel);
    // setSpeed takes the controller's code, 2 for position 1, and reports nothing back. That is
    // why the list checked below starts with "stop".
    panel->speedControl().setSpeed(2);  // position 1, "Normal"
    form().btPlayBackwards->click();
    // A play button against the current direction flips the sign of the code: 2 becomes -2 here,
    // and -1 becomes 1 further down. Playback is stopped before the new speed is sent and started
    // after it.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop", "speed -2", "audio off", "start"}));
    EXPECT_TRUE(form().btPlayBackwards->isChecked());
    EXPECT_FALSE(form().btPlayForward->isChecked());

    controller.calls.clear();
    panel->speedControl().setSpeed(-1);  // "Back slow"
    EXPECT_EQ(form().tbSpeed->toolTip(), "Back slow");
    form().btPlayForward->click();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop", "speed 1", "audio off", "start"}));
    EXPECT_TRUE(form().btPlayForward->isChecked());

    controller.calls.clear();
    form().btStop->click();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(form().btPlayForward->isChecked());
    EXPECT_FALSE(form().btPlayBackwards->isChecked());
}

TEST_F(TimelinePanelTest, PlayingStateFollowsController)
{
    // Position 0 is the slowest forward speed, so the forward button must be the one to light up.
    // A test for position > 0 would get this case wrong.
    panel->speedControl().setSpeed(1);  // position 0, "Slow"
    panel->setPlaying(true);
    EXPECT_TRUE(form().btPlayForward->isChecked());
    EXPECT_FALSE(form().btPlayBackwards->isChecked());
    // A speed change during playback has to move the highlight to the other button with no further
    // setPlaying call.
    panel->speedControl().setSpeed(-4);
    EXPECT_TRUE(form().btPlayBackwards->isChecked()) << "the tool tip update shows the direction while playing";
    EXPECT_FALSE(form().btPlayForward->isChecked());
    panel->setPlaying(false);
    EXPECT_FALSE(form().btPlayBackwards->isChecked());
}

// Calling an empty std::function throws std::bad_function_call, so each callback has to be tested
// before use. The buttons still show the chosen direction, and 5.2 rounds to position 5.
TEST_F(TimelinePanelTest, WithoutCallbacksButtonsOnlyChangeTheirLook)
{
    form().btPlayForward->click();
    form().btPlayBackwards->click();
    EXPECT_TRUE(form().btPlayBackwards->isChecked());
    panel->speedControl().jump(5.2);
    EXPECT_EQ(form().tbSpeed->toolTip(), "Fastest");
}

TEST_F(TimelinePanelTest, DragStopsAndReleaseResumesWithAudio)
{
    ControllerRecorder controller(*panel);
    addRows(1);
    mutableState().cameras[0].kindShown["audio"] = true;
    // Code 2 is normal speed and the only row shows audio, so both conditions for sound are met
    // when the drag ends.
    panel->speedControl().setSpeed(2);
    panel->setPlaying(true);
    panel->startCameraDetailDrag(10, 10);
    EXPECT_FALSE(form().btPlayForward->isChecked());
    panel->dragFinished();
    // Audio is switched on before playback starts again. No speed is sent, as the drag doesn't
    // change it, and setPlaying has left no entry because it only takes over the controller's
    // state.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop", "audio on", "start"}));
    EXPECT_TRUE(panel->playing);
    EXPECT_TRUE(form().btPlayForward->isChecked());
}

// The hand a drag shows is the application's cursor: a panel that goes while its drag runs (a layout switch
// by a key or a macro, the pointer never leaving it) gives the arrow back.
TEST_F(TimelinePanelTest, APanelDestroyedDuringADragGivesTheCursorBack)
{
    addRows(1);
    panel->startCameraDetailDrag(10, 10);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    // The override cursor belongs to the application and not to the panel, so deleting the widget
    // alone would leave the closed hand on every window. A null pointer afterwards shows that no
    // override is left.
    panel.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- Display kinds, selection, export

TEST_F(TimelinePanelTest, KindButtonsWithoutRowsOfferToDisable)
{
    // With no rows there is none that hides a kind, so each button counts as checked and offers to
    // disable. The event step buttons follow the opposite rule: they need a row that shows events,
    // and there is none.
    panel->updateDisplayButtons();
    for (QAbstractButton* button : {form().btMotion, form().btEvent, form().btAudio, form().btVideoTag}) {
        EXPECT_TRUE(button->isChecked()) << button->objectName().toStdString();
        EXPECT_TRUE(button->toolTip().startsWith("Disable all")) << button->toolTip().toStdString();
    }
    EXPECT_FALSE(form().btPreviousEvent->isEnabled());
    EXPECT_FALSE(form().btNextEvent->isEnabled());
}

// Two rules meet here. The kind button is checked only if every row shows the kind, while the
// previous and next buttons need a single such row. With one of three rows showing events,
// stepping is enabled and the kind button stays unchecked.
TEST_F(TimelinePanelTest, EventButtonsFollowAnyRowShowingEvents)
{
    addRows(3);
    panel->updateDisplayButtons();
    EXPECT_TRUE(form().btEvent->isChecked());
    form().btEvent->click();  // checked before: off for every row
    for (const TimelineCameraRow& row : state().cameras) {
        // at() throws if the entry is missing, so this also checks that the click kept an "event"
        // entry in every row.
        EXPECT_FALSE(row.kindShown.at("event"));
    }
    EXPECT_FALSE(form().btNextEvent->isEnabled());
    EXPECT_EQ(form().btEvent->toolTip(), "Enable all event display");
    mutableState().cameras[1].kindShown["event"] = true;
    // The rows were changed behind the panel's back, so it has to be told before its buttons can
    // follow.
    panel->cameraDisplayChanged();
    EXPECT_TRUE(form().btNextEvent->isEnabled());
    EXPECT_TRUE(form().btPreviousEvent->isEnabled());
    EXPECT_FALSE(form().btEvent->isChecked());
    // A row that lost a kind's entry counts it as off and gets it back.
    mutableState().cameras[0].kindShown.erase("motion");
    panel->updateDisplayButtons();
    EXPECT_FALSE(form().btMotion->isChecked());
    EXPECT_EQ(state().cameras[0].kindShown.count("motion"), 1u);
}

// Only the bytes A to Z are lowered. The umlaut is two bytes in UTF-8, C3 84, and must pass
// through unchanged, so a search for a capital umlaut doesn't match its small form. In the
// expected text the hex escape ends at r, which is no hex digit.
TEST_F(TimelinePanelTest, FilterTextIsLowerCasedAsciiOnly)
{
    form().searchLine->setText(QString::fromUtf8("GATE Ärea"));
    EXPECT_EQ(state().cameraFilter, "gate \xC3\x84rea");
}

TEST_F(TimelinePanelTest, SelectionIsClampedAndReportedClamped)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    // Both ends lie outside the range by a day and are pulled to its limits. The controller hears
    // the clamped pair, whereas a position request is passed on as it was asked.
    panel->setExportRange(1, kJan15 - 1, kJan15 + 2);
    EXPECT_TRUE(state().exportActive);
    EXPECT_DOUBLE_EQ(state().exportStart, kJan15);
    EXPECT_DOUBLE_EQ(state().exportEnd, kJan15 + 1);
    ASSERT_EQ(controller.selections.size(), 1u);
    EXPECT_EQ(controller.selections[0], std::make_pair(kJan15, kJan15 + 1));
    // The controller sets one end at a time.
    panel->setSelection(true, std::nullopt, kova::TDateTime(kJan15 + 0.5));
    EXPECT_DOUBLE_EQ(state().exportStart, kJan15);
    EXPECT_DOUBLE_EQ(state().exportEnd, kJan15 + 0.5);
}

// With no selection the export button stands for a single image and follows exportImageControl.
// With a selection it stands for a video and follows exportControl. So with only the video right,
// the button is disabled until a selection exists.
TEST_F(TimelinePanelTest, RightsDecideExportButtonAndPanel)
{
    OperatorRights rights("[ExportControl]\n", "", 0);
    rights.exportControl = true;
    rights.exportImageControl = false;
    rights.playbackControl = true;
    panel->setSettings(rights);
    EXPECT_TRUE(panel->isEnabled());
    // setSettings stores the rights; refresh is called before the button states are read.
    panel->refresh();
    EXPECT_FALSE(form().btExport->isEnabled());
    EXPECT_EQ(form().btBookmark->toolTip(), "Create bookmark");
    // Start and end are equal, yet the selection counts as active: the flag decides, not the
    // length.
    panel->setSelection(true, kova::TDateTime(kJan15), kova::TDateTime(kJan15));
    EXPECT_TRUE(form().btExport->isEnabled());
    EXPECT_EQ(form().btBookmark->toolTip(), "Create videotag");
    rights.playbackControl = false;
    rights.liftPrivacyMask = true;
    panel->setSettings(rights);
    EXPECT_FALSE(panel->isEnabled()) << "no PlaybackControl";
    // The flag is atomic, hence load().
    EXPECT_TRUE(panel->loader().withoutPrivacyMask.load());
}

TEST_F(TimelinePanelTest, ExportWaitsOnTimerThenSendsTheFiveValues)
{
    ControllerRecorder controller(*panel);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    mutableState().currentDateTime = kJan15 + 0.5;
    panel->setSelection(true, kova::TDateTime(kJan15 + 0.25), kova::TDateTime(kJan15 + 0.75));
    OperatorRights rights("", "", 0);
    rights.exportControl = true;
    rights.playbackControl = true;
    panel->setSettings(rights);
    panel->refresh();
    // The spy is set up before the click so that the timeout can't be missed. The 20000 ms passed
    // to wait() is only an upper limit; it returns as soon as the signal has come.
    QSignalSpy waited(&panel->exportButtons().delay(), &QTimer::timeout);
    form().btExport->click();
    EXPECT_TRUE(controller.calls.empty()) << "nothing before the wait";
    EXPECT_TRUE(panel->exportButtons().delay().isActive());
    EXPECT_EQ(panel->exportButtons().delay().interval(), 250);
    ASSERT_TRUE(waited.wait(20000));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"export video"}));
    // The export gets the whole range, the current position and the two selection markers. All
    // five lie in distinct places, so mixing up any two of them would show.
    EXPECT_DOUBLE_EQ(controller.exported.rangeStart.value(), kJan15);
    EXPECT_DOUBLE_EQ(controller.exported.rangeEnd.value(), kJan15 + 1);
    EXPECT_DOUBLE_EQ(controller.exported.position.value(), kJan15 + 0.5);
    EXPECT_DOUBLE_EQ(controller.exported.markerStart.value(), kJan15 + 0.25);
    EXPECT_DOUBLE_EQ(controller.exported.markerEnd.value(), kJan15 + 0.75);

    // Bookmark with a selection and no video-tag callback: nothing after the wait.
    panel->exportButtons().onCreateVideoTag = nullptr;
    controller.calls.clear();
    form().btBookmark->click();
    ASSERT_TRUE(waited.wait(20000));
    EXPECT_TRUE(controller.calls.empty());

    // Without a selection the same button makes a plain bookmark. The list needs no clearing, as
    // it was just found empty.
    panel->setSelection(false, std::nullopt, std::nullopt);
    form().btBookmark->click();
    ASSERT_TRUE(waited.wait(20000));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"bookmark"}));
}

// The panel is destroyed while the export wait could still be running. The recorder outlives it
// here and would show a late call.
TEST_F(TimelinePanelTest, PanelGoneDuringExportWaitDoesNothing)
{
    ControllerRecorder controller(*panel);
    form().btExport->click();
    panel.reset();
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy done(&later, &QTimer::timeout);
    // Twice the export delay, 500 ms, so a timeout that outlived the panel would have come by
    // then.
    later.start(2 * TimelineExportButtons::kDelayMs);
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(controller.calls.empty());
}

// ---- Saved state

TEST_F(TimelinePanelTest, StateRoundTripsThroughTheCache)
{
    addRows(2);
    mutableState().rangeStart = kJan15;
    mutableState().rangeEnd = kJan15 + 1;
    panel->setZoomIndex(9);
    panel->speedControl().setSpeed(-3);
    panel->setSelection(true, kova::TDateTime(kJan15 + 0.1), kova::TDateTime(kJan15 + 0.2));
    mutableState().cameras[1].showThumbnails = true;
    mutableState().cameras[1].kindShown["audio"] = true;
    panel->saveState();
    const auto& record = PanelStateCache::instance().timelines.at(panel->tag);
    EXPECT_EQ(record.zoomIndex, 9);
    EXPECT_EQ(record.speed, -3);

    TfoViewerPanelTimeline other;
    // The tag is the key of the cache record. With the same tag the second panel reads what the
    // first one saved.
    other.tag = panel->tag;
    ControllerRecorder controller(other);
    auto& rows = const_cast<TimelineViewState&>(other.timelineState());
    rows.cameras = state().cameras;
    rows.rangeStart = kJan15;
    rows.rangeEnd = kJan15 + 1;
    // The rows were copied with the first panel's settings. They are put back to defaults, so
    // thumbnails and audio found later can only come from the cache.
    for (TimelineCameraRow& row : rows.cameras) {
        row.showThumbnails = false;
        row.kindShown = TimelineCameraRow().kindShown;
    }
    // Moves the slider off the saved index, so that the 9 expected below must come from restoring.
    other.form->slZoomFactor->setValue(7);
    other.restoreState();
    EXPECT_EQ(other.form->slZoomFactor->value(), 9);
    EXPECT_EQ(other.timelineState().scale, 30);
    EXPECT_EQ(other.form->tbSpeed->value(), -3);
    EXPECT_TRUE(other.timelineState().exportActive);
    EXPECT_DOUBLE_EQ(other.timelineState().exportStart, kJan15 + 0.1);
    // Restoring reports the selection to the controller once but keeps the speed to itself.
    ASSERT_EQ(controller.selections.size(), 1u);
    EXPECT_TRUE(controller.calls.empty()) << "the speed is not reported";
    EXPECT_TRUE(other.timelineState().cameras[1].showThumbnails);
    EXPECT_TRUE(other.timelineState().cameras[1].kindShown.at("audio"));
    // Only the second of the two rows shows audio, and the kind button needs all of them.
    EXPECT_FALSE(other.form->btAudio->isChecked());
}

// Restoring without a saved record differs from a newly built panel: zoom index 7 gives scale 120
// instead of 900, and the speed slider goes to 0, "Slow", instead of 1.
TEST_F(TimelinePanelTest, NewRecordHasDefaultsAndOneZeroEndRestoresNoSelection)
{
    panel->restoreState();
    EXPECT_EQ(form().slZoomFactor->value(), 7);
    EXPECT_EQ(state().scale, 120);
    EXPECT_EQ(form().tbSpeed->value(), 0);

    auto& record = PanelStateCache::instance().timelines[panel->tag];
    record.exportStart = kJan15;
    // Zero means not set. A selection is restored only if both ends are set, so this half
    // selection must neither become active nor reach the controller.
    record.exportEnd = 0;
    ControllerRecorder controller(*panel);
    panel->restoreState();
    EXPECT_FALSE(state().exportActive);
    EXPECT_TRUE(controller.selections.empty());
}

// ---- Lifetime and visibility

TEST_F(TimelinePanelTest, DestructionTellsTheLayoutUnlessCallbacksWereCleared)
{
    int told = 0;
    // The address is kept beforehand because unique_ptr::reset() clears its pointer before it
    // deletes the object; inside the callback panel.get() would already be null.
    TfoViewerPanelTimeline* const first = panel.get();
    panel->onDestroyed = [&](TfoViewerPanelTimeline* gone) {
        // Only the address is compared. The panel is being destroyed at this point, so the
        // callback must not use it as a working panel.
        EXPECT_EQ(gone, first);
        ++told;
    };
    panel.reset();
    EXPECT_EQ(told, 1);

    panel = std::make_unique<TfoViewerPanelTimeline>();
    panel->onDestroyed = [&](TfoViewerPanelTimeline*) { ++told; };
    // After clearCallbacks the second panel goes silently and the count stays at 1. An owner that
    // goes first can use this to avoid being called back.
    panel->clearCallbacks();
    panel.reset();
    EXPECT_EQ(told, 1);
}

TEST_F(TimelinePanelTest, EditModeEmptiesRowsAndHidesTheFrames)
{
    addRows(2);
    // isVisible() is true only if all parents are shown too. Without show() the checks for hidden
    // frames would hold no matter what edit mode did.
    panel->show();
    panel->setEditMode(true);
    EXPECT_TRUE(state().cameras.empty());
    EXPECT_FALSE(form().mainFrame->isVisible());
    EXPECT_FALSE(panel->ribbonView().isVisible());
    panel->setEditMode(false);
    EXPECT_TRUE(form().toolFrame->isVisible());
    // Leaving edit mode brings back the frames but not the rows; they have to be supplied again.
    EXPECT_TRUE(state().cameras.empty());
}

TEST_F(TimelinePanelTest, LoadingFlagOfUnknownCameraChangesNothing)
{
    addRows(2);
    panel->setCameraLoading(7, 2, true);
    EXPECT_TRUE(state().cameras[1].loading);
    EXPECT_TRUE(panel->cameraListView().loaderRunning());
    // No row has server 9 and device 9, so the call must be ignored. The indicator has to go on
    // running, because device 2 is still loading.
    panel->setCameraLoading(9, 9, false);
    EXPECT_TRUE(panel->cameraListView().loaderRunning());
    panel->setCameraLoading(7, 2, false);
    EXPECT_FALSE(panel->cameraListView().loaderRunning());
}

// The scroll position is set by code here and not by the user, and this must clear the queue as
// well, so that no images are loaded for rows that may have left the view. Two different seconds
// are queued, so a single removal wouldn't be enough.
TEST_F(TimelinePanelTest, ScrollDropsQueuedThumbnailsEvenWhenThePanelScrolls)
{
    auto& loader = panel->loader();
    // No server list: the loader thread drops what it takes, so the queue is checked before it runs.
    panel->setVerticalScrollRange(300, 30);
    loader.queueImage(7, 1, kJan15, kJan15 + kSecond);
    loader.queueImage(7, 1, kJan15 + kSecond, kJan15 + 2 * kSecond);
    panel->setVerticalScrollValue(60);
    EXPECT_EQ(loader.queuedCount(), 0);
}

TEST_F(TimelinePanelTest, RepaintOnlyOnTheTickAfterARequest)
{
    int detailPaints = 0;
    int otherPaints = 0;
    panel->resize(900, 300);
    panel->show();
    // A window that isn't exposed gets no paint events, so every later wait for a paint would run
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // With the timer stopped, ticks come only from the calls below. Otherwise the one-second tick
    // could use up a request between two steps.
    panel->repaintTimer().stop();
    PaintCounter detailCounter(detailPaints);
    PaintCounter otherCounter(otherPaints);
    // The view's drawing surface covers it and takes its paints.
    panel->cameraDetailView().findChild<QWidget*>(QStringLiteral("cameraTime"))->installEventFilter(&detailCounter);
    QWidget* other = form().frCameraList;
    other->installEventFilter(&otherCounter);
    // Everything pending is painted in one pass of the window: a paint of another widget marks that pass.
    const auto syncPaints = [&] {
        const int before = otherPaints;
        other->update();
        return QTest::qWaitFor([&] { return otherPaints > before; }, 20000);
    };
    // Whatever showing asked for is painted first.
    panel->systemTimerTick();
    ASSERT_TRUE(syncPaints());
    detailPaints = 0;
    panel->systemTimerTick();
    ASSERT_TRUE(syncPaints());
    EXPECT_EQ(detailPaints, 0) << "nothing asked for a repaint";
    // The second request must add nothing, since a request only marks that the next tick has to
    // repaint.
    panel->requestRepaint();
    panel->requestRepaint();
    panel->systemTimerTick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return detailPaints > 0; }, 20000));
    // A tick without a new request checks that the earlier one was used up. If it were still
    // pending, the count would reach 2.
    panel->systemTimerTick();
    ASSERT_TRUE(syncPaints());
    EXPECT_EQ(detailPaints, 1) << "two requests, one tick: one repaint";
}

// ---- Event colours and the user schemes

class RecordingSchemes : public IUserSchemeService {
public:
    void subscribe() override { calls.push_back("subscribe"); }
    void unsubscribe() override { calls.push_back("unsubscribe"); }
    int getUserSchemeIndex(const std::string& id) const override
    {
        for (size_t row = 0; row < ids.size(); ++row) {
            if (ids[row] == id) {
                return static_cast<int>(row);
            }
        }
        // An unknown id gives the number of rows, one past the last valid index, and not -1.
        // Callers have to compare the result with rowCount().
        return static_cast<int>(ids.size());
    }
    int rowCount() const override { return static_cast<int>(ids.size()); }
    std::vector<std::string> columnNames() const override { return columns; }
    QVariant displayData(int row, int column) const override
    {
        // The bounds are checked while the values are still signed, since the casts below would
        // turn -1 into a huge index.
        if (row < 0 || row >= rowCount() || column < 0 || column >= static_cast<int>(columns.size())) {
            return QVariant();
        }
        // The value names its own cell, such as "scheme-b:connection", so a test can tell which
        // row and column were read.
        return QString::fromStdString(ids[static_cast<size_t>(row)] + ":" + columns[static_cast<size_t>(column)]);
    }

    std::vector<std::string> ids{"scheme-a", "scheme-b"};
    std::vector<std::string> columns{"id", "type", "href", "name"};
    std::vector<std::string> calls;
};

// The order is part of the contract, as the colours are also looked up by index. The letter case
// of the values counts too: the comparison is exact, and the table mixes small and capital hex
// digits.
TEST_F(TimelinePanelTest, DefaultsAreTheTwentySixKinds)
{
    const auto colours = TimelineEventColourScheme::defaultEventColours();
    ASSERT_EQ(colours.size(), 26u);
    EXPECT_EQ(colours.front(), std::make_pair(std::string("connection"), std::string("#000000")));
    EXPECT_EQ(colours[2].second, "#e51837");
    EXPECT_EQ(colours[18], std::make_pair(std::string("temperature"), std::string("#8B4513")));
    EXPECT_EQ(colours.back(), std::make_pair(std::string("licenseplatespeed"), std::string("#1E5945")));
}

TEST_F(TimelinePanelTest, SchemeColoursByColumnAndMissingOneEmpty)
{
    auto schemes = std::make_shared<RecordingSchemes>();
    for (const auto& [kind, colour] : TimelineEventColourScheme::defaultEventColours()) {
        // The kinds come after four columns that hold no colours, and one kind is left out. A
        // lookup by position instead of by name would return the wrong cells.
        if (kind != "alarm") {
            schemes->columns.push_back(kind);
        }
    }
    panel->eventColourScheme().setService(schemes);
    panel->eventColourScheme().userSchemeId = "scheme-b";
    // Other messages must not trigger a read of the scheme. The colours stay at their defaults
    // although a service and a valid id are set.
    panel->eventColourScheme().onError(1, 2, "something else");
    EXPECT_EQ(panel->eventColourScheme().eventColours(), TimelineEventColourScheme::defaultEventColours());
    // Despite its name, onError with code 0 and this text is the notice that the schemes have been
    // loaded, and it makes the panel read its colours.
    panel->eventColourScheme().onError(0, 1, "load model 'userschemes'");
    const auto& colours = panel->eventColourScheme().eventColours();
    ASSERT_EQ(colours.size(), 26u);
    EXPECT_EQ(colours[0].second, "scheme-b:connection");
    // A missing field leaves an empty colour and doesn't fall back to the default. The entry
    // itself stays, so the kinds after it keep their indexes.
    EXPECT_EQ(colours[1].second, "") << "the scheme has no alarm field";
    EXPECT_EQ(colours[25].second, "scheme-b:licenseplatespeed");

    // For this id the service returns 2, which equals its row count and so is no valid row. The
    // colours read from scheme-b have to give way to the defaults, and the same goes for an empty
    // id below.
    panel->eventColourScheme().userSchemeId = "unknown";
    panel->eventColourScheme().onError(0, 1, "load model 'userschemes'");
    EXPECT_EQ(panel->eventColourScheme().eventColours(), TimelineEventColourScheme::defaultEventColours());
    panel->eventColourScheme().userSchemeId.clear();
    panel->eventColourScheme().onError(0, 1, "load model 'userschemes'");
    EXPECT_EQ(panel->eventColourScheme().eventColours(), TimelineEventColourScheme::defaultEventColours());
}

// Setting the service on a hidden panel must not subscribe; the list would then have one entry
// more. Each hide ends the subscription of the show before it.
TEST_F(TimelinePanelTest, ShowingSubscribesAndHidingUnsubscribes)
{
    auto schemes = std::make_shared<RecordingSchemes>();
    panel->eventColourScheme().setService(schemes);
    panel->show();
    panel->hide();
    panel->show();
    EXPECT_EQ(schemes->calls, (std::vector<std::string>{"subscribe", "unsubscribe", "subscribe"}));
}

TEST_F(TimelinePanelTest, PostedFunctionsRunOnTheUiThread)
{
    bool ran = false;
    // Only the call to post happens on the second thread. If the function ran there directly, the
    // thread comparison would fail, ran would stay false and the wait would run out.
    std::thread other(
        [&] { panel->eventColourScheme().post([&] { ran = QThread::currentThread() == panel->thread(); }); });
    other.join();
    // Waiting processes events, and that is when the posted function gets to run. ran is written
    // and read on the same thread, so it needs no lock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 20000));
}

}  // namespace timeline_panel_test
