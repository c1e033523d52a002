// The shared test support itself: a test program started by hand, without the environment CTest gives
// it, still finds the checked-in fixtures.
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(TestSupport, FixturesAreFoundWithoutTheEnvironment)
{
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        vexor::test::ScopedEnv unset("VEXOR_TEST_DATA", value);
        const std::string fixture = vexor::test::dataDir() + "/foundation/ryxenc_check.py";
        EXPECT_EQ(access(fixture.c_str(), R_OK), 0) << fixture;
        EXPECT_EQ(vexor::test::dataDir().front(), '/');
    }
}

}  // namespace
