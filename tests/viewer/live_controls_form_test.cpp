/*
 * Drives the live controls strip on its own, with no controller behind it, and checks what it
 * reports and how it looks. The fixture plugs recording callbacks into one strip, so a simulated
 * press or a direct slot call ends as an entry in `moves` or `presets`; the cases compare whole
 * lists, which fixes order and number as well as values. The pad cases run once per sample column
 * with a strip of their own. The cases at the end lay the strip out, render it to images and count
 * pixels near a given colour; those that need the style sheet first put the strip into a styled
 * window, and must take it out again.
 */
#include "client/viewer/controls/live_controls_form.h"

#include "common/base/strings/string_list.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include <string>
#include <vector>

using namespace layouts_test;
using namespace panels_test;

namespace {

// One report of the strip, with the zoom enumerator cast to a plain int so that expected lists can
// be written as numbers. By the zoom button case below, 0 comes from zooming in, 2 from zooming
// out and 4 from releasing either button.
struct LiveMove {
    int pan;
    int tilt;
    int zoom;
    bool operator==(const LiveMove& o) const { return pan == o.pan && tilt == o.tilt && zoom == o.zoom; }
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// `LiveMove`; otherwise a failed comparison prints raw bytes in place of the three numbers.
void PrintTo(const LiveMove& move, std::ostream* out)
{
    *out << "(" << move.pan << ", " << move.tilt << ", " << move.zoom << ")";
}

// Both bases are constructed before the members, so `WithApp` is in place when `strip` is built;
// Qt needs its application object before the first widget.
class LiveControlsTest : public ::testing::Test, public WithApp {
protected:
    LiveControlsTest()
    {
        // The callbacks capture `this` and append to members, so the fixture must outlive each
        // event the strip handles.
        strip.onPanTiltZoom = [this](int pan, int tilt, TfoLiveControls::TZoom zoom) {
            moves.push_back({pan, tilt, static_cast<int>(zoom)});
        };
        // Going to a preset and storing one land in the same list under different words, so a case
        // can check the order between the two kinds.
        strip.onPresetExecute = [this](int index) { presets.push_back("go " + std::to_string(index)); };
        strip.onPresetMemory = [this](int index) { presets.push_back("store " + std::to_string(index)); };
    }
    template <typename T>
    T* child(const char* name)
    {
        // `findChild` searches the whole tree below the strip by object name and type. A name or
        // type that does not match yields null, so renaming a child in the form breaks these cases
        // at run time, not when they are built.
        return strip.findChild<T*>(name);
    }

    TfoLiveControls strip;
    std::vector<LiveMove> moves;
    std::vector<std::string> presets;
};

// A pixel position on the pad and the speed it must give. The same pair serves both axes, since
// the test uses `column` once as x and once as y.
struct PadColumn {
    int column;
    int speed;
};

void PrintTo(const PadColumn& p, std::ostream* out)
{
    *out << p.column;
}

class LiveControlsPadTest : public ::testing::TestWithParam<PadColumn>, public WithApp {};

// Press and move are sent with swapped coordinates, so one sample checks pan and tilt. Column 0
// gives (-127, -2, 4) for the press at (0, 50), then (-2, -127, 4) for the move to (50, 0). The
// release gives (0, 0, 4) although the pointer is at (50, 50), where a press would report -2 on
// both axes: the stop comes from letting go, not from the position.
TEST_P(LiveControlsPadTest, ColumnsAndRowsBecomeSpeeds)
{
    TfoLiveControls strip;
    std::vector<LiveMove> moves;
    strip.onPanTiltZoom = [&](int pan, int tilt, TfoLiveControls::TZoom zoom) {
        moves.push_back({pan, tilt, static_cast<int>(zoom)});
    };
    QLabel* pad = strip.findChild<QLabel*>("imPanTilt");
    // The sample columns hold for this size alone: valid positions run from 0 to 100, and a pad of
    // another size would make the expected speeds meaningless.
    ASSERT_EQ(pad->size(), QSize(101, 101));
    sendMouse(*pad, QEvent::MouseButtonPress, QPoint(GetParam().column, 50), Qt::LeftButton, Qt::LeftButton);
    // A Qt move event carries no button of its own; the one held down is in the last argument, the
    // set of pressed buttons.
    sendMouse(*pad, QEvent::MouseMove, QPoint(50, GetParam().column), Qt::NoButton, Qt::LeftButton);
    sendMouse(*pad, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    // For column 50 the first two entries are equal, (-2, -2, 4) twice, so the strip is expected
    // to report a move even when the speeds have not changed.
    const std::vector<LiveMove> expected{{GetParam().speed, -2, 4}, {-2, GetParam().speed, 4}, {0, 0, 4}};
    EXPECT_EQ(moves, expected);
}

// Both ends and the two columns around the middle. The range is not symmetric, -127 to 124, and
// neither middle column gives 0: the speed goes from -2 at 50 to 1 at 51.
INSTANTIATE_TEST_SUITE_P(Pad, LiveControlsPadTest,
                         ::testing::Values(PadColumn{0, -127}, PadColumn{50, -2}, PadColumn{51, 1},
                                           PadColumn{100, 124}),
                         [](const ::testing::TestParamInfo<PadColumn>& info) {
                             // Test names may hold letters, digits and underscores, so the suffix
                             // is built from the column; a speed such as -127 would bring in a
                             // minus sign.
                             return "column_" + std::to_string(info.param.column);
                         });

TEST_F(LiveControlsTest, PositionsOutsideThePadAndMovesWithoutPressAreIgnored)
{
    QLabel* pad = child<QLabel>("imPanTilt");
    sendMouse(*pad, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(moves.empty());
    // The slots are called directly with positions one step beyond an edge: x of 101 and -1, y of
    // -1 and 101. The left button is passed each time, so here the position is the reason for the
    // silence, while the move event above lacks a pressed button.
    strip.on_imPanTilt_mouseDown(Qt::LeftButton, 101, 10);
    strip.on_imPanTilt_mouseMove(Qt::LeftButton, 10, -1);
    strip.on_imPanTilt_mouseMove(Qt::LeftButton, 10, 101);
    strip.on_imPanTilt_mouseMove(Qt::LeftButton, -1, 10);
    EXPECT_TRUE(moves.empty());
}

TEST_F(LiveControlsTest, ZoomButtonsSendZoomAndStop)
{
    // Press and release are sent as separate events because the strip reports on both: zooming
    // lasts as long as the button is held, and the release sends the stop.
    QTest::mousePress(child<QPushButton>("btZoomIn"), Qt::LeftButton);
    QTest::mouseRelease(child<QPushButton>("btZoomIn"), Qt::LeftButton);
    QTest::mousePress(child<QPushButton>("btZoomOut"), Qt::LeftButton);
    QTest::mouseRelease(child<QPushButton>("btZoomOut"), Qt::LeftButton);
    EXPECT_EQ(moves, (std::vector<LiveMove>{{0, 0, 0}, {0, 0, 4}, {0, 0, 2}, {0, 0, 4}}));
}

// An empty combo box has the current index -1. Neither going nor storing may pass that on as a
// preset number.
TEST_F(LiveControlsTest, AnEmptyPresetBoxSendsNothing)
{
    QTest::mouseClick(child<QPushButton>("btPresetExecute"), Qt::LeftButton);
    strip.on_btPresetMemory_clicked();
    EXPECT_TRUE(presets.empty());
    // A preset button still goes to its preset; the empty box keeps no current entry.
    QTest::mouseClick(child<QPushButton>("btPresetOne"), Qt::LeftButton);
    EXPECT_EQ(presets, std::vector<std::string>{"go 0"});
    EXPECT_EQ(child<QComboBox>("cbPresets")->currentIndex(), -1);
}

// Preset numbers count from 0, so the fourth button stands for 3. The click both sends "go 3" and
// moves the box to entry 3, which is why the execute button and the store slot, which take their
// number from the box, then send 3 as well.
TEST_F(LiveControlsTest, PresetButtonsGoToTheirTagAndSelectIt)
{
    strip.setPresets(kova::StringList(std::vector<std::string>{"Door", "Gate", "Yard", "Roof", "Lane"}));
    QTest::mouseClick(child<QPushButton>("btPresetFour"), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>("cbPresets")->currentIndex(), 3);
    QTest::mouseClick(child<QPushButton>("btPresetExecute"), Qt::LeftButton);
    strip.on_btPresetMemory_clicked();
    EXPECT_EQ(presets, (std::vector<std::string>{"go 3", "go 3", "store 3"}));
}

TEST_F(LiveControlsTest, APresetIsSelectedOnlyWhileTheBoxCanBeSeen)
{
    QWidget window;
    // Parented before the window is shown, because Qt hides a widget when its parent changes;
    // shown afterwards, the window brings the strip up with it.
    strip.setParent(&window);
    strip.setPresets(kova::StringList(std::vector<std::string>{"Door", "Gate"}));
    QComboBox* box = child<QComboBox>("cbPresets");
    box->setCurrentIndex(0);
    strip.selectPresetIndex(1);  // the window is hidden
    EXPECT_EQ(box->currentIndex(), 0);
    window.show();
    strip.selectPresetIndex(1);
    EXPECT_EQ(box->currentIndex(), 1);
    // With two entries the valid indexes are 0 and 1. Both 2 and -1 must leave the selection where
    // it is, not clear it.
    strip.selectPresetIndex(2);
    strip.selectPresetIndex(-1);
    EXPECT_EQ(box->currentIndex(), 1);
    // The strip is a member of the fixture, while `window` is destroyed at the end of this body
    // and deletes its children. Without this line the strip would be destroyed twice.
    strip.setParent(nullptr);
}

TEST_F(LiveControlsTest, TraceRecordTogglesItsTextAndSendsTheTraceNumber)
{
    std::vector<std::string> traces;
    strip.onTraceRecordStart = [&](int trace) { traces.push_back("start " + std::to_string(trace)); };
    strip.onTraceRecordStop = [&](int trace) { traces.push_back("stop " + std::to_string(trace)); };
    QPushButton* record = child<QPushButton>("btTraceRecord");
    child<QRadioButton>("rbTrace3")->setChecked(true);
    strip.on_pbPageNextRight_clicked();
    record->click();
    EXPECT_EQ(record->text(), QStringLiteral("Stop Record"));
    // The number is read at the moment of each click, not kept from the start: switching from 3 to
    // 5 during the recording makes the second click report "stop 5".
    child<QRadioButton>("rbTrace5")->setChecked(true);
    record->click();
    EXPECT_EQ(record->text(), QStringLiteral("Start Record"));
    EXPECT_EQ(traces, (std::vector<std::string>{"start 3", "stop 5"}));
}

// The left side has two pages and the right side three, and a button that would lead past the last
// page is disabled. Indicator names count from 1 and page indexes from 0, so `paLeftPageIndex2`
// belongs to index 1.
TEST_F(LiveControlsTest, PageButtonsAndIndicatorsFollowThePage)
{
    QPushButton* backLeft = child<QPushButton>("pbPagePreviousLeft");
    QPushButton* nextLeft = child<QPushButton>("pbPageNextLeft");
    QPushButton* nextRight = child<QPushButton>("pbPageNextRight");
    EXPECT_FALSE(backLeft->isEnabled());
    EXPECT_TRUE(nextLeft->isEnabled());
    nextLeft->click();
    EXPECT_EQ(child<QStackedWidget>("swLeft")->currentIndex(), 1);
    EXPECT_TRUE(backLeft->isEnabled());
    EXPECT_FALSE(nextLeft->isEnabled());
    EXPECT_EQ(child<QFrame>("paLeftPageIndex2")->property("currentPage").toString(), "true");
    EXPECT_EQ(child<QFrame>("paLeftPageIndex1")->property("currentPage").toString(), "false");
    nextRight->click();
    // `click()` does nothing on a disabled button, so the second click reaches index 2 only if the
    // button is still enabled on the middle page.
    nextRight->click();
    EXPECT_EQ(child<QStackedWidget>("swRight")->currentIndex(), 2);
    EXPECT_FALSE(nextRight->isEnabled());
    strip.on_paRightPageIndex1_clicked();
    EXPECT_EQ(child<QStackedWidget>("swRight")->currentIndex(), 0);
    EXPECT_TRUE(nextRight->isEnabled());
}

TEST_F(LiveControlsTest, ToursAndTracesUseTheCheckedNumber)
{
    std::vector<int> tours;
    strip.onStartTour = [&](int tour) { tours.push_back(tour); };
    // No radio button has been touched yet, so this checks the initial choice, tour 1.
    strip.on_btStartTour_clicked();
    child<QRadioButton>("rbTour6")->setChecked(true);
    strip.on_btStartTour_clicked();
    EXPECT_EQ(tours, (std::vector<int>{1, 6}));
}

TEST_F(LiveControlsTest, StripLooksAsTheStyleSheetSays)
{
    QWidget window;
    // The sheet is set on the window and reaches the strip as its child; the colours below are
    // therefore read with the strip inside the window.
    window.setStyleSheet(styleSheetText());
    strip.setParent(&window);
    strip.resize(645, 107);
    window.resize(645, 107);
    window.show();
    const QImage image = strip.grab().toImage();
    saveScreenshot(image, "live_controls_strip");
    // One pixel is taken on each edge, away from the corners: dark on the left and top, light on
    // the right and bottom. At 645 by 107 the last column is 644 and the last row 106.
    EXPECT_EQ(pixelAt(image, 0, 50), QColor("#262626"));
    EXPECT_EQ(pixelAt(image, 300, 0), QColor("#262626"));
    EXPECT_EQ(pixelAt(image, 644, 50), QColor("#747474"));
    EXPECT_EQ(pixelAt(image, 300, 106), QColor("#747474"));
    strip.setParent(nullptr);
}

// The pixels of the picture within a few steps of the colour.
int liveControlsPixelsNear(const QImage& image, const QColor& colour)
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Mostly transparent pixels do not count, and each channel may differ by 24. For the
            // two greys used below the ranges stay apart: #999999 is 153 and takes 129 to 177,
            // #505050 is 80 and takes 56 to 104, so no pixel counts for both.
            found += pixel.alpha() > 128 && std::abs(pixel.red() - colour.red()) <= 24 &&
                             std::abs(pixel.green() - colour.green()) <= 24 &&
                             std::abs(pixel.blue() - colour.blue()) <= 24
                         ? 1
                         : 0;
        }
    }
    return found;
}

// The five preset buttons read as a person counts: 1, 2 and 3 in the first row, 4 and 5 below, each going to
// its own preset.
TEST_F(LiveControlsTest, PresetButtonsReadOneToFiveInRows)
{
    strip.resize(645, 107);
    strip.show();
    // The layout gives the buttons their final places when the strip is shown; positions read
    // earlier could not be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    struct Placed {
        std::string name;
        QPoint at;
    };
    std::vector<Placed> placed;
    for (const char* name : {"btPresetOne", "btPresetTwo", "btPresetThree", "btPresetFour", "btPresetFive"}) {
        auto* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // Translated to strip coordinates, so that buttons with different parents can be compared.
        placed.push_back({name, button->mapTo(&strip, QPoint(0, 0))});
    }
    // Reading order: by row first, then from left to right. Buttons share a row only with exactly
    // equal y, so a shift of one pixel changes the order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    std::vector<std::string> reading;
    for (const Placed& button : placed) {
        reading.push_back(button.name);
    }
    EXPECT_EQ(reading, (std::vector<std::string>{"btPresetOne", "btPresetTwo", "btPresetThree", "btPresetFour",
                                                 "btPresetFive"}));
    // The list is sorted by y, so equal values at 0 and 2 put the button between them in the same
    // row too.
    EXPECT_EQ(placed[0].at.y(), placed[2].at.y()) << "1 to 3 in one row";
    EXPECT_EQ(placed[3].at.y(), placed[4].at.y()) << "4 and 5 in the next";
    EXPECT_GT(placed[3].at.y(), placed[0].at.y());
    // Clicked in the order found on the screen, which ties each place to the preset number it
    // sends. No preset names are loaded, and the buttons send their numbers all the same.
    for (const Placed& button : placed) {
        child<QPushButton>(button.name.c_str())->click();
    }
    EXPECT_EQ(presets, (std::vector<std::string>{"go 0", "go 1", "go 2", "go 3", "go 4"}));
}

// Every button of the strip shows a picture of its own, grey, and the same dimmed while it is disabled: an
// operator tells preset 2 from home and zoom from focus by their faces, not only by their tool tips.
TEST_F(LiveControlsTest, EveryButtonShowsAPictureOfItsOwnDimmedWhileDisabled)
{
    // `brAutoIris` is left out because it has the same face as `btAutoFocus` and would fail the
    // comparison with the earlier faces; it is checked separately after the loop.
    const char* const buttons[] = {"btPresetOne",  "btPresetTwo", "btPresetThree", "btPresetFour",   "btPresetFive",
                                   "btPresetHome", "btZoomIn",    "btZoomOut",     "btFocusNear",    "btFocusFar",
                                   "btIrisOpen",   "btIrisClose", "btAutoFocus",   "btFlipPosition", "btIrOn",
                                   "btIrOff",      "btWipe"};
    const QColor grey("#999999");
    const QColor dimmed("#505050");
    std::vector<QImage> faces;
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        auto* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        // The icon is asked for both modes directly, so the button need not be shown or disabled
        // for this part.
        const QImage normal = button->icon().pixmap(QSize(25, 19), QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(QSize(25, 19), QIcon::Disabled).toImage();
        // The minimum of 12 pixels rules out an empty picture, and the zero below rules out a
        // disabled face that keeps some of its normal grey.
        EXPECT_GE(liveControlsPixelsNear(normal, grey), 12);
        EXPECT_GE(liveControlsPixelsNear(disabled, dimmed), 12);
        EXPECT_EQ(liveControlsPixelsNear(disabled, grey), 0);
        for (const QImage& other : faces) {
            EXPECT_NE(normal, other) << "the same face as an earlier button";
        }
        faces.push_back(normal);
    }
    // The automatic iris shares the automatic focus's face.
    EXPECT_EQ(child<QPushButton>("brAutoIris")->icon().pixmap(QSize(25, 19)).toImage(),
              child<QPushButton>("btAutoFocus")->icon().pixmap(QSize(25, 19)).toImage());
    // On the screen: the face of "Go to Preset 2" inside its button, grey while enabled, dimmed with its page.
    QWidget window;
    window.setStyleSheet(styleSheetText());
    strip.setParent(&window);
    strip.resize(645, 107);
    window.resize(645, 107);
    window.show();
    auto* preset2 = child<QPushButton>("btPresetTwo");
    // Taken after the window is shown, when the layout has placed the button; the same rectangle
    // then serves both grabs.
    const QRect place(preset2->mapTo(&strip, QPoint(0, 0)), preset2->size());
    EXPECT_GE(liveControlsPixelsNear(strip.grab(place).toImage(), grey), 12);
    strip.setDomeControlsEnabled(false);
    const QImage off = strip.grab(place).toImage();
    EXPECT_EQ(liveControlsPixelsNear(off, grey), 0);
    EXPECT_GE(liveControlsPixelsNear(off, dimmed), 12);
    // The pad likewise: grey while it steers, dimmed while it is off.
    auto* pad = child<QWidget>("imPanTilt");
    const QRect padPlace(pad->mapTo(&strip, QPoint(0, 0)), pad->size());
    // The dome controls are already off here and the pad must still be grey: it follows
    // `setPtzEnabled`, not `setDomeControlsEnabled`.
    EXPECT_GE(liveControlsPixelsNear(strip.grab(padPlace).toImage(), grey), 50);
    strip.setPtzEnabled(false);
    const QImage padOff = strip.grab(padPlace).toImage();
    EXPECT_EQ(liveControlsPixelsNear(padOff, grey), 0);
    EXPECT_GE(liveControlsPixelsNear(padOff, dimmed), 50);
    strip.setParent(nullptr);
}

}  // namespace
