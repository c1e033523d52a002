// SIGTERM and SIGINT caught into a pipe while the catcher lives, and their earlier actions back after.
#include "common/platform/platform_session_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <signal.h>

namespace {

struct sigaction currentAction(int signo)
{
    struct sigaction action = {};
    sigaction(signo, nullptr, &action);
    return action;
}

TEST(SessionSignals, CaughtSignalsWaitInThePipeInOrder)
{
    const auto termBefore = currentAction(SIGTERM).sa_handler;
    const auto intBefore = currentAction(SIGINT).sa_handler;
    {
        vexor::platform::SessionEndSignals catcher;
        EXPECT_TRUE(catcher.takePending().empty());  // not installed yet
        ASSERT_EQ(catcher.install(), 0);
        EXPECT_TRUE(catcher.takePending().empty());
        ASSERT_EQ(raise(SIGINT), 0);
        ASSERT_EQ(raise(SIGTERM), 0);
        pollfd p{catcher.readFd(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        EXPECT_EQ(catcher.takePending(), (std::vector<int>{SIGINT, SIGTERM}));
        EXPECT_TRUE(catcher.takePending().empty());

        // One catcher per process.
        vexor::platform::SessionEndSignals second;
        EXPECT_EQ(second.install(), EBUSY);
    }
    EXPECT_EQ(currentAction(SIGTERM).sa_handler, termBefore);
    EXPECT_EQ(currentAction(SIGINT).sa_handler, intBefore);

    // A new catcher after the first is gone works again.
    vexor::platform::SessionEndSignals again;
    EXPECT_EQ(again.install(), 0);
}

// A burst of signals never blocks the handler: beyond the pipe's room they are dropped, and what arrived
// is still readable.
TEST(SessionSignals, BurstDoesNotBlock)
{
    vexor::platform::SessionEndSignals catcher;
    ASSERT_EQ(catcher.install(), 0);
    for (int i = 0; i < 70000; ++i) {
        raise(SIGTERM);
    }
    const std::vector<int> taken = catcher.takePending();
    EXPECT_GT(taken.size(), 0u);
    EXPECT_LE(taken.size(), 70000u);
}

}  // namespace
