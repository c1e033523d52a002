// Client A follows a monitor of client B, both the programs this build made, on two hosts
// (tests/app_road/two_clients.h): the test logs both in through their command APIs, and A's link to B's
// "Monitor 1" is read from A's debug log (what the link received, and what the views show of the monitor
// after each state change), next to what B itself answers the test.
#include "tests/app_road/two_clients.h"

#include "client/monitors/monitor_messages.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::road::ClientApiLink;
using vexor::road::countOf;
using vexor::road::firstSectionName;
using vexor::road::nextLayoutStateNamed;
using vexor::road::oneCameraLayoutText;
using vexor::road::showLayoutCommand;
using vexor::road::TwoClients;
using vms_common::network::TNVPacket;

const std::string& kFollowLink = vexor::road::kTwoClientsMonitorLink;
const std::string kFollowState =
    std::string("Remote monitor '") + vexor::road::kTwoClientsMonitor + "' at '" + vexor::road::kTwoClientsB + "': ";
constexpr char kFollowSwitchedLayout[] = "Wall 1x1";

std::string followReplyText(const std::optional<TNVPacket>& packet)
{
    return packet ? monitor_messages::readFirstText(*packet).value_or("<no text>") : "<nothing>";
}

// The commands A's link received, in order, from the first line after `from` in the log.
std::vector<std::string> followReceived(const std::string& log, size_t from)
{
    std::vector<std::string> commands;
    const std::string marker = kFollowLink + "received ";
    for (size_t at = log.find(marker, from); at != std::string::npos; at = log.find(marker, at + 1)) {
        commands.push_back(log.substr(at + marker.size(), 10));
    }
    return commands;
}

// The first state line of A's monitor after the text's n-th occurrence (1 the first): what follows the
// monitor's name, to the end of the line; "" when there is none.
std::string followStateAfter(const std::string& log, const std::string& text, int occurrence = 1)
{
    size_t at = std::string::npos;
    for (int n = 0; n < occurrence; ++n) {
        at = log.find(text, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) {
            return std::string();
        }
    }
    const size_t state = log.find(kFollowState, at);
    if (state == std::string::npos) {
        return std::string();
    }
    const size_t begin = state + kFollowState.size();
    const size_t end = log.find_first_of("\r\n", begin);
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Waits for the first state line of A's monitor after the text's n-th occurrence in A's log (each new state
// line wakes the wait); "" when none came in time.
std::string followWaitStateAfter(const TwoClients& two, const std::string& text, int occurrence = 1)
{
    for (;;) {
        const std::string log = two.logA();
        const std::string state = followStateAfter(log, text, occurrence);
        if (!state.empty()) {
            return state;
        }
        if (!two.waitForLogA(kFollowState, 30s, countOf(log, kFollowState) + 1)) {
            return std::string();
        }
    }
}

// The lines of A's log about B's monitor and its layouts, for a failure's message.
std::string followMonitorLines(const std::string& log)
{
    std::istringstream lines(log);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        if (line.find(vexor::road::kTwoClientsB) != std::string::npos || line.find("emote") != std::string::npos ||
            line.find("ayout") != std::string::npos) {
            found += line + "\n";
        }
    }
    return found.size() > 20000 ? found.substr(found.size() - 20000) : found;
}

std::string followTail(const std::string& text)
{
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

// Connects, reads the greeting and authenticates as the site's administrator.
std::unique_ptr<ClientApiLink> followAdministrator(std::unique_ptr<ClientApiLink> link, nlohmann::json& seen,
                                                   const std::string& name)
{
    const std::optional<TNVPacket> greeting = link->connected() ? link->next(30s) : std::nullopt;
    seen[name + "Greeting"] = greeting ? greeting->commandId() : 0;
    const auto response = link->authenticate(vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    seen[name + "Authenticated"] = response && response->success;
    seen[name + "IsAdmin"] = response && response->isAdmin;
    return link;
}

nlohmann::json followScenario(TwoClients& two)
{
    nlohmann::json seen;
    const auto stop = [&](const std::string& step) {
        seen["stoppedAt"] = step;
        seen["logA"] = followTail(two.logA());
        seen["logB"] = followTail(two.logB());
        return seen;
    };
    if (!two.startB(true)) {
        return stop("B's command API");
    }
    if (!two.startA()) {
        return stop("A's command API");
    }

    // B: nothing before the authentication, then the login command.
    auto b = two.connectB();
    if (!b->connected()) {
        return stop("TLS to B");
    }
    const std::optional<TNVPacket> greeting = b->next(30s);
    seen["bGreeting"] = greeting ? greeting->commandId() : 0;
    b->send(showLayoutCommand(oneCameraLayoutText(kFollowSwitchedLayout), vexor::road::kTwoClientsMonitor));
    seen["bUnauthenticatedShow"] = followReplyText(b->nextOf(monitor_messages::kCmdReplyText, 30s));
    const auto admin = b->authenticate(vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    seen["bAuthenticated"] = admin && admin->success;
    seen["bIsAdmin"] = admin && admin->isAdmin;
    seen["bLogin"] = TwoClients::logIn(*b);
    // B shows the operator's layout once logged in, and tells every peer (the video wall option).
    seen["bShown"] = nextLayoutStateNamed(*b, vexor::demo::kDemoLayout);

    // A, whose monitors text names B's monitor.
    auto a = followAdministrator(two.connectA(), seen, "a");
    seen["aLogin"] = TwoClients::logIn(*a);

    // What B itself says of its monitor.
    TNVPacket ask(0);
    monitor_messages::writeNamedRequest(ask, monitor_messages::kCmdMonitorInformationRequest,
                                        vexor::road::kTwoClientsMonitor);
    b->send(std::move(ask));
    if (const auto info = b->nextOf(monitor_messages::kCmdMonitorInformation, 30s)) {
        if (const auto read = monitor_messages::readMonitorInformation(*info)) {
            seen["bWidth"] = read->width;
            seen["bHeight"] = read->height;
            seen["bStatus"] = read->remoteStatus;
            const auto text = vms_common::kova_core::decipherFromPeer(read->layoutText.value_or(""), "test");
            seen["bLayout"] = text ? firstSectionName(*text) : "<not deciphered>";
        }
    }
    if (!seen.contains("bWidth")) {
        return stop("B's monitor information");
    }

    // A's link: authenticated at B, B's user, then the monitor information; the views show B's size, no
    // mark, and what B shows (once the remote layout text is applied, which a refresh before may precede).
    if (!two.waitForLogA(kFollowLink + "received 0x40030105", 120s)) {
        return stop("A's monitor information");
    }
    std::ostringstream expected;
    expected << kFollowState << seen["bWidth"].get<int>() << "x" << seen["bHeight"].get<int>()
             << ", status 0, mark '', caption '" << vexor::road::kTwoClientsB << "|" << vexor::road::kTwoClientsMonitor
             << "|" << seen["bLayout"].get<std::string>() << "'";
    seen["aFollowsB"] = two.waitForLogA(expected.str(), 30s);
    std::string log = two.logA();
    seen["aReceived"] = followReceived(log, 0);
    seen["aFirstState"] = followStateAfter(log, kFollowLink + "received 0x40030105");

    // A layout switch on B: its layout state reaches A's link, and deciphers there. The test's link to B
    // sent nothing while A logged in (B closes a link silent for three keep-alive periods): a new one.
    b = followAdministrator(two.connectB(), seen, "bAgain");
    b->send(showLayoutCommand(oneCameraLayoutText(kFollowSwitchedLayout), vexor::road::kTwoClientsMonitor));
    seen["bSwitchedTo"] = nextLayoutStateNamed(*b, kFollowSwitchedLayout);
    const std::string switched = kFollowLink + "layout state of '" + vexor::road::kTwoClientsMonitor + "': layout '" +
                                 kFollowSwitchedLayout + "'";
    seen["aSwitchSeen"] = two.waitForLogA(switched, 60s);

    // B's operator logged out.
    TwoClients::logOut(*b, "from the test");
    seen["aLoggedOutSeen"] = two.waitForLogA(kFollowLink + "received 0x2002000E", 60s);
    seen["aLoggedOutState"] = followWaitStateAfter(two, kFollowLink + "received 0x2002000E");

    // B again without the video wall option, logged in; A logged out and in again links anew. The test's
    // links to A send nothing while they wait on the logs (A closes a link silent for three keep-alive
    // periods): each command goes over a new one.
    a = followAdministrator(two.connectA(), seen, "aOut");
    TwoClients::logOut(*a, "from the test");
    seen["aLoggedOut"] = two.waitForLogA("executeLogoutCommand", 30s);
    if (!two.startB(false)) {
        return stop("B's command API without the video wall");
    }
    auto wallOff = followAdministrator(two.connectB(), seen, "bWallOff");
    seen["bWallOffLogin"] = TwoClients::logIn(*wallOff);
    a = followAdministrator(two.connectA(), seen, "aAgain");
    seen["aLoginAgain"] = TwoClients::logIn(*a);
    const std::string refused = kFollowLink + "answered 'Error: No videowall'";
    if (!two.waitForLogA(refused, 120s)) {
        return stop("A's request refused by B");
    }
    seen["aWallOffState"] = followWaitStateAfter(two, refused);
    log = two.logA();
    const size_t again = log.rfind(kFollowLink + "received 0x20020001");
    seen["aReceivedWallOff"] = followReceived(log, again == std::string::npos ? 0 : again);
    seen["aMonitorLines"] = followMonitorLines(log);
    return seen;
}

// The part of a login's answers that tells its course: the results and the status, in order.
std::vector<std::string> followLoginCourse(const nlohmann::json& answers)
{
    std::vector<std::string> course;
    for (const auto& answer : answers) {
        if (answer.is_string()) {
            course.push_back(answer.get<std::string>());
        }
    }
    return course;
}

TEST(TwoClients_peer_netns_slow, AMonitorOfClientBFollowsItsLayoutsLogoutAndVideoWallOption)
{
    nlohmann::json seen;
    vexor::road::runTwoClientsTest(followScenario,
                                   {"Xvfb", "openssl", "socat", "ffmpeg", "setpriv", "/usr/bin/python3"}, seen);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }

    // B's API with the test's own packets: greeted, nothing shown before the authentication, then the
    // administrator's login command: 1 at once, then the outcome and the client login status of the operator.
    EXPECT_EQ(seen["bGreeting"], monitor_messages::kCmdGreeting);
    EXPECT_EQ(seen["bUnauthenticatedShow"], "Error: Unauthorized");
    EXPECT_EQ(seen["bAuthenticated"], true);
    EXPECT_EQ(seen["bIsAdmin"], true);
    const std::vector<std::string> course{"result 1", "result 1", "status demo@127.0.0.1"};
    EXPECT_EQ(followLoginCourse(seen["bLogin"]), course) << seen["bLogin"].dump();
    EXPECT_EQ(seen["bShown"], vexor::demo::kDemoLayout);
    EXPECT_EQ(seen["aGreeting"], monitor_messages::kCmdGreeting);
    EXPECT_EQ(seen["aAuthenticated"], true);
    EXPECT_EQ(followLoginCourse(seen["aLogin"]), course) << seen["aLogin"].dump();

    // A's link: greeted by B, authenticated (B asked the site), B's user, then the monitor information.
    const std::vector<std::string> received = seen["aReceived"];
    ASSERT_GE(received.size(), 4u) << seen.dump(1);
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 3),
              (std::vector<std::string>{"0x20020001", "0x400200D7", "0x20020002"}));
    EXPECT_NE(std::find(received.begin(), received.end(), "0x40030105"), received.end());
    // B's screen size and status 0, no mark, and the caption ends with what B shows.
    ASSERT_GT(seen["bWidth"].get<int>(), 0);
    EXPECT_EQ(seen["bStatus"], 0);
    EXPECT_EQ(seen["bLayout"], vexor::demo::kDemoLayout);
    EXPECT_EQ(seen["aFollowsB"], true) << "first state after the information: " << seen["aFirstState"] << "\n"
                                       << seen["aMonitorLines"].get<std::string>();

    // The layout switch on B reached A's link as a layout state that deciphers with the site set.
    EXPECT_EQ(seen["bSwitchedTo"], kFollowSwitchedLayout);
    EXPECT_EQ(seen["aSwitchSeen"], true) << followTail(seen.dump());

    // B's operator logged out: the link's peer has no user, the monitor's mark and caption say so.
    EXPECT_EQ(seen["aLoggedOutSeen"], true);
    EXPECT_EQ(seen["aLoggedOutState"], std::string("0x0, status -2, mark '!', caption '") + vexor::road::kTwoClientsB +
                                           "|" + vexor::road::kTwoClientsMonitor + "|Connection lost'");

    // B without the video wall option: A's new link has B's user, but B refuses to describe its monitor.
    EXPECT_EQ(seen["aLoggedOut"], true);
    EXPECT_EQ(seen["bWallOffAuthenticated"], true);
    EXPECT_EQ(followLoginCourse(seen["bWallOffLogin"]), course) << seen["bWallOffLogin"].dump();
    EXPECT_EQ(followLoginCourse(seen["aLoginAgain"]), course) << seen["aLoginAgain"].dump();
    const std::vector<std::string> again = seen["aReceivedWallOff"];
    ASSERT_GE(again.size(), 3u) << seen.dump(1);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 3),
              (std::vector<std::string>{"0x20020001", "0x400200D7", "0x20020002"}));
    EXPECT_EQ(std::find(again.begin(), again.end(), "0x40030105"), again.end());
    EXPECT_EQ(seen["aWallOffState"], std::string("0x0, status -2, mark '!', caption '") + vexor::road::kTwoClientsB +
                                         "|" + vexor::road::kTwoClientsMonitor + "'");
}

}  // namespace
