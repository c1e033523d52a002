// The setup-mode controller: its pages built and deleted in their fixed order, its init wiring, the setup
// notice and the requests it sends to the recording-server stand-in on loopback as the current server and
// tab change, the status request of the "Servers" tab, and a device's web page opened through the proxy.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_server_requests.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/standin_session_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <QDesktopServices>
#include <QFrame>
#include <QMessageBox>
#include <QTabBar>
#include <QUrl>

#include <stdexcept>

namespace {

using setup_test::FakeServers;
using setup_test::FakeSetupPages;
using setup_test::Journal;
using setup_test::setupTestApp;
using vexor::test::NvRecordingServer;
using vexor::test::PostRecorder;
using vexor::test::StandInSession;
using vms_common::kova_core_client::OperatorRights;

// Sent after the packets a step makes: the stand-in reads one connection in order, so once it holds the
// fence it holds everything sent before it.
constexpr uint32_t kSetupFence = 0x40119999;

// The page names the fakes journal under, in construction order.
const std::vector<std::string>& setupAdminBuildOrder()
{
    // The journal notes a made page as "build." plus its name, and callers strip that prefix
    // before comparing. The calendar has no entry of its own here although it shows up among the
    // deletions, since it comes and goes with the blinking-items controller.
    static const std::vector<std::string> order = {"edgeServers",  "citilog",      "userSchemes", "failover",  "blink",
                                                   "serverMacros", "devices",      "statistics",  "systemTab", "pos",
                                                   "profiles",     "deviceGroups", "plugins"};
    return order;
}

// Picks the deletions out of the journal, in the order they happened. A deleted page is noted as
// its name followed by ".~", so "devices.~" with nine characters gives the first seven, "devices".
// Entries of other calls are passed over, which lets a test call this without clearing the journal
// first.
std::vector<std::string> setupAdminDeletions(const Journal& journal)
{
    std::vector<std::string> out;
    for (const std::string& call : journal.calls) {
        // The size test has to come first: with a one-character entry, size() - 2 would wrap round
        // to a huge position and compare() would throw std::out_of_range.
        if (call.size() > 2 && call.compare(call.size() - 2, 2, ".~") == 0) {
            out.push_back(call.substr(0, call.size() - 2));
        }
    }
    return out;
}

// Without a fourth constructor argument the controller makes its pages at once, so the journal can
// be read straight after construction. The inner block ends the controller's life while the
// journal and the fakes are still there, and what is read after it is what the destructor did.
TEST(SetupMainAdmin, BuildsEveryPageInOrderAndDeletesEachOnce)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    {
        TCtrlMainAdmin admin({}, {}, pages.factories());
        std::vector<std::string> built;
        for (const std::string& call : journal.starting("build.")) {
            // Six is the length of "build.", so "build.devices" becomes "devices".
            built.push_back(call.substr(6));
        }
        EXPECT_EQ(built, setupAdminBuildOrder());
        EXPECT_TRUE(setupAdminDeletions(journal).empty());
        EXPECT_EQ(pages.plugins->macroCtrl, &admin) << "the plug-ins page edits macros through the controller";
        journal.clear();
    }
    // The fixed deletion order; the calendar goes with the blinking-items controller that holds it.
    EXPECT_EQ(setupAdminDeletions(journal),
              std::vector<std::string>({"systemTab", "devices", "statistics", "serverMacros", "blink", "calendar",
                                        "pos", "profiles", "deviceGroups", "plugins", "edgeServers", "citilog",
                                        "userSchemes", "failover"}));
}

// The POS page is tenth in the build order, so nine pages exist when its factory throws. The
// expected list holds those nine backwards, with the calendar after the blinking-items controller,
// and no "profiles", "deviceGroups" or "plugins", which were never reached.
TEST(SetupMainAdmin, APageThatFailsToBuildTakesTheEarlierOnesWithItInReverse)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    SetupPageFactories factories = pages.factories();
    factories.set<ISetupPosCtrl>(
        [](const SetupPageContext&) -> std::unique_ptr<ISetupPosCtrl> { throw std::runtime_error("no POS page"); });
    // The constructor throws, so there is no finished controller whose destructor could apply the
    // fixed deletion order. The pages go by unwinding instead, which is why this order differs
    // from the one in the test before: "statistics" goes before "devices" here and after it there.
    EXPECT_THROW(TCtrlMainAdmin({}, {}, std::move(factories)), std::runtime_error);
    EXPECT_EQ(setupAdminDeletions(journal),
              std::vector<std::string>({"systemTab", "statistics", "devices", "serverMacros", "blink", "calendar",
                                        "failover", "userSchemes", "citilog", "edgeServers"}));
}

// Made as the program makes it, the controller builds no page until the setup mode is first entered. What
// reached it before (its init, the server list, the current server, the restore text) reaches the pages
// when they are made, after their init wiring; a second entry makes nothing.
TEST(SetupMainAdmin, ThePagesAreMadeAtTheFirstEntryWithWhatCameBefore)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    FakeServers servers(journal);
    MonitorBarView bar;
    TCtrlMainAdmin admin({}, {}, pages.factories(), SetupPagesMade::OnFirstEntry);
    int made = 0;
    // The callback asks for the pages while it is being told of them, so it fails if the
    // controller reports them before they can be found. The counter shows later that the second
    // entry did not tell again.
    admin.onPagesMade = [&made, &admin] {
        ++made;
        SettingsBarPages filled;
        admin.fillSettingsBarPages(filled);
        EXPECT_NE(filled.get<ISetupDevicesCtrl>(), nullptr) << "the settings bar finds the pages when told";
    };
    // The servers controller and the monitor bar are handed over before init, because init is the
    // step that puts its callbacks into both of them.
    admin.servers = &servers;
    admin.systemEvents().monitorBar = &bar;
    admin.init();
    vms_common::kova_core_client::TKovaServerList list(true);
    admin.serverListChanged(&list);
    vms_common::kova_core_client::TKovaServer server;
    admin.selectServer(&server);
    admin.setRestoreSystemText("restore me");
    EXPECT_TRUE(journal.starting("build.").empty()) << "no page before the setup mode is entered";
    EXPECT_FALSE(admin.pages().made());
    EXPECT_EQ(admin.pages().get<ISetupDevicesCtrl>(), nullptr);
    EXPECT_TRUE(static_cast<bool>(bar.onAlarmClicked)) << "system events are shown in the live mode too";
    SettingsBarPages before;
    admin.fillSettingsBarPages(before);
    EXPECT_EQ(before.get<ISetupDevicesCtrl>(), nullptr);
    // The servers controller comes from outside and is not one of the pages made on entry, so the
    // settings bar gets it even while the devices page is still null.
    EXPECT_EQ(before.get<ICtrlServers>(), &servers);
    for (const char* tab : {"Devices", "Profiles", "Calendar", "System", "Plugins", "Citilog"}) {
        // toBeMade answers for a tab whose page is still to come. It turns false once the pages
        // exist, and it is false from the start for a name that is no tab and for the tab whose
        // page the controller does not make.
        EXPECT_TRUE(admin.pages().toBeMade(tab)) << tab;
    }
    EXPECT_FALSE(admin.pages().toBeMade("Servers")) << "the servers page is the servers controller's";
    EXPECT_FALSE(admin.pages().toBeMade("Nonsense"));

    // Everything given so far has to be replayed by this one call: it makes the pages, wires them,
    // and then passes on the list, the server and the restore text. The checks below take these
    // stages in turn.
    admin.enterSetupMode();
    std::vector<std::string> built;
    for (const std::string& call : journal.starting("build.")) {
        built.push_back(call.substr(6));
    }
    EXPECT_EQ(built, setupAdminBuildOrder());
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(admin.pages().made());
    EXPECT_NE(admin.pages().get<ISetupDevicesCtrl>(), nullptr);
    EXPECT_FALSE(admin.pages().toBeMade("Devices"));
    // Each page is wired and initialised before it gets the server's data.
    for (const char* step : {"devices.init", "profiles.init", "systemTab.init", "serverMacros.init"}) {
        // For a call that was not noted, indexOf gives a value that is not below calls.size(). The
        // loop therefore proves that the init calls took place before their positions are compared
        // with others.
        EXPECT_LT(journal.indexOf(step), journal.calls.size()) << step << " missing";
    }
    // The server list has to reach the camera analytics before the server itself is set on the
    // devices page, and both come after the page's init. The next two checks together pin this
    // order of three.
    EXPECT_LT(journal.indexOf("devices.init"), journal.indexOf("devices.cameras.analytics.setServerList(set)"));
    EXPECT_LT(journal.indexOf("devices.cameras.analytics.setServerList(set)"),
              journal.indexOf("devices.setServer(set)"));
    EXPECT_LT(journal.indexOf("systemTab.init"), journal.indexOf("systemTab.setRestoreSystemText(restore me)"));
    EXPECT_TRUE(journal.contains("serverMacros.setServerList(set)"));
    EXPECT_TRUE(journal.contains("systemTab.setRestoreServerList(set)"));
    EXPECT_TRUE(journal.contains("profiles.setServer(set)"));
    EXPECT_EQ(admin.currentServer(), &server);
    EXPECT_TRUE(admin.isSetupActive());

    journal.clear();
    admin.leaveSetupMode();
    admin.enterSetupMode();
    // The journal was cleared before leaving, so a "build." entry here could come only from the
    // second entry. makePages gives false because there is nothing left to make; on the first
    // making it gives true.
    EXPECT_TRUE(journal.starting("build.").empty());
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(admin.makePages());
}

// Before the first entry no page shows the server's device lists: a list arriving then loads nothing;
// making the pages loads every camera, and a list arriving afterwards (a camera added) loads again.
TEST(SetupMainAdmin, TheDeviceListsLoadWhenThePagesAreMadeAndOnEveryListAfter)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    FakeServers servers(journal);
    // These names belong to the fake's group and not to the server selected below, so a count of 2
    // later shows that the names were gathered through the servers controller.
    servers.groups.cameras = {{1, "Demo camera 1"}, {2, "Demo camera 2"}};
    TCtrlMainAdmin admin({}, {}, pages.factories(), SetupPagesMade::OnFirstEntry);
    admin.servers = &servers;
    admin.init();
    vms_common::kova_core_client::TKovaServer server;
    admin.selectServer(&server);
    // The event arrives with a server selected and init done; the missing pages are the one reason
    // that nothing is collected and the name list stays empty.
    admin.events().deviceListChanged();
    EXPECT_FALSE(journal.contains("servers.collectDevices"));
    EXPECT_EQ(admin.cameraNames().Count(), 0);

    admin.enterSetupMode();
    EXPECT_TRUE(journal.contains("servers.collectDevices"));
    EXPECT_TRUE(journal.contains("devices.cameras.setDeviceList(0)"));
    EXPECT_EQ(admin.cameraNames().Count(), 2);

    journal.clear();
    // Two names are loaded and the group now has three. A reload has to replace the old names:
    // adding to them would give 2 + 3 = 5 entries instead of the 3 expected below.
    servers.groups.cameras.emplace_back(3, "Demo camera 3");
    admin.events().deviceListChanged();
    EXPECT_TRUE(journal.contains("servers.collectDevices"));
    // The count is asserted, not merely expected, because the next line reads index 2, which
    // exists only with three entries.
    ASSERT_EQ(admin.cameraNames().Count(), 3);
    EXPECT_EQ(admin.cameraNames()[2]->name, "Demo camera 3");
}

// Pages made before init (a macro needing the system tab at once) are wired by init, once.
TEST(SetupMainAdmin, PagesMadeBeforeInitAreWiredByInit)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    TCtrlMainAdmin admin({}, {}, pages.factories(), SetupPagesMade::OnFirstEntry);
    // Making the pages does not wire them while init is outstanding. init then finds them present
    // and wires them, and the count of one "devices.init" entry rules out that both the making and
    // init did it.
    EXPECT_TRUE(admin.makePages());
    EXPECT_FALSE(journal.contains("devices.init"));
    admin.init();
    EXPECT_EQ(journal.starting("devices.init").size(), 1u);
}

// In the program pages are missing until their areas connect them: every step runs and does nothing.
TEST(SetupMainAdmin, WithNoPageEveryStepIsSkipped)
{
    setupTestApp();
    // No factories are given, and the servers controller, the setup menu and the monitor bar are
    // left unset too. Each call below therefore has to cope with null for whatever it would pass
    // its work to.
    TCtrlMainAdmin admin({}, {});
    admin.init();
    EXPECT_EQ(admin.pages().get<ISetupDevicesCtrl>(), nullptr);
    SettingsBarPages pages;
    admin.fillSettingsBarPages(pages);
    EXPECT_EQ(pages.tabPage("Failover"), nullptr);
    EXPECT_EQ(pages.get<ICalendarCtrl>(), nullptr);
    EXPECT_EQ(pages.get<SystemTabView>(), nullptr);
    vms_common::kova_core_client::TKovaServer server;
    admin.selectServer(&server);
    admin.enterSetupMode();
    admin.refreshTab();
    // Ten is a count on which the status request of the servers page can fall due, so this tick
    // tries the branch that would send and not just the early way out.
    admin.timerTick(10);
    admin.loadIoDevices();
    admin.publishDeviceConfigs();
    admin.editServerMacro(1, "Night");
    admin.editViewerMacro(1, "Night");
    admin.clearServer();
    admin.leaveSetupMode();
    EXPECT_EQ(admin.currentServer(), nullptr);
}

// The order is checked through one call that stands for each step, since a step makes many calls
// and their number may change. A new step belongs in the list at the place where init runs it.
TEST(SetupMainAdmin, InitWiresThePagesInItsTwelveSteps)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    FakeServers servers(journal);
    MonitorBarView bar;
    TCtrlMainAdmin admin({}, {}, pages.factories());
    admin.servers = &servers;
    admin.systemEvents().monitorBar = &bar;
    // Construction has already filled the journal with the "build." entries. Clearing it leaves
    // init's own calls, so that the positions compared below speak of init alone.
    journal.clear();
    admin.init();
    // One call that stands for each step, in the order the steps run.
    const std::vector<std::string> steps = {"servers.setServerSettingsSaved",
                                            "devices.init",
                                            "profiles.init",
                                            "blink.init",
                                            "statistics.init",
                                            "serverMacros.init",
                                            "pos.init",
                                            "deviceGroups.showPage(false)",
                                            "plugins.init",
                                            "systemTab.init",
                                            "edgeServers.setDeviceListSource"};
    size_t last = 0;
    for (const std::string& step : steps) {
        const size_t at = journal.indexOf(step);
        // This must stop the test and not just report: the index of a missing call would be
        // carried into "last" and make the steps after it look out of order as well.
        ASSERT_LT(at, journal.calls.size()) << step << " missing";
        EXPECT_GE(at, last) << step << " out of order";
        last = at;
    }
    // The devices page is wired before its init, the profiles page too.
    for (const char* call :
         {"devices.setServerCommand", "devices.setPacketSender", "devices.setDeviceBusyQuestion",
          "devices.setOpenWebPage", "devices.setDeviceLinkedToPos", "devices.setDeviceRemoved",
          "devices.setDeviceChangedForMacros", "devices.setPreviewViewer", "devices.setPreviewClosed"}) {
        // A setter that was never called fails here too, because the index of a missing entry lies
        // past every noted one and so cannot be below that of "devices.init".
        EXPECT_LT(journal.indexOf(call), journal.indexOf("devices.init")) << call;
    }
    for (const char* call :
         {"profiles.setPickServer", "profiles.setCountMacrosWithProfile", "profiles.setRemoveProfileFromMacros",
          "profiles.setActivateProfile", "profiles.setRequestProcessSettings", "profiles.setDeviceChanged"}) {
        EXPECT_LT(journal.indexOf(call), journal.indexOf("profiles.init")) << call;
    }
    EXPECT_LT(journal.indexOf("systemTab.setKeyboardSettingsHandler"), journal.indexOf("systemTab.init"));
    EXPECT_TRUE(static_cast<bool>(bar.onAlarmClicked)) << "the monitor bar's alarm button shows system events";
    ASSERT_TRUE(static_cast<bool>(pages.edgeServers->source));
    // Compared by address: the edge servers page reads the controller's own name list and not a
    // copy, so names loaded later reach it without a new hand-over.
    EXPECT_EQ(pages.edgeServers->source(), &admin.cameraNames());

    // The callbacks reach the controller: the profile page's server pick goes to the servers page, the
    // macro counts add the server and viewer macros.
    EXPECT_EQ(pages.profiles->pickServer("Recorder"), "picked Recorder");
    int viewerCalls = 0;
    admin.countViewerMacrosWithProfile = [&viewerCalls](const std::string&, int& count) {
        ++viewerCalls;
        count = 4;
    };
    // Both counts start at -1, which no count can be, so the 4 read below must have been written
    // by the viewer callback through the controller. The server half is checked by the call it
    // leaves in the journal.
    int serverCount = -1;
    int viewerCount = -1;
    pages.profiles->countMacros("Day", serverCount, viewerCount);
    EXPECT_EQ(viewerCount, 4);
    EXPECT_EQ(viewerCalls, 1);
    EXPECT_TRUE(journal.contains("serverMacros.countMacrosWithProfile(Day)"));
}

// ---- Against the recording-server stand-in

class SetupMainAdmin_peer : public ::testing::Test {
protected:
    // Puts a real setup menu on a real layout panel, with fakes behind the controller. The menu
    // gets its frames before its init, and its rights before it is shown. The controller gets the
    // servers and the menu before its own init. No server is running yet; a test brings both up
    // with start().
    SetupMainAdmin_peer() : pages(journal), admin({}, {}, pages.factories())
    {
        panel = std::make_unique<BasicLayoutPanelView>();
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
        // Answers the menu's question in place of a message box, which would otherwise wait for an
        // operator who is not there when a test changes the tab.
        menu.leaveQuestion = [] { return static_cast<int>(QMessageBox::Yes); };
        // Both management sections are granted, because the tests choose tabs by name and
        // selectTab fails on a tab that the menu does not offer.
        menu.setRights(OperatorRights("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n", std::string(), 1));
        menu.showMenu();
        admin.servers = &servers;
        admin.setupMenu = &menu;
        admin.init();
    }
    // Members are destroyed in reverse order, so the controller and the menu go before the
    // sessions. Stopping the connections here, while every member is still alive, keeps a session
    // from running on beside half-destroyed ones. A session is null if start() was not called or
    // did not get that far.
    ~SetupMainAdmin_peer() override
    {
        for (StandInSession* standIn : {&first, &second}) {
            if (standIn->session) {
                standIn->session->Connection().Stop();
            }
        }
    }

    // Kept out of the constructor because the ASSERT macros return from the function on failure,
    // which a constructor does not allow.
    void start()
    {
        ASSERT_TRUE(first.start(posts, 1));
        ASSERT_TRUE(second.start(posts, 2));
    }
    // Changes the tab through the tab bar, as an operator would, and not by a call on the
    // controller. If the name is unknown nothing is changed, and the check at the end catches that
    // as well as a change the menu did not carry out.
    void selectTab(const std::string& name)
    {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        ASSERT_EQ(menu.currentName(), name);
    }
    // The commands the stand-in received since the last fence, up to a new fence.
    std::vector<uint32_t> commandsToFence(StandInSession& standIn)
    {
        // The number of fences so far marks where the last reading ended. With one fence in the
        // record and the packets A, fence, B, C, the new fence makes it A, fence, B, C, fence; B
        // and C are met while "seen" equals 1 and are returned. The first call on a connection has
        // no earlier fence and returns what was sent since the beginning, so tests often call it
        // once and drop the result.
        const size_t fences = standIn.server.received(kSetupFence).size();
        standIn.session->Commands().SendCommand(kSetupFence);
        // EXPECT and not ASSERT, since the helper returns a value. After a time-out it still
        // returns what had arrived by then.
        EXPECT_TRUE(standIn.server.waitForPacketCount(kSetupFence, fences + 1, std::chrono::seconds(20)));
        std::vector<uint32_t> out;
        size_t seen = 0;
        for (const NvRecordingServer::ReceivedPacket& packet : standIn.server.received()) {
            // REST requests carried over the link (0x401C0001) go out when the pages learn of a server, on
            // their own schedule; they are not the setup's commands.
            if (packet.channel != NvRecordingServer::Channel::Command || packet.command == 0x401C0001) {
                continue;
            }
            if (packet.command == kSetupFence) {
                ++seen;
                continue;
            }
            if (seen == fences) {
                out.push_back(packet.command);
            }
        }
        return out;
    }
    // The setup notices the stand-in received since the last call: their one boolean each.
    std::vector<bool> noticesToFence(StandInSession& standIn)
    {
        // Called for its waiting alone; the commands it returns are dropped. It also moves the
        // fence on, so a later commandsToFence will not show the commands sent before this call.
        commandsToFence(standIn);
        size_t& before = &standIn == &first ? firstNotices : secondNotices;
        std::vector<bool> out;
        const auto notices = standIn.server.received(SetupServerRequests::kSetupNotice);
        for (size_t i = before; i < notices.size(); ++i) {
            // The packet is kept in a local because the item found below is a pointer into it.
            const vms_common::network::TNVPacket packet = notices[i].packet();
            const vms_common::network::NVItem* item = packet.findItem(0x40110002);
            EXPECT_TRUE(item && item->size >= 1);
            // The boolean is the item's first byte, with any value but zero meaning true. A notice
            // without the item is pushed as false, so the number of entries stays right, and the
            // check before has already failed the test.
            out.push_back(item && item->size >= 1 && item->data[0] != 0);
        }
        before = notices.size();
        return out;
    }

    // Before every widget of the members.
    struct App {
        // Members are made in the order they are declared, so this one has to stay at the top: the
        // panel and the menu are widgets and need the application to exist.
        App() { setupTestApp(); }
    } app;
    PostRecorder posts;
    StandInSession first{"4242"};
    StandInSession second{"4343"};
    // The order of these members is also their order of lifetime. The journal comes before the
    // fakes that write into it, and the controller is last so that it is destroyed first, while
    // the pages, the servers and the menu it points to still exist.
    Journal journal;
    FakeSetupPages pages;
    FakeServers servers{journal};
    std::unique_ptr<BasicLayoutPanelView> panel;
    CtrlMenuSetup menu;
    TCtrlMainAdmin admin;
    // How many notices of each server have been handed out by noticesToFence; it starts reading at
    // this index.
    size_t firstNotices = 0;
    size_t secondNotices = 0;
};

// The setup notice carries its inverted boolean: false while this client is in setup, true when it leaves.
TEST_F(SetupMainAdmin_peer, TheSetupNoticeFollowsTheServerAndTheSetupMode)
{
    start();
    vms_common::kova_core_client::TKovaServer* a = first.session.get();
    vms_common::kova_core_client::TKovaServer* b = second.session.get();

    admin.selectServer(a);
    EXPECT_EQ(noticesToFence(first), std::vector<bool>()) << "not in setup: nothing told";
    admin.enterSetupMode();
    EXPECT_EQ(noticesToFence(first), std::vector<bool>({false}));

    admin.selectServer(b);
    EXPECT_EQ(noticesToFence(first), std::vector<bool>({true})) << "the old server hears setup is left";
    EXPECT_EQ(noticesToFence(second), std::vector<bool>({false}));

    // Choosing the current server again is not skipped: the server hears that setup is left and
    // then that it is entered, so it gets two notices, true before false.
    admin.selectServer(b);
    EXPECT_EQ(noticesToFence(second), std::vector<bool>({true, false})) << "the same server again";

    admin.leaveSetupMode();
    EXPECT_EQ(noticesToFence(second), std::vector<bool>({true}));
    admin.selectServer(a);
    // The old server is told true on a change even outside setup, although it heard the same when
    // setup was left. Just the false to the new server depends on the mode, as the next check
    // shows.
    EXPECT_EQ(noticesToFence(second), std::vector<bool>({true}));
    EXPECT_EQ(noticesToFence(first), std::vector<bool>()) << "out of setup the new server is not told";
    EXPECT_EQ(admin.currentServer(), a);
    EXPECT_FALSE(admin.isSetupActive());
}

TEST_F(SetupMainAdmin_peer, SelectingAServerHandsItToThePagesAndClearingEmptiesThem)
{
    start();
    // init has left its own calls in the journal, and some of those pages are checked again below;
    // without the clearing an old entry could pass for a new one.
    journal.clear();
    admin.selectServer(first.session.get());
    for (const char* call :
         {"devices.setServer(set)", "blink.setServer(set)", "profiles.setServer(set)", "serverMacros.setServer(set)",
          "serverMacros.setServerId(4242)", "pos.setServerId(4242)", "devices.cameras.setDeviceList(1)",
          "profiles.setDeviceList(1)", "servers.collectDevices"}) {
        EXPECT_TRUE(journal.contains(call)) << call;
    }
    journal.clear();
    // Having no server is passed on in two ways: pages that take a server or a list get null or an
    // empty list, and pages that take an id get 0.
    admin.clearServer();
    for (const char* call : {"devices.clearServer", "profiles.setServer(null)", "profiles.setProfileList(empty)",
                             "profiles.setDeviceSettings(null)", "blink.setServer(null)", "serverMacros.setServerId(0)",
                             "pos.setServerId(0)", "pos.setDeviceList(null)"}) {
        EXPECT_TRUE(journal.contains(call)) << call;
    }
    EXPECT_EQ(admin.currentServer(), nullptr);
}

// Each tab asks for what it shows, then the active profile (request 6) last.
TEST_F(SetupMainAdmin_peer, RefreshTabAsksPerTabWithTheActiveProfileLast)
{
    start();
    admin.selectServer(first.session.get());
    // Selecting the server has sent commands of its own. Reading them here and dropping them keeps
    // them out of the first case.
    commandsToFence(first);
    struct Case {
        const char* tab;
        std::vector<uint32_t> commands;
    };
    const uint32_t active = 0x400300DA;
    const std::vector<Case> cases = {
        {"Profiles", {0x400300D5, 0x400300D8, active}},
        {"Calendar", {0x400300D5, 0x400300D9, active}},
        {"Server Macros", {active}},
        {"Plugins", {active}},
        {"Statistics", {0x401100E3, active}},
        {"POS", {0x400300F5, 0x400300F3, 0x400300F4, active}},
        {"Servers", {0x400300D8, active}},
        {"Devices", {active}},
        {"Layouts", {active}},
    };
    for (const Case& c : cases) {
        // The tab change comes after the last fence, so whatever it sent would appear in the list
        // compared below. The exact comparison therefore also shows that changing the tab sends no
        // command by itself here; the requests come from refreshTab.
        selectTab(c.tab);
        journal.clear();
        admin.refreshTab();
        EXPECT_EQ(commandsToFence(first), c.commands) << c.tab;
        // "Server Macros" and "Plugins" ask the server for nothing but the active profile, and
        // have the servers controller refresh the cluster lists instead. "Devices" and "Layouts"
        // send the same single command but must not cause that refresh.
        const bool groupRefreshed = journal.contains("servers.requestClusterLists(set)");
        EXPECT_EQ(groupRefreshed, std::string(c.tab) == "Server Macros" || std::string(c.tab) == "Plugins") << c.tab;
    }
}

// Checks both sides: the page of the current tab is emptied, and no other page is touched.
// "Devices" and "Servers" are the two tabs here on which nothing may be called.
TEST_F(SetupMainAdmin_peer, ClearTabEmptiesOnlyTheCurrentTabsPage)
{
    start();
    admin.selectServer(first.session.get());
    struct Case {
        const char* tab;
        const char* cleared;  // null: nothing
    };
    for (const Case& c : {Case{"Profiles", "profiles.setServer(null)"}, Case{"Calendar", "blink.setServer(null)"},
                          Case{"Server Macros", "serverMacros.setServerId(0)"}, Case{"POS", "pos.setServerId(0)"},
                          Case{"Devices", nullptr}, Case{"Servers", nullptr}}) {
        selectTab(c.tab);
        journal.clear();
        admin.clearTab();
        // Reduces the journal to the distinct pages that were called: "profiles.setServer(null)"
        // counts as "profiles". The names are sorted first because std::unique removes only
        // neighbouring duplicates. A size of 1 then means one page was touched, however many calls
        // it got.
        const std::vector<std::string> pagesCalled = [&] {
            std::vector<std::string> out;
            for (const std::string& call : journal.calls) {
                out.push_back(call.substr(0, call.find('.')));
            }
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        }();
        if (c.cleared) {
            EXPECT_TRUE(journal.contains(c.cleared)) << c.tab;
            EXPECT_EQ(pagesCalled.size(), 1u) << c.tab;
        } else {
            EXPECT_TRUE(journal.calls.empty()) << c.tab;
        }
    }
}

// The status request of the servers page goes out every tenth tick, only in setup on "Servers".
TEST_F(SetupMainAdmin_peer, TheServersStatusRequestGoesEveryTenthTickInSetupOnly)
{
    start();
    admin.selectServer(first.session.get());
    commandsToFence(first);
    // Runs 25 ticks in the given mode and tab and counts the status requests. The mode is set anew
    // on each call, so the order of the three cases below does not matter. The commands caused by
    // the mode and tab change are dropped before the ticks begin.
    const auto statusRequests = [this](bool setup, const char* tab) {
        if (setup) {
            admin.enterSetupMode();
        } else {
            admin.leaveSetupMode();
        }
        selectTab(tab);
        commandsToFence(first);
        // The count is handed in by the caller, as the controller is told which tick it is. From 1
        // to 25 the multiples of ten are 10 and 20, hence the two requests expected; 30 lies
        // outside.
        for (unsigned count = 1; count <= 25; ++count) {
            admin.timerTick(count);
        }
        const std::vector<uint32_t> commands = commandsToFence(first);
        return static_cast<int>(std::count(commands.begin(), commands.end(), 0x40110131u));
    };
    EXPECT_EQ(statusRequests(true, "Servers"), 2) << "counts 10 and 20";
    EXPECT_EQ(statusRequests(false, "Servers"), 0);
    EXPECT_EQ(statusRequests(true, "Devices"), 0);
}

// Makes a signal as a server would report it. Name, value and server id together decide which
// event it belongs to; "handled" makes it the closing of that event and not its report.
vms_common::kova_core::TSignal setupSignal(const char* name, const char* value, uint64_t serverId, bool handled = false)
{
    vms_common::kova_core::TSignal signal(name);
    signal.setValue(value);
    signal.setServerId(serverId);
    signal.handled = handled;
    return signal;
}

// One entry per event and server; a handled signal takes its event out; the bar shows the newest.
TEST(SetupSystemEvents, TheListKeepsOneEntryPerEventAndServer)
{
    setupTestApp();
    TCtrlMainAdmin admin({}, {});
    MonitorBarView bar;
    admin.systemEvents().monitorBar = &bar;
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 1));
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 1));
    ASSERT_EQ(admin.systemEvents().unhandledEvents().size(), 1u);
    // The same name and value from another server is an event of its own. With the two signals
    // after it the list grows from one entry to four: "NoRecording" for servers 1 and 2, the
    // unclean shutdown of server 1 and the missing path of server 2.
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 2));
    admin.systemEvents().signalReceived(setupSignal("VexorNotClosedGracefully", "2026-12-19 10:00", 1));
    admin.systemEvents().signalReceived(setupSignal("Storage", "Storage path does not exist!", 2));
    // Ignored: another value of "Storage", another name.
    admin.systemEvents().signalReceived(setupSignal("Storage", "Full", 1));
    admin.systemEvents().signalReceived(setupSignal("Motion", "NoRecording", 1));
    ASSERT_EQ(admin.systemEvents().unhandledEvents().size(), 4u);
    EXPECT_EQ(bar.alarm()->getValue(), "Storage path does not exist!");

    // Handled, for an event not in the list: nothing changes.
    const vms_common::kova_core_client::SignalViewer* shown = bar.alarm();
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 3, true));
    EXPECT_EQ(admin.systemEvents().unhandledEvents().size(), 4u);
    // The pointers are compared, so the bar must still hold the very same entry and not an equal
    // one made anew.
    EXPECT_EQ(bar.alarm(), shown);

    // Takes out the newest entry, so the bar has to fall back to the one before it, the shutdown
    // event. The bar may not keep the removed entry, as the list held it.
    admin.systemEvents().signalReceived(setupSignal("Storage", "Storage path does not exist!", 2, true));
    ASSERT_EQ(admin.systemEvents().unhandledEvents().size(), 3u);
    EXPECT_EQ(bar.alarm()->text, "VexorNotClosedGracefully") << "the new newest";
    // Removes the oldest entry, at the front. What remains is "NoRecording" of server 2 and then
    // the shutdown event, so index 0 now answers with server 2.
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 1, true));
    ASSERT_EQ(admin.systemEvents().unhandledEvents().size(), 2u);
    EXPECT_EQ(admin.systemEvents().unhandledEvents()[0]->getServerId(), 2u) << "the order of the rest kept";
    admin.systemEvents().signalReceived(setupSignal("Storage", "NoRecording", 2, true));
    admin.systemEvents().signalReceived(setupSignal("VexorNotClosedGracefully", "2026-12-19 10:00", 1, true));
    EXPECT_TRUE(admin.systemEvents().unhandledEvents().empty());
    // With the last event closed the bar is given null, so no alarm stays on show.
    EXPECT_EQ(bar.alarm(), nullptr);
}

// The question names the server; No sends nothing, Yes sends the event back handled.
TEST_F(SetupMainAdmin_peer, ASystemEventIsClosedOnItsServerOnlyWhenTheOperatorSaysYes)
{
    start();
    vms_common::kova_core_client::TKovaServerList list(false);
    {
        // The servers are added under the list's write lock. The block ends before the controller
        // is given the list, so the lock is no longer held when the controller starts to use it.
        kova::TWriteLocker writer(*list.lock);
        list.AddServer(first.session.get());
        list.AddServer(second.session.get());
    }
    // No server is selected in this test. The name in the question and the server that gets the
    // closing are found by the event's server id in this list, which is why it holds both servers.
    admin.serverListChanged(&list);
    const uint64_t id = first.session->ServerId();
    ASSERT_EQ(id, 4242u);
    const std::string name = first.session->GetDescription();
    EXPECT_EQ(name, "Recorder One");
    // Times are counted in days, so 5.5 / 24 puts the clock five and a half hours after the 1000.0
    // at which the recording event is marked below. The question has to say "5 hours": the begun
    // hour is dropped, and rounding up would give 6.
    admin.systemEvents().nowUtc = [] { return 1000.0 + 5.5 / 24.0; };
    struct Case {
        vms_common::kova_core::TSignal signal;
        std::string text;
        QMessageBox::Icon icon;
    };
    std::vector<Case> cases = {
        {setupSignal("VexorNotClosedGracefully", "2026-12-19 10:00", id),
         "Vexor was not closed gracefully \n\nServer name: \t" + name +
             " \nDate and time: \t2026-12-19 10:00 \n\nDo you wish to close this event? ",
         QMessageBox::Warning},
        {setupSignal("Storage", "NoRecording", id),
         "Server has not recorded \n\nServer name: \t" + name +
             " \nNo recording: \t5 hours \n\nDo you wish to close this event? ",
         QMessageBox::Warning},
        {setupSignal("Storage", "Storage path does not exist!", id),
         "Storage path does not exist!\n\nThe server is unable to record any data and requires immediate "
         "maintenance!\n\nServer name: " +
             name + "\n\nDo you wish to close this event?",
         QMessageBox::Critical},
    };
    cases[1].signal.markTriggered(1000.0);
    commandsToFence(first);
    commandsToFence(second);
    for (Case& c : cases) {
        admin.systemEvents().signalReceived(c.signal);
        ASSERT_FALSE(admin.systemEvents().unhandledEvents().empty());
        // A bare pointer to an entry the list owns. It holds until the handled signal is passed in
        // at the end of the round, which deletes the entry; it must not be used after that.
        vms_common::kova_core_client::SignalViewer* event = admin.systemEvents().unhandledEvents().back().get();
        {
            // The answer covers one box, and each block has its own, so the counts of questions
            // asked for No and for Yes stay apart.
            setup_test::AnswerNextBox answer(QMessageBox::No);
            admin.systemEvents().showSystemEvent(event);
            EXPECT_EQ(answer.asked(), 1);
            EXPECT_EQ(answer.text().toStdString(), c.text);
            EXPECT_EQ(answer.icon(), c.icon);
        }
        EXPECT_TRUE(commandsToFence(first).empty()) << "No sends nothing";
        {
            setup_test::AnswerNextBox answer(QMessageBox::Yes);
            admin.systemEvents().showSystemEvent(event);
            EXPECT_EQ(answer.asked(), 1);
        }
        // Exactly one command is expected, so a closing sent twice would fail as well.
        EXPECT_EQ(commandsToFence(first), std::vector<uint32_t>({0x40110065}));
        EXPECT_THAT(commandsToFence(second), ::testing::IsEmpty()) << "only the event's server";
        // The list changes only when the handled signal comes back.
        EXPECT_EQ(admin.systemEvents().unhandledEvents().back().get(), event);
        vms_common::kova_core::TSignal closed;
        closed.readFrom(first.server.received(0x40110065).back().packet());
        EXPECT_TRUE(closed.handled);
        EXPECT_EQ(closed.text, c.signal.text);
        EXPECT_EQ(closed.getValue(), c.signal.getValue());
        admin.systemEvents().signalReceived(closed);
    }
    EXPECT_TRUE(admin.systemEvents().unhandledEvents().empty()) << "each closing came back and took its event out";
    // The list is a local of this test, while the controller belongs to the fixture and lives on.
    // Taking the list back keeps the controller from holding a pointer to a destroyed object.
    admin.serverListChanged(nullptr);
}

// Reports that name their server reach the pages only for the current server.
TEST_F(SetupMainAdmin_peer, ServerReportsReachThePagesOnlyForTheCurrentServer)
{
    start();
    admin.selectServer(first.session.get());
    selectTab("Devices");
    journal.clear();
    // The other server's report also returns 1, so the result does not tell whether a page was
    // reached. The empty journal does.
    EXPECT_EQ(admin.events().intercomsChanged(second.session.get()), 1);
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(admin.events().intercomsChanged(first.session.get()), 1);
    EXPECT_EQ(journal.calls, std::vector<std::string>({"devices.setIntercoms(set)", "devices.showDiscoveredDevices"}));

    // As a session reads them from the server: the path in segments.
    auto notification = std::make_shared<vms_common::network::HttpRequestPayload>();
    notification->setPathSegments({"devices", "5", "privacymask"});
    auto other = std::make_shared<vms_common::network::HttpRequestPayload>();
    other->setPathSegments({"profiles", "1"});
    journal.clear();
    // Two notifications that must be dropped for different reasons: the first has the right path
    // but comes from the other server, the second comes from the current server but its path does
    // not begin with "devices".
    admin.events().serverNotification(second.session.get(), notification);
    admin.events().serverNotification(first.session.get(), other);
    EXPECT_TRUE(journal.calls.empty());
    admin.events().serverNotification(first.session.get(), notification);
    EXPECT_EQ(journal.calls, std::vector<std::string>({"devices.cameras.analytics.restMessageReceived"}));

    // As the dispatcher hands a camera's privacy-mask settings on, read past its "server" segment: the
    // session takes them first (a document that does not parse leaves the camera's mask failed, so its
    // picture stays hidden), then the devices page hears of it.
    const auto maskFailed = [this] {
        // The pointer from findById belongs to the list, so it is used only while the lock is
        // held, and just the boolean leaves the locked part.
        first.session->Lists().devices->lock();
        const vms_common::kova_core::TDeviceSettings* camera = first.session->Lists().devices->findById(5);
        const bool failed = camera != nullptr && camera->isPrivacyMaskFailed();
        first.session->Lists().devices->unlock();
        return failed;
    };
    // Checked beforehand so that the failed mask seen later can be put down to the message below.
    ASSERT_FALSE(maskFailed());
    auto mask = std::make_shared<vms_common::network::HttpRequestPayload>();
    mask->setPathSegments({"server", "devices", "5", "privacymask", "object", "settings"});
    // The element is never closed, so the body cannot be parsed, which is the failing case wanted
    // here.
    mask->setBody("<privacymask", "text/xml");
    // Moves past "server", so that the segments still to be read begin with "devices", as in the
    // shorter notification above.
    mask->nextPathSegment();
    journal.clear();
    admin.events().serverNotification(first.session.get(), mask);
    EXPECT_TRUE(maskFailed());
    EXPECT_EQ(journal.calls, std::vector<std::string>({"devices.cameras.analytics.restMessageReceived"}));

    selectTab("Profiles");
    journal.clear();
    admin.events().serverNotification(first.session.get(), notification);
    EXPECT_TRUE(journal.calls.empty()) << "only on the devices tab";

    // A device's settings in a profile go to the profiles page, which tells its own selection's from the
    // others (profile 5 selected, settings of device 3); an answer that could not be read goes there as one.
    auto settings = std::make_shared<vms_common::kova_core::TProcessSettings>();
    settings->setProcessId(3);
    settings->setProfileId(5);
    admin.events().profileProcessSettingsReceived(second.session.get(), settings);
    admin.events().profileProcessSettingsReceived(second.session.get(), nullptr);
    EXPECT_TRUE(journal.calls.empty()) << "only the current server's";
    admin.events().profileProcessSettingsReceived(first.session.get(), settings);
    admin.events().profileProcessSettingsReceived(first.session.get(), nullptr);
    // The first answer leaves two entries, "settingsAnswered" and "updateMasks", and the null
    // answer the third. The two calls made for the other server have left none.
    EXPECT_EQ(journal.calls, std::vector<std::string>({"profiles.settingsAnswered", "profiles.updateMasks",
                                                       "profiles.processSettingsUnreadable"}));
    journal.clear();

    // Statistics come from any server, shown only on their tab.
    admin.events().statisticsReceived(second.session.get());
    // The report may touch something else on this tab, so the test asks just for the one call that
    // must not happen, and not for an empty journal.
    EXPECT_FALSE(journal.contains("statistics.showStatistics"));
    selectTab("Statistics");
    admin.events().statisticsReceived(second.session.get());
    EXPECT_TRUE(journal.contains("statistics.showStatistics"));

    // Without a current server the current-only reports do nothing.
    admin.clearServer();
    // Clearing the server calls the pages itself, so the journal is emptied after it and not
    // before.
    journal.clear();
    EXPECT_EQ(admin.events().pumpsChanged(), 0);
    EXPECT_EQ(admin.events().pumpDevicesChanged(), 0);
    EXPECT_EQ(admin.events().processSettingsRequested(5), 0);
    admin.events().posStateChanged(3);
    admin.events().activeProfileChanged(2);
    admin.events().serverDeviceStateChanged();
    admin.events().calendarChanged();
    EXPECT_TRUE(journal.calls.empty());
    admin.selectServer(first.session.get());
    journal.clear();
    // The tab is still "Statistics", so the pumps and the active profile reach their pages
    // whatever tab is shown; a current server is the condition. One change of the active profile
    // goes to two pages, the blinking items and the profiles.
    EXPECT_EQ(admin.events().pumpsChanged(), 1);
    admin.events().activeProfileChanged(2);
    EXPECT_EQ(journal.calls, std::vector<std::string>({"pos.reloadPumps(set)", "blink.setActiveProfile(2)",
                                                       "profiles.selectProfileById(2)"}));
}

// A device a page chose is chosen on the profiles page as well on the tabs whose row says so (devices, POS,
// statistics), never on the others; a device the server does not list only stops the previews.
TEST_F(SetupMainAdmin_peer, AChosenDeviceIsChosenOnTheProfilesPageOnlyOnTheTabsThatFollowIt)
{
    start();
    admin.selectServer(first.session.get());
    struct Case {
        const char* tab;
        bool follows;
    };
    for (const Case& c : {Case{"Devices", true}, Case{"POS", true}, Case{"Statistics", true}, Case{"Profiles", false},
                          Case{"Calendar", false}, Case{"Servers", false}}) {
        selectTab(c.tab);
        journal.clear();
        admin.deviceChanged(5);
        EXPECT_EQ(journal.contains("profiles.selectDeviceById(5)"), c.follows) << c.tab;
        EXPECT_TRUE(journal.contains("devices.cameras.deselectCamera")) << c.tab << ": no page previews device 5";
        journal.clear();
        admin.deviceChanged(77);
        EXPECT_EQ(journal.calls, std::vector<std::string>({"devices.cameras.deselectCamera"})) << c.tab;
    }
}

// The home preset and the server settings travel enciphered with the site key set; without it, or with a
// value the settings text cannot carry, nothing goes.
TEST_F(SetupMainAdmin_peer, EncipheredTextsGoOnlyWithTheSiteKey)
{
    start();
    admin.selectServer(first.session.get());
    commandsToFence(first);
    // Both callbacks were put in place by the controller's init. They are checked first because
    // calling an empty std::function throws.
    ASSERT_TRUE(static_cast<bool>(pages.pos->homePreset));
    ASSERT_TRUE(static_cast<bool>(servers.settingsSaved));
    {
        vms_common::kova_core::TKovaSettings settings;
        settings.setDescription("Gate recorder");
        // Device 5, preset 2, time-out 30, as the deciphered text further down shows. This
        // callback returns nothing, so the empty command list is the sign that it did not send;
        // the settings callback reports it with false.
        pages.pos->homePreset(5, 2, 30);
        EXPECT_FALSE(servers.settingsSaved(&settings));
        EXPECT_TRUE(commandsToFence(first).empty()) << "no site key: nothing sent";
    }
    vexor::test::TempDir folder;
    // From here to the end of the test the site key is available. The check without a key
    // therefore has to stay above, and the folder is declared before the key file so that it
    // outlives it.
    vexor::test::ScopedTestKeyFile keys(folder);
    {
        // A value the value text cannot carry: nothing is sent, and the caller hears so.
        vms_common::kova_core::TKovaSettings settings;
        // The fields are parted by ";", so this value would read as two, and every field after it
        // would move by one place: 26 fields instead of 25.
        settings.setDescription("Gate;recorder");
        EXPECT_FALSE(servers.settingsSaved(&settings));
        EXPECT_TRUE(commandsToFence(first).empty()) << "a \";\" in a value: nothing sent";
    }
    vms_common::kova_core::TKovaSettings settings;
    settings.setDescription("Gate recorder");
    // A value set on purpose, so that it can be recognised in the fourth place of the deciphered
    // text.
    settings.TranscodingQuality->setValue(77);
    pages.pos->homePreset(5, 2, 30);
    EXPECT_TRUE(servers.settingsSaved(&settings));
    EXPECT_EQ(commandsToFence(first), std::vector<uint32_t>({0x401100CA, 0x401100CC, 0x401100DC}));
    const vms_common::network::TNVPacket preset = first.server.received(0x401100CA).back().packet();
    int32_t device = 0;
    int32_t flag = 0;
    // Both variables start at 0 and the values expected are 5 and 1, so an item missing from the
    // packet cannot pass unnoticed.
    preset.getValue(0x110003, device);
    preset.getValue(0x40110005, flag);
    EXPECT_EQ(device, 5);
    EXPECT_EQ(flag, 1);
    const std::string presetText = setup_test::countedText(preset);
    EXPECT_EQ(presetText.find("HomePreset"), std::string::npos) << "not in the clear";
    // Deciphering with the same key set gives back two lines, the time-out before the preset.
    EXPECT_EQ(crypto::decrypt(presetText, crypto::KeySet::site),
              "name=HomePresetTimeout;value=30\nname=HomePreset;value=2\n");
    // The edited values travel as the settings' value text: 25 fields, the description first and the
    // transcoding quality fourth.
    const std::string settingsText = setup_test::countedText(first.server.received(0x401100DC).back().packet());
    EXPECT_EQ(settingsText.find("Gate recorder"), std::string::npos) << "not in the clear";
    const std::string valueText = crypto::decrypt(settingsText, crypto::KeySet::site);
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // text and not just that it occurs somewhere.
    EXPECT_EQ(valueText.rfind("Gate recorder;92;;77;", 0), 0U) << valueText;
    // 24 separators between the fields make 25 fields.
    EXPECT_EQ(std::count(valueText.begin(), valueText.end(), ';'), 24) << valueText;

    // A time-out without a preset: the operator is told, nothing is sent.
    {
        setup_test::AnswerNextBox answer(QMessageBox::Ok);
        // Preset 0 means that none was chosen, yet a time-out of 30 is given. The site key is
        // available at this point, so the missing preset alone is what stops the sending.
        pages.pos->homePreset(5, 0, 30);
        EXPECT_EQ(answer.asked(), 1);
        EXPECT_EQ(answer.text(), "No Preset Selected");
    }
    EXPECT_TRUE(commandsToFence(first).empty());
}

// A QDesktopServices handler stands for the browser.
class SetupUrlCatcher : public QObject {
    Q_OBJECT

public:
    std::vector<std::string> urls;

public slots:
    // QDesktopServices calls the handler by its name, so this has to be a slot that takes a QUrl.
    // The class therefore needs Q_OBJECT and, being defined in a source file, the .moc include at
    // the end.
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

TEST_F(SetupMainAdmin_peer, ADevicesWebPageOpensThroughTheServersProxy)
{
    start();
    SetupUrlCatcher catcher;
    // Handlers are registered for the whole process and per scheme. While this one is set, "http"
    // addresses come to the catcher and no browser is started; it is taken off again before the
    // result is checked, so that it does not reach into other tests.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    admin.selectServer(first.session.get());
    commandsToFence(first);
    ASSERT_TRUE(static_cast<bool>(pages.devices->openWebPage));
    // The device's own address and port travel to the server in the packet checked below. The
    // address opened at the end names neither: it points to the server on loopback, and device
    // type 4 decides its path, "/operator/basic.shtml".
    pages.devices->openWebPage("10.0.0.9", 8080, 4, 0);
    EXPECT_EQ(commandsToFence(first), std::vector<uint32_t>({0x400300EB, 0x400300E7}));
    const auto proxy = first.server.received(0x400300E7);
    ASSERT_EQ(proxy.size(), 1u);
    const vms_common::network::TNVPacket packet = proxy.front().packet();
    std::string host;
    EXPECT_TRUE(packet.hasString(vms_common::network::kNVTextFieldId, host));
    EXPECT_EQ(host, "10.0.0.9");
    int32_t port = 0;
    packet.getValue(0x40110005, port);
    EXPECT_EQ(port, 8080);
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(catcher.urls, std::vector<std::string>({"http://127.0.0.1:51412/operator/basic.shtml"}));
}

struct WebPageCase {
    int type;
    const char* url;
};

class SetupDeviceWebPage : public ::testing::TestWithParam<WebPageCase> {};

TEST_P(SetupDeviceWebPage, TheAddressFollowsTheDeviceType)
{
    // Tests the making of the address by itself, without a server or a controller. The same
    // address and port are used for each type, so the path is the one thing that varies.
    EXPECT_EQ(deviceWebPageUrl("10.1.1.1", 51412, GetParam().type), GetParam().url);
}

// Types 1 and 24 share a path. Type 2 gets the bare address without a closing slash, while 3 and
// -1 get the root with one, so the slash is part of what is checked.
INSTANTIATE_TEST_SUITE_P(Table, SetupDeviceWebPage,
                         ::testing::Values(WebPageCase{1, "http://10.1.1.1:51412/cgi-bin/videoconfiguration.cgi"},
                                           WebPageCase{24, "http://10.1.1.1:51412/cgi-bin/videoconfiguration.cgi"},
                                           WebPageCase{2, "http://10.1.1.1:51412"},
                                           WebPageCase{4, "http://10.1.1.1:51412/operator/basic.shtml"},
                                           WebPageCase{5, "http://10.1.1.1:51412/Settings.html"},
                                           WebPageCase{6, "http://10.1.1.1:51412/admin/index.html"},
                                           WebPageCase{38, "http://10.1.1.1:51412/home/l4/admin_top2.html"},
                                           WebPageCase{3, "http://10.1.1.1:51412/"},
                                           WebPageCase{-1, "http://10.1.1.1:51412/"}),
                         [](const ::testing::TestParamInfo<WebPageCase>& info) {
                             // A parameter name in GoogleTest may hold only letters, digits and
                             // underscores, so the minus sign has to be spelled out: -1 becomes
                             // "TypeMinus1" and 24 becomes "Type24". Names must also differ, so a
                             // type can be listed only once.
                             return info.param.type < 0 ? "TypeMinus" + std::to_string(-info.param.type)
                                                        : "Type" + std::to_string(info.param.type);
                         });

}  // namespace

#include "setup_main_admin_test.moc"
