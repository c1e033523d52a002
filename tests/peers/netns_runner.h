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
#include <vector>

namespace vexor::test {

struct NamespaceRun {
    bool made = false;  // the namespace could be made and the body ran to its end
    // The namespace was made but the body did not end well (it outlived the time-out, or its process died):
    // a failure of the test, never a machine without namespaces.
    bool bodyFailed = false;
    std::string text;  // the body's result, or why it did not run or end
};

NamespaceRun runInNetworkNamespace(const std::function<std::string()>& body, std::chrono::seconds timeout);

// A failure that the body's process notes beside its text (a check made as the body's objects end, after its
// text was built): the run then fails (bodyFailed) with the failures named before the body's text.
void noteNamespaceBodyFailure(const std::string& why);

// The two ends of a veth pair, each in a network namespace of its own: "near" holds v0 with
// 192.168.77.1/24, "far" holds v1 with 192.168.77.2/24 (loopback up in both). Each side's body runs in
// its own process; they tell each other when they are ready through signal() and wait().
class VethSide {
public:
    VethSide(int toOther, int fromOther) : toOther_(toOther), fromOther_(fromOther) {}
    void signal() const;
    // True when the other side signalled within the time.
    bool wait(std::chrono::milliseconds timeout) const;
    // A signal that tells what the other side is to do: a byte of the sides' own meaning, and the byte
    // received (0 when none came within the time).
    void send(char byte) const;
    char receive(std::chrono::milliseconds timeout) const;

private:
    int toOther_;
    int fromOther_;
};

// The run's text is the near body's text, "|", the far body's text.
NamespaceRun runOnVethPair(const std::function<std::string(const VethSide&)>& nearBody,
                           const std::function<std::string(const VethSide&)>& farBody, std::chrono::seconds timeout);

// Runs ip (the program's path) with the arguments inside the namespace: true when it ends with 0 in 30 s.
bool runIp(const std::string& ip, const std::vector<std::string>& arguments);

// Group traffic over loopback inside a namespace: multicast on lo and 224.0.0.0/4 routed through it with the
// source address 127.0.0.1, so that group datagrams leave from 127.0.0.1 (else from 0.0.0.0) and a receiver's
// sender check has an address to compare. "" when done, else what failed.
std::string routeMulticastOverLoopback(const std::string& ip);

}  // namespace vexor::test

// Skips (or under CI fails) when the namespace could not be made; fails when its body did not end well.
#define VEXOR_REQUIRE_NAMESPACE(run)                                                                                   \
    if (!(run).made) {                                                                                                 \
        if ((run).bodyFailed) {                                                                                        \
            FAIL() << "in the network namespace: " << (run).text;                                                      \
        }                                                                                                              \
        if (::vexor::test::runningInCi()) {                                                                            \
            FAIL() << "no network namespace: " << (run).text;                                                          \
        }                                                                                                              \
        GTEST_SKIP() << "no network namespace here: " << (run).text;                                                   \
    }
