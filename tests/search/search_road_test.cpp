// The search layout end to end on a monitor window: the real controller builds "Vexor Search" with its six
// tabs and two panels, reached by two recording-server stand-ins through real sessions, the client media
// service and engine, and the first playback controller over the engine's synchroniser. Each stand-in's
// camera has a recording made of an ffmpeg clip (every picture an intra frame, one second apart) and stored
// events. A licence-plate search waits for both servers; the chosen result's "imageId=77" goes with the
// picture request, and the event panel shows ffmpeg's own bilinear decode of the frame at the event time
// (above its OSD bar); a double click on the row shows the same frame full screen on the layout's monitor.
// Runs on a real X server (its test entry) and offscreen at ratio 2; the window's PNGs are kept.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/search/search_bitmap_mask.h"
#include "client/search/search_form.h"
#include "client/search/search_layout_controller.h"
#include "client/search/search_motion_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_vca_editor.h"
#include "client/search/search_vca_tab.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"
#include "tests/search/search_road_pixels.h"
#include "tests/server_link/client_test_support.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_form.h"
#include "ui_search_motion_form.h"
#include "ui_search_plavik_form.h"
#include "ui_search_vca_form.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingScript;
using vexor::test::RecordingSearch;
using vexor::test::RecordingServerLink;
namespace engine = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

constexpr int kRoadStatusPost = 25;
constexpr int kRoadUiFunction = 112;
constexpr int32_t kRoadCamera = 1;
constexpr int kRoadFrames = 10;
constexpr double kRoadSecond = 1.0 / 86400.0;
// The OSD bar (default style: at the bottom) lies in a video panel's bottom rows; pictures are compared above.
constexpr int kRoadBarRows = 40;
// The frame the plate event names by its time.
constexpr int kRoadEventFrame = 4;

// What the application's dispatcher does with the posts on the UI thread, as far as the search layout sees
// them: the servers' search statuses (message 25) to the search layout, server and camera statuses into the
// status table, posted functions (object 112: the playback's and the search time-out's) run.
class RoadPoster : public MessagePoster {
public:
    RoadPoster()
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~RoadPoster() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }
    RoadPoster(const RoadPoster&) = delete;
    RoadPoster& operator=(const RoadPoster&) = delete;

    bool postMessage(int code, uint64_t first, uint64_t second, bool) override
    {
        if (code == kRoadStatusPost || code == vms_common::kova_core::kMainThreadCallMessage) {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({code, first, second});
        }
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == engine::kObjectServerConnectionLost || code == engine::kObjectServerOk || code == kRoadUiFunction ||
            code == engine::kObjectHttpReply) {
            std::lock_guard<std::mutex> lock(mutex_);
            objects_.emplace_back(code, object);
        }
        return true;
    }

    // UI thread.
    void deliver()
    {
        std::deque<Message> messages;
        std::vector<std::pair<int, std::shared_ptr<void>>> objects;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages.swap(messages_);
            objects.swap(objects_);
        }
        for (const auto& [code, object] : objects) {
            if (code == kRoadUiFunction) {
                (*std::static_pointer_cast<std::function<void()>>(object))();
            } else if (code == engine::kObjectHttpReply) {
                const auto reply = std::static_pointer_cast<engine::RestPacketObject>(object);
                if (onReply && reply->server != nullptr && reply->payload) {
                    onReply(*reply);
                }
            } else {
                const auto record = std::static_pointer_cast<status::Status>(object);
                status::StatusList::get(record->type).set(*record);
            }
        }
        for (const Message& message : messages) {
            if (message.code == vms_common::kova_core::kMainThreadCallMessage) {
                vms_common::kova_core::runPendingCall(message.first);
                continue;
            }
            const auto value = static_cast<int32_t>(message.second);
            delivered.emplace_back(message.first, value);
            if (onStatus) {
                onStatus(message.first, value);
            }
        }
    }

    // UI thread: (server id, status).
    std::function<void(uint64_t, int32_t)> onStatus;
    // UI thread: a server's reply to an HTTP-style request.
    std::function<void(engine::RestPacketObject&)> onReply;
    std::vector<std::pair<uint64_t, int32_t>> delivered;  // UI thread only.

private:
    struct Message {
        int code = 0;
        uint64_t first = 0;
        uint64_t second = 0;
    };
    std::mutex mutex_;
    std::deque<Message> messages_;  // Guarded by mutex_.
    std::vector<std::pair<int, std::shared_ptr<void>>> objects_;  // Guarded by mutex_.
};

// One recording server played by a stand-in: its session, recording and stored events.
struct RoadRecorder {
    uint64_t id = 0;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<RecordingSearch> search;
    std::unique_ptr<RecordingScript> script;
    std::unique_ptr<vexor::test::CameraAnalytics> analytics;
    engine::TKovaServer* session = nullptr;  // Owned by the server list.
    std::string clip;
    vexor::test::media::Frames frames;
};

// Where the display step lays a picture of the source's size into an output of the widget's size: the part
// of the source shown and the rectangle it is scaled to (the display step's own rules: fit 0 keeps the
// whole picture centred, fit 1 fills the output and cuts from the top left at zoom 1).
struct RoadPlacement {
    QRect crop;
    QRect shown;
};

RoadPlacement roadPlacement(QSize source, QSize output, int fit)
{
    const double W = output.width();
    const double H = output.height();
    const double sw = source.width();
    const double sh = source.height();
    const bool heightBound = W / H >= sw / sh;
    const double fittedWidth = heightBound ? H * sw / sh : W;
    const double fittedHeight = heightBound ? H : W * sh / sw;
    double zoom = 1.0;
    if (fit == 1) {
        zoom = heightBound ? W / fittedWidth : H / fittedHeight;
        zoom = std::max(zoom, 1.0);
    }
    const double dw = fittedWidth * zoom;
    const double dh = fittedHeight * zoom;
    const auto axis = [](double out, double displayed, double size, int& cropSize, int& destination, int& shown) {
        if (displayed > out) {
            cropSize = std::max(1, static_cast<int>(out * size / displayed));
            destination = 0;
            shown = static_cast<int>(out + 0.1);
        } else {
            cropSize = static_cast<int>(size);
            destination = static_cast<int>((out - displayed) / 2);
            shown = std::min(static_cast<int>(out) - destination, static_cast<int>(displayed + 0.1));
        }
    };
    int cropWidth = 0;
    int cropHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    axis(W, dw, sw, cropWidth, left, width);
    axis(H, dh, sh, cropHeight, top, height);
    return {QRect(0, 0, cropWidth, cropHeight), QRect(left, top, width, height)};
}

// Mean absolute difference per channel (blue, green, red) between the image's rectangle and a tight BGR24
// picture of `width` pixels a row whose top left lies at the rectangle's; infinity in each once the three
// means together are sure to pass `above` (a frame that cannot be the nearest costs a few rows).
std::array<double, 3> roadDifference(const QImage& image, QRect area, const std::string& bgr, int width,
                                     double above = std::numeric_limits<double>::infinity())
{
    const double count = std::max(1.0, static_cast<double>(area.width()) * area.height());
    const bool words = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                       image.format() == QImage::Format_ARGB32_Premultiplied;
    if (words && image.rect().contains(area) && area.width() <= width &&
        static_cast<size_t>(area.height()) * static_cast<size_t>(width) * 3 <= bgr.size()) {
        // The words QImage::pixel gives for these formats, read in place. Stopped only past a margin over the
        // bound, so that a frame the sums in doubles would still take is counted whole.
        const double bound = above * count * (1.0 + 1e-9) + 3.0;
        std::array<uint64_t, 3> sums{};
        const auto* rows = reinterpret_cast<const uint32_t*>(image.constScanLine(area.top())) + area.left();
        if (!vexor::search_test::searchChannelSums(rows, static_cast<size_t>(image.bytesPerLine()) / 4,
                                                   reinterpret_cast<const uint8_t*>(bgr.data()), area.width(),
                                                   area.height(), width, bound, sums)) {
            const double far = std::numeric_limits<double>::infinity();
            return {far, far, far};
        }
        return {static_cast<double>(sums[0]) / count, static_cast<double>(sums[1]) / count,
                static_cast<double>(sums[2]) / count};
    }
    std::array<double, 3> sums{0, 0, 0};
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb shown = image.pixel(area.left() + x, area.top() + y);
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            sums[0] += std::abs(qBlue(shown) - static_cast<uint8_t>(bgr[at]));
            sums[1] += std::abs(qGreen(shown) - static_cast<uint8_t>(bgr[at + 1]));
            sums[2] += std::abs(qRed(shown) - static_cast<uint8_t>(bgr[at + 2]));
        }
    }
    return {sums[0] / count, sums[1] / count, sums[2] / count};
}

class SearchRoad_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        QObject::connect(&delivery, &QTimer::timeout, [this] { poster.deliver(); });
        delivery.start(5);
        poster.onStatus = [this](uint64_t serverId, int32_t value) { search->handleSearchStatus(serverId, value); };
        // As the main controller hands the servers' device replies to the search layout.
        poster.onReply = [this](engine::RestPacketObject& reply) {
            vms_common::network::HttpRequestPayload& payload = *reply.payload;
            payload.setReadIndex(0);
            if (search && payload.nextPathSegment() == "server" && payload.nextPathSegment() == "devices") {
                search->handleVcaReply(reply.server->ServerId(), payload);
            }
        };
        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty()) << "program not installed: ffmpeg";
        addRecorder(101, "Recorder A", "Lane A", "testsrc2", std::string(), true);
        ASSERT_FALSE(HasFatalFailure());
        // The second camera is mounted turned by 90 degrees.
        addRecorder(202, "Recorder B", "Lane B", "testsrc", "CameraAngle=90\r\n");
        ASSERT_FALSE(HasFatalFailure());
        requests = std::make_unique<engine::RemoteServersRequestService>(*servers);
        for (const auto& recorder : recorders) {
            const uint64_t id = recorder->id;
            ASSERT_TRUE(QTest::qWaitFor([&] { return requests->hasDevice(id, kRoadCamera); }, 15000)) << id;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return status::StatusList::get(status::kServerConnectionStatusType).value(std::to_string(id)) ==
                           kova::kServerOk;
                },
                15000))
                << id;
            servers->MergeDeviceList(recorder->session);
        }
        clientEngine = std::make_unique<engine::ClientEngine>(3);
        service = std::make_shared<engine::ClientMediaService>(*clientEngine, 0, *requests);
        playbacks[0].setPlaybackSynchronizer(clientEngine->getPlaybackSynchronizer(0));
        playbacks[0].activate();
        rights = std::make_shared<engine::OperatorRights>("anna", "", 0);
        rights->playbackControl = true;
        playbacks[0].setSettings(*rights);

        search = std::make_unique<TCtrlLayoutKovaSearch>(playbacks, 200);
        search->hooks().mediaService = service;
        search->hooks().settings = rights;
        search->hooks().userName = "anna";
        search->setServer(servers.get());
        search->requestSender = [this](uint64_t serverId, vms_common::network::TNVPacket* packet) {
            return route(serverId, packet);
        };
        TCtrlLayoutKovaSearch::ServerObjects sessions;
        for (const auto& recorder : recorders) {
            sessions.push_back(recorder->session);
        }
        search->setServerObjects(sessions);
        fullScreen.mediaService = service;
        fullScreen.sectionName = "Full Screen";
        fullScreen.createPanels();
        monitor.fullScreen = &fullScreen;
        monitor.window()->resize(1500, 900);
        monitor.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.window()));
        search->setLayoutMonitors({&monitor});
        search->init();
        search->placement().showLayout(&search->searchLayout(), &monitor, false, false);
        search->onLayoutShown();
    }

    void TearDown() override
    {
        // The sessions' threads call into the search layout: they stop first.
        if (servers) {
            servers->StopAll();
        }
        poster.onStatus = nullptr;
        poster.onReply = nullptr;
        if (search) {
            controller_test::releaseMonitorLayouts(all);
            search->searchLayout().background->setParent(nullptr);
            search->hooks().monitors.clear();
        }
        // The monitor's full-screen layout goes while the controller that last showed a result in it is
        // there: its panels report their removal to that controller's callbacks.
        monitor.fullScreen = nullptr;
        ownedFullScreen.reset();
        search.reset();
        if (std::shared_ptr<engine::TPlaybackSynchronizer> sync =
                clientEngine ? clientEngine->findPlaybackSynchronizer(0) : nullptr) {
            sync->dateTimeChanged = nullptr;
            sync->playingChanged = nullptr;
            sync->stopPlayback();
        }
        playbackControllers.reset();
        service.reset();
        clientEngine.reset();
        requests.reset();
    }

    // A stand-in with its camera, whose recording is an ffmpeg clip of the lavfi source, logged in through
    // a session of the list.
    void addRecorder(uint64_t id, const std::string& name, const std::string& camera, const std::string& source,
                     const std::string& settings = std::string(), bool analytics = false)
    {
        auto recorder = std::make_unique<RoadRecorder>();
        recorder->id = id;
        recorder->clip = vexor::test::media::ffmpegFile(
            ffmpeg, "search_road_" + source + ".h264",
            {"-f", "lavfi", "-i", source + "=size=640x360:rate=1", "-frames:v", std::to_string(kRoadFrames), "-c:v",
             "libx264", "-preset", "veryfast", "-g", "1", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(recorder->clip.empty());
        std::vector<RecordingScript::Coded> coded;
        recorder->frames = vexor::test::media::splitH264(vexor::test::readFile(recorder->clip));
        for (const auto& frame : recorder->frames) {
            coded.push_back({frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
        }
        ASSERT_EQ(coded.size(), static_cast<size_t>(kRoadFrames));
        recorder->server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        recorder->link = std::make_unique<RecordingServerLink>(*recorder->server);
        RecordingServerLink::State& state = recorder->link->state;
        state.uniqueId = std::to_string(id);
        state.description = name;
        state.managementAddress = "127.0.0.1";
        state.cameras = {{kRoadCamera, camera, "10.0.0." + std::to_string(id % 250), analytics, settings}};
        recorder->link->answerStartupRequests();
        recorder->search = std::make_unique<RecordingSearch>(*recorder->server, id);
        recorder->script = std::make_unique<RecordingScript>(*recorder->server);
        recorder->script->setFrames(kRoadCamera, RecordingScript::framesFrom(coded, base, 1.0));
        if (analytics) {
            // The camera's analytics: two rule sets, "rules.xml" active.
            recorder->analytics = std::make_unique<vexor::test::CameraAnalytics>(*recorder->server, kRoadCamera);
            ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets;
            for (const std::string file : {"gate.xml", "rules.xml"}) {
                vms_common::kova_core::PelmarVcaModel ruleSet;
                ruleSet.name = file.substr(0, file.find('.'));
                ruleSet.ruleSetType = "zone";
                ruleSet.fileName = file;
                ruleSets.add(ruleSet);
            }
            vms_common::kova_core::PelmarVcaSettings settings;
            settings.enabled = true;
            settings.activeRuleSet = "rules.xml";
            vms_common::kova_core::VcaXmlConverter converter;
            recorder->analytics->store("vca", "rulesets", converter.writeRuleSets(ruleSets));
            recorder->analytics->store("vca", "settings", converter.writeVcaSettings(settings));
        }

        std::unique_ptr<engine::TKovaServer> session = vexor::test::makeLinkSession(*recorder->server);
        // As the live mode hands the servers' signals to the search layout.
        session->Callbacks().onSignalViewer = [this](engine::SignalViewer& signal) { search->handleSignal(signal); };
        recorder->session = session.get();
        {
            kova::TWriteLocker writer(*servers->lock);
            servers->AddServer(session.release());
        }
        ASSERT_TRUE(vexor::test::loginLinkSession(*recorder->session));
        for (unsigned request :
             {engine::KovaServerCommands::StartupServerSettings, engine::KovaServerCommands::StartupDeviceList}) {
            recorder->session->Commands().SendStartupRequest(request);
        }
        recorders.push_back(std::move(recorder));
    }

    // The live-mode controller's send rule for the searches here: server 0 to every server, the motion and
    // VCA searches to the server itself.
    bool route(uint64_t serverId, vms_common::network::TNVPacket* packet)
    {
        kova::TReadLocker reader(*servers->lock);
        if (serverId == 0) {
            for (engine::TKovaServer* session : *servers) {
                session->Connection().SendPacket(packet);
            }
            return true;
        }
        engine::TKovaServer* session = servers->FindById(serverId);
        const uint32_t command = packet->commandId();
        if (session == nullptr || (command != 0x400300E5 && command != 0x40030123)) {
            return false;
        }
        session->Connection().SendPacket(packet);
        return true;
    }

    Ui_foKovaSearch* ui() { return search->form()->widgets(); }
    int rows() { return search->form()->resultsModel().rowCount(); }
    bool delivered(uint64_t serverId, int32_t value)
    {
        return std::find(poster.delivered.begin(), poster.delivered.end(), std::make_pair(serverId, value)) !=
               poster.delivered.end();
    }

    // The camera's state as its server reports it: normal (the panel shows the picture, no message).
    static void reportNormal(TfoViewerPanelVideo& panel)
    {
        ASSERT_TRUE(panel.viewer());
        status::StatusList::get(status::kDeviceStatusType)
            .set(panel.viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    }

    // ffmpeg's decode of the clip's frames, each cut as the display step cuts it and scaled bilinear to the
    // placement's rectangle, BGR24.
    std::vector<std::string> reference(const std::string& clip, const RoadPlacement& placement, const std::string& name)
    {
        vexor::test::TempDir folder;
        const std::string file = folder.file(name + ".bgr");
        const QRect& crop = placement.crop;
        const QRect& shown = placement.shown;
        EXPECT_EQ(vexor::test::media::runProgram(ffmpeg, {"-v", "error", "-i", clip, "-vf",
                                                          "crop=" + std::to_string(crop.width()) + ":" +
                                                              std::to_string(crop.height()) + ":0:0," +
                                                              "scale=" + std::to_string(shown.width()) + ":" +
                                                              std::to_string(shown.height()) + ":flags=bilinear",
                                                          "-pix_fmt", "bgr24", "-f", "rawvideo", file}),
                  0);
        const std::string bytes = vexor::test::readFile(file);
        const size_t frameBytes = static_cast<size_t>(shown.width()) * shown.height() * 3;
        std::vector<std::string> frames;
        for (size_t at = 0; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
            frames.push_back(bytes.substr(at, frameBytes));
        }
        return frames;
    }

    // Waits until the panel painted a picture after `painted`, then checks that the picture shown in it
    // (above the OSD bar) is the clip's frame `expected` as ffmpeg decodes it: nearest of all frames and
    // within a mean difference of 2 per channel. The grabbed widget is returned.
    QImage expectFrame(TfoViewerPanelVideo& panel, int painted, const RoadRecorder& recorder, int fit, int expected,
                       const std::string& name)
    {
        VideoWidget* widget = panel.videoWidget();
        EXPECT_TRUE(QTest::qWaitFor([&] { return widget->framePaintCount() > painted; }, 30000)) << name;
        const QSize pixels = widget->pixelSize();
        const RoadPlacement placement = roadPlacement(QSize(640, 360), pixels, fit);
        const std::vector<std::string> frames = reference(recorder.clip, placement, name);
        EXPECT_EQ(frames.size(), static_cast<size_t>(kRoadFrames)) << name;
        const int bar = kRoadBarRows * qRound(widget->devicePixelRatioF());
        QRect compared = placement.shown;
        compared.setBottom(std::min(compared.bottom(), pixels.height() - 1 - bar));
        QImage shown;
        int nearest = -1;
        std::array<double, 3> best{1e9, 1e9, 1e9};
        const auto match = [&] {
            shown = widgets_test::grabWindowPixels(*widget);
            nearest = -1;
            best = {1e9, 1e9, 1e9};
            if (shown.size() != pixels) {
                return false;
            }
            for (size_t i = 0; i < frames.size(); ++i) {
                const std::array<double, 3> difference =
                    roadDifference(shown, compared, frames[i], placement.shown.width(), best[0] + best[1] + best[2]);
                if (difference[0] + difference[1] + difference[2] < best[0] + best[1] + best[2]) {
                    best = difference;
                    nearest = static_cast<int>(i);
                }
            }
            return nearest == expected && std::max({best[0], best[1], best[2]}) <= 2.0;
        };
        // A paint may still show what was there before (a repaint of the old picture on a busy machine): the
        // picture counts once it is there, within the time-out.
        const bool arrived = QTest::qWaitFor(match, 30000);
        EXPECT_EQ(shown.size(), pixels) << name;
        EXPECT_EQ(nearest, expected) << name;
        for (double channel : best) {
            EXPECT_LE(channel, 2.0) << name << ": " << best[0] << " " << best[1] << " " << best[2];
        }
        EXPECT_TRUE(arrived) << name;
        return shown;
    }

    QImage grabMonitor()
    {
        QCoreApplication::processEvents();
        QImage picture = widgets_test::grabWindowPixels(*monitor.window());
        picture.setDevicePixelRatio(monitor.window()->devicePixelRatioF());
        return picture;
    }
    // The pictures' suffix: the platform and the device-pixel ratio, so each run keeps its own pictures.
    std::string platform() const
    {
        return QGuiApplication::platformName().toStdString() + "_x" +
               std::to_string(qRound(monitor.window()->devicePixelRatioF()));
    }

    // Every tab as after a search of the recordings' day, for the cases whose servers send results as a
    // search of that day does without one being sent.
    void searchedTheRecordingsDay()
    {
        for (int index = 0; index < TCtrlLayoutKovaSearch::kTabCount; ++index) {
            search->tab(static_cast<TCtrlLayoutKovaSearch::TabIndex>(index))
                ->setSearchedSpan(kova::TDateTime(base), kova::TDateTime(base + 1));
        }
    }

    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
    RoadPoster poster;
    QTimer delivery;
    std::string ffmpeg;
    // 2 March 2026, 09:00 UTC: the recordings' first frame.
    const double base = RecordingSearch::dayCount(2026, 3, 2, 9, 0, 0);
    std::unique_ptr<engine::TKovaServerList> servers =
        std::make_unique<engine::TKovaServerList>(std::make_unique<engine::ClientServerMessageHandler>());
    std::vector<std::unique_ptr<RoadRecorder>> recorders;
    std::unique_ptr<engine::RemoteServersRequestService> requests;
    std::unique_ptr<engine::ClientEngine> clientEngine;
    std::shared_ptr<engine::ClientMediaService> service;
    std::shared_ptr<engine::OperatorRights> rights;
    // Made and gone before the engine: the playback controller holds the engine's synchroniser.
    std::unique_ptr<std::array<TCtrlPlayback, 2>> playbackControllers =
        std::make_unique<std::array<TCtrlPlayback, 2>>();
    std::array<TCtrlPlayback, 2>& playbacks = *playbackControllers;
    std::vector<controller_test::ControllerTestMonitor*> all;
    controller_test::ControllerTestMonitor monitor{all, "one", ILayoutMonitorView::kLocalScreen, true};
    std::unique_ptr<TFullScreenLayout> ownedFullScreen = std::make_unique<TFullScreenLayout>();
    TFullScreenLayout& fullScreen = *ownedFullScreen;
    std::unique_ptr<TCtrlLayoutKovaSearch> search;
};

TEST_F(SearchRoad_peer, APlateResultShowsTheFrameAtItsTimeInTheEventPanelAndFullScreen)
{
    RoadRecorder& first = *recorders[0];
    RoadRecorder& second = *recorders[1];
    const double eventTime = base + kRoadEventFrame * kRoadSecond;
    first.search->setEvents({{eventTime, kRoadCamera, "LicensePlateFound", "AB12CD,imageId=77"}});
    second.search->setEvents({});
    second.search->setHoldingFinish(true);
    search->setDateTimeRange(kova::TDateTime(base - 60 * kRoadSecond), kova::TDateTime(base + 60 * kRoadSecond));

    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kPlavikTab);
    auto* plate = dynamic_cast<CtrlSearchPlavik*>(search->tab(TCtrlLayoutKovaSearch::kPlavikTab));
    ASSERT_NE(plate, nullptr);
    QTableWidget* devices = plate->form()->widgets()->lvDevices;
    ASSERT_EQ(devices->rowCount(), 2);
    for (int row = 0; row < devices->rowCount(); ++row) {
        if (devices->item(row, 0)->text() == QStringLiteral("Lane A")) {
            devices->selectRow(row);
        }
    }
    ASSERT_EQ(devices->selectedItems().size() > 0, true);

    ui()->btSearch->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered(101, 1); }, 20000));
    ASSERT_TRUE(first.search->waitForQueries(1, 10s));
    ASSERT_TRUE(second.search->waitForQueries(1, 10s));
    // The first server finished; the second still searches: nothing shows.
    EXPECT_EQ(rows(), 0);
    // The second stays silent: the time-out (200 ms here) stops the spinner, and the table stays empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui()->laSearchRunning->isHidden(); }, 20000));
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    EXPECT_EQ(rows(), 0);
    // Its late finish still shows the results.
    EXPECT_EQ(second.search->finishHeld(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }, 20000));
    EXPECT_FALSE(ui()->laSearchRunning->isVisible());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    const QImage results = grabMonitor();
    widgets_test::saveScreenshot(results, "search_road_results_" + platform(), "search");

    // The row chosen: the event panel shows the first server's camera at the event time, asked with the
    // result's image id.
    TfoViewerPanelEventFound* event = search->eventPanel();
    ASSERT_NE(event, nullptr);
    const int eventPainted = event->videoWidget()->framePaintCount();
    search->form()->selectRow(0);
    ASSERT_TRUE(event->viewer());
    EXPECT_EQ(event->serverId, 101u);
    EXPECT_EQ(event->deviceId, kRoadCamera);
    reportNormal(*event);
    ASSERT_FALSE(HasFatalFailure());
    const QImage eventPicture =
        expectFrame(*event, eventPainted, first, event->fitToWindow, kRoadEventFrame, "event panel");
    widgets_test::saveScreenshot(eventPicture, "search_road_event_panel_" + platform(), "search");
    ASSERT_TRUE(first.script->waitForRequests(1, 10s));
    bool askedWithImage = false;
    for (const RecordingScript::Request& request : first.script->requestsOf(kRoadCamera)) {
        if (request.text == "77") {
            askedWithImage = true;
            EXPECT_NEAR(request.time, eventTime, 1.0 / 86400000.0);
        }
    }
    EXPECT_TRUE(askedWithImage);
    EXPECT_TRUE(second.script->requests().empty());
    widgets_test::saveScreenshot(grabMonitor(), "search_road_event_" + platform(), "search");

    // A double click on the row: the same moment full screen on the layout's monitor.
    QTableView* table = search->form()->resultsTable();
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    ASSERT_TRUE(fullScreen.playbackPanel != nullptr);
    const int fullPainted = fullScreen.playbackPanel->videoWidget()->framePaintCount();
    // As a mouse makes it: a click, then the second press that Qt reports as the double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(search->targetPanels().showsFullScreen(&monitor));
    EXPECT_EQ(monitor.layout(), &fullScreen);
    ASSERT_TRUE(fullScreen.playbackPanel->viewer());
    EXPECT_EQ(fullScreen.playbackPanel->serverId, 101u);
    reportNormal(*fullScreen.playbackPanel);
    ASSERT_FALSE(HasFatalFailure());
    const QImage fullPicture = expectFrame(*fullScreen.playbackPanel, fullPainted, first,
                                           fullScreen.playbackPanel->fitToWindow, kRoadEventFrame, "full screen");
    widgets_test::saveScreenshot(fullPicture, "search_road_full_screen_panel_" + platform(), "search");
    widgets_test::saveScreenshot(grabMonitor(), "search_road_full_screen_" + platform(), "search");

    // And back to the search layout with its tab and row.
    search->selectResult(table->model()->index(0, 1), true);
    EXPECT_FALSE(search->targetPanels().showsFullScreen(&monitor));
    EXPECT_EQ(monitor.layout(), &search->searchLayout());
    EXPECT_EQ(search->form()->currentIndex(), TCtrlLayoutKovaSearch::kPlavikTab);
}

// A live picture message as the recording server sends it: the camera, the whole encoded frame, its time.
std::vector<uint8_t> roadLivePicture(const vms_common::graphics::TVideoDataStream& frame, double time)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    RecordingServerLink::addInt(packet, 0x110003, kRoadCamera);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, time);
    return NvRecordingServer::packetBytes(packet);
}

// The widget's position of the middle of a cell, in logical pixels: the mask lays its cells out in the
// device pixels of the picture, which starts one frame width (the panel's border) into the panel.
QPoint roadCellPoint(const TCtrlBitmapMask& mask, int column, int row, double ratio)
{
    const vms_common::graphics::TRyxBitmapRectangle& cell = mask.cell(column, row);
    const double frame = std::round(ratio);
    const double x = (mask.areaLeft() + frame + (cell.left() + cell.right()) / 2.0) / ratio;
    const double y = (mask.areaTop() + frame + (cell.top() + cell.bottom()) / 2.0) / ratio;
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

TEST_F(SearchRoad_peer, MotionCellsPaintedOnTheLivePreviewReachTheServerAndShowOverThePicture)
{
    RoadRecorder& turned = *recorders[1];
    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kMotionTab);
    auto* motion = dynamic_cast<CtrlSearchMotion*>(search->tab(TCtrlLayoutKovaSearch::kMotionTab));
    ASSERT_NE(motion, nullptr);
    QComboBox* cameras = motion->form()->widgets()->cbDeviceList;
    const int lane = cameras->findText(QStringLiteral("Lane B"));
    ASSERT_GE(lane, 0);
    cameras->setCurrentIndex(lane);
    auto* preview = dynamic_cast<TfoViewerPanelVideo*>(motion->panel());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->viewer() != nullptr; }, 10000));
    EXPECT_EQ(preview->serverId, 202u);
    reportNormal(*preview);
    ASSERT_FALSE(HasFatalFailure());

    // The camera's live picture: until one arrived the mask does not know the picture's size.
    VideoWidget* video = preview->videoWidget();
    const auto push = [&](int index) {
        turned.server->push(NvRecordingServer::Channel::Stream,
                            roadLivePicture(*turned.frames[0], base + index * kRoadSecond));
    };
    const int painted = video->framePaintCount();
    push(0);
    const QImage before = expectFrame(*preview, painted, turned, preview->fitToWindow, 0, "live preview");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(motion->mask().active());
    // The operator's first press finds the picture's size and angle, and marks the cell under it.
    const QPoint firstPress(preview->width() / 2, preview->height() / 2);
    widgets_test::press(preview, firstPress);
    widgets_test::release(preview, firstPress);
    ASSERT_TRUE(motion->mask().active());
    int32_t firstColumn = -1;
    int32_t firstRow = -1;
    ASSERT_TRUE(motion->mask().cellAt(firstPress.x(), firstPress.y(), firstColumn, firstRow));
    const size_t firstCell = static_cast<size_t>(firstRow) * 40 + static_cast<size_t>(firstColumn);
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {39, 29}}) {
        const QPoint at = roadCellPoint(motion->mask(), column, row, preview->devicePixelRatioF());
        widgets_test::press(preview, at);
        widgets_test::move(preview, at, Qt::LeftButton);
        widgets_test::release(preview, at);
    }

    // On the next picture (the same frame again): a marked cell is the picture blended with red at 50 %, an
    // unmarked one the picture.
    const auto middle = [&](int column, int row) {
        const vms_common::graphics::TRyxBitmapRectangle& cell = motion->mask().cell(column, row);
        return QPoint(motion->mask().areaLeft() + (cell.left() + cell.right()) / 2,
                      motion->mask().areaTop() + (cell.top() + cell.bottom()) / 2);
    };
    const QPoint marked = middle(1, 1);
    push(1);
    QImage after;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            after = widgets_test::grabWindowPixels(*video);
            // The picture is back (an unmarked cell as before) and the marked cell drawn over it.
            return after.size() == before.size() && after.pixelColor(marked) != before.pixelColor(marked) &&
                   after.pixelColor(middle(6, 5)) == before.pixelColor(middle(6, 5));
        },
        30000));
    ASSERT_EQ(after.size(), before.size());
    widgets_test::saveScreenshot(after, "search_road_motion_cells_" + platform(), "search");
    const QColor shown = after.pixelColor(marked);
    const QColor under = before.pixelColor(marked);
    EXPECT_NEAR(shown.blue(), under.blue() / 2.0, 3);
    EXPECT_NEAR(shown.green(), under.green() / 2.0, 3);
    EXPECT_NEAR(shown.red(), (under.red() + 255) / 2.0, 3);
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{6, 5}, {20, 12}}) {
        const QPoint unmarked = middle(column, row);
        EXPECT_EQ(after.pixelColor(unmarked), before.pixelColor(unmarked)) << column << " " << row;
    }

    // The search goes to the camera's server alone: its id, and 1,200 cells in the camera's order.
    const size_t earlier = turned.server->received(0x400300E5).size();
    ui()->btSearch->click();
    ASSERT_TRUE(turned.server->waitForPacketCount(0x400300E5, earlier + 1, 10s));
    EXPECT_TRUE(recorders[0]->server->received(0x400300E5).empty());
    const vms_common::network::TNVPacket sent = turned.server->received(0x400300E5).back().packet();
    const vms_common::network::NVItem* device = sent.findItem(0x110003);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->size, 4);
    int32_t deviceId = 0;
    std::memcpy(&deviceId, device->data, 4);
    EXPECT_EQ(deviceId, kRoadCamera);
    const vms_common::network::NVItem* cells = sent.findItem(0x40030006);
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->size, 1200);
    std::vector<size_t> set;
    for (int i = 0; i < cells->size; ++i) {
        if (cells->data[i] != 0) {
            EXPECT_EQ(cells->data[i], 1) << i;
            set.push_back(static_cast<size_t>(i));
        }
    }
    std::vector<size_t> expected{0, 41, firstCell, 1199};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(set, expected);
}

// A day count as a recording server writes it into a signal's parameter.
std::string roadDayText(double value)
{
    std::array<char, 64> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

// A POS result plays at its image time: the event panel shows the frame of "imagetimestamp", not the one of
// the event time. The result arrives as the server's signal and is shown with the server's status 1.
TEST_F(SearchRoad_peer, APosResultShowsTheFrameAtItsImageTime)
{
    RoadRecorder& first = *recorders[0];
    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kPosTab);
    searchedTheRecordingsDay();
    const double eventTime = base + 7 * kRoadSecond;
    const double imageTime = base + 2 * kRoadSecond;
    RecordingSearch::Event filling{eventTime,
                                   kRoadCamera,
                                   "POS.FillingEnded",
                                   "a=1,imageId=77",
                                   {{"imagetimestamp", roadDayText(imageTime)}, {"pump", "3"}}};
    first.server->push(NvRecordingServer::Channel::Command, RecordingSearch::signalMessage(first.id, filling));
    first.server->push(NvRecordingServer::Channel::Command, RecordingSearch::statusMessage(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }, 20000));
    TfoViewerPanelEventFound* event = search->eventPanel();
    const int painted = event->videoWidget()->framePaintCount();
    search->form()->selectRow(0);
    ASSERT_TRUE(event->viewer());
    reportNormal(*event);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NEAR(playbacks[0].playbackDateTime().value(), imageTime, 1.0 / 86400000.0);
    const QImage shown = expectFrame(*event, painted, first, event->fitToWindow, 2, "POS event panel");
    widgets_test::saveScreenshot(shown, "search_road_pos_event_panel_" + platform(), "search");
}

// The servers' signals reach the VCA tab alone while it is current, and every other tab otherwise. Each
// check waits for the signal pushed after the one it looks at: the session delivers them in order.
TEST_F(SearchRoad_peer, ServerSignalsReachOnlyTheVcaTabWhileItIsCurrent)
{
    RoadRecorder& first = *recorders[0];
    CtrlSearchBasic* vca = search->tab(TCtrlLayoutKovaSearch::kVcaTab);
    CtrlSearchBasic* motion = search->tab(TCtrlLayoutKovaSearch::kMotionTab);
    CtrlSearchBasic* events = search->tab(TCtrlLayoutKovaSearch::kEventsTab);
    const auto held = [](CtrlSearchBasic* tab) {
        kova::TReadLocker reader(tab->results()->rwLock);
        return tab->results()->value.size();
    };
    const auto push = [&](const char* type, int second) {
        first.server->push(
            NvRecordingServer::Channel::Command,
            RecordingSearch::signalMessage(first.id, {base + second * kRoadSecond, kRoadCamera, type, "zone 1"}));
    };
    searchedTheRecordingsDay();
    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kVcaTab);
    push("Motion", 1);
    push("PelmarVCA", 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held(vca) == 1; }, 20000));
    EXPECT_EQ(held(motion), 0u);
    EXPECT_EQ(held(events), 0u);

    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kEventsTab);
    push("PelmarVCA", 3);
    push("Motion", 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held(motion) == 1; }, 20000));
    EXPECT_EQ(held(vca), 1u);
    // The events tab lists both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return held(events) == 2; }, 20000));
}

// The VCA search against the camera's analytics behind its server: the tab's editor loads the camera's rule
// sets through the session, and the search goes to that server with the chosen rule set's file name and its
// zero byte.
TEST_F(SearchRoad_peer, AVcaSearchSendsTheChosenRuleSetWithItsZeroByte)
{
    RoadRecorder& first = *recorders[0];
    ui()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kVcaTab);
    auto* vca = dynamic_cast<CtrlSearchVca*>(search->tab(TCtrlLayoutKovaSearch::kVcaTab));
    ASSERT_NE(vca, nullptr);
    QComboBox* cameras = vca->form()->widgets()->cbDeviceList;
    // Only the camera with analytics is offered.
    EXPECT_EQ(cameras->findText(QStringLiteral("Lane B")), -1);
    const int lane = cameras->findText(QStringLiteral("Lane A"));
    ASSERT_GE(lane, 0);
    cameras->setCurrentIndex(lane);
    auto* ruleSets = vca->form()->ruleSetsFrame()->findChild<QComboBox*>(QStringLiteral("cbRuleSet"));
    ASSERT_NE(ruleSets, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ruleSets->count() == 2; }, 20000)) << ruleSets->count();
    // The list is offered while the preview shows the camera's picture.
    auto* preview = dynamic_cast<TfoViewerPanelVideo*>(vca->panel());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->viewer());
    reportNormal(*preview);
    ASSERT_FALSE(HasFatalFailure());
    first.server->push(NvRecordingServer::Channel::Stream, roadLivePicture(*first.frames[0], base));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ruleSets->isEnabled(); }, 20000));
    // The operator picks the second rule set.
    const int rules = ruleSets->findData(QStringLiteral("rules.xml"));
    ASSERT_GE(rules, 0);
    ruleSets->setCurrentIndex(rules);
    EXPECT_EQ(vca->editor().selectedRuleSetFileName(), "rules.xml");
    bool askedRuleSets = false;
    for (const vexor::test::CameraAnalytics::Request& request : first.analytics->requests()) {
        askedRuleSets = askedRuleSets || request.path.find("vca/object/rulesets") != std::string::npos;
    }
    EXPECT_TRUE(askedRuleSets);

    ui()->btSearch->click();
    ASSERT_TRUE(first.server->waitForPacketCount(0x40030123, 1, 10s));
    EXPECT_TRUE(recorders[1]->server->received(0x40030123).empty());
    const vms_common::network::TNVPacket sent = first.server->received(0x40030123).back().packet();
    const vms_common::network::NVItem* ruleSet = sent.findItem(0x4011000F);
    ASSERT_NE(ruleSet, nullptr);
    const std::string expected("rules.xml\0", 10);
    ASSERT_GE(ruleSet->size, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ruleSet->data), expected.size()), expected);
}

}  // namespace
