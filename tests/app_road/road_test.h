// The fixture of the roads that start the built client beside the site on an X server of their own: a road
// is skipped where a program it drives is not installed, and fails under CI.
//
//   class AppRoadWide_peer_netns_slow : public RoadTest<::testing::TestWithParam<WideRoadCase>> {};
//   TEST_P(AppRoadWide_peer_netns_slow, LoginAsDemoShowsDemo2x2WithItsCamerasLive) { ... }
#pragma once

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

namespace vexor::road {

template <class Base = ::testing::Test>
class RoadTest : public Base {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

}  // namespace vexor::road
