// The edge recordings layout of the running program: the main controller made from the program's own
// composition (composeMainControllerParts), with its real monitor window, its servers controller connected to
// two recording-server stand-ins and the edge-recording service's stand-in (tests/peers/edge_standin.py) on
// the login host's port 443, inside a network namespace of the test's own. The layout controller shows
// "Edge Recordings" on the primary monitor; its server picker lists the servers in description order with an
// unsupported version marked, the first server's camera is chosen, its current picture is asked of its
// recording server and becomes the greyed picture of the recording tiles; choosing the other server shows
// that server's camera and picture. A synchronised recording's own picture is asked of the engine's edge-image
// step over the export client's edge stream; the stand-in answers from a scripted recording of an ffmpeg
// MJPEG frame, and the tile shows it in colour. The window's picture is kept and its pixels checked (also at
// 200 % and on a real X server, through the entries in CMakeLists).
#include "client/admin/servers/ctrl_servers.h"
#include "client/app/app_composition.h"
#include "client/app/app_events.h"
#include "client/app/app_startup.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/kova_event_filter.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/qt_message_poster.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/edge/records/edge_recordings_records.h"
#include "client/edge/screens/edge_custom_list_view.h"
#include "client/edge/screens/edge_recording_list_view_widget.h"
#include "client/edge/screens/edge_recording_view.h"
#include "client/edge/screens/edge_recordings_server_picker.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/views/config/abstract_base_model.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/edge/edge_test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/edge_peers.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_server_link.h"

#include "ui_edge_recording_list_view_widget.h"
#include "ui_edge_recordings_server_picker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingScript;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;

constexpr int kLiveEdgeWaitMs = 60000;
// The servers controller connects every server on the program's command port: the two stand-ins are two
// hosts of the loopback on that port.
constexpr uint16_t kLiveEdgeCommandPort = 51410;
constexpr uint32_t kLiveEdgeImageRequest = 0x400300E6;
// The tile's picture area (230 x 130) inside a 260 x 271 tile, as the tiles are drawn.
constexpr int kLiveEdgePictureLeft = 15;
constexpr int kLiveEdgePictureTop = 70;
// A tile's picture is its camera's picture in grey, dimmed by black at 120 of 255.
constexpr double kLiveEdgeDimmed = 135.0 / 255.0;

// One recording server of the site: its stand-in, the link's replies and the JPEG it answers every device
// image request with (the request's device and size repeated, as a recording server answers).
struct LiveEdgeServer {
    LiveEdgeServer(const std::string& host, const std::string& uniqueId, const std::string& description,
                   const std::string& version, const RecordingServerLink::Camera& camera, std::string jpegPicture)
        : address(host), standin(options(host, version)), link(standin), jpeg(std::move(jpegPicture))
    {
        link.state.uniqueId = uniqueId;
        link.state.description = description;
        link.state.version = version;
        link.state.cameras = {camera};
        link.answerStartupRequests();
        standin.respond(kLiveEdgeImageRequest, [this](const NvRecordingServer::ReceivedPacket& received) {
            const TNVPacket request = received.packet();
            TNVPacket answer(0x40010028);
            RecordingServerLink::addInt(answer, 0x40010029, intField(request, 0x40010029));
            answer.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()),
                            vms_common::network::NVKind::Field);
            RecordingServerLink::addInt(answer, 0x00110003, intField(request, 0x00110003));
            RecordingServerLink::addInt(answer, 0x401100F2, intField(request, 0x401100F2));
            RecordingServerLink::addInt(answer, 0x401100F3, intField(request, 0x401100F3));
            return std::vector<NvRecordingServer::Answer>{
                {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(answer)}};
        });
    }

    static NvRecordingServer::Options options(const std::string& host, const std::string& version)
    {
        NvRecordingServer::Options made;
        made.address = host;
        made.commandPort = kLiveEdgeCommandPort;
        made.version = version;
        made.accounts = {{"edge-user", "", "", "uid-edge", false}};
        return made;
    }
    static int32_t intField(const TNVPacket& packet, uint32_t id)
    {
        const vms_common::network::NVItem* item = packet.findItem(id);
        int32_t value = 0;
        if (item != nullptr && item->data != nullptr && item->size >= 4) {
            std::memcpy(&value, item->data, 4);
        }
        return value;
    }
    // The device image requests of that size the stand-in received for the device.
    size_t requestsFor(int32_t deviceId, int32_t width, int32_t height) const
    {
        size_t found = 0;
        for (const NvRecordingServer::ReceivedPacket& received : standin.received(kLiveEdgeImageRequest)) {
            const TNVPacket packet = received.packet();
            found += intField(packet, 0x00110003) == deviceId && intField(packet, 0x401100F2) == width &&
                     intField(packet, 0x401100F3) == height;
        }
        return found;
    }

    std::string address;
    NvRecordingServer standin;
    RecordingServerLink link;
    std::string jpeg;
    TKovaServer* session = nullptr;  // Owned by the servers controller's list.
};

// A solid picture of that colour, 200 x 150, as ffmpeg codes it in JPEG; "" when ffmpeg failed.
std::string liveEdgeJpeg(const std::string& ffmpeg, const std::string& folder, const std::string& colour)
{
    const std::string file = folder + "/" + colour + ".jpg";
    if (vexor::test::runQuietly(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                         "color=c=" + colour + ":size=200x150:rate=1", "-frames:v", "1", "-y", file}) !=
        0) {
        return std::string();
    }
    return vexor::test::readFile(file);
}

// The mean colour of the middle of a tile's picture area, in the window's picture.
struct LiveEdgeMean {
    double red = -1;
    double green = -1;
    double blue = -1;
    double grey() const { return (red * 11 + green * 16 + blue * 5) / 32; }
};

LiveEdgeMean liveEdgeTileMean(const QImage& shot, qreal ratio, const QPoint& tileTopLeft)
{
    const int left = static_cast<int>(std::lround((tileTopLeft.x() + kLiveEdgePictureLeft + 40) * ratio));
    const int top = static_cast<int>(std::lround((tileTopLeft.y() + kLiveEdgePictureTop + 30) * ratio));
    const int width = static_cast<int>(std::lround(150 * ratio));
    const int height = static_cast<int>(std::lround(60 * ratio));
    double red = 0;
    double green = 0;
    double blue = 0;
    int pixels = 0;
    for (int y = top; y < top + height && y < shot.height(); ++y) {
        for (int x = left; x < left + width && x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++pixels;
        }
    }
    if (pixels == 0) {
        return LiveEdgeMean();
    }
    return LiveEdgeMean{red / pixels, green / pixels, blue / pixels};
}

std::ostream& operator<<(std::ostream& out, const LiveEdgeMean& mean)
{
    return out << "rgb(" << mean.red << ", " << mean.green << ", " << mean.blue << ")";
}

class LiveEdgeRecordings_peer_netns : public ::testing::Test {
protected:
    LiveEdgeRecordings_peer_netns() : app_(argc_, argv_)
    {
        ClientEnvironment::instance().setConfigDir(root_.path());
        std::filesystem::create_directories(ClientEnvironment::instance().directories.settingsDirectory);
        ClientEnvironment::instance().setClientMode(1);
        sink_ = std::make_shared<vexor::test::RecordingLogSink>();
        vms_common::logger::Logger::instance().addSink(sink_);
        app_.installEventFilter(&filter_);
        setMessagePoster(&poster_);
    }
    ~LiveEdgeRecordings_peer_netns() override
    {
        filter_.unbind();
        if (ctrl) {
            if (ctrl->ctrlServers() != nullptr) {
                ctrl->ctrlServers()->sessions().clearServers();
            }
            ctrl->stop();
        }
        ctrl.reset();
        setMessagePoster(nullptr);
        app_.removeEventFilter(&filter_);
        vms_common::logger::Logger::instance().removeSink(sink_);
        CurrentLogin::instance().reset();
        currentOperator.clear();
    }

    // The program's composition and its main controller, bound to the application's events as start-up binds
    // them; the operator counts as logged in, so the main timer opens no login window.
    void startProgram()
    {
        MainControllerParts parts = composeMainControllerParts(ClientEnvironment::instance().directories);
        ctrl = std::make_unique<TCtrlMain>(kLiveEdgeCommandPort, 51413, 51400, std::move(parts));
        ctrl->init("");
        loadApplicationFonts();
        app_.setStyleSheet(styleSheetText());
        filter_.onKovaEvent = [this](KovaEvent& event) { return ctrl->dispatcher().handleEvent(event); };
        filter_.onObjectEvent = [this](ObjectPostEvent& event) {
            return ctrl->objectEvents.handle(event.code(), event.object());
        };
        currentOperator = "edge-user";
    }

    // The servers controller takes the server as the operator's list adds it, and connects it.
    void connect(LiveEdgeServer& server)
    {
        CtrlServers* servers = ctrl->ctrlServers();
        {
            kova::TWriteLocker writer(*servers->serverList()->lock);
            server.session = servers->sessions().addNewServer(server.address, server.standin.commandPort(),
                                                              server.standin.streamPort());
        }
        servers->sessions().connectServer(server.session);
    }

    // The picture of the primary monitor window, saved under the build folder.
    QImage shoot(QWidget& window, const QString& name, qreal& ratio)
    {
        QApplication::processEvents();
        const QPixmap pixmap = window.grab();
        ratio = pixmap.devicePixelRatio();
        const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        const char* binary = std::getenv("VEXOR_BINARY_DIR");
        const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/%1_x%2.png").arg(name).arg(static_cast<int>(ratio)));
        return shot;
    }

    size_t lines(const std::string& part) const
    {
        size_t found = 0;
        for (const auto& line : sink_->lines()) {
            found += line.text.find(part) != std::string::npos;
        }
        return found;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir root_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
    QtMessagePoster poster_;
    KovaEventFilter filter_;
    std::unique_ptr<TCtrlMain> ctrl;
};

TEST_F(LiveEdgeRecordings_peer_netns, TheLayoutListsTheServersAndTilesShowTheirPicturesFromTheServers)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir pictures;
    const std::string white = liveEdgeJpeg(ffmpeg, pictures.path(), "white");
    const std::string grey = liveEdgeJpeg(ffmpeg, pictures.path(), "0x808080");
    ASSERT_GT(white.size(), 100u);
    ASSERT_GT(grey.size(), 100u);
    // The synchronised recording's picture as the camera recorded it: one blue MJPEG frame.
    const std::string recorded =
        vexor::test::media::ffmpegFile(ffmpeg, "edge_recorded.mjpeg",
                                       {"-f", "lavfi", "-i", "color=c=0x2050D0:size=640x360:rate=1", "-frames:v", "1",
                                        "-c:v", "mjpeg", "-q:v", "3", "-f", "mjpeg"});
    ASSERT_FALSE(recorded.empty());

    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    // Plain connections: the recording servers' and the edge service's (http on the login host's port 443).
    const vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    const vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", nullptr);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        // Single sign-on: the stand-ins take the user it names.
        record.loginKind = 2;
        record.host = "127.0.0.1";
        record.userId = "uid-edge";
        record.userName = "edge-user";
    });
    vexor::test::EdgeStandin::Options edgeOptions;
    edgeOptions.port = 443;
    vexor::test::EdgeStandin edge(edgeOptions);
    ASSERT_TRUE(edge.ok());
    // "Depot 9" comes before "Depot 10" (digit runs by value); "Depot 10" runs a version edge recording does
    // not support, and is listed all the same.
    LiveEdgeServer depot10("127.0.0.2", "21", "Depot 10", "2.6.0", {5, "Gate", "10.0.0.5", false}, grey);
    LiveEdgeServer depot9("127.0.0.1", "22", "Depot 9", "2.7.1", {7, "Dock", "10.0.0.7", false}, white);
    const std::string syncedAt = "2024-01-15 10:00:00";
    for (const auto& [server, device] : {std::pair<int, int>{21, 5}, {22, 7}}) {
        nlohmann::json camera = {{"server", server}, {"device", device}};
        camera["recordings"] =
            nlohmann::json::array({edge_test::edgeRecording(1, "IDLE", "2024-01-15 08:00:00", 0, server, device),
                                   edge_test::edgeRecording(2, "IDLE", "2024-01-15 09:00:00", 0, server, device),
                                   edge_test::edgeRecording(3, "COMPLETED", syncedAt, 100, server, device)});
        ASSERT_TRUE(edge.setCamera(camera.dump()));
    }
    // Depot 9 answers the edge-image step's picture requests from its recording: frames a second apart
    // around the synchronised recording's time.
    RecordingScript script(depot9.standin);
    const double syncedDay = kova::TDateTime(syncedAt).value();
    const std::string frame = vexor::test::readFile(recorded);
    script.setFrames(7, RecordingScript::framesFrom({{0, true, frame}, {0, true, frame}, {0, true, frame}},
                                                    syncedDay - 1.0 / 86400.0, 1.0));

    startProgram();
    EXPECT_EQ(lines("edge preview images"), 0u);
    EXPECT_EQ(lines("CtrlEdgeRecording"), 0u);
    ASSERT_NE(ctrl->ctrlServers(), nullptr);
    connect(depot10);
    connect(depot9);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return depot10.session->ServerId() == 21 && depot9.session->ServerId() == 22 &&
                   depot10.session->GetDescription() == "Depot 10" && depot9.session->GetDescription() == "Depot 9";
        },
        kLiveEdgeWaitMs))
        << depot10.session->Connection().IsConnected() << " " << depot10.session->ServerId() << " "
        << depot10.session->GetDescription() << " / " << depot9.session->Connection().IsConnected() << " "
        << depot9.session->ServerId() << " " << depot9.session->GetDescription();
    // The cameras of both servers reach the device records the camera list shows.
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(3);
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return devices->configModel()->find(QStringLiteral("uid-5")) != nullptr &&
                   devices->configModel()->find(QStringLiteral("uid-7")) != nullptr;
        },
        kLiveEdgeWaitMs));

    // The layout controller shows the layout on the primary monitor's window.
    TCtrlMainViewer& viewer = *ctrl->viewer();
    ASSERT_NE(viewer.ctrlEdgeRecording, nullptr);
    ctrl->monitorsCtrl()->windows().showMonitorWindows(true);
    ILayoutMonitorView* monitor = viewer.ctrlLayout->screens().primaryMonitor();
    ASSERT_NE(monitor, nullptr);
    // The live menu's Tools button names the layout by the tag of its title.
    EXPECT_EQ(viewer.ctrlLayout->hooks().externalLayouts.findByTag(
                  QString::fromStdString(layoutNameTag(CtrlEdgeRecording::kLayoutName))),
              &viewer.ctrlEdgeRecording->layout());
    ASSERT_TRUE(viewer.ctrlLayout->placement().selectLayout(CtrlEdgeRecording::kLayoutName));
    EXPECT_EQ(monitor->layout(), &viewer.ctrlEdgeRecording->layout());
    QWidget& window = *monitor->window();
    auto* view = window.findChild<edge_recording::EdgeRecordingView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kLiveEdgeWaitMs));

    // The picker lists both servers, the first in description order chosen.
    QComboBox* picker = view->serverPicker()->form()->cbServers;
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->count() == 2; }, kLiveEdgeWaitMs));
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Depot 9"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Depot 10 - incompatible"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(viewer.ctrlEdgeRecording->chosenServerId(), 22u);

    // Its camera is chosen; its picture is asked of its server at 200 x 150, once, and its recordings come.
    edge_recording::EdgeRecordingListViewWidget* grid = view->recordingList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.ctrlEdgeRecording->chosenDeviceId() == 7; }, kLiveEdgeWaitMs));
    EXPECT_EQ(grid->serverId(), 22u);
    EXPECT_EQ(grid->deviceId(), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return depot9.requestsFor(7, 200, 150) == 1; }, kLiveEdgeWaitMs));
    QListView* list = grid->form()->edgeRecordingsList;
    QAbstractItemModel* tiles = list->model();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->rowCount() == 3; }, kLiveEdgeWaitMs));

    // The tile of a recording on the camera: the camera's white picture in grey, dimmed; the synchronised
    // recording's tile: its own blue picture, which came from the server through the engine.
    const auto tileOf = [&](int recordingId) {
        for (int row = 0; row < tiles->rowCount(); ++row) {
            const QModelIndex index = tiles->index(row, 0);
            if (index.data(Qt::DisplayRole).value<kova::edge_recordings_scheme::Recording>().id == recordingId) {
                return index;
            }
        }
        return QModelIndex();
    };
    const auto tileMean = [&](int recordingId, const char* name) {
        const QModelIndex index = tileOf(recordingId);
        if (!index.isValid()) {
            return LiveEdgeMean();
        }
        list->scrollTo(index);
        QApplication::processEvents();
        const QRect tile = list->visualRect(index);
        if (!list->viewport()->rect().contains(tile)) {
            return LiveEdgeMean();
        }
        qreal ratio = 1;
        const QImage shot = shoot(window, QString::fromLatin1(name), ratio);
        return liveEdgeTileMean(shot, ratio, list->viewport()->mapTo(&window, tile.topLeft()));
    };
    LiveEdgeMean mean;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            mean = tileMean(2, "edge_recordings_depot9");
            return std::abs(mean.grey() - 255 * kLiveEdgeDimmed) < 12;
        },
        kLiveEdgeWaitMs))
        << mean;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            mean = tileMean(3, "edge_recordings_depot9_synced");
            return std::abs(mean.red - 0x20) < 24 && std::abs(mean.green - 0x50) < 24 &&
                   std::abs(mean.blue - 0xD0) < 24;
        },
        kLiveEdgeWaitMs))
        << mean;
    // The picture came as an edge request of the chosen camera.
    ASSERT_FALSE(script.requests().empty());
    for (const RecordingScript::Request& request : script.requests()) {
        EXPECT_EQ(request.deviceId, 7);
        EXPECT_EQ(request.streamType, 8);
    }

    // A double-click on the synchronised recording opens it: playback controller 0 at its start, stopped, the
    // camera in playback full screen on the monitor.
    const QModelIndex synced = tileOf(3);
    list->scrollTo(synced);
    QApplication::processEvents();
    // The list view's own double-click signal (the grid's edit triggers take synthetic double-clicks first).
    emit list->doubleClicked(synced);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
            return viewer.ctrlLayout->targetPanels().showsFullScreen(monitor) && fullScreen != nullptr &&
                   fullScreen->getServerId() == 22u && fullScreen->getDeviceId() == 7 && fullScreen->mode == 2;
        },
        kLiveEdgeWaitMs));
    EXPECT_NEAR(viewer.playbacks[0].playbackDateTime().value(), syncedDay, 1.0 / 86400.0);
    EXPECT_FALSE(viewer.playbacks[0].playing());
    // The camera's picture at the recording's start is asked of its server for the playback panel.
    const auto playbackAsked = [&] {
        for (const RecordingScript::Request& request : script.requests()) {
            if (request.deviceId == 7 && request.streamType != 8 &&
                std::abs(request.time - syncedDay) < 0.001 / 86400.0) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(playbackAsked, kLiveEdgeWaitMs));
    qreal playbackRatio = 1;
    shoot(window, QStringLiteral("edge_recordings_playback"), playbackRatio);
    // Back to the layout.
    ASSERT_TRUE(viewer.ctrlLayout->placement().selectLayout(CtrlEdgeRecording::kLayoutName));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !viewer.ctrlLayout->targetPanels().showsFullScreen(monitor) && view->isVisible(); },
        kLiveEdgeWaitMs));

    // The operator chooses the other server: its camera, its picture (mid grey), its recordings.
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    EXPECT_EQ(viewer.ctrlEdgeRecording->chosenServerId(), 21u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.ctrlEdgeRecording->chosenDeviceId() == 5; }, kLiveEdgeWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depot10.requestsFor(5, 200, 150) == 1; }, kLiveEdgeWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->serverId() == 21u && tiles->rowCount() == 3; }, kLiveEdgeWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            mean = tileMean(2, "edge_recordings_depot10");
            return std::abs(mean.grey() - 128 * kLiveEdgeDimmed) < 12;
        },
        kLiveEdgeWaitMs))
        << mean;
    // No camera picture went to the other server.
    EXPECT_EQ(depot9.requestsFor(5, 200, 150), 0u);
    EXPECT_EQ(depot10.requestsFor(7, 200, 150), 0u);

    // Left and shown again, the layout returns to the chosen server and camera.
    viewer.ctrlLayout->placement().clearAllMonitors();
    EXPECT_FALSE(view->isVisible());
    ASSERT_TRUE(viewer.ctrlLayout->placement().selectLayout(CtrlEdgeRecording::kLayoutName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kLiveEdgeWaitMs));
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(viewer.ctrlEdgeRecording->chosenServerId(), 21u);
    EXPECT_EQ(viewer.ctrlEdgeRecording->chosenDeviceId(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return depot10.requestsFor(5, 200, 150) == 2; }, kLiveEdgeWaitMs))
        << "the camera's picture is asked again";
    // Nothing of the layout's controller failed on the way.
    EXPECT_EQ(lines("CtrlEdgeRecording"), 0u);
}

}  // namespace
