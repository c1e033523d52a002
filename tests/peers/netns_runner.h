// Runs a piece of a test inside a network namespace of its own, for peers that need a fixed port (443,
// 10000...) or a network where no name can be resolved: a forked child enters a new user and network
// namespace (root there, only the loopback interface, brought up), runs the body and sends back the text
// it returns. Nothing the child does is seen outside it.
//
//   NamespaceRun run = runInNetworkNamespace([] { return peerOn443Works() ? "ok" : "failed"; }, 60s);
//   if (!run.made) { GTEST_SKIP() or FAIL() under CI: run.text says why }
//   EXPECT_EQ(run.text, "ok");
#pragma once

#include "tests/common/test_support.h"

#include <chrono>
#include <functional>
#include <string>

namespace vexor::test {

struct NamespaceRun {
    bool made = false;  // the namespace could be made and the body ran to its end
    std::string text;  // the body's result, or why it did not run
};

NamespaceRun runInNetworkNamespace(const std::function<std::string()>& body, std::chrono::seconds timeout);

}  // namespace vexor::test

// Skips (or under CI fails) when the namespace could not be made.
#define VEXOR_REQUIRE_NAMESPACE(run)                                                                                   \
    if (!(run).made) {                                                                                                 \
        if (::vexor::test::runningInCi()) {                                                                            \
            FAIL() << "no network namespace: " << (run).text;                                                          \
        }                                                                                                              \
        GTEST_SKIP() << "no network namespace here: " << (run).text;                                                   \
    }
