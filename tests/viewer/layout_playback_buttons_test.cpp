#include "client/viewer/controllers/layout_playback_buttons.h"

#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace layout_playback_buttons_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;

class LayoutPlaybackButtonsTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutPlaybackButtonsTest()
    {
        left.setLayout(desk);
        right.setLayout(tags);
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Playback});
    // The video tags' layout has a controller of its own.
    TLayout* tags = makeLayout("Video Tags", "V-1", {kct::Playback});
    std::array<TCtrlPlayback, 2> playbacks;
    LayoutScreens screens{monitors};
    LayoutPlaybackButtons buttons{playbacks, screens};
};

TEST_F(LayoutPlaybackButtonsTest, TheSpeedGoesToTheControllerOfTheActiveLayout)
{
    const int first = playbacks[0].speed();
    const int second = playbacks[1].speed();
    // Without an active layout nothing is asked of either controller.
    EXPECT_EQ(buttons.currentPlayback(), nullptr);
    buttons.playbackFaster(4);
    EXPECT_EQ(playbacks[0].speed(), first);
    EXPECT_EQ(playbacks[1].speed(), second);

    right.select();
    EXPECT_EQ(buttons.currentPlayback(), &playbacks[1]);
    buttons.playbackSlower(3);
    EXPECT_EQ(playbacks[1].speed(), -3);
    EXPECT_EQ(playbacks[0].speed(), first);

    left.select();
    EXPECT_EQ(buttons.currentPlayback(), &playbacks[0]);
    buttons.playbackFaster(8);
    EXPECT_EQ(playbacks[0].speed(), 8);
    EXPECT_EQ(playbacks[1].speed(), -3);
}

TEST_F(LayoutPlaybackButtonsTest, ControllersByIndexAndByLayoutName)
{
    EXPECT_EQ(buttons.getPlayback(0), &playbacks[0]);
    EXPECT_EQ(buttons.getPlayback(1), &playbacks[1]);
    EXPECT_EQ(buttons.getPlayback(-1), nullptr);
    EXPECT_EQ(buttons.getPlayback(2), nullptr);
    EXPECT_EQ(&buttons.playbackForLayout("Video Tags"), &playbacks[1]);
    EXPECT_EQ(&buttons.playbackForLayout("video tags"), &playbacks[0]);  // the name exactly
    EXPECT_EQ(&buttons.playbackForLayout(""), &playbacks[0]);
}

}  // namespace layout_playback_buttons_test
