// The "Video Tags" layout against two recording-server stand-ins (server ids 3 and 4) on loopback, reached
// through sessions and the real request service: the tag request goes to every logged-in server, the list
// waits until every server has loaded, the average storage status, playback moved to a tag (with the
// server's start offset), the panels' privacy masks, release and update with their commands and audit lines;
// the servers' pushed messages reach the view on the UI thread and nothing after the controller went. The
// view is a recording fake of the video-tag list.
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/base/custom_widget.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/media/tags/video_tag.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RemoteServersRequestService;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::kova_storage::VideoTag;
using vms_common::network::TNVPacket;

constexpr double kTagDay = 45500.0;
constexpr double kTagSecond = 1.0 / 86400.0;

// The video-tag list as far as the controller drives it: the tags it was given, the selected row, the
// progress and status it shows, and on which thread each call came.
class VideoTagFakeView : public VideoTagLayout {
public:
    VideoTagFakeView()
    {
        for (QWidget* container : {&single, &quad1, &quad2, &quad3, &quad4, &controls}) {
            new QVBoxLayout(container);
        }
    }
    QWidget* widget() override { return &screen; }
    void connectSignals() override { ++connects; }
    void setVideoTags(const std::vector<Tag>& tags) override
    {
        threads.push_back(std::this_thread::get_id());
        const Tag current = getSelectedVideoTag();
        shown = tags;
        ++tagLists;
        row = -1;
        for (size_t i = 0; current && i < shown.size(); ++i) {
            if (shown[i] == current) {
                row = static_cast<int>(i);
            }
        }
    }
    void selectRow(int wanted) override
    {
        const int last = static_cast<int>(shown.size()) - 1;
        const int next = wanted < 0 || wanted > last ? last : wanted;
        if (next != row) {
            row = next;
            if (onCurrentVideoTagChanged) {
                onCurrentVideoTagChanged();
            }
        }
    }
    int currentRow() const override { return row; }
    Tag getSelectedVideoTag() const override
    {
        return row >= 0 && row < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(row)] : nullptr;
    }
    void setProgress(int value) override
    {
        threads.push_back(std::this_thread::get_id());
        progress.push_back(value);
    }
    void setStorageStatus(const std::string& text) override { status = text; }
    QWidget* singlePanelWidget() override { return &single; }
    QWidget* quadPanelWidget(int n) override
    {
        switch (n) {
        case 1:
            return &quad2;
        case 2:
            return &quad3;
        case 3:
            return &quad4;
        default:
            return &quad1;
        }
    }
    QWidget* panelControlWidget() override { return &controls; }
    int layoutType() const override { return type; }

    QWidget screen;
    QWidget single{&screen};
    QWidget quad1{&screen};
    QWidget quad2{&screen};
    QWidget quad3{&screen};
    QWidget quad4{&screen};
    QWidget controls{&screen};
    std::vector<Tag> shown;
    int tagLists = 0;
    int row = -1;
    int type = 1;
    int connects = 0;
    std::vector<int> progress;
    std::string status;
    std::vector<std::thread::id> threads;
};

std::vector<uint8_t> videoTagPacket(uint64_t id, uint64_t serverId, int deviceId, double start, double end,
                                    double moment, int storageStatus)
{
    TNVPacket packet(0x400102BF);
    RecordingServerLink::addUInt64(packet, 0x40030183, id);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, "comment " + std::to_string(id));
    RecordingServerLink::addText(packet, 0x4011000F, "tag " + std::to_string(id));
    RecordingServerLink::addUInt64(packet, 0x401100F4, serverId);
    RecordingServerLink::addInt(packet, 0x40110151, deviceId);
    RecordingServerLink::addDouble(packet, 0x00110004, start);
    RecordingServerLink::addDouble(packet, 0x00110004, end);
    if (moment != 0) {
        RecordingServerLink::addDouble(packet, 0x00110004, moment);
    }
    RecordingServerLink::addInt(packet, 0x00110005, storageStatus);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> videoTagProgressPacket(int percent)
{
    TNVPacket packet(0x400102C0);
    RecordingServerLink::addInt(packet, 0x40110005, percent);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> videoTagReleasedPacket(uint64_t id)
{
    TNVPacket packet(0x400102DF);
    RecordingServerLink::addUInt64(packet, 0x40030183, id);
    return NvRecordingServer::packetBytes(packet);
}

// A second subscriber of the fan-out: once it has seen a message, every earlier subscriber has too.
class VideoTagBarrier : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket&, int) override {}
    void handlePtzPosition(uint64_t, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(uint64_t) override {}
    void handleServerConnectionChange(uint64_t, bool) override {}
    void handleVideoTag(uint64_t, VideoTag&, int) override { ++seen; }
    void handleVideoTagProgress(uint64_t, int) override { ++seen; }
    void handleVideoTagReleased(uint64_t, uint64_t) override { ++seen; }
    std::atomic<int> seen{0};
};

struct VideoTagStation {
    uint64_t id = 0;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    TKovaServer* session = nullptr;  // Owned by the server list.
};

class VideoTagLayout_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        servers = std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
        size_t started = 0;
        for (const uint64_t id : {3u, 4u}) {
            VideoTagStation station;
            station.id = id;
            station.server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
            station.link = std::make_unique<RecordingServerLink>(*station.server);
            station.link->state.uniqueId = std::to_string(id);
            station.link->state.description = "Recorder " + std::to_string(id);
            station.link->state.videoTagStartOffset = "10";
            station.link->state.cameras = {{5, "Gate " + std::to_string(id), "10.0.0.5", false}};
            station.link->answerStartupRequests();
            std::unique_ptr<TKovaServer> owned = vexor::test::makeLinkSession(*station.server);
            station.session = owned.get();
            servers->AddServer(owned.release());
            ASSERT_TRUE(vexor::test::loginLinkSession(*station.session));
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
            ASSERT_TRUE(posts.waitFor(3, ++started));
            stations.push_back(std::move(station));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stations[0].session->ServerId() == 3 && stations[1].session->ServerId() == 4; }, 10000));
        requests = std::make_unique<RemoteServersRequestService>(*servers);
        auto fake = std::make_unique<VideoTagFakeView>();
        view = fake.get();
        controller = std::make_unique<CtrlVideoTagLayout>(&playbacks[1], *requests, std::move(fake));
        // After the controller's own subscription: the fan-out calls its subscribers in the order they came.
        barrierSubscription = requests->subscribeMessages(barrier);
        controller->userName = "u";
        controller->onLayoutCreated = [this](TLayout* layout) { created.push_back(layout); };
        controller->init();
        host.resize(800, 600);
        controller->layout().setContainer(&host);
        host.show();
    }
    void TearDown() override
    {
        controller.reset();
        barrierSubscription.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    VideoTagStation& station(uint64_t id) { return stations[id == 3 ? 0 : 1]; }
    void show() { controller->layout().setLayoutVisible(true); }
    // Pushes the packets from the server, waits until each has been posted to the UI thread, runs the posts.
    void push(uint64_t serverId, const std::vector<std::vector<uint8_t>>& packets)
    {
        for (const auto& packet : packets) {
            const int before = barrier->seen.load();
            station(serverId).link->push(packet);
            ASSERT_TRUE(QTest::qWaitFor([&] { return barrier->seen.load() > before; }, 10000));
        }
        deliver();
    }
    // The dispatcher's turn: every function posted under code 112 not run yet, in posting order.
    size_t deliver()
    {
        const auto functions = posts.posts(CtrlVideoTagLayout::kPostFunction);
        size_t run = 0;
        for (; delivered < functions.size(); ++delivered, ++run) {
            (*std::static_pointer_cast<std::function<void()>>(functions[delivered].object))();
        }
        return run;
    }
    std::vector<uint64_t> shownIds() const
    {
        std::vector<uint64_t> ids;
        for (const auto& tag : view->shown) {
            ids.push_back(tag->id);
        }
        return ids;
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
    // Shows the layout and loads tag 7 of server 3 (no tag moment) and tag 8 of server 4 (with one), both
    // servers at 100.
    void loadTwoTags()
    {
        show();
        push(4, {videoTagProgressPacket(0)});
        push(3, {videoTagPacket(7, 3, 5, kTagDay, kTagDay + 60 * kTagSecond, 0, 40), videoTagProgressPacket(100)});
        push(4,
             {videoTagPacket(8, 4, 5, kTagDay + 0.5, kTagDay + 0.6, kTagDay + 0.55, 80), videoTagProgressPacket(100)});
    }

    vexor::test::ScopedLogCapture capture;
    vexor::test::PostRecorder posts;
    size_t delivered = 0;
    std::array<TCtrlPlayback, 2> playbacks;
    std::vector<VideoTagStation> stations;
    std::unique_ptr<TKovaServerList> servers;
    std::unique_ptr<RemoteServersRequestService> requests;
    std::shared_ptr<VideoTagBarrier> barrier = std::make_shared<VideoTagBarrier>();
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> barrierSubscription;
    VideoTagFakeView* view = nullptr;  // Owned by the controller.
    std::vector<TLayout*> created;
    QCustomWidget host;
    std::unique_ptr<CtrlVideoTagLayout> controller;
};

}  // namespace

TEST_F(VideoTagLayout_peer, TheLayoutHasFivePlaybackPanelsAndATimelineOfTheSecondController)
{
    TLayout& layout = controller->layout();
    ASSERT_EQ(created, std::vector<TLayout*>{&layout});
    EXPECT_EQ(layout.sectionName, "Video Tags");
    EXPECT_EQ(layout.getTagText().toStdString(), layoutNameTag("Video Tags"));
    EXPECT_EQ(layout.version, 2);
    EXPECT_TRUE(layout.hasTargetMode);
    EXPECT_TRUE(layout.fixedResolution);
    EXPECT_EQ(view->connects, 1);
    ASSERT_EQ(controller->playbackPanels().size(), 5u);
    ASSERT_EQ(layout.panels.Count(), 6);
    for (size_t i = 0; i < 5; ++i) {
        TfoViewerPanelPlayback* panel = controller->playbackPanels()[i];
        EXPECT_EQ(layout.panels[i], panel);
        EXPECT_EQ(panel->viewerId, 1) << i;
        EXPECT_EQ(panel->layoutId, layoutNameTag("Video Tags")) << i;
        EXPECT_EQ(panel->getOsdStyle().id, 2147483647) << i;
        vms_common::kova_core_client::osd::Style style = panel->getOsdStyle();
        EXPECT_TRUE(style.indicator(5)) << i;
        EXPECT_TRUE(style.indicator(7)) << i;
        EXPECT_FALSE(style.indicator(6)) << i;
        EXPECT_TRUE(style.indicator(1)) << i;
    }
    EXPECT_EQ(controller->playbackPanels()[0]->parentWidget(), &view->single);
    EXPECT_EQ(controller->playbackPanels()[1]->parentWidget(), &view->quad1);
    EXPECT_EQ(controller->playbackPanels()[4]->parentWidget(), &view->quad4);
    ASSERT_NE(controller->timeline(), nullptr);
    EXPECT_EQ(layout.panels[5], controller->timeline());
    EXPECT_EQ(controller->timeline()->playbackGroup, 1);
    EXPECT_EQ(controller->timeline()->parentWidget(), &view->controls);
    EXPECT_FALSE(controller->timeline()->isEnabled());
}

// 0x40030107 goes to each logged-in server; the list reaches the view only when every server is at 100.
TEST_F(VideoTagLayout_peer, TheListWaitsUntilEveryServerHasLoaded)
{
    show();
    for (const uint64_t id : {3u, 4u}) {
        ASSERT_TRUE(station(id).server->waitForPacket(0x40030107, 10s).has_value()) << id;
    }
    const int emptyLists = view->tagLists;
    // A server takes part from its first progress message on.
    push(4, {videoTagProgressPacket(50)});
    push(3, {videoTagPacket(7, 3, 5, kTagDay, kTagDay + 0.01, 0, 40), videoTagProgressPacket(100)});
    push(4, {videoTagPacket(8, 4, 5, kTagDay, kTagDay + 0.01, 0, 80)});
    EXPECT_EQ(view->tagLists, emptyLists);
    EXPECT_TRUE(view->status.empty());
    ASSERT_FALSE(view->progress.empty());
    EXPECT_EQ(view->progress.back(), 75);
    push(4, {videoTagProgressPacket(100)});
    EXPECT_EQ(shownIds(), (std::vector<uint64_t>{7, 8}));
    EXPECT_EQ(view->progress.back(), 100);
    EXPECT_EQ(view->status, "Average tagged video storage status for all servers with video tags is: 60%");
    // The first row is selected and shown; playback 1 moved to it.
    EXPECT_EQ(view->currentRow(), 0);
    EXPECT_TRUE(controller->timeline()->isEnabled());
    // After loading, a new tag shows at once.
    push(3, {videoTagPacket(9, 3, 5, kTagDay, kTagDay + 0.01, 0, 40)});
    EXPECT_EQ(shownIds(), (std::vector<uint64_t>{7, 8, 9}));
    // A changed tag replaces its copy.
    push(3, {videoTagPacket(9, 3, 6, kTagDay, kTagDay + 0.02, 0, 40)});
    ASSERT_EQ(view->shown.size(), 3u);
    EXPECT_EQ(view->shown[2]->deviceId, 6);
    // Every call reached the view on this thread.
    for (const std::thread::id thread : view->threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

// A tag without tag moment plays from its start plus the server's "VideoTagStartOffset" (10 s); one with a
// moment plays from the moment. Display mode 1 shows the camera in panel 1, else in panel 2.
TEST_F(VideoTagLayout_peer, PlaybackMovesToTheTagAndTheCameraGoesToItsPanel)
{
    loadTwoTags();
    EXPECT_NEAR(playbacks[1].playbackDateTime().value(), kTagDay + 10 * kTagSecond, 1e-9);
    EXPECT_EQ(controller->playbackPanels()[0]->serverId, 3u);
    EXPECT_EQ(controller->playbackPanels()[0]->deviceId, 5);
    EXPECT_EQ(controller->playbackPanels()[1]->deviceId, 0);
    view->type = 2;
    view->selectRow(1);
    EXPECT_NEAR(playbacks[1].playbackDateTime().value(), kTagDay + 0.55, 1e-9);
    EXPECT_EQ(controller->playbackPanels()[0]->deviceId, 0);
    EXPECT_EQ(controller->playbackPanels()[1]->serverId, 4u);
    EXPECT_EQ(controller->playbackPanels()[1]->deviceId, 5);
    // The first controller is not touched.
    EXPECT_NE(playbacks[0].playbackDateTime().value(), kTagDay + 0.55);
}

TEST_F(VideoTagLayout_peer, PanelsShowPrivacyMasksUnlessTheOperatorMayLiftThem)
{
    using vms_common::kova_core_client::OperatorRights;
    controller->applySettings(std::make_shared<OperatorRights>("[Live]\r\nEnabled=1\r\n", "", 0));
    for (TfoViewerPanelPlayback* panel : controller->playbackPanels()) {
        EXPECT_EQ(panel->viewerFlags & 32, 32);
    }
    EXPECT_NE(view->settings, nullptr);
    EXPECT_EQ(controller->layout().userSettings, view->settings);
    controller->applySettings(
        std::make_shared<OperatorRights>("[Live]\r\nEnabled=1\r\n[LiftPrivacyMask]\r\nEnabled=1\r\n", "", 0));
    for (TfoViewerPanelPlayback* panel : controller->playbackPanels()) {
        EXPECT_EQ(panel->viewerFlags & 32, 0);
    }
}

// Release: 0x40030108 with the tag id in 0x40030183 to the tag's server, an audit line; the tag leaves the
// list when the server confirms. Update: 0x40030109 and its audit line.
TEST_F(VideoTagLayout_peer, ReleaseAndUpdateSendTheirCommandsAndWriteAuditLines)
{
    loadTwoTags();
    ASSERT_EQ(view->currentRow(), 0);
    view->onUpdateVideoTag("New title", "New comment");
    const auto update = station(3).server->waitForPacket(0x40030109, 10s);
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(view->shown[0]->title, "New title");
    view->onReleaseVideoTag();
    const auto release = station(3).server->waitForPacket(0x40030108, 10s);
    ASSERT_TRUE(release.has_value());
    const TNVPacket packet = release->packet();
    ASSERT_FALSE(packet.items().empty());
    const auto& field = packet.items()[0];
    EXPECT_EQ(field.id, 0x40030183u);
    ASSERT_EQ(field.size, 8);
    uint64_t id = 0;
    std::memcpy(&id, field.data, 8);
    EXPECT_EQ(id, 7u);
    EXPECT_TRUE(station(4).server->received(0x40030108).empty());
    const auto lines = auditLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "u;UpdateVideoTag;Operator;Live;id=7&serverId=3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "u;ReleaseVideoTag;Operator;Live;id=7&serverId=3"), lines.end());
    EXPECT_EQ(shownIds(), (std::vector<uint64_t>{7, 8}));
    push(3, {videoTagReleasedPacket(7)});
    EXPECT_EQ(shownIds(), std::vector<uint64_t>{8});
    // Without a selected tag nothing is sent and nothing is written.
    view->row = -1;
    const size_t written = auditLines().size();
    view->onReleaseVideoTag();
    view->onUpdateVideoTag("x", "y");
    EXPECT_EQ(auditLines().size(), written);
}

// A hidden view drops the messages; the next showing reloads everything.
TEST_F(VideoTagLayout_peer, AHiddenViewDropsMessagesAndShowingReloads)
{
    loadTwoTags();
    controller->layout().setLayoutVisible(false);
    EXPECT_TRUE(controller->tags().empty());
    for (TfoViewerPanelPlayback* panel : controller->playbackPanels()) {
        EXPECT_EQ(panel->deviceId, 0);
    }
    const int lists = view->tagLists;
    push(3, {videoTagPacket(11, 3, 5, kTagDay, kTagDay + 0.01, 0, 40), videoTagProgressPacket(100)});
    EXPECT_EQ(view->tagLists, lists);
    EXPECT_TRUE(controller->tags().empty());
    show();
    for (const uint64_t id : {3u, 4u}) {
        EXPECT_TRUE(station(id).server->waitForPacketCount(0x40030107, 2, 10s)) << id;
    }
    EXPECT_TRUE(view->shown.empty());
}

// A released tag stored without a server id goes whatever server confirms it; a tag of device 0 shows no
// camera but still moves playback.
TEST_F(VideoTagLayout_peer, ReleasedTagsOfAnyServerAndTagsWithoutCamera)
{
    show();
    push(3, {videoTagPacket(21, 0, 0, kTagDay + 0.1, kTagDay + 0.2, 0, 10), videoTagProgressPacket(100)});
    push(4, {videoTagProgressPacket(100)});
    ASSERT_EQ(shownIds(), std::vector<uint64_t>{21});
    EXPECT_EQ(controller->playbackPanels()[0]->deviceId, 0);
    EXPECT_TRUE(controller->timeline()->isEnabled());
    // No server known for id 0: the start itself.
    EXPECT_NEAR(playbacks[1].playbackDateTime().value(), kTagDay + 0.1, 1e-9);
    push(4, {videoTagReleasedPacket(21)});
    EXPECT_TRUE(view->shown.empty());
}

// The layout is always one of the live controller's external layouts: reading the layouts text neither drops
// it nor writes it.
TEST_F(VideoTagLayout_peer, TheLayoutStaysExternalThroughTheLayoutsText)
{
    TCtrlLayout live(playbacks);
    live.addExternalLayout(&controller->layout());
    live.layoutsStore().setText("[Lobby]\nVersion=2\nPanelCount=0\n");
    std::string text;
    live.layoutsText(text);
    EXPECT_EQ(text.find("Video Tags"), std::string::npos);
    EXPECT_TRUE(live.hooks().layouts.findByName("Video Tags") == nullptr);
    EXPECT_EQ(live.hooks().externalLayouts.findByName("Video Tags"), &controller->layout());
    live.hooks().externalLayouts.Clear();
}

// Messages posted before the controller went and run afterwards do nothing; after it went, the servers'
// messages post nothing at all.
TEST_F(VideoTagLayout_peer, NothingReachesTheControllerAfterItWent)
{
    show();
    const size_t before = posts.count(CtrlVideoTagLayout::kPostFunction);
    for (int percent : {10, 20, 30}) {
        const int seen = barrier->seen.load();
        station(3).link->push(videoTagProgressPacket(percent));
        ASSERT_TRUE(QTest::qWaitFor([&] { return barrier->seen.load() > seen; }, 10000));
    }
    ASSERT_EQ(posts.count(CtrlVideoTagLayout::kPostFunction), before + 3);
    controller.reset();
    EXPECT_EQ(deliver(), 3u);
    const int seen = barrier->seen.load();
    station(4).link->push(videoTagProgressPacket(40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return barrier->seen.load() > seen; }, 10000));
    EXPECT_EQ(posts.count(CtrlVideoTagLayout::kPostFunction), before + 3);
}

// The controller goes while its layout is shown, cameras on its panels and the layout forgotten once: the
// panels go with the view that holds them, once.
TEST_F(VideoTagLayout_peer, GoingWhileShownReleasesThePanelsOnce)
{
    loadTwoTags();
    controller->forgetPanels();
    EXPECT_EQ(controller->layout().panels.Count(), 0);
    EXPECT_EQ(controller->playbackPanels()[0]->deviceId, 5);
    view->selectRow(1);
    EXPECT_EQ(controller->playbackPanels()[0]->serverId, 4u);
    controller.reset();
    EXPECT_TRUE(host.findChildren<TfoViewerPanel*>().isEmpty());
}
