// The video-tag list fed by the video-tag layout controller from two recording-server stand-ins over real
// sessions: the servers' tags in one table with their cameras' names, the table filtered, and release and
// edit reaching the tag's own server only with the operator's functions; a picture of the filled list.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/search/tags/search_video_tag_layout.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/media/tags/video_tag.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/post_recorder.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_tagged_video_form.h"
#include "ui_search_video_tag_layout.h"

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

// Both tags count from this value: tag 7 covers 45500.0 to 45500.01 and tag 8 covers 45500.5 to
// 45500.6, so they do not overlap and tag 7 is the earlier one, as the row order in the tests
// expects.
constexpr double kSearchTagDay = 45500.0;

// A tag as a recording server announces it (0x400102BF).
std::vector<uint8_t> searchTagPacket(uint64_t id, uint64_t serverId, int deviceId, int status, double start, double end)
{
    TNVPacket packet(0x400102BF);
    RecordingServerLink::addUInt64(packet, 0x40030183, id);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, "comment " + std::to_string(id));
    RecordingServerLink::addInt(packet, 0x40110005, status);
    RecordingServerLink::addUInt64(packet, 0x401100F4, serverId);
    RecordingServerLink::addInt(packet, 0x40110151, deviceId);
    // Start and end go out under the same field id, so only their order in the packet tells them
    // apart; the start has to be added first.
    RecordingServerLink::addDouble(packet, 0x00110004, start);
    RecordingServerLink::addDouble(packet, 0x00110004, end);
    RecordingServerLink::addInt(packet, 0x00110005, 50);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> searchTagProgressPacket(int percent)
{
    TNVPacket packet(0x400102C0);
    RecordingServerLink::addInt(packet, 0x40110005, percent);
    return NvRecordingServer::packetBytes(packet);
}

// Once it has seen a message, every earlier subscriber of the fan-out has too.
class SearchTagBarrier : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    void handleImage(uint64_t, const TNVPacket&, int) override {}
    void handlePtzPosition(uint64_t, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(uint64_t) override {}
    void handleServerConnectionChange(uint64_t, bool) override {}
    // Only the three tag messages raise the count. A packet that leads to any other handler would
    // leave push waiting until its ten-second limit.
    void handleVideoTag(uint64_t, VideoTag&, int) override { ++seen; }
    void handleVideoTagProgress(uint64_t, int) override { ++seen; }
    void handleVideoTagReleased(uint64_t, uint64_t) override { ++seen; }
    // Atomic, so that it may be raised on another thread while the test's thread polls it in push.
    std::atomic<int> seen{0};
};

struct SearchTagStation {
    uint64_t id = 0;
    // The link is made on this server, so it is declared after it and destroyed before it. Both
    // live on the heap, which keeps their addresses the same when the station is moved into the
    // vector.
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    TKovaServer* session = nullptr;  // Owned by the server list.
};

class SearchVideoTags_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        servers = std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
        // The recorder is shared by both stations and keeps earlier posts, so the expected count
        // rises with each one: 1 for server 3, then 2 for server 4.
        size_t started = 0;
        for (const uint64_t id : {3u, 4u}) {
            SearchTagStation station;
            station.id = id;
            station.server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
            station.link = std::make_unique<RecordingServerLink>(*station.server);
            station.link->state.uniqueId = std::to_string(id);
            station.link->state.description = "Recorder " + std::to_string(id);
            // Both servers have a camera 5. Only a lookup by server and device together gives
            // "Gate 3" and "Gate 4"; a lookup by device alone would show one name twice.
            station.link->state.cameras = {{5, "Gate " + std::to_string(id), "10.0.0.5", false}};
            station.link->answerStartupRequests();
            std::unique_ptr<TKovaServer> owned = vexor::test::makeLinkSession(*station.server);
            // The plain pointer is taken before ownership passes to the server list, and it is
            // valid only until that list is destroyed in TearDown.
            station.session = owned.get();
            servers->AddServer(owned.release());
            ASSERT_TRUE(vexor::test::loginLinkSession(*station.session));
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
            ASSERT_TRUE(posts.waitFor(3, ++started));
            stations.push_back(std::move(station));
        }
        // The session ids must be in place before the service and the controller are built on
        // them. The wait also pins the order that station() relies on: index 0 is server 3, index
        // 1 is server 4.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stations[0].session->ServerId() == 3 && stations[1].session->ServerId() == 4; }, 10000));
        requests = std::make_unique<RemoteServersRequestService>(*servers);
        auto widget = std::make_unique<VideoTagLayoutWidget>();
        // Kept before the widget is moved into the controller; it must not be used once the
        // controller is reset.
        list = widget.get();
        controller = std::make_unique<CtrlVideoTagLayout>(&playbacks[1], *requests, std::move(widget));
        // After the controller's own subscription: the fan-out calls its subscribers in the order they came.
        barrierSubscription = requests->subscribeMessages(barrier);
        controller->userName = "u";
        controller->init();
        grant(true, true);
        host.resize(1400, 800);
        controller->layout().setContainer(&host);
        host.show();
    }
    void TearDown() override
    {
        // Users go before what they use: the controller and the barrier's subscription before the
        // request service, the service before the servers it refers to, and the sessions are
        // stopped before their list is destroyed. This also runs when an ASSERT ends SetUp early,
        // so the list may still hold running sessions while the later members are null.
        controller.reset();
        barrierSubscription.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
    }

    void grant(bool release, bool update)
    {
        // Each call hands over a new rights object instead of changing one the controller may
        // already hold, so the change reaches the list through applySettings.
        auto rights = std::make_shared<vms_common::kova_core_client::OperatorRights>("", "", 0);
        rights->deleteVideoTag = release;
        rights->updateVideoTag = update;
        controller->applySettings(rights);
    }
    SearchTagStation& station(uint64_t id) { return stations[id == 3 ? 0 : 1]; }
    // Sends packets one at a time and waits for the barrier after each, by which time the
    // controller's subscription has handled it too. The functions posted meanwhile are then run
    // here, on the test's thread, so the list is up to date when this returns.
    void push(uint64_t serverId, const std::vector<std::vector<uint8_t>>& packets)
    {
        for (const auto& packet : packets) {
            // Read before the packet is sent; read afterwards, it could already include the new
            // message and the wait would never end well.
            const int before = barrier->seen.load();
            station(serverId).link->push(packet);
            ASSERT_TRUE(QTest::qWaitFor([&] { return barrier->seen.load() > before; }, 10000));
        }
        const auto functions = posts.posts(CtrlVideoTagLayout::kPostFunction);
        // The recorder returns all functions posted so far, so the index is kept between calls and
        // each function runs once, in the order posted.
        for (; delivered < functions.size(); ++delivered) {
            (*std::static_pointer_cast<std::function<void()>>(functions[delivered].object))();
        }
    }
    void loadTags()
    {
        controller->layout().setLayoutVisible(true);
        // Server 4 reports 0 before server 3 reports 100, so one server is still under way when
        // the other is done, and its tag comes last.
        push(4, {searchTagProgressPacket(0)});
        push(3, {searchTagPacket(7, 3, 5, 1, kSearchTagDay, kSearchTagDay + 0.01), searchTagProgressPacket(100)});
        push(4, {searchTagPacket(8, 4, 5, 2, kSearchTagDay + 0.5, kSearchTagDay + 0.6), searchTagProgressPacket(100)});
    }
    std::vector<QString> column(int index)
    {
        std::vector<QString> texts;
        // Read through the proxy, so the texts come in the order shown and without the rows that
        // are filtered out.
        for (int row = 0; row < list->proxy().rowCount(); ++row) {
            texts.push_back(list->proxy().index(row, index).data().toString());
        }
        return texts;
    }

    vexor::test::PostRecorder posts;
    size_t delivered = 0;
    std::array<TCtrlPlayback, 2> playbacks;
    std::vector<SearchTagStation> stations;
    std::unique_ptr<TKovaServerList> servers;
    std::unique_ptr<RemoteServersRequestService> requests;
    std::shared_ptr<SearchTagBarrier> barrier = std::make_shared<SearchTagBarrier>();
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> barrierSubscription;
    VideoTagLayoutWidget* list = nullptr;  // Owned by the controller.
    QWidget host;
    std::unique_ptr<CtrlVideoTagLayout> controller;
};

TEST_F(SearchVideoTags_peer, TheServersTagsShowInOneTableWithTheirCameras)
{
    loadTags();
    // The status numbers sent in loadTags come out as texts: 1 for tag 7 is "Active", 2 for tag 8
    // is "Inactive".
    EXPECT_EQ(column(2), (std::vector<QString>{"Active", "Inactive"}));
    EXPECT_EQ(column(3), (std::vector<QString>{"Gate 3", "Gate 4"}));
    // The test has selected nothing itself, so loading the tags made the first row current.
    EXPECT_EQ(list->currentRow(), 0);
    list->widgets()->cbStatusFilter->setCurrentIndex(2);  // "InActive"
    EXPECT_EQ(column(3), std::vector<QString>{"Gate 4"});
    list->widgets()->cbStatusFilter->setCurrentIndex(0);

    // The picture of the list itself, at the size a monitor gives it: the monitor sizes the layout's
    // background, whose grid lays the list out (a size given to the list alone lasts only until that grid
    // next lays out, as a panel's own show makes it do).
    controller->layout().background->resize(1400, 800);
    // Lets the grid react to the new size: 1400 by 800 less one pixel on each side gives the 1398
    // by 798 expected below.
    QApplication::processEvents();
    ASSERT_EQ(list->size(), QSize(1398, 798));  // Inside the layout's border of one pixel.
    ASSERT_TRUE(list->isVisible());
    const QImage shot = list->grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "video_tags_from_servers", "search").empty());
    // Both rows are painted: text pixels in each row of the devices column, none below them.
    QTableView* table = list->widgets()->twVideoTag;
    const int x0 = table->columnViewportPosition(3);
    const int width = table->columnWidth(3);
    const double ratio = shot.devicePixelRatioF();
    // Column and row positions are relative to the table's viewport, the picture to the list,
    // hence the origin. The sum is then scaled to device pixels: at a ratio of 2, an origin of 10
    // and an x of 20 read pixel 60.
    const QPoint origin = table->viewport()->mapTo(list, QPoint(0, 0));
    // Counts the different colours along one horizontal line through the devices column, leaving
    // out two pixels at each edge. Plain ground gives 1, and text gives more.
    const auto colours = [&](int y) {
        std::set<QRgb> seen;
        for (int x = x0 + 2; x < x0 + width - 2; ++x) {
            seen.insert(
                shot.pixel(static_cast<int>((origin.x() + x) * ratio), static_cast<int>((origin.y() + y) * ratio)));
        }
        return seen.size();
    };
    EXPECT_GT(colours(table->rowViewportPosition(0) + table->rowHeight(0) / 2), 1u);
    EXPECT_GT(colours(table->rowViewportPosition(1) + table->rowHeight(1) / 2), 1u);
    EXPECT_EQ(colours(table->rowViewportPosition(1) + table->rowHeight(1) + 40), 1u);
}

TEST_F(SearchVideoTags_peer, ReleaseAndEditReachTheTagsServer)
{
    loadTags();
    // Row 1 is tag 8, which belongs to server 4.
    list->selectRow(1);
    ASSERT_TRUE(list->widgets()->pbReleaseVideoTag->isEnabled());
    // Stands in for running the dialog: it gets the dialog ready filled, types a title, presses
    // Save and returns the result as a user's run would.
    list->runDialog = [](QDialog& dialog) {
        auto& edit = dynamic_cast<TfoTaggedVideoList&>(dialog);
        edit.widgets()->leTitle->setText(QStringLiteral("Yard van"));
        edit.widgets()->btSave->click();
        return dialog.result();
    };
    list->widgets()->pbUpdate->click();
    ASSERT_TRUE(station(4).server->waitForPacket(0x40030109, 10s).has_value());
    // Nothing has been pushed back by the server since the edit, so the controller changes its own
    // tag when it sends the update.
    EXPECT_EQ(controller->tags()[1]->title, "Yard van");
    list->widgets()->pbReleaseVideoTag->click();
    const auto release = station(4).server->waitForPacket(0x40030108, 10s);
    ASSERT_TRUE(release.has_value());
    // Held in a local because the item data read below is reached through the packet.
    const TNVPacket packet = release->packet();
    ASSERT_FALSE(packet.items().empty());
    uint64_t id = 0;
    // The tag's id is the first item, and its size is checked before eight bytes are copied out of
    // it.
    ASSERT_EQ(packet.items()[0].size, 8);
    std::memcpy(&id, packet.items()[0].data, 8);
    EXPECT_EQ(id, 8u);
    // Server 3 has a tag on a camera 5 as well, so this shows that the server id, not the device
    // id, picks the receiver.
    EXPECT_TRUE(station(3).server->received(0x40030108).empty());
    EXPECT_TRUE(station(3).server->received(0x40030109).empty());
}

TEST_F(SearchVideoTags_peer, WithoutTheFunctionsNothingCanBeReleasedOrEdited)
{
    grant(false, false);
    loadTags();
    list->selectRow(1);
    EXPECT_FALSE(list->widgets()->pbReleaseVideoTag->isEnabled());
    EXPECT_FALSE(list->widgets()->pbUpdate->isEnabled());
    int dialogs = 0;
    list->runDialog = [&](QDialog&) {
        ++dialogs;
        return 1;
    };
    // Both ways into the editor are tried, the double click and the direct call, since a disabled
    // button alone would block neither.
    emit list->widgets()->twVideoTag->doubleClicked(list->widgets()->twVideoTag->currentIndex());
    list->editTag();
    EXPECT_EQ(dialogs, 0);
}

}  // namespace
