// Switching the live layout: the layout controller shows one layout of 4, 16 or 64 live panels (the
// argument) in place of another of as many (the old cameras go, the new ones come), measured from showLayout
// until every new panel has painted its first picture. The reference does the same camera work bare: the
// old viewers let go and the same new cameras started with IMediaService::start into as many bare video
// widgets, as the live road test sets a panel's stream up, until each widget has painted its first picture.
//
// The recording-server stand-in streams the cameras of the latest live stream list, 25 intra-coded pictures
// a second each (640 x 360, made by ffmpeg), as a server streams what a client asks for. The first
// layout a process shows (cold: panels, forms and decoders built for the first time) is measured apart from
// later switches (warm), each cold side in a process of its own; warm switches are interleaved (candidate,
// reference, ...) and judged on process CPU time. Counters: "cpu_ratio" candidate / reference (warm),
// "candidate_ms", "reference_ms" per switch, and "layout_ms_per_panel": the layout's own cost of a switch
// (candidate less reference) per panel. The demonstration site's own pair, "Demo 2x2" and "Demo 16" (4 and 16
// live panels over the same four cameras), is switched both ways against the same cameras started into bare
// 2 x 2 and 4 x 4 widgets. In the warm switches each bare widget is as large as the candidate's panel picture
// (the panel less its border), so that both sides scale the same pictures to the same sizes.
#include "bench/bench_main.h"
#include "bench/bench_offscreen_app.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace switch_engine = vms_common::kova_core_client;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;

constexpr uint64_t kSwitchServer = 31;
// The most panels a layout of the benchmark has: the world holds twice as many cameras.
constexpr int kSwitchMostPanels = 64;
constexpr std::array<int, 3> kSwitchPanelCounts = {4, 16, 64};
constexpr int kSwitchWarmRounds = 8;
// The demonstration site's cameras, which "Demo 2x2" shows once and "Demo 16" four times each.
constexpr int kSwitchDemoCameras = 4;

double switchProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the event loop until the condition holds; false after 30 s. The loop sleeps between events, as the
// program's own does: a loop that spun while the streams started (a camera's first picture comes up to 40 ms
// after its request, at the cameras' pace) counted that wait as CPU time of the side that waited, as much as
// the wall time and the machine's load made it, and not the work of either side. The tick wakes it for the
// conditions no event of this thread changes.
bool switchWaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (timer.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Columns of a square grid of that many panels.
int switchColumns(int panels)
{
    int columns = 1;
    while (columns * columns < panels) {
        ++columns;
    }
    return columns;
}

// The rectangle of panel i of a grid of that many panels over 1280 x 720.
QRect switchPanelRect(int panels, int i)
{
    const int columns = switchColumns(panels);
    const int w = 1280 / columns;
    const int h = 720 / columns;
    return QRect(i % columns * w, i / columns * h, w, h);
}

// "A16", "B16"...: the layouts of `panels` live panels over 1280 x 720, A showing the cameras 1 to panels, B
// the next as many.
std::string switchLayoutName(char which, int panels)
{
    return std::string(1, which) + std::to_string(panels);
}

std::string switchLayoutSection(const std::string& name, int panels, int firstCamera)
{
    std::string text = "[" + name + "]\r\nid=" + name +
                       "\r\nVersion=2\r\nWidth=1280\r\nHeight=720\r\n"
                       "FixedResolution=1\r\nPanelCount=" +
                       std::to_string(panels) + "\r\n";
    for (int i = 0; i < panels; ++i) {
        const QRect r = switchPanelRect(panels, i);
        const std::string p = "Panel." + std::to_string(i + 1) + ".";
        text += p + "Type=1\r\n" + p + "Left=" + std::to_string(r.x()) + "\r\n" + p + "Top=" + std::to_string(r.y()) +
                "\r\n" + p + "Width=" + std::to_string(r.width()) + "\r\n" + p +
                "Height=" + std::to_string(r.height()) + "\r\n" + p + "Id=" + std::to_string(i + 1) + "\r\n" + p +
                "ServerId=" + std::to_string(kSwitchServer) + "\r\n" + p +
                "DeviceId=" + std::to_string(firstCamera + i) + "\r\n" + p + "FitToWindow=2\r\n";
    }
    return text + "\r\n";
}

// "Demo 2x2" and "Demo 16" of the demonstration site: `columns` x `columns` live panels over 1280 x 720,
// cameras 1 to 4 in turn.
std::string switchDemoSection(const std::string& name, int columns)
{
    const int count = columns * columns;
    std::string text = "[" + name + "]\r\nid=" + name +
                       "\r\nVersion=2\r\nWidth=1280\r\nHeight=720\r\n"
                       "FixedResolution=1\r\nPanelCount=" +
                       std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
        const QRect r = switchPanelRect(count, i);
        const std::string p = "Panel." + std::to_string(i + 1) + ".";
        text += p + "Type=1\r\n" + p + "Left=" + std::to_string(r.x()) + "\r\n" + p + "Top=" + std::to_string(r.y()) +
                "\r\n" + p + "Width=" + std::to_string(r.width()) + "\r\n" + p +
                "Height=" + std::to_string(r.height()) + "\r\n" + p + "Id=" + std::to_string(i + 1) + "\r\n" + p +
                "ServerId=" + std::to_string(kSwitchServer) + "\r\n" + p +
                "DeviceId=" + std::to_string(i % kSwitchDemoCameras + 1) + "\r\n" + p + "FitToWindow=2\r\n";
    }
    return text + "\r\n";
}

// A screen of this client whose window holds the layout.
class SwitchScreen : public ILayoutMonitorView {
public:
    SwitchScreen()
    {
        window_.setLayout(new QGridLayout);
        window_.layout()->setContentsMargins(0, 0, 0, 0);
        window_.resize(1280, 720);
    }
    ~SwitchScreen() override
    {
        if (layout_ != nullptr) {
            layout_->setContainer(nullptr);
        }
    }
    int32_t kind() const override { return kLocalScreen; }
    bool isActive() const override { return true; }
    bool isSelected() const override { return true; }
    bool isPrimary() const override { return true; }
    bool isHidden() const override { return false; }
    void select() override {}
    std::string tag() const override { return "SWITCH"; }
    std::string name() const override { return "Switch"; }
    std::string identifier() const override { return "switch"; }
    std::string address() const override { return "127.0.0.1"; }
    int number() const override { return 1; }
    bool send(vms_common::network::TNVPacket&) override { return false; }
    TLayout* layout() const override { return layout_; }
    void setLayout(TLayout* layout) override { layout_ = layout; }
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    QWidget* layoutContainer() const override { return const_cast<QWidget*>(&window_); }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return const_cast<QWidget*>(&window_); }
    TFullScreenLayout* fullScreenLayout() const override { return nullptr; }
    void layoutChanged() override {}
    void reportChanged() override {}

private:
    QWidget window_;
    TLayout* layout_ = nullptr;
};

// The client, logged in to the stand-in, with its media service, a layout controller over one screen and
// the reference's bare video widgets.
struct SwitchWorld {
    // Before any widget member.
    struct Application {
        Application()
        {
            // The stand-in speaks plain NVPacket and reads its replies from the tests' fixtures.
            setenv("VEXOR_DISABLE_TLS", "true", 1);
            if (std::getenv("VEXOR_TEST_DATA") == nullptr) {
                setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
            }
            benchOffscreenApplication("layout_switch_bench");
        }
    };

    SwitchWorld()
    {
        const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
        if (ffmpeg.empty()) {
            error = "ffmpeg is not installed";
            return;
        }
        const std::string clip = vexor::test::media::ffmpegFile(ffmpeg, "layout_switch.h264",
                                                                {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                                                                 "-frames:v", "1", "-c:v", "libx264", "-g", "1", "-bf",
                                                                 "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        vexor::test::media::Frames frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        if (frames.size() != 1) {
            error = "ffmpeg made no picture";
            return;
        }
        frame = std::string(reinterpret_cast<const char*>(frames[0]->rawData()), frames[0]->rawSize());
        link.state.uniqueId = std::to_string(kSwitchServer);
        link.state.managementAddress = "127.0.0.1";
        for (int camera = 1; camera <= 2 * kSwitchMostPanels; ++camera) {
            link.state.cameras.push_back(
                {camera, "Camera " + std::to_string(camera), "10.0.1." + std::to_string(camera), false});
        }
        link.answerStartupRequests();
        // A server streams what the client asks for: the cameras of the latest list, 25 pictures a second each.
        server.respond(0x400300D2, [this](const NvRecordingServer::ReceivedPacket& received) {
            const vms_common::network::TNVPacket packet = received.packet();
            std::vector<int32_t> values;
            for (const auto& item : packet.items()) {
                int32_t value = 0;
                if (item.size >= 4) {
                    std::memcpy(&value, item.data, 4);
                }
                values.push_back(value);
            }
            // The count, then per camera its id, its pair count and the pairs.
            std::vector<int32_t> cameras;
            size_t at = 1;
            const int32_t count = values.empty() ? 0 : values[0];
            for (int32_t i = 0; i < count && at + 1 < values.size(); ++i) {
                cameras.push_back(values[at]);
                at += 2 + 2 * static_cast<size_t>(std::max(values[at + 1], 0));
            }
            std::lock_guard<std::mutex> lock(streamedMutex);
            streamed = cameras;
            return std::vector<NvRecordingServer::Answer>();
        });
        std::unique_ptr<switch_engine::TKovaServer> owned = vexor::test::makeLinkSession(server);
        session = owned.get();
        servers->AddServer(owned.release());
        if (!vexor::test::loginLinkSession(*session)) {
            error = "no login at the stand-in";
            return;
        }
        session->Commands().SendStartupRequest(switch_engine::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(switch_engine::KovaServerCommands::StartupDeviceList);
        requests = std::make_unique<switch_engine::RemoteServersRequestService>(*servers);
        if (!switchWaitFor([&] { return requests->hasDevice(kSwitchServer, 2 * kSwitchMostPanels); })) {
            error = "the stand-in's cameras did not arrive";
            return;
        }
        // What the application's dispatcher puts into the status table as the server reports it: the server
        // connected, every camera working (a panel shows its picture only then).
        namespace status = switch_engine::status;
        status::StatusList::get(status::kServerConnectionStatusType)
            .set(std::to_string(kSwitchServer), kova::kServerOk, status::kServerConnectionStatusType);
        session->Lists().devices->lockShared();
        for (int32_t i = 0; i < session->Lists().devices->count(); ++i) {
            status::StatusList::get(status::kDeviceStatusType)
                .set(session->Lists().devices->get(i)->CameraUid->getText(), kova::kCameraNormal,
                     status::kDeviceStatusType);
        }
        session->Lists().devices->unlockShared();
        engine = std::make_unique<switch_engine::ClientEngine>(4);
        service = std::make_shared<switch_engine::ClientMediaService>(*engine, 0, *requests);
        layouts.hooks().mediaService = service;
        std::string text;
        for (int panels : kSwitchPanelCounts) {
            text += switchLayoutSection(switchLayoutName('A', panels), panels, 1) +
                    switchLayoutSection(switchLayoutName('B', panels), panels, 1 + panels);
        }
        text += switchDemoSection("Demo 2x2", 2) + switchDemoSection("Demo 16", 4);
        layouts.layoutsStore().setText(text);
        layouts.setLayoutMonitors({&screen});
        // The client has drawn the texts of its windows before it shows a layout: the font database's first
        // load (fontconfig's whole font list, about 7.6 million instructions), which the first text measured in
        // a process makes, is made here rather than in the candidate's first show.
        (void)QFontMetrics(QApplication::font()).lineSpacing();
        bareWindow.resize(1280, 720);
        for (int i = 0; i < kSwitchMostPanels; ++i) {
            auto* widget = new VideoWidget(&bareWindow);
            widget->hide();
            bare.push_back(widget);
        }
        bareWindow.show();
        // The screen's window is there before its first layout, as the bare widgets' window is before theirs
        // and a monitor's window is in the client: the first show builds the layout, not the window. Both are
        // exposed and painted here, not in the first loop that runs the event loop.
        screen.window()->show();
        const auto exposed = [](QWidget& window) {
            return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
        };
        if (!switchWaitFor([&] { return exposed(bareWindow) && exposed(*screen.window()); })) {
            error = "the windows were not exposed";
            return;
        }
        QCoreApplication::processEvents();
        // The demonstration layouts' panels as bare widgets: 2 x 2 and 4 x 4 over a window of their own, one
        // set shown at a time.
        for (int side : {2, 4}) {
            auto* holder = new QWidget(&demoWindow);
            holder->setGeometry(0, 0, 1280, 720);
            std::vector<VideoWidget*>& widgets = side == 2 ? demoBare4 : demoBare16;
            for (int i = 0; i < side * side; ++i) {
                auto* widget = new VideoWidget(holder);
                widget->setGeometry(switchPanelRect(side * side, i));
                widgets.push_back(widget);
            }
            (side == 2 ? demoHolder4 : demoHolder16) = holder;
        }
        demoWindow.resize(1280, 720);
        pusher = std::thread([this] {
            while (!stopping) {
                std::vector<int32_t> cameras;
                {
                    std::lock_guard<std::mutex> lock(streamedMutex);
                    cameras = streamed;
                }
                for (int32_t camera : cameras) {
                    server.push(NvRecordingServer::Channel::Stream, picture(camera));
                }
                // The cameras' own pace.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
    }
    ~SwitchWorld()
    {
        stopping = true;
        if (pusher.joinable()) {
            pusher.join();
        }
        // The screen lets go of its layout before the layouts go: its own destructor would otherwise reach
        // the deleted layout.
        layouts.placement().clearAllMonitors();
        screen.setLayout(nullptr);
        layouts.hooks().monitors.clear();
        layouts.clearLayouts();
        bareViewers.clear();
        service.reset();
        engine.reset();
        requests.reset();
        servers->StopAll();
    }

    std::vector<uint8_t> picture(int32_t camera)
    {
        vms_common::network::TNVPacket packet(0x400D012D);
        RecordingServerLink::addInt(packet, 0x110003, camera);
        packet.addField(0x40010046, frame.data(), static_cast<int32_t>(frame.size()), 2);
        RecordingServerLink::addDouble(packet, 0x400D0001, 46037.5 + (++pictures) / 86400.0 / 25.0);
        return NvRecordingServer::packetBytes(packet);
    }

    // ---- The candidate: the layout controller shows the layout; true once all its panels painted.
    bool showLayout(const std::string& name)
    {
        TLayout* layout = layouts.hooks().layouts.findByName(name);
        layouts.placement().showLayout(layout, &screen, false, true);
        // The shown panels' video widgets, looked up once as the reference holds its own: the check after each
        // event costs both sides the same.
        std::vector<const VideoWidget*> widgets;
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video == nullptr) {
                return false;
            }
            widgets.push_back(video->videoWidget());
        }
        return switchWaitFor([&widgets] {
            return std::all_of(widgets.begin(), widgets.end(),
                               [](const VideoWidget* widget) { return widget->framePaintCount() > 0; });
        });
    }
    void clearScreen() { layouts.placement().clearAllMonitors(); }

    // The sizes of the video widgets of a shown layout's panels, in the panels' order: a panel's picture is
    // its rectangle less the panel's border.
    std::vector<QSize> shownVideoSizes(const std::string& name)
    {
        std::vector<QSize> sizes;
        TLayout* layout = layouts.hooks().layouts.findByName(name);
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            sizes.push_back(video != nullptr ? video->videoWidget()->size() : QSize());
        }
        return sizes;
    }

    // The first `panels` bare widgets placed as a layout of that many panels, the others hidden; given the
    // sizes of the candidate's video widgets, each is made that size, so that both sides scale the pictures
    // to the same sizes.
    void arrangeBare(int panels, const std::vector<QSize>& sizes = {})
    {
        for (int i = 0; i < kSwitchMostPanels; ++i) {
            VideoWidget* widget = bare[static_cast<size_t>(i)];
            if (i < panels) {
                QRect place = switchPanelRect(panels, i);
                if (static_cast<size_t>(i) < sizes.size() && sizes[static_cast<size_t>(i)].isValid()) {
                    place.setSize(sizes[static_cast<size_t>(i)]);
                }
                widget->setGeometry(place);
                widget->show();
            } else {
                widget->hide();
            }
        }
        barePanels = panels;
        QCoreApplication::processEvents();
    }

    // ---- The reference: the old viewers go, the cameras from firstCamera on start into the bare widgets.
    bool startBare(int firstCamera)
    {
        std::vector<int> before;
        for (VideoWidget* widget : bare) {
            before.push_back(widget->framePaintCount());
        }
        releaseBare();
        {
            const std::shared_ptr<switch_engine::StreamRequestGuard> pass = service->streamRequestGuard();
            for (int i = 0; i < barePanels; ++i) {
                vms_common::kova_core::StreamRequest request;
                request.serverId = kSwitchServer;
                request.deviceId = firstCamera + i;
                request.width = bare[static_cast<size_t>(i)]->pixelSize().width();
                request.height = bare[static_cast<size_t>(i)]->pixelSize().height();
                request.displayType = 1;
                request.playbackStreamType = 0;
                request.stream = -1;
                request.bitmapOutput = createWinGDIOutput(bare[static_cast<size_t>(i)]);
                bareViewers.push_back(service->start(request));
            }
        }
        return switchWaitFor([&] {
            for (size_t i = 0; i < static_cast<size_t>(barePanels); ++i) {
                if (bare[i]->framePaintCount() <= before[i]) {
                    return false;
                }
            }
            return true;
        });
    }
    // ---- The demonstration layouts' reference: the old viewers go, and the cameras of the bare 2 x 2 (side
    // 2) or 4 x 4 (side 4) widgets start into them, the other set hidden; true once each widget painted.
    bool startDemoBare(int side)
    {
        std::vector<VideoWidget*>& widgets = side == 2 ? demoBare4 : demoBare16;
        std::vector<int> before;
        for (VideoWidget* widget : widgets) {
            before.push_back(widget->framePaintCount());
        }
        releaseBare();
        (side == 2 ? demoHolder16 : demoHolder4)->hide();
        (side == 2 ? demoHolder4 : demoHolder16)->show();
        demoWindow.show();
        {
            const std::shared_ptr<switch_engine::StreamRequestGuard> pass = service->streamRequestGuard();
            for (size_t i = 0; i < widgets.size(); ++i) {
                vms_common::kova_core::StreamRequest request;
                request.serverId = kSwitchServer;
                request.deviceId = static_cast<int32_t>(i) % kSwitchDemoCameras + 1;
                request.width = widgets[i]->pixelSize().width();
                request.height = widgets[i]->pixelSize().height();
                request.displayType = 1;
                request.playbackStreamType = 0;
                request.stream = -1;
                request.bitmapOutput = createWinGDIOutput(widgets[i]);
                bareViewers.push_back(service->start(request));
            }
        }
        return switchWaitFor([&] {
            for (size_t i = 0; i < widgets.size(); ++i) {
                if (widgets[i]->framePaintCount() <= before[i]) {
                    return false;
                }
            }
            return true;
        });
    }
    void hideDemoBare() { demoWindow.hide(); }
    static void sizeDemoBare(const std::vector<VideoWidget*>& widgets, const std::vector<QSize>& sizes)
    {
        for (size_t i = 0; i < widgets.size() && i < sizes.size(); ++i) {
            if (sizes[i].isValid()) {
                widgets[i]->resize(sizes[i]);
            }
        }
    }

    void releaseBare()
    {
        for (const std::shared_ptr<switch_engine::TDeviceViewer>& viewer : bareViewers) {
            if (viewer) {
                service->releaseDevice(viewer->serverId, viewer->deviceId(), 1);
            }
        }
        bareViewers.clear();
    }

    Application application;
    std::string error;
    std::string frame;
    // The pusher's only.
    int pictures = 0;
    std::mutex streamedMutex;
    std::vector<int32_t> streamed;  // Guarded by streamedMutex.
    std::atomic<bool> stopping{false};
    std::thread pusher;
    NvRecordingServer server{vexor::test::linkServerOptions()};
    RecordingServerLink link{server};
    std::unique_ptr<switch_engine::TKovaServerList> servers =
        std::make_unique<switch_engine::TKovaServerList>(std::make_unique<switch_engine::ClientServerMessageHandler>());
    switch_engine::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<switch_engine::RemoteServersRequestService> requests;
    std::unique_ptr<switch_engine::ClientEngine> engine;
    std::shared_ptr<switch_engine::ClientMediaService> service;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    SwitchScreen screen;
    QWidget bareWindow;
    std::vector<VideoWidget*> bare;  // Children of bareWindow.
    int barePanels = 0;  // The widgets the reference streams into.
    QWidget demoWindow;
    QWidget* demoHolder4 = nullptr;  // Children of demoWindow, holding the demonstration layouts' widgets.
    QWidget* demoHolder16 = nullptr;
    std::vector<VideoWidget*> demoBare4;
    std::vector<VideoWidget*> demoBare16;
    std::vector<std::shared_ptr<switch_engine::TDeviceViewer>> bareViewers;
};

SwitchWorld& switchWorld()
{
    // Taken down when the benchmarks have run, while the libraries' statics live: left to the end of the
    // process its engine threads went on rendering while those statics went, and at exit Qt's own thread
    // storage, made after an exit handler, was gone before the handler deleted the windows.
    static SwitchWorld* world = [] {
        auto* made = new SwitchWorld;
        vexor::bench::atEndOfBenchmarks([] {
            delete world;
            world = nullptr;
        });
        return made;
    }();
    return *world;
}

// A fresh process's first layout of that many live panels (each run alone in its own process).
void LayoutSwitchCold(benchmark::State& state)
{
    SwitchWorld& world = switchWorld();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const int panels = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!world.showLayout(switchLayoutName('A', panels))) {
            state.SkipWithError("the panels did not paint");
            return;
        }
    }
}

// A fresh process's first cameras into as many bare widgets (each run alone in its own process).
void BareViewersSwitchCold(benchmark::State& state)
{
    SwitchWorld& world = switchWorld();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    world.arrangeBare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!world.startBare(1)) {
            state.SkipWithError("the widgets did not paint");
            return;
        }
    }
}

// Warm switches, interleaved: the candidate from layout B to A, the reference from the cameras of B to those
// of A in the bare widgets.
void LayoutSwitchWarm(benchmark::State& state)
{
    SwitchWorld& world = switchWorld();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const int panels = static_cast<int>(state.range(0));
    const std::string a = switchLayoutName('A', panels);
    const std::string b = switchLayoutName('B', panels);
    // Both sides once, so that neither pays for first use.
    if (!world.showLayout(a) || !world.showLayout(b)) {
        state.SkipWithError("the panels did not paint");
        return;
    }
    // The bare widgets as large as the panels' pictures: a panel's border leaves its picture 2 pixels
    // narrower and lower than its rectangle, and bare widgets of the whole rectangle took, at 4 panels over
    // 1280 x 720, the cameras' 640 x 360 pictures unscaled, a conversion alone where every panel scales.
    const std::vector<QSize> sizes = world.shownVideoSizes(b);
    world.clearScreen();
    world.arrangeBare(panels, sizes);
    if (!world.startBare(1 + panels) || !world.startBare(1)) {
        state.SkipWithError("the widgets did not paint");
        return;
    }
    world.releaseBare();
    for (auto _ : state) {
        double candidate = 0;
        double reference = 0;
        for (int round = 0; round < kSwitchWarmRounds; ++round) {
            bool painted = world.showLayout(b);
            double began = switchProcessSeconds();
            painted = painted && world.showLayout(a);
            candidate += switchProcessSeconds() - began;
            world.clearScreen();
            painted = painted && world.startBare(1 + panels);
            began = switchProcessSeconds();
            painted = painted && world.startBare(1);
            reference += switchProcessSeconds() - began;
            world.releaseBare();
            if (!painted) {
                state.SkipWithError("a switch did not paint");
                return;
            }
        }
        state.counters["candidate_ms"] = candidate * 1e3 / kSwitchWarmRounds;
        state.counters["reference_ms"] = reference * 1e3 / kSwitchWarmRounds;
        state.counters["cpu_ratio"] = candidate / reference;
        state.counters["layout_ms_per_panel"] = (candidate - reference) * 1e3 / kSwitchWarmRounds / panels;
    }
    world.arrangeBare(0);
}

// The demonstration site's switch, interleaved: the candidate from "Demo 2x2" to "Demo 16" and back, the
// reference the same cameras into the bare 4 x 4 widgets and back into the bare 2 x 2.
void LayoutSwitchDemo2x2And16(benchmark::State& state)
{
    SwitchWorld& world = switchWorld();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    // Both sides once, so that neither pays for first use.
    if (!world.showLayout("Demo 2x2") || !world.showLayout("Demo 16")) {
        state.SkipWithError("the panels did not paint");
        return;
    }
    // The bare widgets as large as the panels' pictures (see LayoutSwitchWarm).
    world.sizeDemoBare(world.demoBare4, world.shownVideoSizes("Demo 2x2"));
    world.sizeDemoBare(world.demoBare16, world.shownVideoSizes("Demo 16"));
    world.clearScreen();
    if (!world.startDemoBare(2) || !world.startDemoBare(4)) {
        state.SkipWithError("the widgets did not paint");
        return;
    }
    world.releaseBare();
    world.hideDemoBare();
    for (auto _ : state) {
        double candidate = 0;
        double reference = 0;
        for (int round = 0; round < kSwitchWarmRounds; ++round) {
            double began = switchProcessSeconds();
            bool painted = world.showLayout("Demo 2x2") && world.showLayout("Demo 16");
            candidate += switchProcessSeconds() - began;
            world.clearScreen();
            began = switchProcessSeconds();
            painted = painted && world.startDemoBare(2) && world.startDemoBare(4);
            reference += switchProcessSeconds() - began;
            world.releaseBare();
            world.hideDemoBare();
            if (!painted) {
                state.SkipWithError("a switch did not paint");
                return;
            }
        }
        state.counters["candidate_ms"] = candidate * 1e3 / (2 * kSwitchWarmRounds);
        state.counters["reference_ms"] = reference * 1e3 / (2 * kSwitchWarmRounds);
        state.counters["cpu_ratio"] = candidate / reference;
    }
}

}  // namespace

BENCHMARK(LayoutSwitchCold)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BareViewersSwitchCold)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(LayoutSwitchWarm)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(LayoutSwitchDemo2x2And16)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
