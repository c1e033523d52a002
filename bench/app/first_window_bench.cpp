// The first window: from the Return on the password to four live pictures on the screen.
// - Candidate: the built client ("VexorClient -demo") against the demonstration site on Xvfb, typed into as a
//   person types (tests/app_road/app_road.h): the client's own CPU time from the Return on the password to
//   the moment every panel of "Demo 2x2" has drawn a picture (its log line), once the road has seen that
//   screen.
// - Reference: the least that needs, in this process against the same site: one recording-server session
//   logging in with the same user and password (the login service at 443, then the NVPacket login through
//   the site's TLS front), its settings and device list, and the four cameras started through the media
//   service into four video widgets until each has painted a picture: the process's CPU time over those
//   steps. The engine, the media service and the window exist before, as the client's do before the Return;
//   the window shows in the interval, as the client's monitor window does.
// Both run in the benchmark's network namespace, where the site takes the ports an installation has; each
// repetition starts a site of its own, which is not counted.
#include "bench/bench_offscreen_app.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/stream_request_pass.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "tests/app_road/app_road.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/demo_site_process.h"

#include <QGridLayout>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace kcc = vms_common::kova_core_client;

constexpr int kFirstWindowCameras = 4;

double firstWindowProcessCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The programs of this build, wherever the benchmark is started from.
void firstWindowFindBuild()
{
    setenv("VEXOR_BINARY_DIR", VEXOR_BENCH_BINARY_DIR, 0);
}

void BM_FirstWindowFromReturn(benchmark::State& state)
{
    firstWindowFindBuild();
    vexor::road::RoadOptions options;
    options.compare = false;
    for (auto _ : state) {
        const nlohmann::json report = vexor::road::roadBody(options);
        if (report.value("stoppedAt", std::string("?")) != "" || !report.contains("clientCpuSecondsToPictures")) {
            state.SkipWithError(("the road stopped: " + report.value("stoppedAt", std::string("?")) + ", " +
                                 report.value("why", std::string()))
                                    .c_str());
            return;
        }
        // The client's own lines: from its start to the login window (with the threads it had then), and
        // from the Return to the monitor window and to every picture.
        const nlohmann::json& startup = report["startup"];
        for (const char* key : {"loginWindowMs", "threadsAtLoginWindow", "monitorWindowMs", "picturesMs"}) {
            if (!startup.contains(key)) {
                state.SkipWithError(("the client did not log its start-up waits: " + startup.dump()).c_str());
                return;
            }
        }
        // The interval ends where the reference's ends: the moment the last picture drew, as the client logs it
        // with the CPU seconds it spent since the Return. The road sees that screen only at its next grab of the
        // X server (about a quarter of a second later on a busy machine), while the client goes on decoding and
        // drawing its four streams: that video is not the first window's work, and the reference stops at its
        // paints. (The process's clock ticks of /proc count in hundredths, too coarse for a tenth of a second.)
        if (!startup.contains("picturesCpuSeconds")) {
            state.SkipWithError(("the client did not log its CPU at the pictures: " + startup.dump()).c_str());
            return;
        }
        state.SetIterationTime(startup["picturesCpuSeconds"].get<double>());
        // Up to the screen the road grabbed with every picture on it.
        state.counters["cpu_to_seen_s"] = report["clientCpuSecondsToPictures"].get<double>();
        state.counters["wall_seconds"] = report.value("picturesSeconds", 0.0);
        state.counters["login_window_ms"] = startup["loginWindowMs"].get<double>();
        state.counters["threads_at_login_window"] = startup["threadsAtLoginWindow"].get<double>();
        state.counters["monitor_window_ms"] = startup["monitorWindowMs"].get<double>();
        state.counters["pictures_ms"] = startup["picturesMs"].get<double>();
    }
}
BENCHMARK(BM_FirstWindowFromReturn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstWindowBareSession(benchmark::State& state)
{
    firstWindowFindBuild();
    benchOffscreenApplication("first_window_bench");
    for (auto _ : state) {
        vexor::test::DemoSiteProcess site({"--default-ports"});
        if (!site.ok()) {
            state.SkipWithError(("the site did not start: " + site.output()).c_str());
            return;
        }
        vexor::test::ScopedEnv trust("SSL_CERT_FILE", site.authorityFile().c_str());
        vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
        kcc::TKovaServerList servers(std::make_unique<kcc::ClientServerMessageHandler>());
        kcc::RemoteServersRequestService requests(servers);
        kcc::ClientEngine engine(3);
        auto service = std::make_shared<kcc::ClientMediaService>(engine, 0, requests);
        QWidget window;
        window.resize(vexor::road::kRoadScreenWidth, vexor::road::kRoadScreenHeight);
        auto* grid = new QGridLayout(&window);
        std::array<VideoWidget*, kFirstWindowCameras> widgets{};
        for (int n = 0; n < kFirstWindowCameras; ++n) {
            widgets[static_cast<size_t>(n)] = new VideoWidget(&window);
            grid->addWidget(widgets[static_cast<size_t>(n)], n / 2, n % 2);
        }
        // The window is made before, as the client's monitor window is before the Return, and shown in the
        // interval, as the client shows that window only once the login has succeeded: its first show, layout
        // and paint are the work of both sides.
        const double before = firstWindowProcessCpu();
        window.show();
        auto owned = std::make_unique<kcc::TKovaServer>();
        kcc::TKovaServer* session = owned.get();
        session->SetHost(site.recorderHost());
        session->SetPorts(site.recorderCommandPort(), site.recorderStreamPort());
        session->SetClientIdentity(77, "Bench desk");
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(owned.release());
        }
        const bool loggedIn = session->Connection().Connect(
            std::make_unique<vms_common::network::DefaultAuthenticator>("demo", "demo", "", 2),
            vms_common::network::NVMessageClient::LoggedIn);
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupDeviceList);
        const bool listed = loggedIn && QTest::qWaitFor(
                                            [&] {
                                                const uint64_t id = session->ServerId();
                                                return id != 0 && requests.hasDevice(id, kFirstWindowCameras);
                                            },
                                            60000);
        std::array<std::shared_ptr<kcc::TDeviceViewer>, kFirstWindowCameras> viewers{};
        if (listed) {
            const std::shared_ptr<kcc::StreamRequestGuard> pass = service->streamRequestGuard();
            for (int n = 0; n < kFirstWindowCameras; ++n) {
                VideoWidget* widget = widgets[static_cast<size_t>(n)];
                vms_common::kova_core::StreamRequest request;
                request.serverId = session->ServerId();
                request.id = n + 1;
                request.deviceId = n + 1;
                request.width = widget->width();
                request.height = widget->height();
                request.displayType = 1;
                request.playbackStreamType = 0;
                request.playback = false;
                request.stream = -1;
                request.bitmapOutput = createWinGDIOutput(widget);
                viewers[static_cast<size_t>(n)] = service->start(request);
            }
        }
        const bool painted = listed && QTest::qWaitFor(
                                           [&] {
                                               for (VideoWidget* widget : widgets) {
                                                   if (widget->framePaintCount() == 0) {
                                                       return false;
                                                   }
                                               }
                                               return true;
                                           },
                                           60000);
        state.SetIterationTime(firstWindowProcessCpu() - before);
        for (std::shared_ptr<kcc::TDeviceViewer>& viewer : viewers) {
            viewer.reset();
        }
        servers.StopAll();
        if (!painted) {
            state.SkipWithError(listed ? "the widgets painted no picture" : "no login or no device list");
            return;
        }
    }
}
BENCHMARK(BM_FirstWindowBareSession)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
