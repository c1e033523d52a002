#include "client/viewer/controls/playback_form.h"

#include "tests/foundation/time_zone_fixture.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;
using namespace panels_test;

namespace {

// 2024-06-01 12:00 UTC and a day before and after, as day counts.
constexpr double kPlaybackNoon = 45444.5;

class PlaybackFormTest : public ::testing::Test, public WithApp {
protected:
    PlaybackFormTest()
    {
        form.clock = [] { return kova::TDateTime(kPlaybackNoon); };
        form.onPlaybackSpeedChanged = [this](int speed) { speeds.push_back(speed); };
        form.onPlaybackDateTimeChanged = [this](const kova::TDateTime& t) { positions.push_back(t.value()); };
        form.onNextFrame = [this] { ++nextFrames; };
        form.onStopPlayback = [this] { ++stops; };
        form.onExportStartChanged = [this](const kova::TDateTime& t) {
            exportCalls.push_back("start " + std::to_string(t.value()));
        };
        form.onExportStopChanged = [this](const kova::TDateTime& t) {
            exportCalls.push_back("stop " + std::to_string(t.value()));
        };
    }

    template <typename T>
    T* child(const char* name)
    {
        return form.findChild<T*>(name);
    }

    TfoPlayback form;
    std::vector<int> speeds;
    std::vector<double> positions;
    std::vector<std::string> exportCalls;
    int nextFrames = 0;
    int stops = 0;
};

struct SpeedRow {
    int slider;
    int speed;
    const char* name;
};

void PrintTo(const SpeedRow& p, std::ostream* out)
{
    *out << p.slider;
}

class PlaybackSpeedTableTest : public ::testing::TestWithParam<SpeedRow>, public WithApp {};

TEST_P(PlaybackSpeedTableTest, SliderValueSpeedAndName)
{
    TfoPlayback form;
    std::vector<int> speeds;
    form.onPlaybackSpeedChanged = [&](int speed) { speeds.push_back(speed); };
    EXPECT_EQ(TfoPlayback::speedName(GetParam().slider), QString::fromUtf8(GetParam().name));
    form.on_tbSpeed_sliderMoved(GetParam().slider);
    EXPECT_EQ(speeds, std::vector<int>{GetParam().speed});
    // The controller's speed puts the slider back at the same value, without a report. (The label keeps
    // its form text until the value first changes.)
    form.setPlaybackSpeed(GetParam().speed == 9 ? 1 : 9);
    form.setPlaybackSpeed(GetParam().speed);
    EXPECT_EQ(form.findChild<QSlider*>("tbSpeed")->value(), GetParam().slider);
    EXPECT_EQ(form.findChild<QLabel*>("laSpeed")->text(), QString::fromUtf8(GetParam().name));
    EXPECT_EQ(speeds.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PlaybackSpeedTableTest,
    ::testing::Values(SpeedRow{0, 1, "Slow"}, SpeedRow{1, 2, "Normal"}, SpeedRow{2, 3, "Fast (fine)"},
                      SpeedRow{3, 4, "Fast"}, SpeedRow{4, 5, "Faster"}, SpeedRow{5, 6, "Fastest"},
                      SpeedRow{6, 7, "Skip"}, SpeedRow{7, 8, "Skip many"}, SpeedRow{8, 9, "Skip more"},
                      SpeedRow{-1, -1, "Back slow"}, SpeedRow{-2, -2, "Back normal"},
                      SpeedRow{-3, -3, "Back fast (fine)"}, SpeedRow{-4, -4, "Back fast"},
                      SpeedRow{-5, -5, "Back faster"}, SpeedRow{-6, -6, "Back fastest"}, SpeedRow{-7, -7, "Skip back"},
                      SpeedRow{-8, -8, "Skip back many"}, SpeedRow{-9, -9, "Skip back more"}),
    [](const ::testing::TestParamInfo<SpeedRow>& info) {
        return (info.param.slider < 0 ? "minus_" : "plus_") + std::to_string(std::abs(info.param.slider));
    });

TEST_F(PlaybackFormTest, OutOfTableValuesShowSlow)
{
    EXPECT_EQ(TfoPlayback::speedName(9), QStringLiteral("Slow"));
    EXPECT_EQ(TfoPlayback::speedName(-10), QStringLiteral("Slow"));
    EXPECT_EQ(child<QLabel>("laSpeed")->text(), QStringLiteral("Skip 1000ms"));
}

TEST_F(PlaybackFormTest, PlayButtonsMirrorTheSpeedDirection)
{
    form.setPlaybackSpeed(-2);  // "Back normal"
    form.on_btPlayForward_clicked();
    form.setPlaybackSpeed(2);  // "Normal"
    form.on_btPlayBackward_clicked();
    EXPECT_EQ(speeds, (std::vector<int>{2, -2}));
    EXPECT_TRUE(child<QPushButton>("btPlayBackward")->isChecked());
    EXPECT_FALSE(child<QPushButton>("btPlayForward")->isChecked());
}

TEST_F(PlaybackFormTest, HoldingNextFrameStepsFromTheTimerAndOnceMoreOnRelease)
{
    QPushButton* next = child<QPushButton>("btNextFrame");
    QTest::mousePress(next, Qt::LeftButton);
    ASSERT_TRUE(form.repeatTimer()->isActive());
    EXPECT_EQ(form.repeatTimer()->interval(), 400);
    EXPECT_EQ(nextFrames, 0);
    // One second held: the timer runs out at 400 and 800 ms.
    QMetaObject::invokeMethod(form.repeatTimer(), "timeout");
    QMetaObject::invokeMethod(form.repeatTimer(), "timeout");
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_EQ(nextFrames, 3);
    EXPECT_FALSE(form.repeatTimer()->isActive());
    // After the release the timer changes nothing.
    QMetaObject::invokeMethod(form.repeatTimer(), "timeout");
    EXPECT_EQ(nextFrames, 3);

    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(nextFrames, 4);
}

// Every step button repeats its own step while held, after stopping playback, and the repeat follows the
// button pressed last.
TEST_F(PlaybackFormTest, EachHeldStepButtonRepeatsItsOwnStep)
{
    std::vector<std::string> steps;
    form.onNextFrame = [&] { steps.push_back("next frame"); };
    form.onNextBlock = [&] { steps.push_back("next block"); };
    form.onPreviousFrame = [&] { steps.push_back("previous frame"); };
    form.onPreviousBlock = [&] { steps.push_back("previous block"); };
    const std::pair<const char*, const char*> buttons[] = {{"btNextFrame", "next frame"},
                                                           {"btNextBlock", "next block"},
                                                           {"btPreviousFrame", "previous frame"},
                                                           {"btPreviousBlock", "previous block"}};
    for (const auto& [name, step] : buttons) {
        SCOPED_TRACE(name);
        steps.clear();
        stops = 0;
        QPushButton* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(stops, 1) << "a held step stops playback first";
        QMetaObject::invokeMethod(form.repeatTimer(), "timeout");
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(steps, (std::vector<std::string>{step, step}));
        EXPECT_FALSE(form.repeatTimer()->isActive());
    }

    // A second button pressed while the first is held takes the repeat over.
    steps.clear();
    QTest::mousePress(child<QPushButton>("btNextFrame"), Qt::LeftButton);
    QTest::mousePress(child<QPushButton>("btPreviousBlock"), Qt::LeftButton);
    QMetaObject::invokeMethod(form.repeatTimer(), "timeout");
    EXPECT_EQ(steps, (std::vector<std::string>{"previous block"}));
    QTest::mouseRelease(child<QPushButton>("btPreviousBlock"), Qt::LeftButton);
    EXPECT_FALSE(form.repeatTimer()->isActive());
}

TEST_F(PlaybackFormTest, ANewRangeMovesThePositionToItsEndAndReportsItOnce)
{
    form.initialize();  // position: noon
    positions.clear();
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 2), kova::TDateTime(kPlaybackNoon - 1));
    EXPECT_EQ(positions, std::vector<double>{kPlaybackNoon - 1});
    EXPECT_EQ(form.playbackPosition().value(), kPlaybackNoon - 1);
}

TEST_F(PlaybackFormTest, LabelsFollowEveryChangeOfRangeAndPosition)
{
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon));
    const QString start = child<QLabel>("laStartDateTime")->text();
    const QString end = child<QLabel>("laEndDateTime")->text();
    const QString current = child<QLabel>("laCurrentDateTime")->text();
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 2), kova::TDateTime(kPlaybackNoon + 1));
    EXPECT_NE(child<QLabel>("laStartDateTime")->text(), start);
    EXPECT_EQ(child<QLabel>("laEndDateTime")->text(), end);
    form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon + 2));  // extends the recordings
    EXPECT_NE(child<QLabel>("laEndDateTime")->text(), end);
    EXPECT_NE(child<QLabel>("laCurrentDateTime")->text(), current);
    EXPECT_EQ(child<QLabel>("laCurrentDateTime")->text(),
              QString::fromStdString(kova::TDateTime(kPlaybackNoon + 2).utcToLocal().toString(1)));
}

TEST_F(PlaybackFormTest, APositionAfterTheEndExtendsTheRecordings)
{
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon));
    form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon + 0.25));
    EXPECT_EQ(form.recordingsEndTime().value(), kPlaybackNoon + 0.25);
    positions.clear();
    form.jumpDate(2000);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions[0], kPlaybackNoon + 0.25, 1e-9);
}

TEST_F(PlaybackFormTest, TheControllersEchoDuringAReportIsNotApplied)
{
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.onPlaybackDateTimeChanged = [this](const kova::TDateTime& t) {
        positions.push_back(t.value());
        form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon - 0.5));  // ignored
    };
    form.jumpDate(1000);
    EXPECT_NEAR(form.playbackPosition().value(), kPlaybackNoon, 1e-9);
}

TEST_F(PlaybackFormTest, ExportStartWithoutEndAlsoSetsTheEndAndTheOtherWayRound)
{
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon));
    form.on_btSetExportStart_clicked();
    EXPECT_EQ(exportCalls, (std::vector<std::string>{"stop " + std::to_string(kPlaybackNoon + 1),
                                                     "start " + std::to_string(kPlaybackNoon)}));
    exportCalls.clear();
    form.setExportStart(kova::TDateTime(kPlaybackNoon + 0.5));
    form.on_btSetExportStop_clicked();  // the position is before the start
    EXPECT_EQ(exportCalls, (std::vector<std::string>{"start " + std::to_string(kPlaybackNoon - 1),
                                                     "stop " + std::to_string(kPlaybackNoon)}));
}

TEST_F(PlaybackFormTest, TheExportRecordHoldsTheMarkersOnlyWithTheRangeShown)
{
    std::vector<ExportVideoData> handed;
    form.onExportVideo = [&](ExportVideoData* data) { handed.push_back(*data); };
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.setExportStart(kova::TDateTime(kPlaybackNoon - 0.5));
    form.setExportStop(kova::TDateTime(kPlaybackNoon + 0.5));
    form.on_btExportVideo_clicked();
    child<QPushButton>("btShowExportRange")->setChecked(true);
    form.on_btExportVideo_clicked();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].rangeStart.value(), kPlaybackNoon - 1);
    EXPECT_EQ(handed[0].markerStart.value(), 0.0);
    EXPECT_EQ(handed[0].markerEnd.value(), 0.0);
    EXPECT_EQ(handed[1].markerStart.value(), kPlaybackNoon - 0.5);
    EXPECT_EQ(handed[1].markerEnd.value(), kPlaybackNoon + 0.5);
}

TEST_F(PlaybackFormTest, TheGrooveIsAccentOnlyWhileTheExportControlsShow)
{
    form.initialize();
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.setExportStart(kova::TDateTime(kPlaybackNoon - 1));
    form.setExportStop(kova::TDateTime(kPlaybackNoon + 1));
    QSlider* days = child<QSlider>("tbDateTime");
    EXPECT_EQ(days->styleSheet(), QStringLiteral("QSlider::groove:horizontal { background: #2A2A2A; }"));
    QTest::mouseClick(child<QPushButton>("btShowExportRange"), Qt::LeftButton);
    EXPECT_EQ(days->styleSheet(), QStringLiteral("QSlider::groove:horizontal { background: #C2CD23; }"));
    EXPECT_TRUE(days->toolTip().startsWith(QStringLiteral("Export start time: ")));
    QTest::mouseClick(child<QPushButton>("btShowExportRange"), Qt::LeftButton);
    EXPECT_EQ(days->styleSheet(), QStringLiteral("QSlider::groove:horizontal { background: #2A2A2A; }"));
}

struct GrooveRow {
    double g;
    double h;
    const char* style;
};

void PrintTo(const GrooveRow& p, std::ostream* out)
{
    *out << p.g << "/" << p.h;
}

// Gradient stops are written as "%g" would, but never with the locale's decimal comma.
class PlaybackGroove_numbers : public ::testing::TestWithParam<GrooveRow> {};

TEST_P(PlaybackGroove_numbers, StopsWithSixSignificantDigits)
{
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    EXPECT_EQ(TfoPlayback::grooveStyle(GetParam().g, GetParam().h).toStdString(), GetParam().style);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlaybackGroove_numbers,
    ::testing::Values(
        GrooveRow{0, 100, "QSlider::groove:horizontal { background: #C2CD23; }"},
        GrooveRow{-3, 140, "QSlider::groove:horizontal { background: #C2CD23; }"},
        GrooveRow{0, 25,
                  "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, "
                  "y2:0.5, stop:0 rgba(194, 205, 35, 255), stop:0.25 rgba(194, 205, 35, 255), "
                  "stop:0.25001 rgba(42, 42, 42, 255), stop:1 rgba(42, 42, 42, 255)); }"},
        GrooveRow{12.5, 100,
                  "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
                  "stop:0 rgba(42, 42, 42, 255), stop:0.125 rgba(42, 42, 42, 255), stop:0.12501 rgba(194, 205, 35, "
                  "255), stop:1 rgba(194, 205, 35, 255)); }"},
        GrooveRow{100.0 / 3, 200.0 / 3,
                  "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
                  "stop:0 rgba(42, 42, 42, 255), stop:0.333333 rgba(42, 42, 42, 255), stop:0.333343 rgba(194, 205, "
                  "35, 255), stop:0.666667 rgba(194, 205, 35, 255), stop:0.666677 rgba(42, 42, 42, 255), stop:1 "
                  "rgba(42, 42, 42, 255)); }"},
        GrooveRow{0.0001, 99.9999,
                  "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
                  "stop:0 rgba(42, 42, 42, 255), stop:1e-06 rgba(42, 42, 42, 255), stop:1.1e-05 rgba(194, 205, 35, "
                  "255), stop:0.999999 rgba(194, 205, 35, 255), stop:1.00001 rgba(42, 42, 42, 255), stop:1 "
                  "rgba(42, 42, 42, 255)); }"}),
    [](const ::testing::TestParamInfo<GrooveRow>& info) { return "row_" + std::to_string(info.index); });

// The hour that repeats when daylight saving time ends: in Berlin 2024-10-27 02:00-03:00 local time comes
// twice (00:00-01:00 and 01:00-02:00 UTC).
class PlaybackDstTest : public PlaybackFormTest {
protected:
    // The C runtime's zone and ICU's default (which the repeated-hour test reads), restored afterwards.
    vexor::test::ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(PlaybackDstTest, TheHourButtonsShowOnlyInTheRepeatedHour)
{
    QPushButton* former = child<QPushButton>("btSelectFormerHour");
    QPushButton* latter = child<QPushButton>("btSelectLatterHour");
    kova::TDateTime dayStart;
    dayStart.encodeDateTime(2024, 10, 27, 0, 0, 0, 0);
    struct Moment {
        double hoursUtc;
        bool shown;
    };
    for (const Moment& moment : {Moment{-0.5, false}, Moment{0.5, true}, Moment{1.5, true}, Moment{2.5, false}}) {
        form.setPlaybackDateTime(dayStart + moment.hoursUtc / 24);
        EXPECT_EQ(!former->isHidden(), moment.shown) << moment.hoursUtc;
        EXPECT_EQ(!latter->isHidden(), moment.shown) << moment.hoursUtc;
    }
    QTest::mouseClick(latter, Qt::LeftButton);
    EXPECT_TRUE(latter->isChecked());
    EXPECT_FALSE(former->isChecked());
}

TEST_F(PlaybackFormTest, StripLooksAsTheStyleSheetSays)
{
    QWidget window;
    window.setStyleSheet(styleSheetText());
    form.setParent(&window);
    form.resize(718, 175);
    window.resize(718, 175);
    form.initialize();
    form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
    form.setExportStart(kova::TDateTime(kPlaybackNoon - 1));
    form.setExportStop(kova::TDateTime(kPlaybackNoon + 1));
    window.show();
    QTest::mouseClick(child<QPushButton>("btShowExportRange"), Qt::LeftButton);
    const QImage image = form.grab().toImage();
    saveScreenshot(image, "playback_strip");
    // The recordings' first and last times stand whole in their frames, no text over another.
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&window);
    EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    EXPECT_FALSE(child<QLabel>("laStartDateTime")->text().isEmpty());
    EXPECT_EQ(pixelAt(image, 0, 100), QColor("#262626"));
    EXPECT_EQ(pixelAt(image, 717, 100), QColor("#747474"));
    EXPECT_EQ(pixelAt(image, 300, 174), QColor("#747474"));
    // Somewhere along the recordings slider's groove the accent shows.
    QSlider* days = child<QSlider>("tbDateTime");
    const QPoint centre = days->mapTo(&form, QPoint(days->width() / 4, days->height() / 2));
    bool accent = false;
    for (int dy = -4; dy <= 4 && !accent; ++dy) {
        accent = pixelAt(image, centre.x(), centre.y() + dy) == QColor("#c2cd23");
    }
    EXPECT_TRUE(accent);
    form.setParent(nullptr);
}

// The strip as the exported player shows it under its full view (1870 x 175 beside the live menu) and as a
// layout's panel holds it: the playback position's text, drawn in the middle of its label, stands whole in
// what the label's frames leave visible of it, down to its lowest pixels.
TEST_F(PlaybackFormTest, ThePositionStandsWholeAtEveryWidth)
{
    for (const int width : {718, 1870}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.setStyleSheet(styleSheetText());
        form.setParent(&window);
        form.setGeometry(0, 0, width, 175);
        window.resize(width, 175);
        form.initialize();
        form.setRecordingsRange(kova::TDateTime(kPlaybackNoon - 1), kova::TDateTime(kPlaybackNoon + 1));
        form.setPlaybackDateTime(kova::TDateTime(kPlaybackNoon));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        saveScreenshot(form.grab().toImage(), "playback_strip_" + std::to_string(width));
        auto* position = child<QLabel>("laCurrentDateTime");
        ASSERT_FALSE(position->text().isEmpty());
        const int textHeight = position->fontMetrics().height();
        const int textTop = (position->contentsRect().height() - textHeight) / 2 + position->contentsRect().top();
        const QRect text(position->contentsRect().left(), textTop, position->contentsRect().width(), textHeight);
        const QRect shown = position->visibleRegion().boundingRect();
        EXPECT_TRUE(shown.contains(text)) << "the text's rows " << text.top() << " to " << text.bottom() << ", shown "
                                          << shown.top() << " to " << shown.bottom();
        form.setParent(nullptr);
    }
}

}  // namespace
