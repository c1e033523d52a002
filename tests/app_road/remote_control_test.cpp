// Client A takes control of client B's monitor from its video wall, both the programs this build made, on
// two hosts (tests/app_road/two_clients.h). A runs under Xvfb and is driven with xdotool at the places its
// debug log gives for the widgets clicked; what A shows and sends is read from the same log, what B shows
// from the test's own link to B's command API.
#include "tests/app_road/app_road.h"
#include "tests/app_road/two_clients.h"

#include "client/monitors/monitor_messages.h"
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

const std::string kControlLink =
    std::string("TKovaMonitor '") + vexor::road::kTwoClientsMonitor + "' at '" + vexor::road::kTwoClientsB + "' ";
constexpr char kControlSwitchedLayout[] = "Wall 1x1";
const std::string kControlBarPrefix =
    std::string(vexor::road::kTwoClientsMonitor) + " (" + vexor::road::kTwoClientsB + ") - ";
constexpr char kControlSecondWarning[] =
    "Warning: Control of another monitor is already active.|Only one monitor can be controlled.";

std::unique_ptr<ClientApiLink> controlAdministrator(std::unique_ptr<ClientApiLink> link, nlohmann::json& seen,
                                                    const std::string& name)
{
    const std::optional<TNVPacket> greeting = link->connected() ? link->next(30s) : std::nullopt;
    seen[name + "Greeting"] = greeting ? greeting->commandId() : 0;
    const auto response = link->authenticate(vexor::demo::kDemoAdministrator, vexor::demo::kDemoAdministratorPassword);
    seen[name + "Authenticated"] = response && response->success;
    return link;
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
std::optional<std::array<QImage, 2>> controlGrabPictures(const TwoClients& two)
{
    const std::string folder = vexor::road::roadBinaryDir() + "/screenshots/app";
    std::filesystem::create_directories(folder);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::array<QImage, 2> grabs;
    int shown = 0;
    while (shown < 2 && std::chrono::steady_clock::now() < deadline) {
        const std::string file = folder + "/remote-control-" + std::to_string(shown + 1) + ".png";
        QImage grab = vexor::road::roadGrab(two.display(), file, two.toolsEnvironment());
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

nlohmann::json controlScenario(TwoClients& two)
{
    nlohmann::json seen;
    const auto stop = [&](const std::string& step) {
        seen["stoppedAt"] = step;
        const std::string logA = two.logA();
        const std::string logB = two.logB();
        seen["logA"] = logA.size() > 8000 ? logA.substr(logA.size() - 8000) : logA;
        seen["logB"] = logB.size() > 4000 ? logB.substr(logB.size() - 4000) : logB;
        return seen;
    };
    if (!two.startB(true)) {
        return stop("B's command API");
    }
    if (!two.startA()) {
        return stop("A's command API");
    }
    auto b = controlAdministrator(two.connectB(), seen, "b");
    seen["bLogin"] = TwoClients::logIn(*b);
    seen["bShown"] = nextLayoutStateNamed(*b, vexor::demo::kDemoLayout);
    auto a = controlAdministrator(two.connectA(), seen, "a");
    seen["aLogin"] = TwoClients::logIn(*a);
    if (!two.waitForLogA(kControlLink + "received 0x40030105", 120s)) {
        return stop("A's link to B's monitor");
    }

    // The monitor bar offers the video wall once its cell matched B's monitor; the live wall opens on a click.
    const auto entry = controlPlace(two, "Monitor bar video wall entry");
    if (!entry) {
        return stop("the monitor bar's video wall entry");
    }
    if (!controlClick(two, *entry, 1)) {
        return stop("clicking the video wall entry");
    }
    const auto grid = controlPlace(two, "Video wall grid");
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

    // A second double click while B's monitor is controlled: the warning, and no second request.
    const std::string box = "Message box '";
    const size_t boxesBefore = countOf(two.logA(), box);
    const std::string boxShown = "Widget 'Message box' at ";
    const size_t boxShownBefore = countOf(two.logA(), boxShown);
    if (!controlClick(two, *grid, 2)) {
        return stop("double clicking B's cell again");
    }
    if (!controlWaitNext(two, box, boxesBefore, 30s)) {
        return stop("the second request's warning");
    }
    seen["secondWarning"] = controlLastLine(two.logA(), box).value_or("<none>");
    seen["requestsAfterSecond"] = countOf(two.logA(), sent);
    // The warning goes with Return (its only button), once it is on the screen: its line is written before
    // it is shown, and a key sent before that is lost on a busy machine.
    const std::string boxHidden = "Widget 'Message box' hidden";
    if (!controlWaitNext(two, boxShown, boxShownBefore, 30s)) {
        return stop("the warning on the screen");
    }
    const size_t boxHiddenBefore = countOf(two.logA(), boxHidden);
    vexor::road::roadRun({"xdotool", "key", "Return"}, two.toolsEnvironment());
    if (!controlWaitNext(two, boxHidden, boxHiddenBefore, 30s)) {
        return stop("answering the warning");
    }

    // The wall closes through its OK button, and the pointer leaves the panels.
    const std::string wallHidden = "Widget 'Video wall grid' hidden";
    const size_t hiddenBefore = countOf(two.logA(), wallHidden);
    const auto ok = controlPlace(two, "Video wall OK");
    if (!ok || !controlClick(two, *ok, 1) || !controlWaitNext(two, wallHidden, hiddenBefore, 30s) ||
        !vexor::road::roadRun({"xdotool", "mousemove", "--sync", "0", "0"}, two.toolsEnvironment()).ok) {
        return stop("closing the video wall");
    }

    // The mirrored panels against ffmpeg's decode of their cameras' clips, where the remote bar leaves them free.
    const auto barPlace = controlPlace(two, "Remote monitor bar");
    if (!barPlace) {
        return stop("the remote monitor bar's place");
    }
    const std::optional<std::array<QImage, 2>> grabs = controlGrabPictures(two);
    if (!grabs) {
        return stop("the mirrored panels' pictures");
    }
    seen["matches"] = vexor::road::roadMatches(two.site(), *grabs, controlPanelsBesides(*barPlace));

    // A layout switch on B: the mirror follows, its bar naming the new layout.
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
    return seen;
}

TEST(RemoteControl_peer_netns_slow, AVideoWallCellTakesControlOfClientBsMonitor)
{
    for (const char* program : {"Xvfb", "xdotool", "openssl", "socat", "ffmpeg", "setpriv", "/usr/bin/python3"}) {
        VEXOR_REQUIRE_PROGRAM(found, program);
    }
    vexor::test::NamespaceRun run;
    nlohmann::json report = TwoClients::run(controlScenario, 900s, run);
    VEXOR_REQUIRE_NAMESPACE(run);
    ASSERT_FALSE(report.contains("stoppedAt")) << report.dump(1);
    nlohmann::json seen = report["scenario"];
    ASSERT_FALSE(seen.contains("stoppedAt")) << seen.dump(1) << "\nB: " << report["b"].dump(1);

    EXPECT_EQ(seen["bShown"], vexor::demo::kDemoLayout);
    // The double click sent the layout request to B once, and the mirror's bar names B's monitor and layout.
    EXPECT_EQ(seen["requestSent"], true);
    EXPECT_EQ(seen["requestsSent"], 1);
    EXPECT_EQ(seen["barTitle"], kControlBarPrefix + vexor::demo::kDemoLayout + "'");
    // Each mirrored panel shows its own camera, within the limit of ffmpeg's decode in both grabs, and no other.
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
    // B's layout switch reaches the mirror within 2 s.
    EXPECT_EQ(seen["bSwitchedTo"], kControlSwitchedLayout);
    EXPECT_EQ(seen["mirrorSwitched"], true);
    EXPECT_LT(seen["switchMilliseconds"].get<int64_t>(), 2000);
    // The second request is refused with the warning, and nothing more goes to B.
    EXPECT_EQ(seen["secondWarning"], std::string(kControlSecondWarning) + "'");
    EXPECT_EQ(seen["requestsAfterSecond"], 1);
    // Closing shows A's own layout again.
    EXPECT_EQ(seen["restoredLayout"], std::string(vexor::demo::kDemoLayout) + "' shown again");
}

}  // namespace
