// Recorded playback at speed 6 (as fast as pictures come) through the whole client road: a session logged
// in to the recording-server stand-in, the request service, the media service and the engine with its
// playback synchroniser, decode, render and a panel, the stand-in answering every picture request from a
// scripted recording of 1000 MJPEG pictures made by ffmpeg (320 x 240). Reference: the stand-in's bare
// answer rate, the same requests sent one at a time through the same session and request service and
// their answers taken as they arrive, with no engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/client_audio/audio_outputs.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/thread_scheduling.h"
#include "tests/fakes/ignoring_server_message_handler.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_server_link.h"

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingScript;
using vexor::test::RecordingServerLink;
using namespace vms_common::kova_core_client;

constexpr uint64_t playbackBenchServer = 4242;
constexpr int32_t playbackBenchCamera = 2;
constexpr size_t playbackBenchPictures = 1000;

// 50 JPEG pictures of 320 x 240 made by ffmpeg, over and over.
std::vector<RecordingScript::Coded> playbackBenchPictureList()
{
    static std::vector<RecordingScript::Coded> pictures;
    if (pictures.empty()) {
        const std::string file =
            vexor::test::media::ffmpegFile("/usr/bin/ffmpeg", "bench_playback.mjpeg",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50",
                                            "-c:v", "mjpeg", "-q:v", "3", "-f", "mjpeg"});
        std::string stream;
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::vector<RecordingScript::Coded> clip;
        size_t start = stream.find("\xff\xd8\xff");
        while (start != std::string::npos) {
            const size_t next = stream.find("\xff\xd8\xff", start + 3);
            clip.push_back({0, true, stream.substr(start, (next == std::string::npos ? stream.size() : next) - start)});
            start = next;
        }
        for (size_t i = 0; !clip.empty() && i < playbackBenchPictures; ++i) {
            pictures.push_back(clip[i % clip.size()]);
        }
    }
    return pictures;
}

// The time all of the process's threads ran and waited for a core so far, in seconds. Every thread of both
// benchmarks' chains (the stand-in's, the session's, the engine's) lives from before the timed part until
// after it, so the difference of two readings is theirs.
std::pair<double, double> playbackScheduling()
{
    return vexor::test::threadScheduling("/proc/self/task");
}

// A rate in real time is the load's as much as the code's where the threads of its chain of hops (each
// picture wakes the stand-in, the session's network thread and, on one side, the engine) wait for a core:
// the share of their runnable time they waited, over the timed part.
class PlaybackRunQueueWait {
public:
    void start() { start_ = playbackScheduling(); }
    void stop()
    {
        const std::pair<double, double> end = playbackScheduling();
        ran_ += end.first - start_.first;
        waited_ += end.second - start_.second;
    }
    void report(benchmark::State& state) const
    {
        state.counters["runqueue_wait_share"] = ran_ + waited_ > 0 ? waited_ / (ran_ + waited_) : 0;
    }

private:
    std::pair<double, double> start_{0, 0};
    double ran_ = 0;
    double waited_ = 0;
};

// Swallows the session's posts (no UI thread here).
class PlaybackBenchPoster : public MessagePoster {
public:
    PlaybackBenchPoster() { setMessagePoster(this); }
    ~PlaybackBenchPoster() override { setMessagePoster(nullptr); }
    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(code);
        }
        changed.notify_all();
        return true;
    }
    bool postObject(int, const std::shared_ptr<void>&, bool) override { return true; }
    bool waitFor(int code)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
};

using PlaybackBenchSilentAudio = vexor::fakes::SilentAudioOutput;

class PlaybackBenchHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

class PlaybackBenchPanel : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const vms_common::graphics::RyxBitmap&) override { ++drawn; }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }
    std::atomic<int> drawn{0};

private:
    PlaybackBenchHandle handle_;
};

// Counts the recorded pictures that arrive, for the bare reference.
class PlaybackBenchCounter : public vexor::fakes::IgnoringServerMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket& picture, int kind) override
    {
        if (kind != 2) {
            return;
        }
        double next = 0;
        const vms_common::network::NVItem* field = picture.findItem(0x4001000A);
        if (field != nullptr && field->data != nullptr && field->size >= 8) {
            std::memcpy(&next, field->data, 8);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++arrived;
            nextTime = next;
        }
        changed.notify_all();
    }

    // The next picture's time of the answer that made count; 0 on time-out.
    double waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= count; })) {
            return 0;
        }
        return nextTime;
    }

    std::mutex mutex;
    std::condition_variable changed;
    size_t arrived = 0;
    double nextTime = 0;
};

// The stand-in with its recording and a session logged in to it, known to a server list and a request
// service.
struct PlaybackBenchRig {
    PlaybackBenchRig()
    {
        NvRecordingServer::Options options;
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        server = std::make_unique<NvRecordingServer>(options);
        link = std::make_unique<RecordingServerLink>(*server);
        script = std::make_unique<RecordingScript>(*server);
        // Ten minutes back, where playback starts, and a little after it.
        start = kova::TDateTime::nowUtc().value() - 590.0 / 86400.0;
        script->setFrames(playbackBenchCamera, RecordingScript::framesFrom(playbackBenchPictureList(), start, 0.04));
        link->state.uniqueId = std::to_string(playbackBenchServer);
        link->state.managementAddress = "127.0.0.1";
        link->state.cameras = {{playbackBenchCamera, "Yard", "10.0.0.2", false}};
        link->answerStartupRequests();
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        auto owned = std::make_unique<TKovaServer>();
        session = owned.get();
        session->SetHost("127.0.0.1");
        session->SetPorts(server->commandPort(), server->streamPort());
        session->SetClientIdentity(77, "Bench desk");
        servers->AddServer(owned.release());
        ready =
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        // The settings, the device list and the stream connection (the pictures' way back) registered.
        ready = ready && posts.waitFor(24) && posts.waitFor(3) &&
                server->waitForPacket(0x20020001, std::chrono::seconds(10)).has_value();
        requests = std::make_unique<RemoteServersRequestService>(*servers);
    }
    ~PlaybackBenchRig()
    {
        requests.reset();
        servers->StopAll();
    }

    PlaybackBenchPoster posts;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<RecordingScript> script;
    std::unique_ptr<TKovaServerList> servers =
        std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
    TKovaServer* session = nullptr;
    std::unique_ptr<RemoteServersRequestService> requests;
    double start = 0;
    bool ready = false;
};

// The engine: speed 6 from ten minutes back until the empty answer past the recording's end stops it.
void BM_PlaybackSpeedSixThroughTheEngine(benchmark::State& state)
{
    PlaybackRunQueueWait scheduling;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<PlaybackBenchRig>();
        if (!rig->ready || playbackBenchPictureList().size() != playbackBenchPictures) {
            state.SkipWithError("stand-in or clip not ready");
            return;
        }
        auto engine = std::make_unique<ClientEngine>(2);
        engine->audioOutputFactory = [] { return std::make_unique<PlaybackBenchSilentAudio>(); };
        auto media = std::make_unique<ClientMediaService>(*engine, 0, *rig->requests);
        vms_common::kova_core::StreamRequest request;
        request.serverId = playbackBenchServer;
        request.deviceId = playbackBenchCamera;
        request.displayType = 2;
        request.id = 1;
        request.playbackStreamType = 1;
        auto panel = std::make_unique<PlaybackBenchPanel>();
        PlaybackBenchPanel* drawn = panel.get();
        request.bitmapOutput = std::move(panel);
        request.width = 320;
        request.height = 240;
        std::shared_ptr<TDeviceViewer> viewer = media->start(request);
        std::shared_ptr<TPlaybackSynchronizer> sync = engine->findPlaybackSynchronizer(1);
        std::mutex mutex;
        std::condition_variable stopped;
        bool running = true;
        sync->playingChanged = [&](bool playing) {
            if (!playing) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    running = false;
                }
                stopped.notify_all();
            }
        };
        sync->setSpeed(6);
        // Read outside the timed part: a reading opens a file a thread.
        scheduling.start();
        state.ResumeTiming();

        sync->startPlayback();
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!stopped.wait_for(lock, std::chrono::seconds(60), [&] { return !running; })) {
                state.SkipWithError("playback did not end");
                sync->playingChanged = nullptr;
                return;
            }
        }
        viewer->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() +
                                                                      std::chrono::seconds(60));

        state.PauseTiming();
        scheduling.stop();
        state.counters["drawn"] = drawn->drawn.load();
        state.counters["requests"] = static_cast<double>(rig->script->requests().size());
        sync->playingChanged = nullptr;
        viewer.reset();
        media.reset();
        engine.reset();
        rig.reset();
        state.ResumeTiming();
    }
    scheduling.report(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * playbackBenchPictures));
}
BENCHMARK(BM_PlaybackSpeedSixThroughTheEngine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();

// The reference: the same requests one at a time, each answer taken as it arrives, no engine.
void BM_StandInBareAnswerRate(benchmark::State& state)
{
    PlaybackRunQueueWait scheduling;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<PlaybackBenchRig>();
        if (!rig->ready || playbackBenchPictureList().size() != playbackBenchPictures) {
            state.SkipWithError("stand-in or clip not ready");
            return;
        }
        auto counter = std::make_shared<PlaybackBenchCounter>();
        auto subscription = rig->requests->subscribeMessages(counter);
        scheduling.start();
        state.ResumeTiming();

        ImageRequest asked;
        asked.location = 1;
        asked.deviceId = playbackBenchCamera;
        asked.streamType = 1;
        asked.viewerState = 1;
        asked.dateTime = kova::TDateTime(rig->start - 10.0 / 86400.0);
        for (size_t n = 1; n <= playbackBenchPictures + 1; ++n) {
            asked.requestNumber = static_cast<int64_t>(n);
            rig->requests->requestImage(playbackBenchServer, asked);
            const double next = counter->waitFor(n);
            if (next == 0 && n <= playbackBenchPictures) {
                if (n < playbackBenchPictures) {
                    state.SkipWithError("an answer is missing");
                    return;
                }
                break;
            }
            // The answer's own time is the one before its next picture's: ask after it.
            asked.dateTime = kova::TDateTime(rig->start + static_cast<double>(n - 1) * 0.04 / 86400.0);
        }

        state.PauseTiming();
        scheduling.stop();
        subscription.reset();
        rig.reset();
        state.ResumeTiming();
    }
    scheduling.report(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * playbackBenchPictures));
}
BENCHMARK(BM_StandInBareAnswerRate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();

}  // namespace
