// The network-namespace runner of the test peers tells a machine without namespaces (a skip outside CI) from
// a body that outlives its time or dies: those are the test's failures, and a skip would hide a hang.
#include "tests/peers/netns_runner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Whether this machine makes namespaces at all: the cases below judge only what happens inside one.
bool netnsRunnerCanMake()
{
    return vexor::test::runInNetworkNamespace([] { return std::string("inside"); }, 60s).made;
}

TEST(NetnsRunner_netns, AFinishedBodyGivesItsTextAndNoFailure)
{
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([] { return std::string("done"); }, 60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_TRUE(run.made);
    EXPECT_FALSE(run.bodyFailed);
    EXPECT_EQ(run.text, "done");
}

struct NetnsRunnerBadEnd {
    const char* name;
    std::string (*body)();
    const char* textStart;
};

std::string netnsRunnerNeverEnds()
{
    for (;;) {
        ::pause();
    }
}

std::string netnsRunnerDies()
{
    std::raise(SIGKILL);
    return "unreached";
}

// What the guard is given (gtest's failure checks reach no local variable).
vexor::test::NamespaceRun netnsRunnerChecked;

void netnsRunnerRequire()
{
    VEXOR_REQUIRE_NAMESPACE(netnsRunnerChecked);
}

class NetnsRunnerBadEnds_netns : public ::testing::TestWithParam<NetnsRunnerBadEnd> {};

TEST_P(NetnsRunnerBadEnds_netns, AreTheTestsFailureNotAMissingNamespace)
{
    if (!netnsRunnerCanMake()) {
        GTEST_SKIP() << "no network namespace here";
    }
    const NetnsRunnerBadEnd& c = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(c.body, 2s);
    EXPECT_FALSE(run.made);
    EXPECT_TRUE(run.bodyFailed);
    EXPECT_EQ(run.text.rfind(c.textStart, 0), 0u) << run.text;
    // The guard every namespace test uses fails here, in CI or not, rather than skipping.
    netnsRunnerChecked = run;
    EXPECT_FATAL_FAILURE(netnsRunnerRequire(), "in the network namespace");
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, NetnsRunnerBadEnds_netns,
    ::testing::Values(NetnsRunnerBadEnd{"NeverEnds", &netnsRunnerNeverEnds, "the body did not finish in time"},
                      NetnsRunnerBadEnd{"Dies", &netnsRunnerDies, "the body's process failed (signal 9)"}),
    [](const ::testing::TestParamInfo<NetnsRunnerBadEnd>& info) { return std::string(info.param.name); });

}  // namespace
