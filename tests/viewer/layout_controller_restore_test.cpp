// The layout controller's layouts from elsewhere: the restore files of the screens (written with the layout
// status, read again by a controller of a later run, in this test process's own HOME), layouts another
// client sends, the state of another client's monitor on the remote layout, and the layout ids the server
// gives.
#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_restore.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace layout_controller_restore_test {

using controller_test::ControllerTestMonitor;
namespace engine = vms_common::kova_core_client;

bool restoreFileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class ScopedVideoWall {
public:
    explicit ScopedVideoWall(bool on)
        : old_(engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableVideoWall))
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::EnableVideoWall, on);
    }
    ~ScopedVideoWall()
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::EnableVideoWall, old_);
    }
    ScopedVideoWall(const ScopedVideoWall&) = delete;
    ScopedVideoWall& operator=(const ScopedVideoWall&) = delete;

private:
    bool old_;
};

// "id name" of each layout of the list, in its order.
std::vector<std::string> restoreTestLayoutIds(const LayoutList& list)
{
    std::vector<std::string> ids;
    for (const TLayout* layout : list) {
        ids.push_back(layout->id + " " + layout->sectionName);
    }
    return ids;
}

// A layout section with a live panel (camera 12/7) and a playback panel; more clocks make it longer.
std::string restoreSection(const std::string& name, const std::string& id, int clocks = 0)
{
    std::string text = "[" + name + "]\r\nid=" + id + "\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\n" +
                       "FixedResolution=1\r\nPanelCount=" + std::to_string(2 + clocks) + "\r\n" +
                       "Panel.1.Type=1\r\nPanel.1.Width=400\r\nPanel.1.Height=300\r\nPanel.1.ServerId=12\r\n"
                       "Panel.1.DeviceId=7\r\nPanel.1.Id=1\r\n"
                       "Panel.2.Type=2\r\nPanel.2.Top=300\r\nPanel.2.Width=400\r\nPanel.2.Height=300\r\n"
                       "Panel.2.ServerId=12\r\nPanel.2.DeviceId=8\r\nPanel.2.Id=2\r\n";
    for (int i = 3; i < 3 + clocks; ++i) {
        const std::string p = "Panel." + std::to_string(i) + ".";
        text += p + "Type=19\r\n" + p + "Left=600\r\n" + p + "Width=200\r\n" + p + "Height=150\r\n" + p +
                "Id=" + std::to_string(i) + "\r\n";
    }
    return text + "\r\n";
}

// One run of the client: a controller over two screens of its own.
struct RestoreRun {
    explicit RestoreRun(const std::string& layoutsText)
    {
        controller.hooks().userName = "anna";
        auto rights = std::make_shared<engine::OperatorRights>(std::string(), std::string(), 0);
        rights->restoreVideoWallLayout = true;
        controller.setSettings(rights);
        controller.layoutsStore().setText(layoutsText);
        controller.setLayoutMonitors({&m1, &m2});
    }
    ~RestoreRun()
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }
    void showBoth()
    {
        controller.placement().showLayout(controller.hooks().layouts.findByName("Desk"), &m1, false, true);
        controller.placement().showLayout(controller.hooks().layouts.findByName("Side"), &m2, false, true);
    }

    std::vector<ControllerTestMonitor*> all;
    ControllerTestMonitor m1{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    ControllerTestMonitor m2{all, "M2", ILayoutMonitorView::kLocalScreen};
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
};

class LayoutRestoreTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    LayoutRestoreTest() : keys(dir)
    {
        // Restore files of an earlier test of this process (all below this process's own HOME) are not this
        // test's.
        std::array<TCtrlPlayback, 2> playbacks;
        TCtrlLayout controller(playbacks);
        QDir(QString::fromStdString(controller.restoreFolder() + "restoreLayouts")).removeRecursively();
    }

    std::string restoreFile(TCtrlLayout& controller, const std::string& tag)
    {
        return restoreLayoutPath(controller.restoreFolder(), tag);
    }
    // The panels of the layout marked selected, by number.
    static std::vector<int> selectedPanels(const TLayout* layout)
    {
        std::vector<int> numbers;
        for (const TfoViewerPanel* panel : layout->panels) {
            if (panel->selected) {
                numbers.push_back(panel->id);
            }
        }
        return numbers;
    }
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys;
    vexor::test::ScopedLogCapture capture;
    ScopedVideoWall videoWall{true};
};

TEST_F(LayoutRestoreTest, TheLayoutStatusWritesEachScreensFileAndALaterRunShowsThemAgain)
{
    const std::string layouts = restoreSection("Desk", "D-1") + restoreSection("Side", "S-1");
    std::string folder;
    {
        RestoreRun before(layouts);
        before.controller.hooks().layoutStatusText = [](const std::string& id, const std::string& name,
                                                        const std::string& address,
                                                        const std::vector<ILayoutMonitorView*>& monitors) {
            return id + "/" + name + "/" + address + "/" + std::to_string(monitors.size());
        };
        before.controller.hooks().clientId = "77";
        before.controller.hooks().clientName = "Wall";
        before.controller.hooks().clientAddress = "10.0.0.2,10.0.1.2";
        before.showBoth();
        // Both screens had a panel marked when they were written (as a file written by an older run may
        // hold; selecting through the layouts keeps one mark over the screens).
        before.controller.hooks().layouts.findByName("Desk")->getPanel(1)->selected = true;
        before.controller.hooks().layouts.findByName("Side")->getPanel(0)->selected = true;
        std::string status;
        before.controller.layoutStatus(status);
        EXPECT_EQ(status, "77/Wall/10.0.0.2,10.0.1.2/2");
        folder = before.controller.restoreFolder();
        // Below this test process's own HOME, enciphered with the local key set.
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(folder.rfind(home, 0), 0u) << folder;
        for (const char* tag : {"tag-M1", "tag-M2"}) {
            const std::string file = restoreFile(before.controller, tag);
            const std::string bytes = vexor::test::readFile(file);
            ASSERT_FALSE(bytes.empty()) << file;
            EXPECT_EQ(bytes.find("[Desk]"), std::string::npos);
            kova::TIniFile readBack(file, crypto::settingsIniCipher(), false);
            EXPECT_EQ(readBack.getSections().size(), 1u);
        }
    }

    // A later run with other layouts in its layouts text: the files' layouts come back as received layouts.
    RestoreRun after(restoreSection("Other", "O-1"));
    capture->clear();
    after.m2.selected = true;
    EXPECT_TRUE(after.controller.restoreLayouts());
    ASSERT_EQ(after.controller.hooks().receivedLayouts.Count(), 2);
    ASSERT_NE(after.m1.layout(), nullptr);
    ASSERT_NE(after.m2.layout(), nullptr);
    EXPECT_EQ(after.m1.layout()->sectionName, "Desk");
    EXPECT_EQ(after.m2.layout()->sectionName, "Side");
    EXPECT_GE(after.controller.hooks().receivedLayouts.IndexOf(after.m1.layout()), 0);
    EXPECT_EQ(after.controller.hooks().layouts.findByName("Desk"), nullptr);
    // Only the first selected panel over the screens keeps its mark, and its screen becomes the selected one.
    EXPECT_EQ(selectedPanels(after.m1.layout()), std::vector<int>{2});
    EXPECT_TRUE(selectedPanels(after.m2.layout()).empty());
    EXPECT_TRUE(after.m1.selected);
    EXPECT_FALSE(after.m2.selected);
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=Desk&monitorId=M1",
                                                      "anna;ShowLayout;Operator;Live;name=Side&monitorId=M2",
                                                      "anna;SelectMonitor;Operator;Live;MonitorTag=tag-M1"}));
    // What each panel showed comes back with it.
    auto* live = qobject_cast<TfoViewerPanelVideo*>(after.m1.layout()->getPanel(0));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->serverId, 12u);
    EXPECT_EQ(live->deviceId, 7);
    // The layouts text's own layouts stay the controller's layouts; the files' layouts are the received ones,
    // in the order of the screens.
    EXPECT_EQ(restoreTestLayoutIds(after.controller.hooks().layouts), std::vector<std::string>{"O-1 Other"});
    EXPECT_EQ(restoreTestLayoutIds(after.controller.hooks().receivedLayouts),
              (std::vector<std::string>{"D-1 Desk", "S-1 Side"}));
    // Restored layouts are not the operator's: a camera put on them marks nothing to be saved.
    after.controller.panelDevices().setPanelDevice(after.m1.layout(), live, 12, 9, true);
    EXPECT_FALSE(after.controller.hooks().layoutsChanged);
}

TEST_F(LayoutRestoreTest, WithoutFilesNothingIsRestoredAndWithoutTheRightOrOptionNothingIsWritten)
{
    RestoreRun run(restoreSection("Desk", "D-1") + restoreSection("Side", "S-1"));
    EXPECT_FALSE(run.controller.restoreLayouts());
    EXPECT_TRUE(run.controller.hooks().receivedLayouts.empty());
    EXPECT_EQ(run.m1.layout(), nullptr);
    EXPECT_EQ(run.m2.layout(), nullptr);
    // The layouts of the layouts text stay as they were read, in their order.
    EXPECT_EQ(restoreTestLayoutIds(run.controller.hooks().layouts), (std::vector<std::string>{"D-1 Desk", "S-1 Side"}));

    run.showBoth();
    std::string status;
    {
        ScopedVideoWall off(false);
        run.controller.layoutStatus(status);
    }
    EXPECT_FALSE(restoreFileExists(restoreFile(run.controller, "tag-M1")));
    auto rights = std::make_shared<engine::OperatorRights>(std::string(), std::string(), 0);
    run.controller.setSettings(rights);
    run.controller.layoutStatus(status);
    EXPECT_FALSE(restoreFileExists(restoreFile(run.controller, "tag-M1")));
}

// The status written by a run that hits the file-size limit in the middle: the screen's previous file stays
// whole and a later run shows it.
TEST_F(LayoutRestoreTest, AStatusWrittenBeyondTheFileSizeLimitKeepsThePreviousFile)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    RestoreRun run(restoreSection("Desk", "D-1") + restoreSection("Side", "S-1") + restoreSection("Large", "L-1", 400));
    run.showBoth();
    std::string status;
    run.controller.layoutStatus(status);
    const std::string first = vexor::test::readFile(restoreFile(run.controller, "tag-M1"));
    ASSERT_FALSE(first.empty());
    run.controller.placement().showLayout(run.controller.hooks().layouts.findByName("Large"), &run.m1, false, true);

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        // The write fails with EFBIG instead of the signal ending the child.
        signal(SIGXFSZ, SIG_IGN);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) {
            _exit(2);
        }
        std::string written;
        run.controller.layoutStatus(written);
        _exit(0);
    }
    close(go[0]);
    const std::string limit = "--fsize=" + std::to_string(first.size() + 512);
    vexor::test::ChildProgram setLimit(prlimit, {prlimit, "--pid", std::to_string(child), limit}, {});
    const vexor::test::ChildEnd end = setLimit.wait(std::chrono::seconds(10));
    const int rc = end.ended ? end.exitCode : -1;
    const char byte = 'g';
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    close(go[1]);
    int childStatus = 0;
    ASSERT_EQ(waitpid(child, &childStatus, 0), child);
    ASSERT_EQ(rc, 0) << "prlimit failed: " << setLimit.output();
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
    EXPECT_EQ(vexor::test::readFile(restoreFile(run.controller, "tag-M1")), first);

    RestoreRun later(restoreSection("Other", "O-1"));
    EXPECT_TRUE(later.controller.restoreLayouts());
    ASSERT_NE(later.m1.layout(), nullptr);
    EXPECT_EQ(later.m1.layout()->sectionName, "Desk");
    EXPECT_EQ(later.m1.layout()->panels.Count(), 2);
}

// ---- Layouts and states from another client

class TestRemoteLayout : public TLayoutRemote {
public:
    ILayoutMonitorView* remoteMonitor() const override { return remote; }
    void relaySelectDevice(uint64_t serverId, int32_t deviceId, int panelNumber, const std::string& layoutId) override
    {
        relayed.push_back("SelectDevice " + std::to_string(serverId) + "/" + std::to_string(deviceId) + " panel " +
                          std::to_string(panelNumber) + " of " + layoutId);
    }
    void relaySequence(const std::string& groupName, int panelNumber, const std::string& layoutId) override
    {
        relayed.push_back("SelectCameraSequence " + groupName + " panel " + std::to_string(panelNumber) + " of " +
                          layoutId);
    }
    void relayState(bool flag) override { relayed.push_back(std::string("state ") + (flag ? "1" : "0")); }
    void setRemoteKovaMonitor(ILayoutMonitorView* monitor) override { remote = monitor; }
    bool isBusy() const override { return false; }
    QWidget* overlayWidget() const override { return nullptr; }
    void sendRemoteAction(const std::string& action, const std::string& value) override
    {
        relayed.push_back(action + " " + value);
    }

    ILayoutMonitorView* remote = nullptr;  // Not owned.
    std::vector<std::string> relayed;
};

class ReceivedLayoutTest : public LayoutRestoreTest {
protected:
    ReceivedLayoutTest() : run(restoreSection("Desk", "D-1") + restoreSection("Side", "S-1"))
    {
        run.m1.selected = true;
        run.m1.fullScreen = &fullScreen;
        fullScreen.sectionName = "Full Screen";
        fullScreen.createPanels();
        auto remote = std::make_unique<TestRemoteLayout>();
        remoteLayout = remote.get();
        remoteLayout->sectionName = "Mirrored";
        remoteLayout->remote = &otherClient;
        run.controller.setRemoteLayout(std::move(remote));
    }
    ~ReceivedLayoutTest() override
    {
        // The other client's monitor is none of the controller's: it lets go of the layout it was given itself.
        controller_test::releaseMonitorLayouts(others);
        run.controller.clearLayouts();
    }

    RestoreRun run;
    TFullScreenLayout fullScreen;
    TestRemoteLayout* remoteLayout = nullptr;  // Owned by the controller.
    std::vector<ControllerTestMonitor*> others;
    ControllerTestMonitor otherClient{others, "R1", ILayoutMonitorView::kRemoteClient};
};

TEST_F(ReceivedLayoutTest, AReceivedLayoutReplacesOneOfTheSameNameIgnoringCaseOnTheSelectedScreen)
{
    run.controller.showReceivedLayout(restoreSection("Lobby", "X-1"));
    TLayout* lobby = run.controller.findReceivedLayout("lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(run.m1.layout(), lobby);
    EXPECT_EQ(lobby->panels.Count(), 2);

    // The same layout again, named differently, while it is shown on the other screen.
    run.m1.selected = false;
    run.m2.selected = true;
    run.controller.showReceivedLayout(restoreSection("LOBBY", "X-2", 1));
    EXPECT_EQ(run.controller.hooks().receivedLayouts.Count(), 1);
    EXPECT_EQ(run.m2.layout(), lobby);
    EXPECT_EQ(run.m1.layout(), nullptr);
    EXPECT_EQ(lobby->panels.Count(), 3);
    EXPECT_EQ(lobby->id, "X-2");

    // Text without sections, and text above the bound, change nothing.
    run.controller.showReceivedLayout("no section\r\nkey=value\r\n");
    std::string huge = "[Huge]\r\n" + std::string(kMaxReceivedLayoutBytes, 'x');
    run.controller.showReceivedLayout(huge);
    EXPECT_EQ(run.controller.hooks().receivedLayouts.Count(), 1);
    EXPECT_TRUE(capture->contains("error", "Received layout refused"));
}

// A layout a command-API peer sends takes no local folder into its HTML panels (a page of the folder would
// run with the operator's files at hand), whatever case its key is written in; the panels keep their
// addresses, and a folder that is not taken is logged.
TEST_F(ReceivedLayoutTest, AReceivedLayoutsHtmlPanelsTakeNoLocalFolder)
{
    layouts_test::ScratchFolder pages;
    pages.write("index.html", "<html><head><title>local</title></head></html>");
    std::string text = restoreSection("Lobby", "X-1");
    text.erase(text.size() - 2);
    text.replace(text.find("PanelCount=2"), 12, "PanelCount=4");
    text += "Panel.3.Type=10\r\nPanel.3.Left=400\r\nPanel.3.Width=400\r\nPanel.3.Height=300\r\nPanel.3.Id=3\r\n"
            "Panel.3.HTMLFolder=" +
            pages.path() +
            "\r\n"
            "Panel.4.Type=10\r\nPanel.4.Left=400\r\nPanel.4.Top=300\r\nPanel.4.Width=400\r\nPanel.4.Height=300\r\n"
            "Panel.4.Id=4\r\npanel.4.htmlfolder=" +
            pages.path() + "\r\nPanel.4.HTMLUrl=https://127.0.0.1:1/page\r\n\r\n";
    run.controller.showReceivedLayout(text);
    TLayout* lobby = run.controller.findReceivedLayout("Lobby");
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->panels.Count(), 4);
    for (int n : {2, 3}) {
        auto* html = qobject_cast<TfoViewerPanelHTML*>(lobby->panels[static_cast<size_t>(n)]);
        ASSERT_NE(html, nullptr) << n;
        EXPECT_EQ(html->folder(), "") << n;
        EXPECT_TRUE(html->pages().empty()) << n;
    }
    EXPECT_EQ(qobject_cast<TfoViewerPanelHTML*>(lobby->panels[3])->url(), "https://127.0.0.1:1/page");
    EXPECT_TRUE(capture->contains("warning", "names a local folder, which a received layout may not; not taken"));
}

struct RemoteStateCase {
    const char* what;
    std::string text;
    RemoteLayoutState expected;
};

class RemoteStateReadTest : public ::testing::TestWithParam<RemoteStateCase> {};

TEST_P(RemoteStateReadTest, KeysAsTheOtherClientWritesThem)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(GetParam().text);
    const RemoteLayoutState read = readRemoteLayoutState(ini);
    const RemoteLayoutState& expected = GetParam().expected;
    EXPECT_EQ(read.fullScreenVisible, expected.fullScreenVisible);
    EXPECT_EQ(read.serverId, expected.serverId);
    EXPECT_EQ(read.deviceId, expected.deviceId);
    EXPECT_EQ(read.displayType, expected.displayType);
    EXPECT_EQ(read.osdStyleId, expected.osdStyleId);
    EXPECT_EQ(read.osmId, expected.osmId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteStateReadTest,
    ::testing::Values(
        RemoteStateCase{"full screen",
                        "[LayoutState]\r\nfullscreen.visible=1\r\n[fullscreen.properties]\r\n"
                        "ServerId=18446744073709551615\r\nDeviceId=7\r\nDisplayType=2\r\n"
                        "OsdStyleId=3\r\nOSMId=Night\r\n",
                        {true, 18446744073709551615ULL, 7, 2, 3, "Night"}},
        RemoteStateCase{"minus one is set", "[LayoutState]\r\nfullscreen.visible=-1\r\n", {true, 0, 0, 0, 0, ""}},
        RemoteStateCase{"zero", "[LayoutState]\r\nfullscreen.visible=0\r\n", {false, 0, 0, 0, 0, ""}},
        RemoteStateCase{"false", "[LayoutState]\r\nfullscreen.visible= False \r\n", {false, 0, 0, 0, 0, ""}},
        RemoteStateCase{"nothing", "", {false, 0, 0, 0, 0, ""}},
        RemoteStateCase{"a server id that is no number",
                        "[fullscreen.properties]\r\nServerId=abc\r\nDeviceId=x\r\n",
                        {false, 0, 0, 0, 0, ""}},
        RemoteStateCase{"a server id too large",
                        "[fullscreen.properties]\r\nServerId=18446744073709551616\r\n",
                        {false, 0, 0, 0, 0, ""}}));

TEST_F(ReceivedLayoutTest, AnotherClientsStateIsMirroredOnTheSelectedScreenAndAVisibleFullScreenFollows)
{
    run.controller.placement().showLayout(run.controller.hooks().layouts.findByName("Desk"), &run.m1, false, true);
    kova::TIniFile state(nullptr, false);
    state.setText("[LayoutState]\r\nfullscreen.visible=0\r\n");
    remoteLayout->onLayoutReceived(&state);
    EXPECT_TRUE(remoteLayout->bound);
    EXPECT_EQ(remoteLayout->boundMonitor, &run.m1);
    EXPECT_EQ(remoteLayout->pendingLayout, run.controller.hooks().layouts.findByName("Desk"));
    EXPECT_EQ(run.m1.layout(), remoteLayout);
    EXPECT_EQ(remoteLayout->container, run.m1.layoutContainer());

    // A later state with a device full screen: the mirrored layout goes full screen on that screen.
    state.setText("[LayoutState]\r\nfullscreen.visible=1\r\n[fullscreen.properties]\r\nServerId=12\r\n"
                  "DeviceId=7\r\nDisplayType=1\r\n");
    remoteLayout->onLayoutReceived(&state);
    EXPECT_EQ(run.m1.layout(), &fullScreen);
    EXPECT_EQ(fullScreen.getServerId(), 12u);
    EXPECT_EQ(fullScreen.getDeviceId(), 7);
    // The state shows the mirrored layout again, not the full screen left over.
    state.setText("[LayoutState]\r\nfullscreen.visible=0\r\n");
    remoteLayout->onLayoutReceived(&state);
    EXPECT_EQ(run.m1.layout(), remoteLayout);
}

TEST_F(ReceivedLayoutTest, TheRemoteLayoutsSlotsReachTheController)
{
    run.controller.placement().showLayout(run.controller.hooks().layouts.findByName("Desk"), &run.m1, false, true);
    remoteLayout->onShowLayoutRequested(run.controller.hooks().layouts.findByName("Side"), &run.m2, false, true);
    EXPECT_EQ(run.m2.layout(), run.controller.hooks().layouts.findByName("Side"));
    run.playbacks[0].setPlaybackDateTimeWithoutNotify(kova::TDateTime(46000.5), std::string());
    EXPECT_EQ(remoteLayout->getPlaybackDateTime().value(), 46000.5);
    remoteLayout->onPlaybackDateTimeChosen(kova::TDateTime(46000.75));
    EXPECT_EQ(run.playbacks[0].playbackDateTime().value(), 46000.75);

    // A camera put on a panel of the mirrored layout is relayed to the other client.
    kova::TIniFile state(nullptr, false);
    remoteLayout->onLayoutReceived(&state);
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText(restoreSection("Mirrored", "M-9"));
    remoteLayout->loadFromIni(ini);
    remoteLayout->loadPanelsFromIni(true);
    run.controller.panelDevices().setPanelDevice(remoteLayout, remoteLayout->getPanel(0), 12, 9, true);
    EXPECT_EQ(remoteLayout->relayed, std::vector<std::string>{"SelectDevice 12/9 panel 1 of M-9"});
    run.controller.relayRemoteState(true);
    EXPECT_EQ(remoteLayout->relayed.back(), "state 1");

    // Selecting a layout on the screen the remote layout is bound to shows it on the other client's monitor
    // and asks that monitor what it shows (0x400300FE with its name).
    otherClient.sent.clear();
    vexor::test::ScopedTestKeyFile siteKeys(dir);
    ASSERT_TRUE(run.controller.placement().selectLayout("Side"));
    EXPECT_EQ(otherClient.layout(), run.controller.hooks().layouts.findByName("Side"));
    ASSERT_EQ(otherClient.sent.size(), 2u);
    vms_common::network::TNVPacket request{vms_common::network::NVStreamHandle()};
    ASSERT_TRUE(request.setStream(vexor::test::golden::streamOf(otherClient.sent[1])));
    EXPECT_EQ(request.commandId(), 0x400300FEu);
    std::string name;
    ASSERT_TRUE(request.hasString(vms_common::network::kNVTextFieldId, name));
    EXPECT_EQ(name, "R1");
}

TEST_F(ReceivedLayoutTest, TheServersIdsReachTheLayoutsTheirPanelsAndTheLayoutsText)
{
    run.controller.setLayoutIds("[Desk]\r\nid=server-7\r\n[Unknown]\r\nid=x\r\n[Side]\r\nother=1\r\n");
    TLayout* desk = run.controller.hooks().layouts.findByName("Desk");
    EXPECT_EQ(desk->id, "server-7");
    EXPECT_EQ(run.controller.hooks().layouts.findByName("Side")->id, "");
    for (const TfoViewerPanel* panel : desk->panels) {
        EXPECT_EQ(panel->layoutId, "server-7");
    }
    std::string text;
    run.controller.layoutsText(text);
    kova::TIniFile written(nullptr, false);
    written.setText(text);
    EXPECT_EQ(written.readString("Desk", "id", ""), "server-7");
    std::vector<std::string> sections = written.getSections();
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"Desk", "Side"}));
    // The text takes the layouts by name.
    EXPECT_LT(text.find("[Desk]"), text.find("[Side]"));
}

// The eleven slots the remote layout has beyond an ordinary layout's, filled by the controller (the other
// slots of the layout table are filled as for any layout).
TEST_F(ReceivedLayoutTest, TheRemoteLayoutsElevenSlotsAreFilled)
{
    struct RemoteSlotRow {
        const char* slot;
        std::function<bool(const TestRemoteLayout&)> filled;
    };
    const std::vector<RemoteSlotRow> table = {
        {"onPanelSelected", [](const TestRemoteLayout& l) { return bool(l.callbacks().onPanelSelected); }},
        {"onPanelDeselected", [](const TestRemoteLayout& l) { return bool(l.callbacks().onPanelDeselected); }},
        {"onLayoutReplaced", [](const TestRemoteLayout& l) { return bool(l.onLayoutReplaced); }},
        {"onLayoutReceived", [](const TestRemoteLayout& l) { return bool(l.onLayoutReceived); }},
        {"onDeviceDropped", [](const TestRemoteLayout& l) { return bool(l.callbacks().onDeviceDropped); }},
        {"onSequenceIndexChosen", [](const TestRemoteLayout& l) { return bool(l.callbacks().onPanelAction); }},
        {"onSequenceDropped", [](const TestRemoteLayout& l) { return bool(l.callbacks().onPanelTextAction); }},
        {"onTargetAction", [](const TestRemoteLayout& l) { return bool(l.callbacks().onTargetAction); }},
        {"onShowLayoutRequested", [](const TestRemoteLayout& l) { return bool(l.onShowLayoutRequested); }},
        {"getPlaybackDateTime", [](const TestRemoteLayout& l) { return bool(l.getPlaybackDateTime); }},
        {"onPlaybackDateTimeChosen", [](const TestRemoteLayout& l) { return bool(l.onPlaybackDateTimeChosen); }},
    };
    TestRemoteLayout unwired;
    for (const RemoteSlotRow& row : table) {
        EXPECT_FALSE(row.filled(unwired)) << row.slot;
        EXPECT_TRUE(row.filled(*remoteLayout)) << row.slot;
    }
    // A layout whose panels the mirrored one replaces loses its camera sequences.
    run.controller.placement().showLayout(run.controller.hooks().layouts.findByName("Desk"), &run.m1, false, true);
    run.controller.cameraSequences().setDeviceGroupsText(
        "[g]\r\nname=G\r\ncount=1\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\n");
    TLayout* desk = run.controller.hooks().layouts.findByName("Desk");
    ASSERT_TRUE(run.controller.hooks().sequences.start(desk, desk->getPanel(0),
                                                       run.controller.hooks().sequences.deviceSequences()[0]));
    remoteLayout->onLayoutReplaced(desk);
    EXPECT_TRUE(run.controller.hooks().sequences.panelSequences().empty());
}

}  // namespace layout_controller_restore_test

namespace layout_controller_restore_test {

// The layout event forwarders, for every kind of layout controller and for local and remote layouts alike.
class ForwardingController : public TCtrlLayout {
public:
    using TCtrlLayout::TCtrlLayout;
    void handleTargetAction(TLayout::TargetActionInfo& info) override { actions.push_back(&info); }
    std::vector<const TLayout::TargetActionInfo*> actions;
};

class RecordingMapPanels : public MapPanelCtrl {
public:
    void setMapPanelShown(TfoViewerPanel* panel, bool shown) override { reported.emplace_back(panel, shown); }
    void panelDeselected(TfoViewerPanel*) override {}
    void clearViews() override {}
    void reloadMapItems() override {}
    void setDeviceList(engine::TDeviceSettingsList*) override {}
    bool setMapImage(TfoViewerPanel*, const std::string&, const QByteArray&) override { return false; }
    std::vector<std::pair<TfoViewerPanel*, bool>> reported;
};

TEST_F(LayoutRestoreTest, EventForwardersReachTheControllersOwnOperations)
{
    std::array<TCtrlPlayback, 2> playbacks;
    ForwardingController controller(playbacks);
    auto maps = std::make_unique<RecordingMapPanels>();
    RecordingMapPanels* recorded = maps.get();
    controller.hooks().mapPanelCtrl = std::move(maps);
    TLayout local;
    controller.assignLayoutEvents(&local);
    auto remote = std::make_unique<TestRemoteLayout>();
    TestRemoteLayout* mirrored = remote.get();
    controller.setRemoteLayout(std::move(remote));

    // A target action of either layout reaches the subclass's operation with the same argument.
    TLayout::TargetActionInfo fromLocal;
    TLayout::TargetActionInfo fromRemote;
    local.callbacks().onTargetAction(fromLocal);
    mirrored->callbacks().onTargetAction(fromRemote);
    EXPECT_EQ(controller.actions, (std::vector<const TLayout::TargetActionInfo*>{&fromLocal, &fromRemote}));

    // The selection question reads the mode at the moment of the call.
    EXPECT_FALSE(local.callbacks().designViewQuery());
    controller.hooks().layoutManagerMode = true;
    EXPECT_TRUE(local.callbacks().designViewQuery());
    EXPECT_TRUE(mirrored->callbacks().designViewQuery());
    controller.hooks().layoutManagerMode = false;
    EXPECT_FALSE(local.callbacks().designViewQuery());

    // A map panel hidden, then shown: both reach the map panel controller, hidden first.
    TfoViewerPanel panel;
    local.callbacks().onMapPanelShown(&panel, false);
    local.callbacks().onMapPanelShown(&panel, true);
    EXPECT_EQ(recorded->reported, (std::vector<std::pair<TfoViewerPanel*, bool>>{{&panel, false}, {&panel, true}}));
}

}  // namespace layout_controller_restore_test
