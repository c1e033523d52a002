// The built client in wall mode, logged in at the demonstration site, against peers of the test's own on its
// command API (tests/app_road/two_clients.h: client A, alone), its monitor showing four panels without a
// camera (the floods measure the command API, not the video beside it): the operator "demo" sends 100,000
// macro actions, once as they come and once while a message box is open; one peer, then two, ask for 1,200 layout
// states each of a layout of 1 MiB and read none of them; 16 strangers from two addresses make 30,000
// connections with wrong passwords. What the client holds is its resident size as /proc tells it, its peak
// reset before each part; the password checks are those the site's authentication service counted, the log
// bytes those of the client's log folder, whose files of before the floods must all be there after them.
#include "tests/app_road/app_road.h"
#include "tests/app_road/two_clients.h"

#include "client/monitors/monitor_messages.h"
#include "common/macros/actions/macro_action.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site_process.h"

#include <boost/asio/socket_base.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::road::ClientApiLink;
using vexor::road::TwoClients;
using vms_common::network::TNVPacket;

constexpr char kBoundsMonitor[] = "Monitor 1";
constexpr int kBoundsActions = 100000;
constexpr int kBoundsLayoutStates = 1200;
constexpr int kBoundsStrangerConnections = 30000;
// Actions of nearly the largest packet the command API takes after authentication, sent behind an open box.
constexpr int kBoundsLargeActions = 300;
constexpr size_t kBoundsLargeValueBytes = 3900 * 1024;
// Strangers of that many addresses beside an honest peer's logins, for that long.
constexpr int kBoundsStrangerAddresses = 64;
constexpr int kBoundsHonestLogins = 9;
// The strangers stop after this long however few connections they made: a loaded machine refuses them
// slower, and the bounds are rates.
constexpr std::chrono::seconds kBoundsStrangersAtMost{90};
// The whole run, below the test's own limit in CTest (600 s), so that a stall ends with the report.
constexpr std::chrono::seconds kBoundsRunAtMost{540};
// The client's line about a run of actions refused for a full queue.
constexpr char kBoundsRefusedRunLine[] = "actions waiting; a run of";
// The actions a peer queues behind its own open box before it goes, and the client's line about them.
constexpr int kBoundsLeavingActions = 1000;
constexpr char kBoundsDroppedLine[] = "dropped, its connection closed";

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long boundsStatusKib(pid_t pid, const std::string& field)
{
    const std::string status = vexor::test::readFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field + ":");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + field.size() + 1);
}

// The peak resident size starts again from the current one.
bool boundsResetPeak(pid_t pid)
{
    std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Bytes of every file in the folder.
uintmax_t boundsFolderBytes(const std::string& folder)
{
    uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        bytes += entry.is_regular_file(error) ? entry.file_size(error) : 0;
    }
    return bytes;
}

// The names of the folder's files.
std::vector<std::string> boundsFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

std::vector<uint8_t> boundsBytes(TNVPacket packet)
{
    packet.finish();
    return vexor::test::golden::bytesOf(packet);
}

std::vector<uint8_t> boundsAction(const std::string& name, const std::string& value, const std::string& extra = "")
{
    vms_common::kova_core::TAction action(name, false);
    action.setValueText(value);
    // Each a whole sequence: it runs on its own.
    action.endOfSequence = true;
    if (!extra.empty()) {
        action.setString("extravalue", extra);
    }
    TNVPacket packet(0);
    action.writeTo(packet);
    return boundsBytes(std::move(packet));
}

TNVPacket boundsNamed(uint32_t command, const std::string& name)
{
    TNVPacket packet(0);
    monitor_messages::writeNamedRequest(packet, command, name);
    return packet;
}

std::unique_ptr<ClientApiLink> boundsLink(const TwoClients& two, const std::string& user, const std::string& password)
{
    auto link = two.connectA();
    if (!link->connected() || !link->next(30s)) {
        return nullptr;
    }
    const auto response = link->authenticate(user, password);
    return response && response->success ? std::move(link) : nullptr;
}

// The packets of `count` actions sent in writes of 2,000, the answers read between them; the answers' count.
int boundsFlood(ClientApiLink& link, const std::string& action, int count)
{
    int answers = 0;
    std::vector<uint8_t> batch;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> one = boundsAction(action, std::to_string(i));
        batch.insert(batch.end(), one.begin(), one.end());
        if (batch.size() > 2000 * one.size() || i + 1 == count) {
            if (!link.sendBytes(batch)) {
                return -1;
            }
            batch.clear();
            while (link.next(1ms)) {
                ++answers;
            }
        }
    }
    return answers;
}

// The monitor's information, asked after everything sent before: the client has taken all of it by then.
bool boundsAllTaken(ClientApiLink& link)
{
    return link.send(boundsNamed(monitor_messages::kCmdMonitorInformationRequest, kBoundsMonitor)) &&
           link.nextOf(monitor_messages::kCmdMonitorInformation, 600s).has_value();
}

// Four video panels of no camera, two by two.
std::string boundsPanelsLayout()
{
    std::string text = "[Bounds panels]\nPanelCount=4\nVersion=2\nGridSize=10\nWidth=1280\nHeight=1024\n"
                       "SnapToGrid=0\nFixedResolution=0\nHasTargetMode=1\n";
    for (int i = 0; i < 4; ++i) {
        const std::string panel = "Panel." + std::to_string(i + 1) + ".";
        text += panel + "Left=" + std::to_string(i % 2 * 640) + "\n" + panel + "Top=" + std::to_string(i / 2 * 491) +
                "\n" + panel + "Width=640\n" + panel + "Height=491\n" + panel + "Type=1\n" + panel +
                "Id=" + std::to_string(i + 1) + "\n";
    }
    return text;
}

// A step of the scenario on the test's output as it starts, with the seconds since the first: a run that
// stalls shows where.
class BoundsSteps {
public:
    void operator()(const char* step) const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::fprintf(stderr, "api bounds +%.1f s: %s\n", seconds, step);
        std::fflush(stderr);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A layout of one camera whose panel name holds nearly all of the 1 MiB a layout text may have.
std::string boundsLargeLayout()
{
    std::string text = vexor::road::oneCameraLayoutText("Bounds large");
    const std::string key = "Panel.1.Name=Demo camera 1\n";
    text.replace(text.find(key), key.size(), "Panel.1.Name=" + std::string(900 * 1024, 'n') + "\n");
    return text;
}

// Whether the log has `line` after the last occurrence of `after`, waited for up to the time-out.
bool boundsWaitForLineAfter(const TwoClients& two, const std::string& after, const std::string& line,
                            std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const std::string log = two.logA();
        const size_t at = log.rfind(after);
        if (at != std::string::npos && log.find(line, at) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// The action sent until the client takes it. A flood before it may still fill the client's queue of waiting
// actions (a loaded machine runs them slowly), and an action refused for that is answered with a reply text;
// the monitor's information, asked right after, is answered once the action was taken or refused. The
// refusals are counted in `refusals`.
bool boundsSendUntilTaken(ClientApiLink& link, const std::vector<uint8_t>& action, int& refusals)
{
    const auto deadline = std::chrono::steady_clock::now() + 900s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!link.sendBytes(action) ||
            !link.send(boundsNamed(monitor_messages::kCmdMonitorInformationRequest, kBoundsMonitor))) {
            return false;
        }
        bool refused = false;
        for (;;) {
            const std::optional<TNVPacket> answer = link.next(120s);
            if (!answer) {
                return false;
            }
            if (answer->commandId() == monitor_messages::kCmdMonitorInformation) {
                break;
            }
            refused = refused || answer->commandId() == monitor_messages::kCmdReplyText;
        }
        if (!refused) {
            return true;
        }
        ++refusals;
        // A pace for the retries, so that they leave the UI thread its time to work the queue off.
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A message box of the operator's with that (unique) text, on the screen: it comes after every action the
// link sent before it has run, which without a bound takes minutes. Its text line is written before it is
// shown; a key sent before that is lost.
bool boundsOpenBox(TwoClients& two, ClientApiLink& link, const std::string& text, int& refusals)
{
    const std::string textLine = "Message box '" + text + "'";
    return boundsSendUntilTaken(link, boundsAction("showmessagebox", "info", text), refusals) &&
           two.waitForLogA(textLine, 900s) && boundsWaitForLineAfter(two, textLine, "Widget 'Message box' at ", 60s);
}

// The open box answered with Return, its only button, and gone.
bool boundsCloseBox(TwoClients& two)
{
    const size_t hiddenBefore = vexor::road::countOf(two.logA(), "Widget 'Message box' hidden");
    vexor::road::roadRun({"xdotool", "key", "Return"}, two.toolsEnvironment());
    return two.waitForLogA("Widget 'Message box' hidden", 60s, hiddenBefore + 1);
}

// The log's lines about the command API, its macros and boxes: the last 8,000 characters of them.
std::string boundsApiLines(const std::string& log)
{
    std::string picked;
    size_t from = 0;
    while (from < log.size()) {
        const size_t newline = log.find('\n', from);
        const size_t end = newline == std::string::npos ? log.size() : newline + 1;
        const std::string line = log.substr(from, end - from);
        for (const char* part : {"MACRO", "API", "essage box"}) {
            if (line.find(part) != std::string::npos) {
                picked += line;
                break;
            }
        }
        from = end;
    }
    return picked.size() > 8000 ? picked.substr(picked.size() - 8000) : picked;
}

nlohmann::json boundsScenario(TwoClients& two)
{
    nlohmann::json seen;
    const BoundsSteps progress;
    const auto stop = [&](const std::string& step) {
        seen["stoppedAt"] = step;
        seen["logA"] = boundsApiLines(two.logA());
        return seen;
    };
    progress("client A starts");
    if (!two.startA(true)) {
        return stop("A's command API");
    }
    auto admin = boundsLink(two, vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    if (!admin) {
        return stop("the administrator's link");
    }
    seen["login"] = TwoClients::logIn(*admin);
    const pid_t pid = two.pidA();
    // The monitor shows the operator's layout once its state can be asked for.
    bool shown = false;
    for (int attempt = 0; attempt < 60 && !shown; ++attempt) {
        admin->send(boundsNamed(monitor_messages::kCmdLayoutStateRequest, kBoundsMonitor));
        const auto answer = admin->next(2s);
        shown = answer && answer->commandId() == monitor_messages::kCmdLayoutState;
    }
    if (!shown) {
        return stop("A's monitor shows no layout");
    }
    progress("the panels without cameras");
    admin->send(vexor::road::showLayoutCommand(boundsPanelsLayout(), kBoundsMonitor));
    if (vexor::road::nextLayoutStateNamed(*admin, "Bounds panels") != "Bounds panels") {
        return stop("A's monitor does not show the panels without cameras");
    }
    seen["startKib"] = boundsStatusKib(pid, "VmRSS");
    // Every log file of before the floods is still there after them.
    const std::vector<std::string> logFilesBefore = boundsFileNames(two.logFolderA());
    seen["logFilesBefore"] = logFilesBefore;
    const uintmax_t actionsLogBefore = boundsFolderBytes(two.logFolderA());

    // ---- 100,000 actions of the operator
    progress("the operator's actions");
    auto demo = boundsLink(two, vexor::demo::kDemoUser, vexor::demo::kDemoPassword);
    if (!demo || !boundsResetPeak(pid)) {
        return stop("the operator's link");
    }
    seen["actionsBeforeKib"] = boundsStatusKib(pid, "VmRSS");
    const auto actionsStart = std::chrono::steady_clock::now();
    seen["actionsAnswered"] = boundsFlood(*demo, "selectnextpanel", kBoundsActions);
    seen["actionsTaken"] = boundsAllTaken(*demo);
    seen["actionsSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - actionsStart).count();
    seen["actionsPeakKib"] = boundsStatusKib(pid, "VmHWM");

    // ---- The same while a message box is open
    progress("the actions while a box is open");
    int boxRefusals = 0;
    if (!boundsOpenBox(two, *demo, "Bounds box", boxRefusals) || !boundsResetPeak(pid)) {
        return stop("the message box");
    }
    seen["boxBeforeKib"] = boundsStatusKib(pid, "VmRSS");
    const size_t refusedBefore = vexor::road::countOf(two.logA(), kBoundsRefusedRunLine);
    const auto boxStart = std::chrono::steady_clock::now();
    seen["boxAnswered"] = boundsFlood(*demo, "selectnextpanel", kBoundsActions);
    seen["boxTaken"] = boundsAllTaken(*demo);
    seen["boxSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - boxStart).count();
    seen["refusedRunLines"] = vexor::road::countOf(two.logA(), kBoundsRefusedRunLine) - refusedBefore;
    seen["boxPeakKib"] = boundsStatusKib(pid, "VmHWM");
    seen["boxClosed"] = boundsCloseBox(two);
    // A second box shows once every action taken before it has run.
    if (!boundsOpenBox(two, *demo, "Bounds drained", boxRefusals) || !boundsCloseBox(two)) {
        return stop("the box after the actions");
    }
    seen["boxesRefusedAtFirst"] = boxRefusals;
    seen["actionsLogBytes"] = static_cast<double>(boundsFolderBytes(two.logFolderA()) - actionsLogBefore);

    // ---- Large actions of the operator while a box is open, from two connections of the account
    progress("the large actions while a box is open");
    auto demoSecond = boundsLink(two, vexor::demo::kDemoUser, vexor::demo::kDemoPassword);
    int largeRefusals = 0;
    if (!demoSecond || !boundsOpenBox(two, *demo, "Bounds large box", largeRefusals) || !boundsResetPeak(pid)) {
        return stop("the box of the large actions");
    }
    seen["largeActionsBeforeKib"] = boundsStatusKib(pid, "VmRSS");
    {
        const std::vector<uint8_t> large = boundsAction("selectnextpanel", std::string(kBoundsLargeValueBytes, 'v'));
        int answered = 0;
        for (int i = 0; i < kBoundsLargeActions; ++i) {
            ClientApiLink& link = i % 2 == 0 ? *demo : *demoSecond;
            if (!link.sendBytes(large)) {
                return stop("the large actions");
            }
            while (link.next(1ms)) {
                ++answered;
            }
        }
        seen["largeActionsTaken"] = boundsAllTaken(*demo) && boundsAllTaken(*demoSecond);
        seen["largeActionsAnswered"] = answered;
    }
    seen["largeActionsPeakKib"] = boundsStatusKib(pid, "VmHWM");
    seen["largeActionsBoxClosed"] = boundsCloseBox(two);
    demoSecond.reset();
    demo.reset();

    // ---- A peer that queued actions behind its own box and went: they are dropped, none runs
    progress("the actions of a peer that went");
    {
        auto leaving = boundsLink(two, vexor::demo::kDemoUser, vexor::demo::kDemoPassword);
        int leavingRefusals = 0;
        if (!leaving || !boundsOpenBox(two, *leaving, "Bounds leaving box", leavingRefusals)) {
            return stop("the box of the peer that goes");
        }
        const size_t droppedBefore = vexor::road::countOf(two.logA(), kBoundsDroppedLine);
        boundsFlood(*leaving, "selectnextpanel", kBoundsLeavingActions);
        seen["leavingTaken"] = boundsAllTaken(*leaving);
        leaving.reset();
        seen["leavingDropped"] = two.waitForLogA(kBoundsDroppedLine, 60s, droppedBefore + 1);
        const std::string log = two.logA();
        const size_t line = log.rfind(kBoundsDroppedLine);
        const size_t start = line == std::string::npos ? std::string::npos : log.rfind("MACRO: ", line);
        seen["leavingDroppedActions"] =
            start == std::string::npos ? -1 : std::atoi(log.c_str() + start + std::strlen("MACRO: "));
        seen["leavingBoxClosed"] = boundsCloseBox(two);
    }
    // The administrator's link sent nothing meanwhile: the client closed it, as a silent one.
    admin = boundsLink(two, vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    if (!admin) {
        return stop("the administrator's second link");
    }

    // ---- 1,200 layout states of a layout of 1 MiB, none read
    progress("the unread layout states");
    const std::string large = boundsLargeLayout();
    admin->send(vexor::road::showLayoutCommand(large, kBoundsMonitor));
    seen["largeShown"] = vexor::road::nextLayoutStateNamed(*admin, "Bounds large");
    admin.reset();
    std::vector<uint8_t> requests;
    for (int i = 0; i < kBoundsLayoutStates; ++i) {
        const std::vector<uint8_t> one =
            boundsBytes(boundsNamed(monitor_messages::kCmdLayoutStateRequest, kBoundsMonitor));
        requests.insert(requests.end(), one.begin(), one.end());
    }
    for (const int readers : {1, 2}) {
        const std::string part = readers == 1 ? "unread" : "unreadTwo";
        std::vector<std::unique_ptr<ClientApiLink>> links;
        for (int r = 0; r < readers; ++r) {
            links.push_back(boundsLink(two, vexor::demo::kDemoUser, vexor::demo::kDemoPassword));
            if (!links.back()) {
                return stop("the readers' links");
            }
        }
        if (!boundsResetPeak(pid)) {
            return stop("the peak before the readers");
        }
        seen[part + "BeforeKib"] = boundsStatusKib(pid, "VmRSS");
        const size_t stalledBefore = vexor::road::countOf(two.logA(), "closed: its write queue stayed full");
        // Each writes its requests on a thread of its own: a write waits while the client does not read.
        std::vector<std::thread> writers;
        for (const std::unique_ptr<ClientApiLink>& link : links) {
            writers.emplace_back([&requests, raw = link.get()] { raw->sendBytes(requests); });
        }
        const auto unreadStart = std::chrono::steady_clock::now();
        seen[part + "Closed"] = two.waitForLogA("closed: its write queue stayed full", 120s, stalledBefore + readers);
        seen[part + "Seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - unreadStart).count();
        seen[part + "PeakKib"] = boundsStatusKib(pid, "VmHWM");
        // The writes are done (or failed as their connections ended) before the links go.
        for (std::thread& writer : writers) {
            writer.join();
        }
        links.clear();
    }

    // ---- 16 strangers, 30,000 connections with wrong passwords
    progress("the strangers");
    const auto logins = [&two]() -> long {
        const std::string reply = two.site().control("password-logins");
        return reply.rfind("OK ", 0) == 0 ? std::atol(reply.c_str() + 3) : -1;
    };
    const long loginsBefore = logins();
    const uintmax_t logBefore = boundsFolderBytes(two.logFolderA());
    boost::asio::ssl::context context = vexor::test::testClientContext(two.trustFile());
    std::vector<uint8_t> guesses;
    for (int i = 0; i < 5; ++i) {
        vms_common::network::AuthenticationRequest request;
        request.username = vexor::demo::kDemoUser;
        request.hashedPassword = crypto::hashPassword("guess" + std::to_string(i));
        TNVPacket packet(0);
        vms_common::network::nv::writePayload(request, packet);
        const std::vector<uint8_t> one = boundsBytes(std::move(packet));
        guesses.insert(guesses.end(), one.begin(), one.end());
    }
    std::atomic<int> connections{0};
    std::atomic<int> greeted{0};
    const auto strangersStart = std::chrono::steady_clock::now();
    std::vector<std::thread> strangers;
    for (int s = 0; s < 16; ++s) {
        strangers.emplace_back([&, s] {
            const std::string from = s % 2 == 0 ? "127.0.0.2" : "127.0.0.3";
            while (connections.fetch_add(1) < kBoundsStrangerConnections &&
                   std::chrono::steady_clock::now() - strangersStart < kBoundsStrangersAtMost) {
                vexor::test::TlsTcpPeer peer(context, vexor::road::kTwoClientsApiPort, from);
                boost::system::error_code ignored;
                // Gone with a reset: no port of theirs waits in TIME_WAIT.
                peer.stream().next_layer().set_option(boost::asio::socket_base::linger(true, 0), ignored);
                if (!peer.handshaken() || peer.readPacket(5s).empty()) {
                    continue;
                }
                ++greeted;
                peer.write(guesses, 5s);
                while (!peer.readPacket(10s).empty()) {}
            }
        });
    }
    for (std::thread& stranger : strangers) {
        stranger.join();
    }
    const double strangerSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - strangersStart).count();
    seen["strangersSeconds"] = strangerSeconds;
    seen["strangersGreeted"] = greeted.load();
    seen["passwordChecks"] = logins() - loginsBefore;
    seen["endKib"] = boundsStatusKib(pid, "VmRSS");
    const std::string log = two.logA();
    seen["failedAuthenticationLines"] = vexor::road::countOf(log, "API: authentication ");
    seen["heldBackLines"] = vexor::road::countOf(log, "failed to authenticate 5 times within a minute");

    // ---- Strangers of 64 addresses beside an honest peer's logins
    progress("the strangers of 64 addresses");
    std::atomic<bool> crowding{true};
    std::atomic<int> crowdConnections{0};
    std::vector<std::thread> crowd;
    for (int a = 1; a <= kBoundsStrangerAddresses; ++a) {
        crowd.emplace_back([&, a] {
            const std::string from = "127.0.1." + std::to_string(a);
            while (crowding) {
                vexor::test::TlsTcpPeer peer(context, vexor::road::kTwoClientsApiPort, from);
                boost::system::error_code ignored;
                peer.stream().next_layer().set_option(boost::asio::socket_base::linger(true, 0), ignored);
                ++crowdConnections;
                if (!peer.handshaken() || peer.readPacket(5s).empty()) {
                    continue;
                }
                peer.write(guesses, 5s);
                while (crowding && !peer.readPacket(5s).empty()) {}
            }
        });
    }
    int honest = 0;
    const auto honestStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kBoundsHonestLogins; ++i) {
        honest += boundsLink(two, vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword) ? 1 : 0;
    }
    seen["honestSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - honestStart).count();
    crowding = false;
    for (std::thread& stranger : crowd) {
        stranger.join();
    }
    seen["honestLogins"] = honest;
    seen["crowdConnections"] = crowdConnections.load();
    // Once the client has ended, its log holds everything the flood made (and the few lines of its end).
    progress("client A ends");
    seen["stoppedCleanly"] = two.stopA();
    seen["logBytes"] = static_cast<double>(boundsFolderBytes(two.logFolderA()) - logBefore);
    std::vector<std::string> lost;
    const std::vector<std::string> logFilesAfter = boundsFileNames(two.logFolderA());
    for (const std::string& name : logFilesBefore) {
        if (std::find(logFilesAfter.begin(), logFilesAfter.end(), name) == logFilesAfter.end()) {
            lost.push_back(name);
        }
    }
    seen["logFilesLost"] = lost;
    return seen;
}

// What the client grew by during a part (its peak against the size at the part's start), in MiB; far beyond
// every bound when either is missing.
double boundsGrowthMib(const nlohmann::json& seen, const std::string& part)
{
    const double before = seen.value(part + "BeforeKib", -1.0);
    const double peak = seen.value(part + "PeakKib", -1.0);
    return before < 0 || peak < 0 ? 1e9 : (peak - before) / 1024.0;
}

// The figures go into the test's record. Without the bounds the client grew by 532 MiB for 200,000 actions
// (to 734 MiB; each held about 2.7 KiB, so the 100,000 sent now would take about 260 MiB), by 798 MiB for one unread connection and 903 MiB more for two (to 2.1 GB, neither closed), made
// 197 password checks a second, wrote 4.5 MB of log for the strangers and 99 MB for the actions, and deleted
// the log files of before the floods.
TEST(ApiBoundsRoad_peer_netns_slow, FloodsOfTheCommandApiHoldLittleAndCheckFewPasswords)
{
    nlohmann::json seen;
    // Without the bounds the floods took about 17 minutes: the run ends at its limit, reported as a failure.
    vexor::road::runTwoClientsTest(boundsScenario, {"Xvfb", "xdotool", "socat", "setpriv", "openssl"}, seen,
                                   kBoundsRunAtMost);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    for (const char* part : {"actions", "box", "largeActions", "unread", "unreadTwo"}) {
        seen[std::string(part) + "GrowthMib"] = boundsGrowthMib(seen, part);
    }
    const double strangerSeconds = seen.value("strangersSeconds", 1.0);
    seen["checksPerSecond"] = seen.value("passwordChecks", 1e9) / strangerSeconds;
    RecordProperty("figures", seen.dump());
    std::printf("figures: %s\n", seen.dump().c_str());

    EXPECT_TRUE(seen.value("actionsTaken", false));
    EXPECT_LT(boundsGrowthMib(seen, "actions"), 100);
    EXPECT_TRUE(seen.value("boxTaken", false));
    EXPECT_LT(boundsGrowthMib(seen, "box"), 100);
    // Also against the start: without the bound the box's flood reuses what the first one left.
    EXPECT_LT((seen.value("boxPeakKib", 1e12) - seen.value("startKib", 0.0)) / 1024, 100);
    EXPECT_GT(seen.value("boxAnswered", 0), 0) << "the refused actions are answered";
    EXPECT_TRUE(seen.value("boxClosed", false));
    // One line a second at most about the runs refused during the box's flood, and few lines about the actions.
    EXPECT_LE(seen.value("refusedRunLines", 1e9), seen.value("boxSeconds", 0.0) + 2);
    EXPECT_LT(seen.value("actionsLogBytes", 1e12), 1.0 * 1024 * 1024);

    EXPECT_EQ(seen.value("largeShown", std::string()), "Bounds large");
    // Two queues of 16 MiB, the layout's answers being made and what the allocator keeps.
    EXPECT_TRUE(seen.value("unreadClosed", false));
    EXPECT_LT(boundsGrowthMib(seen, "unread"), 100);
    EXPECT_TRUE(seen.value("unreadTwoClosed", false));
    EXPECT_LT(boundsGrowthMib(seen, "unreadTwo"), 150);

    // Each address's own burst of five before its first failure, then the shared burst of eight and four a
    // second.
    EXPECT_LE(seen.value("passwordChecks", 1e9), 2 * 5 + 8 + 4 * strangerSeconds + 2);
    // What one account holds behind an open box, in bytes: its queue of actions and a connection's requests.
    EXPECT_TRUE(seen.value("largeActionsTaken", false));
    EXPECT_TRUE(seen.value("largeActionsBoxClosed", false));
    EXPECT_LE(boundsGrowthMib(seen, "largeActions"), 64);
    // Everything the gone peer queued behind its box was dropped with its connection, in one line.
    EXPECT_TRUE(seen.value("leavingTaken", false));
    EXPECT_TRUE(seen.value("leavingDropped", false));
    EXPECT_EQ(seen.value("leavingDroppedActions", -1), kBoundsLeavingActions);
    EXPECT_TRUE(seen.value("leavingBoxClosed", false));
    EXPECT_EQ(seen.value("honestLogins", 0), kBoundsHonestLogins);
    EXPECT_LT(seen.value("logBytes", 1e12), 2.0 * 1024 * 1024);
    EXPECT_FALSE(seen.value("logFilesBefore", nlohmann::json::array()).empty());
    EXPECT_EQ(seen.value("logFilesLost", nlohmann::json::array({"?"})), nlohmann::json::array());
    EXPECT_TRUE(seen.value("stoppedCleanly", false));
}

}  // namespace
