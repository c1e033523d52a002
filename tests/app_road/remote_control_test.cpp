// Client A takes control of client B's monitor from its video wall, both the programs this build made, on
// two hosts (tests/app_road/two_clients.h). A runs under Xvfb and is driven with xdotool at the places its
// debug log gives for the widgets clicked; what A shows and sends is read from the same log, what B shows
// from the test's own link to B's command API. What the test sets up on a client (its playback time, B's
// monitor without a layout) goes through that client's command API as macro actions, as another client
// would send them.
#include "tests/app_road/app_road.h"
#include "tests/app_road/two_clients.h"

#include "client/monitors/monitor_messages.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using vexor::road::ClientApiLink;
using vexor::road::countOf;
using vexor::road::nextLayoutStateNamed;
using vexor::road::oneCameraLayoutText;
using vexor::road::showLayoutCommand;
using vexor::road::TwoClients;
using vms_common::network::TNVPacket;

const std::string& kControlLink = vexor::road::kTwoClientsMonitorLink;
constexpr char kControlSwitchedLayout[] = "Wall 1x1";
const std::string kControlBarPrefix =
    std::string(vexor::road::kTwoClientsMonitor) + " (" + vexor::road::kTwoClientsB + ") - ";
constexpr char kControlSecondWarning[] =
    "Warning: Control of another monitor is already active.|Only one monitor can be controlled.";
constexpr char kControlNoLayout[] = "Error: No layout active on monitor";
// The playback times each client is put at before A takes control: A's own, which closing gives back, and
// B's, which B's layout states carry to A's playback while the mirror is shown.
constexpr char kControlLocalTime[] = "2026-12-01 10:20:30.400";
constexpr char kControlOtherTime[] = "2026-12-02 08:15:45.600";
// The line of a command-API action that ran, in the macro of its connection ("API:<connection>").
const std::string kControlExecuted = "', action '";
const std::string kControlApplied =
    std::string("Remote layout '") + vexor::demo::kDemoLayout + "' applied, local playback time ";
constexpr char kControlEndedTime[] = "Remote control ended, local playback time ";

std::unique_ptr<ClientApiLink> controlAdministrator(std::unique_ptr<ClientApiLink> link, nlohmann::json& seen,
                                                    const std::string& name)
{
    const std::optional<TNVPacket> greeting = link->connected() ? link->next(30s) : std::nullopt;
    seen[name + "Greeting"] = greeting ? greeting->commandId() : 0;
    const auto response = link->authenticate(vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    seen[name + "Authenticated"] = response && response->success;
    return link;
}

// A macro action as another client relays it: the value, sequence 0, the end of its sequence.
bool controlMacroAction(ClientApiLink& link, const std::string& name, const std::string& value)
{
    vms_common::kova_core_client::ActionViewer action(name);
    action.setString("value", value);
    action.setSequenceId(0);
    action.endOfSequence = true;
    TNVPacket packet(0);
    action.writeTo(packet);
    return link.send(std::move(packet));
}

// The line a client's macro engine logs once the action ran (its name in lower case).
std::string controlExecutedLine(const std::string& action, const std::string& value)
{
    return kControlExecuted + action + "' with value '" + value + "' executed";
}

std::optional<std::string> controlLastLine(const std::string& log, const std::string& text, size_t from = 0)
{
    const size_t at = log.rfind(text);
    if (at == std::string::npos || at < from) {
        return std::nullopt;
    }
    const size_t begin = at + text.size();
    const size_t end = log.find_first_of("\r\n", begin);
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

struct ControlPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// Where A's log last placed the widget ("Widget '<name>' at x,y wxh"), once it has been painted there;
// waits for the line when `from` (a log size) is past every line of it.
std::optional<ControlPlace> controlPlace(const TwoClients& two, const std::string& widget, size_t from = 0)
{
    const std::string marker = "Widget '" + widget + "' at ";
    std::string log = two.logA();
    if (!controlLastLine(log, marker, from)) {
        if (!two.waitForLogA(marker, 120s, countOf(log, marker) + 1)) {
            return std::nullopt;
        }
        log = two.logA();
    }
    const auto line = controlLastLine(log, marker);
    ControlPlace place;
    if (!line || std::sscanf(line->c_str(), "%d,%d %dx%d", &place.x, &place.y, &place.width, &place.height) != 4 ||
        place.width <= 0 || place.height <= 0) {
        return std::nullopt;
    }
    return place;
}

bool controlClick(const TwoClients& two, const ControlPlace& place, int clicks)
{
    const auto tools = two.toolsEnvironment();
    return vexor::road::roadRun(
               {"xdotool", "mousemove", "--sync", std::to_string(place.centreX()), std::to_string(place.centreY())},
               tools)
               .ok &&
           vexor::road::roadRun({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"}, tools)
               .ok;
}

// The panels of "Demo 2x2" under A's monitor bar, the parts compared kept below the remote bar.
std::vector<vexor::road::RoadPanel> controlPanelsBesides(const ControlPlace& bar)
{
    std::vector<vexor::road::RoadPanel> panels = vexor::road::roadPanels();
    const int barRight = bar.x + bar.width;
    const int barBottom = bar.y + bar.height;
    for (vexor::road::RoadPanel& panel : panels) {
        LayoutRect& compared = panel.compared;
        if (compared.left < barRight && bar.x < compared.right && compared.top < barBottom && bar.y < compared.bottom) {
            compared.top = barBottom + 2;
        }
    }
    return panels;
}

// Two grabs of A's screen once every panel shows a picture: each grab that does not yet show them is
// followed by the next (the pictures come with the next key frame of each stream); nothing when none did
// within a minute.
std::optional<std::array<QImage, 2>> controlGrabPictures(const TwoClients& two, const std::string& name)
{
    const std::string folder = vexor::road::roadBinaryDir() + "/screenshots/app";
    std::filesystem::create_directories(folder);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::array<QImage, 2> grabs;
    int shown = 0;
    while (shown < 2 && std::chrono::steady_clock::now() < deadline) {
        const std::string file = folder + "/" + name + "-" + std::to_string(shown + 1) + ".png";
        QImage grab = vexor::road::roadGrab(two.display(), file);
        if (!grab.isNull() && vexor::road::roadPanelsShowPictures(grab)) {
            grabs[static_cast<size_t>(shown++)] = std::move(grab);
        }
    }
    if (shown < 2) {
        return std::nullopt;
    }
    return grabs;
}

// Waits for the next occurrence of the text in A's log after the log had `before` of them.
bool controlWaitNext(const TwoClients& two, const std::string& text, size_t before,
                     std::chrono::milliseconds timeout = 60s)
{
    return two.waitForLogA(text, timeout, before + 1);
}

// The report of a scenario that stopped at a step: the step and the ends of both clients' logs.
nlohmann::json controlStopped(const TwoClients& two, nlohmann::json seen, const std::string& step)
{
    seen["stoppedAt"] = step;
    const std::string logA = two.logA();
    const std::string logB = two.logB();
    seen["logA"] = logA.size() > 8000 ? logA.substr(logA.size() - 8000) : logA;
    seen["logB"] = logB.size() > 4000 ? logB.substr(logB.size() - 4000) : logB;
    return seen;
}

struct ControlLinks {
    std::unique_ptr<ClientApiLink> a;
    std::unique_ptr<ClientApiLink> b;
};

// Both clients started and logged in, B showing its layout and A's link to B's monitor up; the links to both
// command APIs (as the administrator). The step that failed, if one did.
std::optional<std::string> controlStart(TwoClients& two, nlohmann::json& seen, ControlLinks& links)
{
    if (!two.startB(true)) {
        return "B's command API";
    }
    if (!two.startA()) {
        return "A's command API";
    }
    links.b = controlAdministrator(two.connectB(), seen, "b");
    seen["bLogin"] = TwoClients::logIn(*links.b);
    seen["bShown"] = nextLayoutStateNamed(*links.b, vexor::demo::kDemoLayout);
    links.a = controlAdministrator(two.connectA(), seen, "a");
    seen["aLogin"] = TwoClients::logIn(*links.a);
    if (!two.waitForLogA(kControlLink + "received 0x40030105", 120s)) {
        return "A's link to B's monitor";
    }
    return std::nullopt;
}

// The live video wall opened from the monitor bar's entry (which shows once its cell matched B's monitor);
// the grid's place, painted after the log had `from` characters.
std::optional<ControlPlace> controlOpenWall(const TwoClients& two, size_t from)
{
    const auto entry = controlPlace(two, "Monitor bar video wall entry");
    if (!entry || !controlClick(two, *entry, 1)) {
        return std::nullopt;
    }
    return controlPlace(two, "Video wall grid", from);
}

// The message box on the screen after the log had `shownBefore` of its lines, answered with Return (its only
// button), and gone. Its text line is written before it is shown, and a key sent before that is lost on a
// busy machine.
bool controlAnswerBox(const TwoClients& two, size_t shownBefore)
{
    const std::string boxShown = "Widget 'Message box' at ";
    const std::string boxHidden = "Widget 'Message box' hidden";
    if (!controlWaitNext(two, boxShown, shownBefore, 30s)) {
        return false;
    }
    const size_t hiddenBefore = countOf(two.logA(), boxHidden);
    vexor::road::roadRun({"xdotool", "key", "Return"}, two.toolsEnvironment());
    return controlWaitNext(two, boxHidden, hiddenBefore, 30s);
}

// The live wall closed through its OK button (painted after the log had `from` characters), and the pointer
// away from the panels.
bool controlCloseWall(const TwoClients& two, size_t from)
{
    const std::string wallHidden = "Widget 'Video wall grid' hidden";
    const size_t hiddenBefore = countOf(two.logA(), wallHidden);
    const auto ok = controlPlace(two, "Video wall OK", from);
    return ok && controlClick(two, *ok, 1) && controlWaitNext(two, wallHidden, hiddenBefore, 30s) &&
           vexor::road::roadRun({"xdotool", "mousemove", "--sync", "0", "0"}, two.toolsEnvironment()).ok;
}

nlohmann::json controlScenario(TwoClients& two)
{
    nlohmann::json seen;
    const auto stop = [&](const std::string& step) { return controlStopped(two, seen, step); };
    ControlLinks links;
    if (const auto failed = controlStart(two, seen, links)) {
        return stop(*failed);
    }
    ClientApiLink* b = links.b.get();

    // Each client's playback at a time of its own, through its command API as another client would move it.
    if (!controlMacroAction(*links.a, "SetPlaybackDateTime", kControlLocalTime) ||
        !two.waitForLogA(controlExecutedLine("setplaybackdatetime", kControlLocalTime), 60s)) {
        return stop("A's playback time");
    }
    if (!controlMacroAction(*b, "SetPlaybackDateTime", kControlOtherTime) ||
        !two.waitForLogB(controlExecutedLine("setplaybackdatetime", kControlOtherTime), 60s)) {
        return stop("B's playback time");
    }

    const auto grid = controlOpenWall(two, 0);
    if (!grid) {
        return stop("the live video wall");
    }

    // A double click on B's cell asks B for its layout, which A's primary monitor then mirrors under the bar.
    const std::string sent = kControlLink + "sent 0x400300FE";
    const std::string bar = "Remote monitor bar '";
    const std::string logBefore = two.logA();
    if (!controlClick(two, *grid, 2)) {
        return stop("double clicking B's cell");
    }
    seen["requestSent"] = two.waitForLogA(sent, 30s);
    seen["requestsSent"] = countOf(two.logA(), sent);
    if (!controlWaitNext(two, bar, countOf(logBefore, bar))) {
        return stop("the remote monitor bar");
    }
    seen["barTitle"] = controlLastLine(two.logA(), bar, logBefore.size()).value_or("<none>");
    // B's state moved A's playback to B's time (logged before the bar's title).
    seen["mirroredTime"] = controlLastLine(two.logA(), kControlApplied, logBefore.size()).value_or("<none>");

    // A second double click while B's monitor is controlled: the warning, and no second request.
    const std::string box = "Message box '";
    const size_t boxesBefore = countOf(two.logA(), box);
    const size_t boxShownBefore = countOf(two.logA(), "Widget 'Message box' at ");
    if (!controlClick(two, *grid, 2)) {
        return stop("double clicking B's cell again");
    }
    if (!controlWaitNext(two, box, boxesBefore, 30s)) {
        return stop("the second request's warning");
    }
    seen["secondWarning"] = controlLastLine(two.logA(), box).value_or("<none>");
    seen["requestsAfterSecond"] = countOf(two.logA(), sent);
    if (!controlAnswerBox(two, boxShownBefore)) {
        return stop("answering the warning");
    }
    if (!controlCloseWall(two, 0)) {
        return stop("closing the video wall");
    }

    // The mirrored panels against ffmpeg's decode of their cameras' clips, where the remote bar leaves them free.
    const auto barPlace = controlPlace(two, "Remote monitor bar");
    if (!barPlace) {
        return stop("the remote monitor bar's place");
    }
    const std::optional<std::array<QImage, 2>> grabs = controlGrabPictures(two, "remote-control");
    if (!grabs) {
        return stop("the mirrored panels' pictures");
    }
    seen["matches"] = vexor::road::roadMatches(two.site(), *grabs, controlPanelsBesides(*barPlace));

    // A layout switch on B: the mirror follows, its bar naming the new layout. The test's link to B sent
    // nothing while A mirrored (B closes a link silent for three keep-alive periods): a new one carries it.
    links.b = controlAdministrator(two.connectB(), seen, "bAgain");
    b = links.b.get();
    const std::string switchedBar = bar + kControlBarPrefix + kControlSwitchedLayout + "'";
    const auto switchStart = std::chrono::steady_clock::now();
    b->send(showLayoutCommand(oneCameraLayoutText(kControlSwitchedLayout), vexor::road::kTwoClientsMonitor));
    seen["mirrorSwitched"] = two.waitForLogA(switchedBar, 30s);
    seen["switchMilliseconds"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - switchStart).count();
    seen["bSwitchedTo"] = nextLayoutStateNamed(*b, kControlSwitchedLayout);

    // The bar's close button ends remote control and gives A its own layout back.
    const auto close = controlPlace(two, "Remote monitor bar close");
    if (!close) {
        return stop("the remote monitor bar's close button");
    }
    const std::string ended = "Remote control ended, layout '";
    const size_t endedBefore = countOf(two.logA(), ended);
    if (!controlClick(two, *close, 1)) {
        return stop("clicking the bar's close button");
    }
    if (!controlWaitNext(two, ended, endedBefore, 30s)) {
        return stop("the end of remote control");
    }
    seen["restoredLayout"] = controlLastLine(two.logA(), ended).value_or("<none>");
    // Written before the layout's line.
    seen["restoredTime"] = controlLastLine(two.logA(), kControlEndedTime).value_or("<none>");
    return seen;
}

// What B's information about its monitor tells of its layout, read on the link until it tells none ("-"):
// earlier information (B tells whenever the monitor changes) may still wait there. The last one seen otherwise.
std::string controlLayoutOfInformation(ClientApiLink& link)
{
    std::string seen = "<nothing>";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (seen != "-") {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto information =
            left.count() > 0 ? link.nextOf(monitor_messages::kCmdMonitorInformation, left) : std::nullopt;
        if (!information) {
            break;
        }
        const auto read = monitor_messages::readMonitorInformation(*information);
        if (read && read->name == vexor::road::kTwoClientsMonitor) {
            seen = read->layoutText.value_or("<no layout text>") == "-" ? "-" : "<a layout>";
        }
    }
    return seen;
}

// B's monitor without a layout: A's request is answered with B's refusal, shown in A's box, and nothing
// comes of it.
nlohmann::json controlNoLayoutScenario(TwoClients& two)
{
    nlohmann::json seen;
    const auto stop = [&](const std::string& step) { return controlStopped(two, seen, step); };
    ControlLinks links;
    if (const auto failed = controlStart(two, seen, links)) {
        return stop(*failed);
    }
    ClientApiLink& b = *links.b;

    // The way back to the monitor's original layout, on a monitor that was never given one, leaves it with none.
    if (!controlMacroAction(b, "SwitchLayout", "Original Layout") ||
        !two.waitForLogB(controlExecutedLine("switchlayout", "Original Layout"), 60s)) {
        return stop("B's monitor without a layout");
    }
    // B's own word on the monitor, on the test's link: its information without a layout. (Not the layout
    // request: B's refusal of it would read like its refusal of A's, and its log folds a repeated line.)
    TNVPacket ask(0);
    monitor_messages::writeNamedRequest(ask, monitor_messages::kCmdMonitorInformationRequest,
                                        vexor::road::kTwoClientsMonitor);
    seen["bLayout"] = b.send(std::move(ask)) ? controlLayoutOfInformation(b) : "<not asked>";

    const auto grid = controlOpenWall(two, 0);
    if (!grid) {
        return stop("the live video wall");
    }
    const std::string sent = kControlLink + "sent 0x400300FE";
    const std::string box = "Message box '";
    const std::string bar = "Remote monitor bar '";
    const std::string error = "remote monitor error : '";
    const std::string refused = std::string("API: remote monitor request: '") + kControlNoLayout + "'";
    const std::string logBefore = two.logA();
    if (!controlClick(two, *grid, 2)) {
        return stop("double clicking B's cell");
    }
    seen["requestSent"] = two.waitForLogA(sent, 30s);
    if (!controlWaitNext(two, box, countOf(logBefore, box), 30s)) {
        return stop("the refusal's box");
    }
    seen["refusal"] = controlLastLine(two.logA(), box, logBefore.size()).value_or("<none>");
    if (!controlAnswerBox(two, countOf(logBefore, "Widget 'Message box' at "))) {
        return stop("answering the refusal");
    }
    // The line follows the box, and the attempt ends with it.
    if (!controlWaitNext(two, error, countOf(logBefore, error), 30s)) {
        return stop("the refusal's line");
    }
    const std::string logRefused = two.logA();
    seen["errorLine"] = controlLastLine(logRefused, error, logBefore.size()).value_or("<none>");
    seen["bRefused"] = two.waitForLogB(refused + ", from host '" + vexor::road::kTwoClientsA + "'", 30s);

    // A's screen: its own layout, each panel its own camera, no bar over them.
    if (!controlCloseWall(two, 0)) {
        return stop("closing the video wall");
    }
    const std::optional<std::array<QImage, 2>> grabs = controlGrabPictures(two, "remote-control-refused");
    if (!grabs) {
        return stop("A's own panels' pictures");
    }
    seen["matches"] = vexor::road::roadMatches(two.site(), *grabs);

    // Whatever A's link to B sent, or tried to, since the refusal: a line each, never folded into the one
    // before, which is the refusal's.
    const std::string logA = two.logA();
    const std::string after = logA.substr(logRefused.size());
    seen["requestsSent"] = countOf(logA, sent);
    seen["sentAfter"] = countOf(after, kControlLink + "sent 0x") + countOf(after, kControlLink + "send of 0x");
    seen["barsShown"] = countOf(logA, bar) - countOf(logBefore, bar);
    return seen;
}

// Each panel of both grabs (seen["matches"]) lies within the limit of ffmpeg's decode of its own camera's
// clip, and farther than it from every other camera's.
void controlExpectOwnCameras(const nlohmann::json& seen)
{
    const nlohmann::json& matches = seen["matches"];
    ASSERT_EQ(matches.size(), static_cast<size_t>(vexor::road::kRoadCameras)) << seen.dump(1);
    for (size_t p = 0; p < matches.size(); ++p) {
        for (size_t camera = 0; camera < matches[p].size(); ++camera) {
            const nlohmann::json& match = matches[p][camera];
            for (const char* grab : {"first", "second"}) {
                if (camera == p) {
                    EXPECT_LE(match[grab].get<double>(), vexor::road::kRoadMatchLimit)
                        << "panel " << p + 1 << " " << match.dump();
                } else {
                    EXPECT_GT(match[grab].get<double>(), vexor::road::kRoadMatchLimit)
                        << "panel " << p + 1 << " " << match.dump();
                }
            }
        }
    }
}

TEST(RemoteControl_peer_netns_slow, AVideoWallCellTakesControlOfClientBsMonitor)
{
    nlohmann::json seen;
    vexor::road::runTwoClientsTest(
        controlScenario, {"Xvfb", "xdotool", "openssl", "socat", "ffmpeg", "setpriv", "/usr/bin/python3"}, seen);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }

    EXPECT_EQ(seen["bShown"], vexor::demo::kDemoLayout);
    // The double click sent the layout request to B once, and the mirror's bar names B's monitor and layout.
    EXPECT_EQ(seen["requestSent"], true);
    EXPECT_EQ(seen["requestsSent"], 1);
    EXPECT_EQ(seen["barTitle"], kControlBarPrefix + vexor::demo::kDemoLayout + "'");
    // Each mirrored panel shows its own camera, within the limit of ffmpeg's decode in both grabs, and no other.
    controlExpectOwnCameras(seen);
    // B's layout switch reaches the mirror within 2 s.
    EXPECT_EQ(seen["bSwitchedTo"], kControlSwitchedLayout);
    EXPECT_EQ(seen["mirrorSwitched"], true);
    EXPECT_LT(seen["switchMilliseconds"].get<int64_t>(), 2000);
    // The second request is refused with the warning, and nothing more goes to B.
    EXPECT_EQ(seen["secondWarning"], std::string(kControlSecondWarning) + "'");
    EXPECT_EQ(seen["requestsAfterSecond"], 1);
    // Closing shows A's own layout again.
    EXPECT_EQ(seen["restoredLayout"], std::string(vexor::demo::kDemoLayout) + "' shown again");
    // While the mirror was shown A's playback followed B's time; closing gave A its own time back.
    EXPECT_EQ(seen["mirroredTime"], std::string(kControlOtherTime));
    EXPECT_EQ(seen["restoredTime"], std::string(kControlLocalTime));
}

TEST(RemoteControl_peer_netns_slow, AMonitorWithoutLayoutIsRefusedAndNotControlled)
{
    nlohmann::json seen;
    vexor::road::runTwoClientsTest(controlNoLayoutScenario,
                                   {"Xvfb", "xdotool", "openssl", "socat", "ffmpeg", "setpriv", "/usr/bin/python3"},
                                   seen);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }

    EXPECT_EQ(seen["bShown"], vexor::demo::kDemoLayout);
    // B itself tells the monitor has no layout.
    EXPECT_EQ(seen["bLayout"], "-");
    // A asked once and showed B's refusal as it came, naming B's host.
    EXPECT_EQ(seen["requestSent"], true);
    EXPECT_EQ(seen["refusal"], std::string(kControlNoLayout) + "'");
    EXPECT_EQ(seen["errorLine"], std::string(kControlNoLayout) + "', from host : " + vexor::road::kTwoClientsB);
    EXPECT_EQ(seen["bRefused"], true);
    // No mirror, no bar, and nothing more sent to B after the refusal.
    EXPECT_EQ(seen["requestsSent"], 1);
    EXPECT_EQ(seen["barsShown"], 0);
    EXPECT_EQ(seen["sentAfter"], 0);
    // A's own layout stays on its screen.
    controlExpectOwnCameras(seen);
}

}  // namespace
