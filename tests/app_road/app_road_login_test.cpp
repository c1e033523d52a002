// The way in, walked through the built client against the demonstration site: a wrong password is said on
// the login window (its error colour on the screen, and its words: the credentials, not the host), which
// keeps the user name and the focus in the password, so the right password typed at once, with nothing
// else, reaches the four live pictures.
#include "tests/app_road/app_road.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;
using vexor::test::ChildProgram;
using vexor::test::DemoSiteProcess;

// The error label's background in the style sheet.
const QColor kRoadLoginErrorColour(0xf1, 0xdf, 0xdf);

// The pixels of the grab within a few steps of the colour.
int roadLoginPixelsNear(const QImage& grab, QColor colour)
{
    // A null grab has no rows or columns, so it counts 0 here, just as a screen without the colour
    // does. Callers that must tell the two apart check isNull() first.
    int found = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            const QColor pixel = grab.pixelColor(x, y);
            // The whole && chain is the condition of the ?:, so a pixel adds 1 when all three
            // channels are within 3. For the error colour (241, 223, 223) that means red 238 to
            // 244, and green and blue 220 to 226; white at 255 stays out.
            found += std::abs(pixel.red() - colour.red()) <= 3 && std::abs(pixel.green() - colour.green()) <= 3 &&
                             std::abs(pixel.blue() - colour.blue()) <= 3
                         ? 1
                         : 0;
        }
    }
    return found;
}

// The ids of the viewable windows whose names contain the text.
std::vector<std::string> roadLoginWindows(const std::string& name, const std::vector<std::string>& tools)
{
    // Success is judged by the output alone: a search that prints nothing gives an empty list,
    // which lets callers poll until a window appears. xdotool reads the name as a regular
    // expression.
    const RoadRun run = roadRun({"xdotool", "search", "--onlyvisible", "--name", name}, tools, 20s);
    std::vector<std::string> ids;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            ids.push_back(line);
        }
    }
    return ids;
}

// The road in the calling process's network namespace: "stoppedAt" empty when it reached its end.
nlohmann::json roadLoginWrongPasswordBody()
{
    // Both lambdas below write into this one object, so whatever was measured before a stop is
    // still in the report beside "stoppedAt" and "why".
    nlohmann::json result;
    const auto fail = [&result](const std::string& step, const std::string& why) {
        result["stoppedAt"] = step;
        result["why"] = why;
        return result;
    };
    // Declared before the site, the home folder and the client, so it is destroyed after them and
    // the client never outlives its display.
    vexor::test::TestXServer xvfb(
        {{"-screen", "0", std::to_string(kRoadScreenWidth) + "x" + std::to_string(kRoadScreenHeight) + "x24"},
         roadEnvironmentWithout({}),
         kRoadScreenWidth,
         kRoadScreenHeight});
    if (!xvfb.ok()) {
        return fail("xvfb", xvfb.why());
    }
    const std::string display = xvfb.display();

    DemoSiteProcess site({"--default-ports"});
    if (!site.ok() || site.commandPort() != 51410) {
        return fail("site", "the site did not start on its default ports: " + site.output());
    }
    vexor::test::TempDir home;
    // HOME and DISPLAY are taken out before they are pushed again below, so each stands in the
    // list once, with this run's value.
    std::vector<std::string> environment =
        roadEnvironmentWithout({"HOME", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "SSL_CERT_FILE",
                                "VEXOR_BYPASS_HTTP_PROXY", "VEXOR_DISABLE_TLS", "XAUTHORITY"});
    environment.push_back("HOME=" + home.path());
    environment.push_back("DISPLAY=" + display);
    // The copy is taken at this point so that the xdotool calls get the same home and display as
    // the client, but not the Qt platform or the certificate file added next.
    const std::vector<std::string> tools = environment;
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("SSL_CERT_FILE=" + site.authorityFile());
    const std::string logFolder = site.clientFolder() + "/vexor/vexorclient/log";
    ChildProgram client(roadBinaryDir() + "/bin/VexorClient",
                        {"VexorClient", "-demo", "-m", "host=127.0.0.1", "-commandPort",
                         std::to_string(site.commandPort()), "-configdir", site.clientFolder()},
                        environment, home.path());
    if (!client.started()) {
        return fail("client", "VexorClient did not start");
    }
    // For stops after the client has started; earlier ones use fail alone. The log is read after
    // the wait, so that it holds what the client wrote while shutting down.
    const auto stopAndSay = [&](const std::string& step, const std::string& why) {
        client.sendSignal(SIGTERM);
        client.wait(60s);
        result["log"] = vexor::test::readFilesInFolder(logFolder, "");
        return fail(step, why);
    };
    std::string login;
    const auto loginDeadline = std::chrono::steady_clock::now() + 120s;
    // The 250 ms wait is both the pause between searches and the check that the client still runs:
    // if it ends, the loop leaves at once with login empty instead of using up the 120 s.
    while (login.empty() && std::chrono::steady_clock::now() < loginDeadline && !client.wait(250ms).ended) {
        const std::vector<std::string> ids = roadLoginWindows(kRoadLoginTitle, tools);
        login = ids.empty() ? std::string() : ids.front();
    }
    if (login.empty()) {
        return stopAndSay("login window", "no login window within 120 s");
    }
    const std::string folder = roadBinaryDir() + "/screenshots/app";
    std::filesystem::create_directories(folder);
    // The chain stops at the first command that fails. ctrl+a selects what the host field already
    // holds, so the typed address replaces it. The user name follows straight after the Return, so
    // it relies on the focus having moved there. The Return that submits is sent separately, after
    // the grab below.
    const bool typed = roadRun({"xdotool", "windowfocus", "--sync", login}, tools).ok &&
                       roadRun({"xdotool", "key", "ctrl+a"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "127.0.0.1"}, tools).ok &&
                       roadRun({"xdotool", "key", "Return"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "demo"}, tools).ok &&
                       roadRun({"xdotool", "key", "Tab"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "not-the-password"}, tools).ok;
    if (!typed) {
        return stopAndSay("typing", "xdotool failed");
    }
    const QImage before = roadGrab(display, folder + "/road_login_wrong_typed.png");
    // A failed grab is reported as -1, because a 0 would pass for a screen with no error on it.
    result["errorPixelsBefore"] = before.isNull() ? -1 : roadLoginPixelsNear(before, kRoadLoginErrorColour);
    if (!roadRun({"xdotool", "key", "Return"}, tools).ok) {
        return stopAndSay("typing", "xdotool failed");
    }
    // The window says so: its error label, in the error colour, comes on the screen.
    QImage told;
    const auto toldDeadline = std::chrono::steady_clock::now() + 30s;
    int errorPixels = 0;
    while (std::chrono::steady_clock::now() < toldDeadline && !client.wait(250ms).ended) {
        told = roadGrab(display, folder + "/road_login_wrong_password.png");
        errorPixels = told.isNull() ? 0 : roadLoginPixelsNear(told, kRoadLoginErrorColour);
        // The limit is an area, about that of a 100 by 20 label, so a few stray pixels of a
        // similar colour do not end the wait. The check after the loop and the test's expectation
        // use the same number and must change with it.
        if (errorPixels > 2000) {
            break;
        }
    }
    // These findings are stored before the check on errorPixels, so a run that stops there still
    // reports them.
    result["errorPixels"] = errorPixels;
    result["loginWindowsAfterWrong"] = roadLoginWindows(kRoadLoginTitle, tools).size();
    // What the window said, in the words of its debug line, beside the user's fields.
    result["credentialsSaid"] = vexor::test::countTextInFolder(
        logFolder, "", "Login window says 'The credentials you entered are invalid.' (first_user_error)");
    result["hostSaid"] = vexor::test::countTextInFolder(logFolder, "", "The host you entered is invalid");
    if (errorPixels <= 2000) {
        return stopAndSay("wrong password", "no error label on the screen within 30 s");
    }
    // The right password at once: no click, no retyping of the user name.
    if (!roadRun({"xdotool", "type", "--delay", "40", "demo"}, tools).ok ||
        !roadRun({"xdotool", "key", "Return"}, tools).ok) {
        return stopAndSay("typing", "xdotool failed");
    }
    // This also proves the state the window was left in: no ctrl+a was sent this time, so if the
    // wrong password had stayed in the field unselected, "demo" would have been added to it and no
    // pictures would come.
    bool pictures = false;
    const auto videoDeadline = std::chrono::steady_clock::now() + 90s;
    while (!pictures && std::chrono::steady_clock::now() < videoDeadline && !client.wait(250ms).ended) {
        const QImage screen = roadGrab(display, folder + "/road_login_after_retyping.png");
        pictures = !screen.isNull() && roadPanelsShowPictures(screen);
    }
    result["pictures"] = pictures;
    result["loginLines"] = vexor::test::countTextInFolder(logFolder, "-USER", "demo;UserLogin;Operator");
    client.sendSignal(SIGTERM);
    // Ending within 60 s of SIGTERM is a finding of its own, which the test checks.
    result["clientEnded"] = client.wait(60s).ended;
    // stopAndSay is not used here, since the client has already been told to stop; the reason and
    // the log are added by hand below.
    result["stoppedAt"] = pictures ? "" : "video";
    if (!pictures) {
        result["why"] = "the four pictures did not come within 90 s of the right password";
        result["log"] = vexor::test::readFilesInFolder(logFolder, "");
    }
    return result;
}

class AppRoadLogin_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

TEST_F(AppRoadLogin_peer_netns_slow, AWrongPasswordIsSaidAndTheRightOneTypedAtOnceLogsIn)
{
    // The body makes no assertions; its findings come back as JSON text and are judged here. Its
    // long waits add up to 120 + 30 + 90 + 60 = 300 s, besides the typing and grabs, so a longer
    // deadline inside must still fit in the 600 s.
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([] { return roadLoginWrongPasswordBody().dump(); }, 600s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // With exceptions turned off, text that is not JSON gives a discarded value, and the next line
    // can print the raw text.
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    // This must stay fatal and come before the lines below: the report is const, and reading a key
    // that an early stop never filled is not allowed there. The "?" makes a report without
    // "stoppedAt" fail too.
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report["errorPixelsBefore"], 0) << "no error before the Return";
    EXPECT_GT(report["errorPixels"].get<int>(), 2000);
    EXPECT_EQ(report["loginWindowsAfterWrong"], 1) << "the login window stays";
    EXPECT_GE(report["credentialsSaid"].get<int>(), 1)
        << "the user name or the password is wrong, said by the user's fields";
    EXPECT_EQ(report["hostSaid"], 0) << "not the host";
    EXPECT_TRUE(report["pictures"].get<bool>());
    // Exactly one: 0 would mean the right password was not logged as a login, 2 that the wrong one
    // was let in as well.
    EXPECT_EQ(report["loginLines"], 1) << "one login, the one with the right password";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
