// The X servers the roads make (tests/common/x_server.h), each in a network namespace of its own as a road
// runs: two of them started and ended in every order never share a display number, and while each runs, an
// X client in its namespace (xwininfo) reaches it and no other, as does a client outside that reaches it
// through its socket file, also after the other one ended. So does every one of several started at once.
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"
#include "tests/peers/netns_runner.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::TestXServer;

// One road's side: a thread that runs the namespace's body, and the pipes it is driven through.
class XDisplaysSide {
public:
    XDisplaysSide(int width, int height) : width_(width), height_(height)
    {
        if (::pipe(commands_) != 0 || ::pipe(replies_) != 0) {
            broken_ = true;
        }
    }
    ~XDisplaysSide()
    {
        if (thread_.joinable()) {
            command('e');
            thread_.join();
        }
        for (const int fd : {commands_[0], commands_[1], replies_[0], replies_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    XDisplaysSide(const XDisplaysSide&) = delete;
    XDisplaysSide& operator=(const XDisplaysSide&) = delete;

    // Starts the namespace and its server; the reply: "ready <number>", else why not.
    std::string start()
    {
        if (broken_) {
            return "no pipes";
        }
        thread_ = std::thread([this] { run_ = vexor::test::runInNetworkNamespace([this] { return body(); }, 300s); });
        return reply();
    }
    // Checks from inside the namespace: "ok", else what the client saw.
    std::string check()
    {
        command('c');
        return reply();
    }
    // Ends the server and the namespace; the body's last text.
    std::string end()
    {
        command('e');
        thread_.join();
        return run_.made ? run_.text : "no namespace: " + run_.text;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void command(char c) const { (void)!::write(commands_[1], &c, 1); }

    void say(const std::string& line) const { (void)!::write(replies_[1], (line + "\n").data(), line.size() + 1); }

    std::string reply() const
    {
        std::string line;
        for (;;) {
            pollfd entry{replies_[0], POLLIN, 0};
            if (::poll(&entry, 1, 120000) <= 0) {
                return line + " (no reply within 120 s)";
            }
            char c = 0;
            const ssize_t n = ::read(replies_[0], &c, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n != 1) {
                return line + " (the side ended)";
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }

    // In the namespace: the server, then checks until told to end.
    std::string body() const
    {
        TestXServer server({{"-screen", "0", std::to_string(width_) + "x" + std::to_string(height_) + "x24"},
                            {"PATH=/usr/bin:/bin"},
                            width_,
                            height_});
        if (!server.ok()) {
            say("failed: " + server.why());
            return "failed";
        }
        say("ready " + std::to_string(server.number()));
        for (;;) {
            char c = 0;
            ssize_t n = 0;
            // The ends of the programs it starts interrupt the read (the test program has a SIGCHLD handler).
            do {
                n = ::read(commands_[0], &c, 1);
            } while (n < 0 && errno == EINTR);
            if (n != 1 || c == 'e') {
                break;
            }
            say(checkFrom(server));
        }
        return "ended";
    }

    std::string checkFrom(TestXServer& server) const
    {
        if (!server.running()) {
            return "the server ended: " + server.program()->output();
        }
        const vexor::test::XDisplayAnswer answer = vexor::test::xDisplayAnswer(server.number());
        if (!answer.answered || answer.width != width_ || answer.height != height_) {
            return "the set-up answered " + std::to_string(answer.width) + "x" + std::to_string(answer.height) + " " +
                   answer.why;
        }
        vexor::test::ChildProgram client(vexor::test::findProgram("xwininfo"),
                                         {"xwininfo", "-root", "-display", server.display()}, {"PATH=/usr/bin:/bin"});
        const vexor::test::ChildEnd ended = client.wait(60s);
        const std::string& seen = client.output();
        if (!ended.ended || ended.exitCode != 0 ||
            seen.find("Width: " + std::to_string(width_) + "\n") == std::string::npos ||
            seen.find("Height: " + std::to_string(height_) + "\n") == std::string::npos) {
            return "xwininfo on " + server.display() + ": " + seen;
        }
        return "ok";
    }

    int width_;
    int height_;
    int commands_[2] = {-1, -1};
    int replies_[2] = {-1, -1};
    bool broken_ = false;
    std::thread thread_;
    vexor::test::NamespaceRun run_;
};

int xDisplaysNumber(const std::string& ready)
{
    return ready.rfind("ready ", 0) == 0 ? std::stoi(ready.substr(6)) : -1;
}

// Every side still running reaches its own server from inside, and from here through the socket file.
void xDisplaysCheckAll(const std::array<std::unique_ptr<XDisplaysSide>, 2>& sides, const std::array<int, 2>& numbers,
                       const std::string& step)
{
    SCOPED_TRACE(step);
    if (sides[0] && sides[1]) {
        EXPECT_NE(numbers[0], numbers[1]) << "two roads on one display number";
    }
    for (size_t s = 0; s < sides.size(); ++s) {
        if (!sides[s]) {
            continue;
        }
        EXPECT_EQ(sides[s]->check(), "ok") << "side " << s;
        const vexor::test::XDisplayAnswer outside = vexor::test::xDisplayAnswerThroughFile(numbers[s]);
        EXPECT_TRUE(outside.answered) << "side " << s << ": " << outside.why;
        EXPECT_EQ(outside.width, sides[s]->width()) << "side " << s << " through its socket file";
        EXPECT_EQ(outside.height, sides[s]->height()) << "side " << s << " through its socket file";
    }
}

class XDisplays_netns : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xwininfo", "setpriv"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The order of the four events as letters: A and B start, a and b end.
TEST_P(XDisplays_netns, TwoRoadsServersInThisOrderEachReachItsOwn)
{
    std::array<std::unique_ptr<XDisplaysSide>, 2> sides;
    std::array<int, 2> numbers{-1, -1};
    const std::array<std::array<int, 2>, 2> sizes{{{640, 480}, {800, 600}}};
    std::string done;
    for (const char event : GetParam()) {
        const size_t s = (event == 'A' || event == 'a') ? 0 : 1;
        done += event;
        if (event == 'A' || event == 'B') {
            sides[s] = std::make_unique<XDisplaysSide>(sizes[s][0], sizes[s][1]);
            const std::string ready = sides[s]->start();
            numbers[s] = xDisplaysNumber(ready);
            ASSERT_GE(numbers[s], 0) << ready;
        } else {
            EXPECT_EQ(sides[s]->end(), "ended");
            sides[s].reset();
        }
        xDisplaysCheckAll(sides, numbers, done);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, XDisplays_netns, ::testing::Values("ABab", "ABba", "AaBb", "BAab", "BAba", "BbAa"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class XDisplaysMany_netns : public XDisplays_netns {};

TEST_F(XDisplaysMany_netns, SixRoadsStartedAtOnceEachReachItsOwn)
{
    constexpr size_t kSides = 6;
    std::vector<std::unique_ptr<XDisplaysSide>> sides;
    std::vector<std::thread> starting;
    std::vector<std::string> ready(kSides);
    for (size_t s = 0; s < kSides; ++s) {
        sides.push_back(std::make_unique<XDisplaysSide>(640 + 16 * static_cast<int>(s), 480));
    }
    for (size_t s = 0; s < kSides; ++s) {
        starting.emplace_back([&, s] { ready[s] = sides[s]->start(); });
    }
    for (std::thread& thread : starting) {
        thread.join();
    }
    std::vector<int> numbers;
    for (size_t s = 0; s < kSides; ++s) {
        numbers.push_back(xDisplaysNumber(ready[s]));
        ASSERT_GE(numbers.back(), 0) << ready[s];
    }
    std::vector<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    std::string taken;
    for (const int number : numbers) {
        taken += " :" + std::to_string(number);
    }
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        << "two roads on one display number:" << taken;
    for (size_t s = 0; s < kSides; ++s) {
        EXPECT_EQ(sides[s]->check(), "ok") << "side " << s;
        const vexor::test::XDisplayAnswer outside = vexor::test::xDisplayAnswerThroughFile(numbers[s]);
        EXPECT_EQ(outside.width, sides[s]->width()) << "side " << s << " through its socket file: " << outside.why;
    }
    // The even ones end; the odd ones still reach their own.
    for (size_t s = 0; s < kSides; s += 2) {
        EXPECT_EQ(sides[s]->end(), "ended");
    }
    for (size_t s = 1; s < kSides; s += 2) {
        EXPECT_EQ(sides[s]->check(), "ok") << "side " << s;
        const vexor::test::XDisplayAnswer outside = vexor::test::xDisplayAnswerThroughFile(numbers[s]);
        EXPECT_EQ(outside.width, sides[s]->width()) << "side " << s << " through its socket file: " << outside.why;
    }
}

}  // namespace
