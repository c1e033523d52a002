// PTZ control from the camera page through a real network dome: the 44-byte records each operation
// becomes, the pad's mapping and throttle on an injected clock, and the tabs without a preview.
#include "tests/setup/camera_setup_fakes.h"

#include <array>
#include <ostream>

namespace {

using namespace camera_setup_test;

using Record = std::array<int32_t, 11>;

// Steers the fake previews' dome through the real controller and reads back the records it was
// given. SetUp selects camera 2 on tab 3 and then empties the records, so the record counts in the
// tests cover only the test's own calls. Tests move time by changing now, never by sleeping.
class CameraPtz : public CameraCtrlFixture {
protected:
    void SetUp() override
    {
        // The lambda reads the member at the time of the call, so adding to now in a test moves
        // the throttle's clock at once.
        ctrl->ptz().clockMs = [this] { return now; };
        // Set before start, because selecting the camera starts the previews with the tab shown at
        // that moment.
        detail.tab = 3;
        start({makeCamera(2, "Dome", "10.0.0.2")}, 2);
        previews.records.clear();
    }
    // Code and the move's three kept values of a record.
    static std::array<int32_t, 4> move(const Record& r) { return {r[1], r[2], r[3], r[4]}; }
    int64_t now = 100000;
};

// One press on the pad. The expected speeds agree with position * 254 / 200, cut to a whole
// number, less 127. With reversed controls the sign flips: x 150 gives 190 - 127 = 63 and so -63,
// y 50 gives 63 - 127 = -64 and so 64.
struct PadCase {
    int x, y;
    bool reverse;
    std::array<int32_t, 4> expected;  // code 1 and (x, y, zoom)
};

// GoogleTest finds PrintTo by the parameter's type and names a failing case with it instead of
// dumping its bytes.
void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ")" << (c.reverse ? " reversed" : "");
}

class CameraPtzPad : public CameraPtz, public ::testing::WithParamInterface<PadCase> {};

TEST_P(CameraPtzPad, APadPositionBecomesAMoveOfTheScaledSpeeds)
{
    const PadCase& c = GetParam();
    // The reversal is a setting of the selected camera's record, so it must be set before the move
    // that reads it.
    ctrl->currentCamera()->ReverseControls->setBool(c.reverse);
    ctrl->ptzMove(c.x, c.y, 5);
    ASSERT_EQ(previews.records.size(), 1u);
    EXPECT_EQ(previews.records[0][0], 1);
    EXPECT_EQ(move(previews.records[0]), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pad, CameraPtzPad,
                         ::testing::Values(PadCase{100, 100, false, {1, 0, 0, 4}},
                                           PadCase{0, 0, false, {1, -127, -127, 4}},
                                           PadCase{0, 0, true, {1, 127, 127, 4}},
                                           PadCase{199, 199, false, {1, 125, 125, 4}},
                                           PadCase{150, 50, true, {1, -63, 64, 4}}));

// Traced from 100000: the centre is sent, the position 30 ms later is dropped, the release (code
// 4) goes out regardless. At 51 ms the next position passes although the stop is only 21 ms old,
// so neither the stop nor the dropped position restarts the wait.
TEST_F(CameraPtz, APositionWithin51MsIsDroppedAndTheReleaseStillStops)
{
    ctrl->ptzMove(100, 100, 5);
    now += 30;
    ctrl->ptzMove(0, 0, 5);
    ctrl->ptzMove(0, 0, 4);
    ASSERT_EQ(previews.records.size(), 2u);
    EXPECT_EQ(move(previews.records[0]), (std::array<int32_t, 4>{1, 0, 0, 4}));
    EXPECT_EQ(move(previews.records[1]), (std::array<int32_t, 4>{1, 0, 0, 4}));
    now += 21;
    ctrl->ptzMove(0, 0, 5);
    ASSERT_EQ(previews.records.size(), 3u);
    EXPECT_EQ(move(previews.records[2]), (std::array<int32_t, 4>{1, -127, -127, 4}));
    // Outside the pad nothing moves.
    now += 100;
    // The clock has moved on by 100 ms, so the throttle cannot be what holds these back. 200 and
    // -1 are the first values beyond the pad's range of 0 to 199.
    ctrl->ptzMove(200, 10, 5);
    ctrl->ptzMove(10, -1, 5);
    EXPECT_EQ(previews.records.size(), 3u);
}

// Three calls at the same clock time give three records, so the throttle does not cover these
// codes. The position 0, 0 stays 0 here, where on the pad it would mean -127.
TEST_F(CameraPtz, ZoomButtonsMoveWithTheirZoomCodes)
{
    ctrl->ptzMove(0, 0, 0);
    ctrl->ptzMove(0, 0, 4);
    ctrl->ptzMove(0, 0, 2);
    ASSERT_EQ(previews.records.size(), 3u);
    EXPECT_EQ(move(previews.records[0]), (std::array<int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(move(previews.records[1]), (std::array<int32_t, 4>{1, 0, 0, 4}));
    EXPECT_EQ(move(previews.records[2]), (std::array<int32_t, 4>{1, 0, 0, 2}));
}

struct LensCase {
    int command;
    int32_t code;
};

void PrintTo(const LensCase& c, std::ostream* os)
{
    *os << c.command;
}

class CameraPtzLens : public CameraPtz, public ::testing::WithParamInterface<LensCase> {};

TEST_P(CameraPtzLens, EachLensButtonSendsItsCommand)
{
    ctrl->ptzCommand(GetParam().command);
    ASSERT_EQ(previews.records.size(), 1u);
    EXPECT_EQ(previews.records[0][1], GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Lens, CameraPtzLens,
                         ::testing::Values(LensCase{13, 13}, LensCase{14, 14}, LensCase{15, 15}, LensCase{16, 16},
                                           LensCase{17, 17}, LensCase{19, 19}, LensCase{20, 20}, LensCase{21, 21},
                                           LensCase{22, 22}, LensCase{23, 23}));

// A single check at the end covers all refusals. The tab goes back to 3 before the dome is taken
// away, so that the missing dome alone stops the last two calls.
TEST_F(CameraPtz, OtherCodesTabsWithoutAPreviewAndDomelessCamerasDoNothing)
{
    ctrl->ptzCommand(18);
    detail.tab = 9;
    ctrl->ptzCommand(20);
    ctrl->ptzMove(0, 0, 0);
    detail.tab = 3;
    previews.withDome = false;
    ctrl->ptzCommand(20);
    ctrl->gotoPreset();
    EXPECT_TRUE(previews.records.empty());
}

// The preset number is the row plus one: row 2 stores and recalls preset 3. Without a selected
// row, -1 becomes 0 and the recall is still sent.
TEST_F(CameraPtz, PresetsOfTheSelectedRow)
{
    detail.presetRow = 2;
    ctrl->storePreset();
    ctrl->gotoPreset();
    detail.presetRow = -1;
    ctrl->gotoPreset();
    ASSERT_EQ(previews.records.size(), 3u);
    EXPECT_EQ(previews.records[0][1], 10);
    EXPECT_EQ(previews.records[0][5], 3);
    EXPECT_EQ(previews.records[1][1], 9);
    EXPECT_EQ(previews.records[1][5], 3);
    EXPECT_EQ(previews.records[2][1], 9);
    EXPECT_EQ(previews.records[2][5], 0);
}

// The timeout is the text of the form's field. Text that is no number is sent as -1. The second
// record has code 34 for a timeout of 30 but 29 for 0 and -1, and home preset 0 sends nothing.
struct HomeCase {
    int home;
    const char* timeout;
    std::vector<std::array<int32_t, 3>> expected;  // code, p1, p2
};

void PrintTo(const HomeCase& c, std::ostream* os)
{
    *os << "home " << c.home << ", timeout \"" << c.timeout << "\"";
}

class CameraPtzHome : public CameraPtz, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(CameraPtzHome, HomePresetAndItsTimeout)
{
    const HomeCase& c = GetParam();
    detail.form.homePreset = c.home;
    detail.form.homePresetTimeout = c.timeout;
    ctrl->homePresetChanged();
    std::vector<std::array<int32_t, 3>> got;
    for (const Record& r : previews.records) {
        got.push_back({r[1], r[5], r[6]});
    }
    // Comparing the whole lists also checks the number of records and their order.
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Home, CameraPtzHome,
                         ::testing::Values(HomeCase{3, "abc", {{33, 3, -1}, {29, 0, 0}}},
                                           HomeCase{3, "30", {{33, 3, 30}, {34, 0, 0}}},
                                           HomeCase{3, "0", {{33, 3, 0}, {29, 0, 0}}}, HomeCase{0, "30", {}}));

// The switch travels as 1 and the interval unscaled, both in the record's field 5.
TEST_F(CameraPtz, PollingGoesToTheDome)
{
    detail.form.continuousPtzPolling = true;
    detail.form.ptzPollingInterval = 7;
    ctrl->ptz().ptzPollingChanged();
    ctrl->ptz().ptzPollingIntervalChanged();
    ASSERT_EQ(previews.records.size(), 2u);
    EXPECT_EQ(previews.records[0][1], 52);
    EXPECT_EQ(previews.records[0][5], 1);
    EXPECT_EQ(previews.records[1][1], 53);
    EXPECT_EQ(previews.records[1][5], 7);
}

// The selection was made in SetUp, so the count of one also shows that nothing there started the
// previews twice.
TEST_F(CameraPtz, OneSelectionStartsThePreviewsOnceAndALeaveStopsThem)
{
    EXPECT_EQ(log.count("previews.start 42/2 tab 3"), 1u);
    ctrl->setDeviceList(nullptr);
    EXPECT_EQ(log.count("previews.stop"), 1u);
}

// The previews get the opposite of the right, since they draw the masks when lifting is not
// allowed, while the two analytics pages get the right itself.
TEST_F(CameraPtz, WithoutTheLiftRightThePreviewsDrawThePrivacyMasks)
{
    ctrl->setLiftPrivacyMask(false);
    EXPECT_EQ(log.count("previews.masks 1"), 1u);
    EXPECT_EQ(log.count("vca.lift 0"), 1u);
    EXPECT_EQ(log.count("dorsk.lift 0"), 1u);
    ctrl->setLiftPrivacyMask(true);
    EXPECT_EQ(log.count("previews.masks 0"), 1u);
    EXPECT_EQ(log.count("vca.lift 1"), 1u);
}

}  // namespace
