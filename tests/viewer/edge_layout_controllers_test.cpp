// The edge-recording layouts: the request list started and stopped with its layout; the recordings screen
// choosing servers (sorted by description in natural order, also the shared server list itself), cameras of
// the chosen server only, one edge stream at a time, previews only while a stream runs, a recording played
// through playback controller 0 and object message 116, and everything stopped and emptied when the layout
// is hidden; the edge servers page of the setup. The servers are recording-server stand-ins on loopback
// with sessions logged in to them; the screens are recording fakes over a real camera list.
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/edge_preview_image.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/widgets/controls/custom_label.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/server/server_info_list.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/post_recorder.h"
#include "tests/server_link/standin_session_support.h"
#include "tests/viewer/edge_layout_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using edge_test::EdgeFakeExport;
using edge_test::EdgeFakePreviewCache;
using edge_test::EdgeFakeRecordingView;
using edge_test::EdgeFakeRequester;
using edge_test::EdgeLog;
using vms_common::kova_core_client::EdgeRecordingImageSynchronizer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// One stand-in server of the fixture: its id, its description and the unique id text of its entry.
struct EdgeStation {
    uint64_t id;
    std::string description;
    std::string uid;
};

std::shared_ptr<vms_common::config::DeviceConfig> edgeCamera(const std::string& uid, uint64_t serverId, int deviceId)
{
    auto record = std::make_shared<vms_common::config::DeviceConfig>();
    record->uid.value = uid;
    record->name.value = uid;
    record->serverId.value = serverId;
    record->deviceId.value = deviceId;
    return record;
}

QByteArray edgeJpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(0x30, 0x90, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

class EdgeRecordingTest_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // The sessions are made in this order, "srv 10" first, so that the list's own order is not the sorted one.
    void SetUp() override
    {
        servers = std::make_unique<TKovaServerList>(false);
        size_t started = 0;
        for (const EdgeStation& wanted : std::vector<EdgeStation>{{10, "srv 10", "uid-a"}, {9, "Srv 9", "uid-b"}}) {
            auto station = std::make_unique<vexor::test::StandInSession>(std::to_string(wanted.id));
            station->link.state.description = wanted.description;
            station->link.answerStartupRequests();
            station->session->SetUniqueId(wanted.uid);
            ASSERT_TRUE(station->start(posts, ++started)) << wanted.description;
            servers->AddServer(station->session.get());
            stations.push_back(std::move(station));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stations[0]->session->ServerId() == 10 && stations[1]->session->ServerId() == 9; }, 10000));
        for (const auto& record :
             {edgeCamera("cam-9-5", 9, 5), edgeCamera("cam-9-6", 9, 6), edgeCamera("cam-10-5", 10, 5),
              edgeCamera("cam-90-1", 90, 1), edgeCamera("cam-19-2", 19, 2)}) {
            devices.add(record);
        }
        auto view = std::make_unique<EdgeFakeRecordingView>(log, devices);
        screen = view.get();
        auto cache = std::make_unique<EdgeFakePreviewCache>();
        previews = cache.get();
        controller = std::make_unique<CtrlEdgeRecording>(playbacks, &exports, std::move(view), std::move(cache));
        controller->hooks().onLayoutCreated = [this](TLayout* layout) { created.push_back(layout); };
        requester = std::make_shared<EdgeFakeRequester>();
        controller->setEdgeRecordingPreviewImageRequester(requester);
        controller->setServer(servers.get());
        controller->setSynchronizer(synchronizer);
        controller->init();
    }
    void TearDown() override
    {
        controller.reset();
        for (auto& station : stations) {
            station->session->Connection().Stop();
        }
        servers.reset();
    }

    void show() { controller->layout().setLayoutVisible(true); }
    void hide() { controller->layout().setLayoutVisible(false); }

    vexor::test::PostRecorder posts;
    std::array<TCtrlPlayback, 2> playbacks;
    std::vector<std::unique_ptr<vexor::test::StandInSession>> stations;
    std::unique_ptr<TKovaServerList> servers;
    QDeviceConfigCtrl devices;
    EdgeLog log;
    EdgeFakeExport exports{log};
    EdgeFakeRecordingView* screen = nullptr;  // Owned by the controller.
    EdgeFakePreviewCache* previews = nullptr;  // Owned by the controller.
    std::shared_ptr<EdgeFakeRequester> requester;
    std::shared_ptr<EdgeRecordingImageSynchronizer> synchronizer = std::make_shared<EdgeRecordingImageSynchronizer>();
    std::vector<TLayout*> created;
    std::unique_ptr<CtrlEdgeRecording> controller;
};

}  // namespace

TEST_F(EdgeRecordingTest_peer, TheLayoutIsBuiltInCodeAndHandedToTheOwner)
{
    TLayout& layout = controller->layout();
    ASSERT_EQ(created, std::vector<TLayout*>{&layout});
    EXPECT_EQ(layout.sectionName, "Edge Recordings");
    EXPECT_EQ(layout.getTagText().toStdString(), layoutNameTag("Edge Recordings"));
    EXPECT_EQ(layout.id, layoutNameTag("Edge Recordings"));
    EXPECT_EQ(layout.version, 2);
    EXPECT_TRUE(layout.hasTargetMode);
    EXPECT_TRUE(layout.panelsLoaded);
    EXPECT_FALSE(layout.unloadWhenHidden);
    EXPECT_EQ(controller->osdStyleId(), 2147483647);
    EXPECT_EQ(log.count("view init"), 1u);
    // The screen is the layout's only content.
    EXPECT_EQ(screen->widget()->parentWidget(), layout.background);
}

// "Srv 9" before "srv 10": digit runs by value, letters without case; the shared list is sorted too, and the
// first showing chooses the first server.
TEST_F(EdgeRecordingTest_peer, FirstShowingSortsTheServersAndChoosesTheFirst)
{
    ASSERT_EQ((*servers)[0]->GetDescription(), "srv 10");
    show();
    ASSERT_EQ(controller->serverInfos().items->Count(), 2);
    EXPECT_EQ((*controller->serverInfos().items)[0]->description, "Srv 9");
    EXPECT_EQ((*controller->serverInfos().items)[1]->description, "srv 10");
    EXPECT_EQ(static_cast<int>((*controller->serverInfos().items)[0]->port),
              static_cast<int>(stations[1]->server.commandPort()));
    EXPECT_EQ((*servers)[0]->GetDescription(), "Srv 9");
    EXPECT_EQ(controller->selectedServerUid(), "uid-b");
    EXPECT_EQ(controller->chosenServerId(), 9u);
    EXPECT_EQ(screen->serverIds, std::vector<uint64_t>{9});
    ASSERT_NE(controller->serverInfos().current, nullptr);
    EXPECT_EQ(controller->serverInfos().current->id, "uid-b");
    EXPECT_EQ(screen->pickerUpdates.back(), 3);
    // Only server 9's cameras, matched on the whole id (not 90, not 19); the first became current.
    EXPECT_EQ(screen->shownCameras(), (std::vector<QString>{"cam-9-5", "cam-9-6"}));
    EXPECT_EQ(controller->selectedDeviceUid(), "cam-9-5");
    EXPECT_EQ(controller->chosenDeviceId(), 5);
}

TEST_F(EdgeRecordingTest_peer, TheSameServerAgainChangesNothingAnotherMovesTheCameraList)
{
    show();
    const size_t lines = log.lines.size();
    screen->serverChosen(0);
    EXPECT_EQ(screen->serverIds.size(), 1u);
    EXPECT_EQ(log.lines.size(), lines);
    screen->serverChosen(1);
    EXPECT_EQ(controller->chosenServerId(), 10u);
    EXPECT_EQ(screen->serverIds.back(), 10u);
    EXPECT_EQ(screen->shownCameras(), std::vector<QString>{"cam-10-5"});
    EXPECT_EQ(log.lines.back(), "start 10/5/32");
    // The sort is renewed on every showing; the chosen server keeps its place in the picker.
    hide();
    show();
    EXPECT_EQ(controller->serverInfos().current->id, "uid-a");
    EXPECT_EQ(controller->chosenServerId(), 10u);
}

// A camera choice replaces the running edge stream: every type-32 stream stops before the new one starts;
// the camera's current picture is asked for at 200 x 150.
TEST_F(EdgeRecordingTest_peer, ChoosingACameraStopsEdgeStreamsBeforeStartingOne)
{
    show();
    const size_t before = log.lines.size();
    screen->cameraList()->setCurrentUid("cam-9-6");
    ASSERT_EQ(log.lines.size(), before + 2);
    EXPECT_EQ(log.lines[before], "stop 32");
    EXPECT_EQ(log.lines[before + 1], "start 9/6/32");
    EXPECT_EQ(controller->chosenDeviceId(), 6);
    EXPECT_EQ(controller->selectedDeviceUid(), "cam-9-6");
    EXPECT_EQ(screen->deviceIds.back(), 6);
    EXPECT_NE(controller->streamHandle(), 0u);
    ASSERT_FALSE(requester->asked.empty());
    EXPECT_EQ(requester->asked.back().uid, "cam-9-6");
    EXPECT_EQ(requester->asked.back().serverId, 9u);
    EXPECT_EQ(requester->asked.back().deviceId, 6);
    EXPECT_EQ(requester->asked.back().size, QSize(200, 150));
    // A uid the device model does not hold changes nothing.
    controller->chooseDevice("no-such-camera");
    EXPECT_EQ(log.lines.size(), before + 2);
    EXPECT_EQ(controller->chosenDeviceId(), 6);
}

// A choice that matches no server: id 0, no camera listed, no edge stream.
TEST_F(EdgeRecordingTest_peer, NoServerLeavesIdZeroNoCameraAndNoStream)
{
    show();
    ASSERT_NE(controller->streamHandle(), 0u);
    for (const int index : {-1, 7}) {
        controller->chooseServer(index);
        EXPECT_TRUE(controller->selectedServerUid().empty()) << index;
        EXPECT_EQ(controller->chosenServerId(), 0u) << index;
        EXPECT_EQ(screen->serverIds.back(), 0u) << index;
        EXPECT_TRUE(screen->shownCameras().empty()) << index;
        EXPECT_EQ(controller->streamHandle(), 0u) << index;
        EXPECT_EQ(log.lines.back(), "stop 32") << index;
    }
}

// A recording: playback controller 0 moves to its start, stopped and without audio; the action goes to the
// live layout controller as object message 116.
TEST_F(EdgeRecordingTest_peer, ChoosingARecordingMovesPlaybackZeroAndPostsTheTargetAction)
{
    show();
    playbacks[0].setAudio(true);
    const double second = playbacks[1].playbackDateTime().value();
    screen->recordingChosen(9, 6, 3, "2024-03-01 10:20:30.000");
    EXPECT_EQ(playbacks[0].playbackDateTime().value(), kova::TDateTime(std::string("2024-03-01 10:20:30.000")).value());
    EXPECT_FALSE(playbacks[0].audio());
    EXPECT_FALSE(playbacks[0].playing());
    EXPECT_EQ(playbacks[1].playbackDateTime().value(), second);
    const auto sent = posts.posts(116);
    ASSERT_EQ(sent.size(), 1u);
    const auto& info = *std::static_pointer_cast<TLayout::TargetActionInfo>(sent[0].object);
    EXPECT_EQ(info.panelType, 2);
    EXPECT_EQ(info.serverId, 9u);
    EXPECT_EQ(info.deviceId, 6);
    EXPECT_EQ(info.streamDisplayType, 2);
    EXPECT_EQ(info.osdStyleId, 2147483647);
    EXPECT_TRUE(info.osmId.empty());
    EXPECT_EQ(info.panelId, 1);
    EXPECT_EQ(info.fitMode, 0);
    EXPECT_EQ(info.layoutTag, (std::array<uint8_t, 16>{}));
}

// Previews are asked for only while an edge stream runs; message 67 files the oldest handed-over picture
// under the chosen camera and the grid shows it.
TEST_F(EdgeRecordingTest_peer, PreviewsOnlyWithAStreamAndMessage67ShowsThem)
{
    screen->previewWanted(9, 5, "2024-03-01 10:00:00", 1);
    EXPECT_TRUE(previews->requests.empty());
    show();
    screen->previewWanted(9, 5, "2024-03-01 10:00:00", 1);
    ASSERT_EQ(previews->requests.size(), 1u);
    EXPECT_EQ(previews->requests[0].time, kova::TDateTime(std::string("2024-03-01 10:00:00")).value());
    // The fetch reached the edge-image step (no viewer yet: the request waits there).
    EXPECT_EQ(synchronizer->queuedCount(), 1u);
    QImage picture(200, 112, QImage::Format_RGB888);
    picture.fill(Qt::red);
    previews->queueImage(kova::TDateTime(45000.5), picture);
    controller->showQueuedImage();
    ASSERT_EQ(previews->taken.size(), 1u);
    EXPECT_EQ(previews->taken[0].serverId, 9u);
    EXPECT_EQ(previews->taken[0].deviceId, 5);
    ASSERT_EQ(screen->recordingPreviews.size(), 1u);
    EXPECT_EQ(screen->recordingPreviews[0].first, 45000.5);
    EXPECT_EQ(screen->recordingPreviews[0].second.size(), QSize(200, 112));
}

// Hiding stops every edge stream, empties the step's queue and the cache's, and hides the screen; showing
// again renews the queues and brings the chosen camera back.
TEST_F(EdgeRecordingTest_peer, HidingStopsEveryEdgeStreamAndEmptiesBothQueues)
{
    show();
    screen->cameraList()->setCurrentUid("cam-9-6");
    screen->previewWanted(9, 6, "2024-03-01 10:00:00", 1);
    screen->previewWanted(9, 6, "2024-03-01 10:00:05", 2);
    previews->queueImage(kova::TDateTime(45000.5), QImage(10, 10, QImage::Format_RGB888));
    ASSERT_EQ(synchronizer->queuedCount(), 2u);
    const int clears = previews->clears;
    hide();
    EXPECT_EQ(log.lines.back(), "stop 32");
    EXPECT_GE(log.indexOf("clear and hide"), 0);
    EXPECT_EQ(synchronizer->queuedCount(), 0u);
    EXPECT_EQ(previews->waiting(), 0u);
    EXPECT_EQ(previews->clears, clears + 1);
    EXPECT_EQ(controller->streamHandle(), 0u);
    EXPECT_FALSE(screen->widget()->isVisibleTo(controller->layout().background));
    // No preview without a stream.
    screen->previewWanted(9, 6, "2024-03-01 10:00:10", 3);
    EXPECT_EQ(previews->requests.size(), 2u);
    show();
    EXPECT_EQ(previews->clears, clears + 2);
    EXPECT_EQ(screen->cameraList()->currentUid(), "cam-9-6");
    EXPECT_EQ(log.lines.back(), "start 9/6/32");
}

// The camera's current picture from the requester, fitted into 200 x 150 keeping its aspect ratio.
TEST_F(EdgeRecordingTest_peer, TheCamerasPictureIsFittedInto200By150)
{
    ASSERT_TRUE(requester->imageCallback);
    const uint64_t server = controller->chosenServerId();
    const int device = controller->chosenDeviceId();
    for (const auto& [size, fitted] : std::vector<std::pair<QSize, QSize>>{
             {{640, 480}, {200, 150}}, {{1920, 1080}, {200, 112}}, {{300, 600}, {75, 150}}}) {
        requester->imageCallback(server, device, edgeJpegBytes(size.width(), size.height()));
        ASSERT_FALSE(screen->cameraPreviews.empty());
        EXPECT_EQ(screen->cameraPreviews.back().size(), fitted) << size.width();
    }
    const size_t shown = screen->cameraPreviews.size();
    requester->imageCallback(server, device, QByteArray("not a picture"));
    EXPECT_EQ(screen->cameraPreviews.size(), shown);
    // A late answer for a camera that is not the chosen one (of another device, or of another server) leaves
    // the chosen camera's picture.
    requester->imageCallback(server, device + 1, edgeJpegBytes(640, 480));
    requester->imageCallback(server + 1, device, edgeJpegBytes(640, 480));
    EXPECT_EQ(screen->cameraPreviews.size(), shown);
    // A reply after the controller went finds nothing.
    auto callback = requester->imageCallback;
    controller.reset();
    EXPECT_FALSE(requester->imageCallback);
    callback(server, device, edgeJpegBytes(64, 48));
}

// ---- The request list and the edge servers page

TEST(EdgeRequestLayout, TheListStartsAndStopsWithItsLayout)
{
    widgets_test::WithApp app;
    EdgeLog log;
    std::array<TCtrlPlayback, 2> playbacks;
    auto view = std::make_unique<edge_test::EdgeFakeRequestView>(log);
    edge_test::EdgeFakeRequestView* screen = view.get();
    CtrlEdgeRequest requests(playbacks, std::move(view));
    std::vector<TLayout*> created;
    requests.hooks().onLayoutCreated = [&](TLayout* layout) { created.push_back(layout); };
    kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*> names(true);
    requests.setDeviceNames(&names);
    EXPECT_EQ(screen->names, &names);
    requests.init();
    TLayout& layout = requests.layout();
    ASSERT_EQ(created, std::vector<TLayout*>{&layout});
    EXPECT_EQ(layout.sectionName, "Edge Request");
    EXPECT_EQ(layout.getTagText().toStdString(), layoutNameTag("Edge Request"));
    EXPECT_EQ(layout.version, 2);
    EXPECT_TRUE(layout.hasTargetMode);
    EXPECT_TRUE(layout.panelsLoaded);
    EXPECT_EQ(screen->screen.parentWidget(), layout.background);
    layout.setLayoutVisible(true);
    layout.setLayoutVisible(false);
    layout.setLayoutVisible(true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"requests init", "requests deactivate", "requests init"}));
}

TEST(EdgeServersPageTest, ShownWhileActiveAndDisconnectedAfterHiding)
{
    widgets_test::WithApp app;
    EdgeLog log;
    auto view = std::make_unique<edge_test::EdgeFakeServersView>(log);
    QWidget* page = &view->page;
    page->show();
    EdgeServersPage servers(std::move(view));
    EXPECT_FALSE(page->isVisible());
    servers.setReadOnly(true);
    servers.setActive(true);
    EXPECT_TRUE(page->isVisible());
    servers.setEnabled(false);
    EXPECT_FALSE(page->isEnabled());
    servers.setEnabled(true);
    servers.setActive(false);
    EXPECT_FALSE(page->isVisible());
    // Connected before it shows; hidden before it lets go of its model.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"servers read-only 1", "servers init, shown 0",
                                                   "servers disconnect, shown 0"}));
    EXPECT_TRUE(page->isEnabled());
}

// ---- The pictures of the grid

TEST(EdgePreviewScalerTest, PicturesAreFittedIntoTheBoxAsQtKeepsTheAspectRatio)
{
    struct Case {
        QSize picture;
        QSize box;
    };
    for (const Case& c : {Case{{1920, 1080}, {200, 150}}, Case{{240, 135}, {200, 150}}, Case{{640, 480}, {200, 150}},
                          Case{{300, 600}, {200, 150}}, Case{{201, 151}, {200, 150}}}) {
        EXPECT_EQ(edgePreviewSize(c.picture.width(), c.picture.height(), c.box),
                  c.picture.scaled(c.box, Qt::KeepAspectRatio))
            << c.picture.width() << "x" << c.picture.height();
    }
    // A sliver keeps one row where Qt would leave none.
    EXPECT_EQ(edgePreviewSize(5000, 10, {200, 150}), QSize(200, 1));
    EXPECT_TRUE(edgePreviewSize(0, 10, {200, 150}).isEmpty());
    EXPECT_TRUE(edgePreviewSize(10, 10, {0, 150}).isEmpty());
}

// A decoded YUV picture (white left half, dark right half) becomes an RGB image of the fitted size with the
// same halves; an empty bitmap gives a null image.
TEST(EdgePreviewScalerTest, ADecodedPictureBecomesAnRgbImageOfTheFittedSize)
{
    vms_common::graphics::RyxBitmap yuv;
    yuv.setFormat(vms_common::graphics::YUV420P);
    ASSERT_TRUE(yuv.resize(240, 135, false));
    for (int y = 0; y < 135; ++y) {
        std::fill_n(yuv.plane(0) + static_cast<ptrdiff_t>(y) * yuv.stride(0), 120, uint8_t{235});
        std::fill_n(yuv.plane(0) + static_cast<ptrdiff_t>(y) * yuv.stride(0) + 120, 120, uint8_t{16});
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < yuv.planeRows(plane); ++y) {
            std::fill_n(yuv.plane(plane) + static_cast<ptrdiff_t>(y) * yuv.stride(plane), yuv.rowBytes(plane),
                        uint8_t{128});
        }
    }
    EdgePreviewScaler scaler;
    for (int round = 0; round < 2; ++round) {
        const QImage image = scaler.scale(yuv, QSize(200, 150));
        ASSERT_EQ(image.size(), QSize(200, 112)) << round;
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_GT(qGray(image.pixel(10, 50)), 240) << round;
        EXPECT_LT(qGray(image.pixel(190, 50)), 15) << round;
    }
    vms_common::graphics::RyxBitmap empty;
    EXPECT_TRUE(scaler.scale(empty, QSize(200, 150)).isNull());
}
