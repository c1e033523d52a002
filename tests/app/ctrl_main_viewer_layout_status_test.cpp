// The layout status of other clients applied to the monitors of theirs this client drives: which monitor
// matches (its whole address, its exact name, another client's monitor), the clients that do not count, the
// layouts that are not known, malformed documents, and the hand-over of a received status to the UI thread.
// This client's own status: built once for the changes of a turn of the event loop, never read stale, and the
// restore files written with it.
#include "client/app/ctrl_main_viewer.h"

#include "client/viewer/layouts/layout_restore.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "common/model/options/client_options.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/common/post_recorder.h"
#include "tests/foundation/crypto_test_keys.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using live_test::LiveTestMonitor;

// One client of a layout status: its addresses, its id and its monitors (name, layout id).
struct StatusClient {
    std::string addresses;
    std::string id;
    std::vector<std::pair<std::string, std::string>> monitors;
};

std::string statusDocument(const std::vector<StatusClient>& clients)
{
    std::string text = "<?xml version=\"1.0\"?>\n<layoutstatus><kovas>";
    for (const StatusClient& client : clients) {
        text += "<kova><addresses>" + client.addresses + "</addresses><kovaid>" + client.id + "</kovaid><monitors>";
        for (const auto& [name, layoutId] : client.monitors) {
            text +=
                "<monitor><name>" + name + "</name><layout><layoutid>" + layoutId + "</layoutid></layout></monitor>";
        }
        text += "</monitors></kova>";
    }
    return text + "</kovas></layoutstatus>";
}

class LayoutStatusApply : public live_test::LiveModeFixture {
protected:
    LayoutStatusApply()
    {
        monitors.list = {&local, &wallOne, &wallTwelve, &decoder};
        makeAndInit();
        for (const char* id : {"L-7", "L-8"}) {
            auto* layout = new TLayout;
            layout->id = id;
            layout->sectionName = std::string("Layout ") + id;
            viewer->ctrlLayout->hooks().layouts.Add(layout);
        }
    }
    TLayout* layout(const std::string& id) const { return viewer->ctrlLayout->hooks().layouts.findById(id); }
    size_t notices() const { return log.count("Monitors.notifyModel 3"); }

    // Two monitors of other clients named alike, one of which has an address that begins like the other's.
    LiveTestMonitor wallOne{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.1"};
    LiveTestMonitor wallTwelve{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.12"};
    LiveTestMonitor decoder{"Wall", ILayoutMonitorView::kDecoder, "10.0.0.1"};
};

TEST_F(LayoutStatusApply, AMonitorMatchesByAWholeAddressAndItsExactName)
{
    local.setLayout(layout("L-8"));
    viewer->layoutReport().applyLayoutStatus(
        statusDocument({{"192.168.5.5,10.0.0.1", "99", {{"Wall", "L-7"}, {"wall", "L-8"}}}}));
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(wallTwelve.layout(), nullptr) << "10.0.0.1 is not 10.0.0.12";
    EXPECT_EQ(decoder.layout(), nullptr) << "only other clients' monitors take a status";
    EXPECT_EQ(local.layout(), layout("L-8")) << "the client's own screens never change here";
    EXPECT_EQ(notices(), 1u);

    // The same status again changes nothing and tells nobody.
    viewer->layoutReport().applyLayoutStatus(statusDocument({{"192.168.5.5,10.0.0.1", "99", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(notices(), 1u);

    // The longer address is a whole entry of its own.
    viewer->layoutReport().applyLayoutStatus(statusDocument({{"10.0.0.12", "98", {{"Wall", "L-8"}}}}));
    EXPECT_EQ(wallTwelve.layout(), layout("L-8"));
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(notices(), 2u);
}

TEST_F(LayoutStatusApply, AClientWithoutIdentifierIsIgnored)
{
    viewer->layoutReport().applyLayoutStatus(statusDocument({{"10.0.0.1", "0", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 0u);
    // In the same document another client still counts.
    viewer->layoutReport().applyLayoutStatus(
        statusDocument({{"10.0.0.1", "0", {{"Wall", "L-8"}}}, {"10.0.0.12", "5", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(wallTwelve.layout(), layout("L-7"));
}

TEST_F(LayoutStatusApply, AnUnknownLayoutLeavesNoLayoutAndStillTells)
{
    wallOne.setLayout(layout("L-7"));
    viewer->layoutReport().applyLayoutStatus(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-404"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 1u);
    // An entry without a layout id names no layout either.
    wallOne.setLayout(layout("L-8"));
    viewer->layoutReport().applyLayoutStatus(
        "<layoutstatus><kovas><kova><addresses>10.0.0.1</addresses><kovaid>4</kovaid><monitors><monitor><name>Wall"
        "</name></monitor></monitors></kova></kovas></layoutstatus>");
    EXPECT_EQ(wallOne.layout(), nullptr);
    EXPECT_EQ(notices(), 2u);
}

TEST_F(LayoutStatusApply, MalformedDocumentsChangeNothing)
{
    wallOne.setLayout(layout("L-7"));
    for (const std::string& text : {std::string(), std::string("<layoutstatus><kovas><kova>"),
                                    std::string("<other><kovas><kova><addresses>10.0.0.1</addresses><kovaid>4</kovaid>"
                                                "<monitors><monitor><name>Wall</name></monitor></monitors></kova>"
                                                "</kovas></other>"),
                                    std::string("<layoutstatus><kova><addresses>10.0.0.1</addresses></kova>"
                                                "</layoutstatus>"),
                                    std::string("\xff\xfe<\0l", 5)}) {
        viewer->layoutReport().applyLayoutStatus(text);
    }
    EXPECT_EQ(wallOne.layout(), layout("L-7"));
    EXPECT_EQ(notices(), 0u);
}

TEST_F(LayoutStatusApply, AReceivedStatusIsAppliedOnlyWhereThePostedFunctionRuns)
{
    vexor::test::PostRecorder posts;
    viewer->layoutReport().layoutStatusReceived(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-7"}}}}));
    EXPECT_EQ(wallOne.layout(), nullptr) << "nothing is applied on the thread that received it";
    const std::vector<vexor::test::PostRecorder::Post> posted = posts.posts(LiveLayoutReport::kPostFunction);
    ASSERT_EQ(posted.size(), 1u);
    const auto& run = *static_cast<const std::function<void()>*>(posted[0].object.get());
    run();
    EXPECT_EQ(wallOne.layout(), layout("L-7"));

    // A function posted before the viewer went does nothing when it runs afterwards.
    viewer->layoutReport().layoutStatusReceived(statusDocument({{"10.0.0.1", "4", {{"Wall", "L-8"}}}}));
    const std::vector<vexor::test::PostRecorder::Post> late = posts.posts(LiveLayoutReport::kPostFunction);
    ASSERT_EQ(late.size(), 2u);
    const int setsBefore = wallOne.layoutSets;
    viewer.reset();
    (*static_cast<const std::function<void()>*>(late[1].object.get()))();
    EXPECT_EQ(wallOne.layoutSets, setsBefore) << "the viewer is gone: its function touches no monitor";
}

TEST(LayoutStatusDocument_parser, TargetsTakeTheirLayoutBeforeTheNextEntry)
{
    std::vector<LayoutStatusTarget> targets(2);
    targets[0].address = "10.1.1.1";
    targets[0].name = "A";
    targets[1].address = "10.1.1.1";
    targets[1].name = "B";
    std::vector<std::string> changes;
    const auto change = [&](size_t target, const std::string& layoutId) {
        changes.push_back(std::to_string(target) + ":" + layoutId);
        return layoutId != "none";
    };
    // A names L1, then (in a second client) L1 again and B a layout that does not exist.
    const std::string text =
        statusDocument({{"10.1.1.1", "1", {{"A", "L1"}}}, {"10.1.1.1", "2", {{"A", "L1"}, {"B", "none"}}}});
    EXPECT_TRUE(applyLayoutStatusDocument(text, targets, change));
    EXPECT_EQ(changes, (std::vector<std::string>{"0:L1", "1:none"}));
    EXPECT_TRUE(targets[0].shows);
    EXPECT_EQ(targets[0].layoutId, "L1");
    EXPECT_FALSE(targets[1].shows);
    // An empty address never matches, nor does an empty entry of the list.
    targets[0].address.clear();
    changes.clear();
    EXPECT_FALSE(applyLayoutStatusDocument(statusDocument({{",10.1.1.1,", "1", {{"A", "L9"}}}}), targets, change));
    EXPECT_TRUE(changes.empty());
}

// This client's layout status as the panels of a show report their statuses, one report each.
class LayoutStatusBuild : public live_test::LiveModeFixture {
protected:
    LayoutStatusBuild()
    {
        makeAndInit();
        viewer->ctrlLayout->hooks().layoutStatusText = [this](const std::string&, const std::string&,
                                                              const std::string&,
                                                              const std::vector<ILayoutMonitorView*>&) {
            ++builds;
            return shown;
        };
        // What init queued is over before a test counts.
        QCoreApplication::sendPostedEvents();
        builds = 0;
    }
    // The event loop's turn: every event posted so far is delivered.
    static void turn() { QCoreApplication::sendPostedEvents(); }

    int builds = 0;
    // What the panels show when the text is built.
    std::string shown;
};

TEST_F(LayoutStatusBuild, TheReportsOfAShowOf64PanelsBuildTheTextOnceWithTheLastStatuses)
{
    for (int panel = 1; panel <= 64; ++panel) {
        shown = "panels 1-" + std::to_string(panel) + " shown";
        viewer->layoutReport().reportCurrentLayout(false);
    }
    EXPECT_EQ(builds, 0) << "built when the reports of the turn are in";
    turn();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(viewer->layoutReport().layoutStatusText(), "panels 1-64 shown");
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0) << "the report is pending";
    turn();
    EXPECT_EQ(builds, 1) << "nothing changed since";

    // A change of a later turn builds again.
    shown = "panel 3 lost";
    viewer->layoutReport().reportCurrentLayout(false);
    turn();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(viewer->layoutReport().layoutStatusText(), "panel 3 lost");
}

TEST_F(LayoutStatusBuild, AReaderBeforeTheQueuedBuildGetsTheTextOfTheLastChange)
{
    shown = "first";
    viewer->layoutReport().reportCurrentLayout(false);
    turn();
    shown = "second";
    viewer->layoutReport().reportCurrentLayout(true);
    EXPECT_EQ(viewer->layoutReport().layoutStatusText(), "second");
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(viewer->layoutReport().layoutReportForced);
    turn();
    EXPECT_EQ(builds, 2) << "the queued build finds the text built";
}

TEST_F(LayoutStatusBuild, AQueuedBuildOfAViewerThatWentDoesNothing)
{
    viewer->layoutReport().reportCurrentLayout(false);
    viewer.reset();
    turn();
    EXPECT_EQ(builds, 0);
}

// The video wall's restore file of a screen: the camera of each live panel as the last report left it,
// whether the queued build ran or the live mode stopped first.
TEST_F(LayoutStatusBuild, TheRestoreFileHoldsTheLastReportedCameraAfterTheTurnAndAtTheStop)
{
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys{keyFolder};
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    const bool wallBefore = options.getBool(vms_common::kova_core_client::ClientOption::EnableVideoWall);
    options.setBool(vms_common::kova_core_client::ClientOption::EnableVideoWall, true);
    struct WallOption {
        vms_common::kova_core_client::VexorClientOptions& options;
        bool before;
        ~WallOption() { options.setBool(vms_common::kova_core_client::ClientOption::EnableVideoWall, before); }
    } restoreOption{options, wallBefore};
    vms_common::kova_core_client::OperatorRights rights("[Live]\r\n", "", 0);
    rights.restoreVideoWallLayout = true;
    viewer->setSettings(rights);
    viewer->ctrlLayout->layoutsStore().setText(
        "[Desk]\r\nid=D-1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\n"
        "FixedResolution=1\r\nPanelCount=1\r\nPanel.1.Type=1\r\nPanel.1.Width=400\r\n"
        "Panel.1.Height=300\r\nPanel.1.ServerId=12\r\nPanel.1.DeviceId=7\r\n"
        "Panel.1.Id=1\r\n\r\n");
    TLayout* desk = viewer->ctrlLayout->hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    viewer->ctrlLayout->placement().showLayout(desk, &local, false, true);
    auto* panel = qobject_cast<TfoViewerPanelVideo*>(desk->getPanel(0));
    ASSERT_NE(panel, nullptr);
    const std::string file = restoreLayoutPath(viewer->ctrlLayout->restoreFolder(), local.tag());
    const auto writtenCamera = [&file] {
        kova::TIniFile written(file, crypto::settingsIniCipher(), false);
        return written.readInteger("Desk", "Panel.1.DeviceId", -1);
    };

    for (int32_t camera : {8, 9}) {
        viewer->ctrlLayout->panelDevices().setPanelDevice(desk, panel, 12, camera, false);
        viewer->layoutReport().reportCurrentLayout(false);
    }
    turn();
    EXPECT_EQ(writtenCamera(), 9);

    viewer->ctrlLayout->panelDevices().setPanelDevice(desk, panel, 12, 10, false);
    viewer->layoutReport().reportCurrentLayout(false);
    viewer->stopLive();
    EXPECT_EQ(writtenCamera(), 10) << "the change still queued is written when the live mode stops";
}

}  // namespace
