// Recorded video end to end: a session logged in to the recording-server stand-in, the request service,
// the media service and the client engine with its playback and flashback synchronisers, viewers with one
// panel each. The stand-in answers each recorded-picture request from a scripted recording made of real
// ffmpeg clips (a predictive H.264 camera and an MJPEG camera); the synchronisers run on a clock the test
// moves, their delayed work on their own strands. A panel's pictures are told apart by comparing them with
// ffmpeg's own decoding of the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/client_audio/audio_outputs.h"
#include "common/devices/dome/dome_network.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/recorded_video/playback/flashback_synchronizer.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/fakes/ignoring_server_message_handler.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_capture_support.h"
#include "tests/peers/recording_script.h"
#include "tests/recorded_video/playback_sync_support.h"
#include "tests/server_link/client_test_support.h"

namespace {

namespace m = vexor::test::media;
using namespace vexor::test;
using vexor::test::playback::drainStrand;
using vms_common::core::StrandExecutionContext;
using vms_common::kova_core_client::ClientEngine;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RemoteServersRequestService;
using vms_common::kova_core_client::SynchronizerClock;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::kova_core_client::TPlaybackSynchronizer;
using vms_common::kova_core_client::ViewerItem;

constexpr uint64_t recServerId = 4242;
constexpr int32_t recH264 = 1;
constexpr int32_t recMjpeg = 2;
constexpr int32_t recGroup = 1;
constexpr double recMs = 1.0 / 86400000.0;
// The recording starts here; the clock stands ten minutes later, where playback starts from.
constexpr double recBase = 46000.25;
constexpr double recNow = recBase + 600000 * recMs;
constexpr double recTolerance = 0.01 * recMs;
constexpr int recPanelWidth = 160;
constexpr int recPanelHeight = 120;

// ---- the clock

// Wall time and delayed work under the test's control for every synchroniser the engine makes: advance
// runs the work that fell due, in due order, each on its synchroniser's strand, and waits for it.
class RecRoadTime {
public:
    explicit RecRoadTime(double now) : now_(now) {}

    std::shared_ptr<SynchronizerClock> clockFor(const std::shared_ptr<StrandExecutionContext>& strand);

    double now()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    std::vector<int64_t> delays()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return delays_;
    }
    // Waits until more than count delays were asked for, or the condition holds (at most 10 s).
    bool waitForDelayOr(size_t count, const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return delays_.size() > count || condition(); });
    }
    // Wakes waitForDelayOr to look at its condition again.
    void poke() { changed_.notify_all(); }

    void advance(double ms)
    {
        double end = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end = now_ + ms * recMs;
        }
        for (;;) {
            Work work;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto due = std::min_element(pending_.begin(), pending_.end(), [](const Work& a, const Work& b) {
                    return a.due < b.due || (a.due == b.due && a.order < b.order);
                });
                // Day counts near 46000 carry about 1 µs of rounding.
                if (due == pending_.end() || due->due > end + 1e-9) {
                    now_ = end;
                    return;
                }
                now_ = std::max(now_, due->due);
                work = std::move(*due);
                pending_.erase(due);
            }
            auto ran = std::make_shared<std::promise<void>>();
            std::future<void> done = ran->get_future();
            work.strand->post([function = std::move(work.function), ran] {
                function();
                ran->set_value();
            });
            ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        }
    }

private:
    friend class RecRoadClock;
    struct Work {
        double due = 0;
        uint64_t order = 0;
        uint64_t clock = 0;
        std::shared_ptr<StrandExecutionContext> strand;
        std::function<void()> function;
    };

    void add(uint64_t clock, const std::shared_ptr<StrandExecutionContext>& strand, std::chrono::milliseconds delay,
             std::function<void()> function)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(
                {now_ + static_cast<double>(delay.count()) * recMs, order_++, clock, strand, std::move(function)});
            delays_.push_back(delay.count());
        }
        changed_.notify_all();
    }
    // A clock's work that has not run never will.
    void forget(uint64_t clock)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(
            std::remove_if(pending_.begin(), pending_.end(), [clock](const Work& w) { return w.clock == clock; }),
            pending_.end());
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    double now_;
    uint64_t order_ = 0;
    uint64_t clocks_ = 0;
    std::vector<Work> pending_;
    std::vector<int64_t> delays_;
};

class RecRoadClock : public SynchronizerClock {
public:
    RecRoadClock(RecRoadTime& time, uint64_t id, std::shared_ptr<StrandExecutionContext> strand)
        : time_(time), id_(id), strand_(std::move(strand))
    {
    }
    ~RecRoadClock() override { time_.forget(id_); }
    kova::TDateTime nowUtc() override { return kova::TDateTime(time_.now()); }
    void runAfter(std::chrono::milliseconds delay, std::function<void()> function) override
    {
        time_.add(id_, strand_, delay, std::move(function));
    }

private:
    RecRoadTime& time_;
    const uint64_t id_;
    std::shared_ptr<StrandExecutionContext> strand_;
};

std::shared_ptr<SynchronizerClock> RecRoadTime::clockFor(const std::shared_ptr<StrandExecutionContext>& strand)
{
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = ++clocks_;
    }
    return std::make_shared<RecRoadClock>(*this, id, strand);
}

// ---- the clips and the panels

struct RecRoadClip {
    std::vector<RecordingScript::Coded> coded;
    std::vector<std::string> reference;  // ffmpeg's decoding of each frame at the panel's size, BGR24
};

std::vector<std::string> recReference(const std::string& ffmpeg, const std::string& clip, const std::string& name)
{
    const std::string file = m::ffmpegFile(
        ffmpeg, name, {"-i", clip, "-vf", "scale=160:120:flags=bilinear", "-pix_fmt", "bgr24", "-f", "rawvideo"});
    const std::string bytes = file.empty() ? std::string() : readFile(file);
    const size_t frameBytes = static_cast<size_t>(recPanelWidth) * recPanelHeight * 3;
    std::vector<std::string> frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        frames.push_back(bytes.substr(at, frameBytes));
    }
    return frames;
}

// 50 frames of 320 x 240, intra frames every 10th, no B-frames.
const RecRoadClip& recH264Clip(const std::string& ffmpeg)
{
    static const RecRoadClip clip = [&ffmpeg] {
        RecRoadClip made;
        const std::string file =
            m::ffmpegFile(ffmpeg, "road_playback.h264",
                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50", "-c:v", "libx264",
                           "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        if (file.empty()) {
            return made;
        }
        for (const auto& frame : m::splitH264(readFile(file))) {
            made.coded.push_back(
                {frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
        }
        made.reference = recReference(ffmpeg, file, "road_playback_h264.bgr");
        return made;
    }();
    return clip;
}

// 50 JPEG pictures of 320 x 240.
const RecRoadClip& recMjpegClip(const std::string& ffmpeg)
{
    static const RecRoadClip clip = [&ffmpeg] {
        RecRoadClip made;
        const std::string file = m::ffmpegFile(ffmpeg, "road_playback.mjpeg",
                                               {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50",
                                                "-c:v", "mjpeg", "-q:v", "3", "-f", "mjpeg"});
        if (file.empty()) {
            return made;
        }
        const std::string stream = readFile(file);
        size_t start = stream.find("\xff\xd8\xff");
        while (start != std::string::npos) {
            const size_t next = stream.find("\xff\xd8\xff", start + 3);
            made.coded.push_back(
                {0, true, stream.substr(start, (next == std::string::npos ? stream.size() : next) - start)});
            start = next;
        }
        made.reference = recReference(ffmpeg, file, "road_playback_mjpeg.bgr");
        return made;
    }();
    return clip;
}

// A panel: keeps a tight BGR24 copy of every picture drawn into it.
class RecRoadPanel : public vexor::test::CapturingOutput {
public:
    // The clip frame each drawn picture is nearest to.
    std::vector<int> shown(const std::vector<std::string>& reference)
    {
        std::vector<std::string> frames;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames = this->frames;
        }
        std::vector<int> indexes;
        for (const std::string& frame : frames) {
            int best = -1;
            uint64_t bestDistance = UINT64_MAX;
            for (size_t i = 0; i < reference.size(); ++i) {
                if (reference[i].size() != frame.size()) {
                    continue;
                }
                uint64_t distance = 0;
                for (size_t b = 0; b < frame.size(); ++b) {
                    distance += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<uint8_t>(frame[b])) -
                                                               static_cast<uint8_t>(reference[i][b])));
                }
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(i);
                }
            }
            indexes.push_back(best);
        }
        return indexes;
    }
};

using RecRoadSilentAudio = vexor::fakes::SilentAudioOutput;

// Values a callback reports from the engine's threads, waited for by the test.
template <typename T>
class RecRoadReports {
public:
    // Wakes the waiter while holding the lock: once it has seen the value, the reporter may go at once.
    void add(T value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.push_back(std::move(value));
        changed_.notify_all();
    }
    std::vector<T> values()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    bool waitFor(const std::function<bool(const std::vector<T>&)>& condition)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return condition(values_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
};

double recAt(double ms)
{
    return recBase + ms * recMs;
}

// ---- the fixture

class RecordedRoad_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string found = findProgram("ffmpeg");
        if (found.empty()) {
            if (runningInCi()) {
                FAIL() << "required program missing: ffmpeg";
            }
            GTEST_SKIP() << "program not installed: ffmpeg";
        }
        ffmpeg = found;
        ASSERT_EQ(recH264Clip(ffmpeg).coded.size(), 50u) << "ffmpeg made no H.264 clip (libx264 missing?)";
        ASSERT_EQ(recH264Clip(ffmpeg).reference.size(), 50u);
        ASSERT_EQ(recMjpegClip(ffmpeg).coded.size(), 50u);
        ASSERT_EQ(recMjpegClip(ffmpeg).reference.size(), 50u);
        // Camera 1 from 100 ms, camera 2 from 120 ms, 40 ms apart: by frame time they take turns.
        script.setFrames(recH264, RecordingScript::framesFrom(recH264Clip(ffmpeg).coded, recAt(100), 0.04));
        script.setFrames(recMjpeg, RecordingScript::framesFrom(recMjpegClip(ffmpeg).coded, recAt(120), 0.04));

        link.state.uniqueId = std::to_string(recServerId);
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{recH264, "Gate", "10.0.0.1", false}, {recMjpeg, "Yard", "10.0.0.2", false}};
        link.answerStartupRequests();
        std::unique_ptr<TKovaServer> owned = makeLinkSession(server);
        session = owned.get();
        servers->AddServer(owned.release());
        ASSERT_TRUE(loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        // The settings (the session knows its server id), then the device list.
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_TRUE(posts.waitFor(3));
        ASSERT_EQ(session->ServerId(), recServerId);
        // Pictures come back on the stream connection: it must have registered before the first request.
        ASSERT_TRUE(server.waitForPacket(0x20020001, 10s).has_value());
        requests = std::make_unique<RemoteServersRequestService>(*servers);
        ASSERT_TRUE(requests->hasDevice(recServerId, recMjpeg));

        engine = std::make_unique<ClientEngine>(2);
        engine->audioOutputFactory = [] { return std::make_unique<RecRoadSilentAudio>(); };
        engine->synchronizerClockFactory = [this](const std::shared_ptr<StrandExecutionContext>& strand) {
            return time.clockFor(strand);
        };
        media = std::make_unique<ClientMediaService>(*engine, 0, *requests);
    }

    void TearDown() override
    {
        if (!engine) {
            return;
        }
        engine->edgeRecordingImageSynchronizer()->setEdgeImageReady(nullptr);
        if (std::shared_ptr<TPlaybackSynchronizer> sync = engine->findPlaybackSynchronizer(recGroup)) {
            sync->dateTimeChanged = nullptr;
            sync->playingChanged = nullptr;
            sync->stopPlayback();
        }
        // Delayed releases go back to their viewers before the viewers wait for their pictures.
        time.advance(30000);
        script.setHolding(false);
        viewers.clear();
        media.reset();
        engine.reset();
        requests.reset();
        servers->StopAll();
    }

    // A viewer of the camera with one panel, through the media service.
    RecRoadPanel* open(int32_t deviceId, int32_t displayType = 2, int32_t group = recGroup)
    {
        vms_common::kova_core::StreamRequest request;
        request.serverId = recServerId;
        request.deviceId = deviceId;
        request.displayType = displayType;
        request.id = group;
        request.playbackStreamType = displayType == 12 ? 2 : 1;
        auto panel = std::make_unique<RecRoadPanel>();
        RecRoadPanel* raw = panel.get();
        request.bitmapOutput = std::move(panel);
        request.width = recPanelWidth;
        request.height = recPanelHeight;
        std::shared_ptr<TDeviceViewer> viewer = media->start(request);
        EXPECT_TRUE(viewer);
        if (!viewer) {
            return nullptr;
        }
        {
            // The picture alone is compared: no on-screen bar over it.
            vms_common::kova_core_client::TDisplayContextList& contexts = viewer->engine()->displayContexts();
            kova::TWriteLocker writer(*contexts.lock);
            if (auto* item = contexts.find(raw->handle())) {
                item->viewerFlags &= ~8;
            }
        }
        viewers.push_back(viewer);
        return raw;
    }
    std::shared_ptr<TPlaybackSynchronizer> sync() { return engine->findPlaybackSynchronizer(recGroup); }
    // Waits for the camera's next request and answers it.
    bool answer(int32_t deviceId) { return script.waitForHeld(deviceId, 10s) && script.answerNext(deviceId); }
    bool answerEmpty(int32_t deviceId, double nextTime)
    {
        return script.waitForHeld(deviceId, 10s) && script.answerNextEmpty(deviceId, nextTime);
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
    // The requests as the stand-in saw them, for failure messages.
    std::string describeRequests()
    {
        std::string text;
        for (const RecordingScript::Request& r : script.requests()) {
            text += std::to_string(r.requestNumber) + ":" + std::to_string(r.deviceId) + "/" +
                    std::to_string(r.location) + "@" + std::to_string((r.time - recBase) / recMs) +
                    (r.answered ? " " : "(held) ");
        }
        return text;
    }
    const std::vector<std::string>& h264Frames() { return recH264Clip(ffmpeg).reference; }
    const std::vector<std::string>& mjpegFrames() { return recMjpegClip(ffmpeg).reference; }

    std::string ffmpeg;
    ScopedLogCapture capture;  // before the sessions' threads start
    PostRecorder posts;
    RecRoadTime time{recNow};
    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    RecordingScript script{server};
    std::unique_ptr<TKovaServerList> servers =
        std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
    TKovaServer* session = nullptr;  // owned by the list
    std::unique_ptr<RemoteServersRequestService> requests;
    std::unique_ptr<ClientEngine> engine;
    std::unique_ptr<ClientMediaService> media;
    std::vector<std::shared_ptr<TDeviceViewer>> viewers;
    // What the engine's callbacks report; members, so that a callback still running after a test body
    // has ended finds them (the callbacks are cleared before they go).
    RecRoadReports<double> reported;
    RecRoadReports<bool> playing;
    RecRoadReports<std::pair<double, double>> delivered;  // edge pictures: (frame time, requested time)
};

TEST_F(RecordedRoad_peer, TwoCamerasTakeTurnsByFrameTimeWithRunningRequestNumbers)
{
    RecRoadPanel* h264 = open(recH264);
    RecRoadPanel* mjpeg = open(recMjpeg);
    ASSERT_TRUE(h264 && mjpeg);
    sync()->dateTimeChanged = [this](const kova::TDateTime& t) { reported.add(t.value()); };
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();

    // Both cameras are asked for their first picture after the start, ten minutes back.
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    ASSERT_TRUE(answer(recH264));
    // Camera 1 is held until camera 2 has a picture too.
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(answer(recMjpeg)) << round;
        ASSERT_TRUE(answer(recH264)) << round;
    }
    // Releases alternate: 100, 120, 140... ms.
    ASSERT_TRUE(reported.waitFor([](const std::vector<double>& v) { return v.size() >= 8; }));
    const std::vector<double> times = reported.values();
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(times[i], recAt(100.0 + 20.0 * static_cast<double>(i)), recTolerance) << i;
    }
    // Each panel shows its camera's pictures in order, decoded from the clips.
    ASSERT_TRUE(h264->waitFor(4));
    ASSERT_TRUE(mjpeg->waitFor(4));
    const std::vector<int> h264Shown = h264->shown(h264Frames());
    const std::vector<int> mjpegShown = mjpeg->shown(mjpegFrames());
    EXPECT_EQ(std::vector<int>(h264Shown.begin(), h264Shown.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(mjpegShown.begin(), mjpegShown.begin() + 4), (std::vector<int>{0, 1, 2, 3}));

    // The requests as the stand-in read them: numbers run on across both cameras, each asks for the first
    // picture after the one it had, on the viewer's stream and group.
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_GE(sent.size(), 10u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].requestNumber, static_cast<int64_t>(i)) << i;
        EXPECT_EQ(sent[i].marker, 1) << i;
        EXPECT_EQ(sent[i].location, 1) << i;
        EXPECT_EQ(sent[i].streamType, 1) << i;
        EXPECT_EQ(sent[i].viewerState, recGroup) << i;
    }
    EXPECT_NEAR(sent[0].time, recBase, recTolerance);
    EXPECT_NEAR(sent[1].time, recBase, recTolerance);
    const std::vector<RecordingScript::Request> ofH264 = script.requestsOf(recH264);
    ASSERT_GE(ofH264.size(), 3u);
    EXPECT_NEAR(ofH264[1].time, recAt(100), recTolerance);
    EXPECT_NEAR(ofH264[2].time, recAt(140), recTolerance);
}

TEST_F(RecordedRoad_peer, AnswerOfASupersededRequestIsDropped)
{
    RecRoadPanel* panel = open(recMjpeg);
    ASSERT_TRUE(panel);
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();
    ASSERT_TRUE(script.waitForRequests(1, 10s));
    // A seek before the start's answer came: that answer is stale.
    sync()->setPlaybackDateTime(kova::TDateTime(recAt(1000)), "", 2);
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    auto& factory = viewers.back()->engine()->processFactory();
    const int64_t handedOut = factory.sequenceCounter();
    ASSERT_TRUE(answer(recMjpeg));
    ASSERT_TRUE(answer(recMjpeg));
    // The seek's picture is the first shown: the one at 1000 ms, frame 22; the stale frame 0 never was.
    ASSERT_TRUE(panel->waitFor(1));
    EXPECT_EQ(panel->shown(mjpegFrames()).front(), 22);
    EXPECT_EQ(script.requests()[1].requestNumber, 1);
    EXPECT_NEAR(script.requests()[1].time, recAt(1000), recTolerance);
    // The stale answer took no work item from the viewer's pool (a burst of commands whose answers all come
    // would else empty it, and the answer still awaited would find none): answers are handled in order, so
    // the start's was handled before the seek's, which took the one item handed out.
    EXPECT_EQ(factory.sequenceCounter(), handedOut + 1);
}

TEST_F(RecordedRoad_peer, ReversingRestartsFromThePosition)
{
    RecRoadPanel* panel = open(recMjpeg);
    ASSERT_TRUE(panel);
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();
    sync()->dateTimeChanged = [this](const kova::TDateTime& t) { reported.add(t.value()); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(answer(recMjpeg)) << i;
    }
    // Three pictures shown (120, 160 and 200 ms), the fourth asked for.
    ASSERT_TRUE(script.waitForRequests(4, 10s));
    ASSERT_TRUE(reported.waitFor([](const std::vector<double>& v) { return v.size() >= 3; }));
    const double position = sync()->playbackDateTime().value();
    EXPECT_NEAR(position, recAt(200), recTolerance);
    capture->clear();

    sync()->setSpeed(-6);
    ASSERT_TRUE(script.waitForRequests(5, 10s));
    const RecordingScript::Request back = script.requests().back();
    EXPECT_EQ(back.location, 0);
    EXPECT_NEAR(back.time, position, recTolerance);
    EXPECT_EQ(back.requestNumber, 4);
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ";StopPlayback;Operator;Live;");
    EXPECT_EQ(lines[1].rfind(";StartPlayback;Operator;Live;DateTime=", 0), 0u);
    // The forward run's last request is answered late, and dropped. Backward: the picture before the
    // position (160 ms), then the one before that.
    ASSERT_TRUE(answer(recMjpeg));
    ASSERT_TRUE(answer(recMjpeg));
    ASSERT_TRUE(script.waitForRequests(6, 10s));
    EXPECT_EQ(script.requests().back().location, 0);
    EXPECT_NEAR(script.requests().back().time, recAt(160), recTolerance);
    ASSERT_TRUE(panel->waitFor(4));
    EXPECT_EQ(panel->shown(mjpegFrames()), (std::vector<int>{0, 1, 2, 1}));
}

// Backward through an H.264 recording: a predicted picture cannot be shown (the frames it depends on come
// later), so each group is reached through its intra frame, and the step back starts at the frame before
// that intra frame. Asked again from the intra frame's own time, the same intra frame would come back for
// ever and the position would never move.
TEST_F(RecordedRoad_peer, ReverseH264StepsFromIntraFrameToIntraFrameBackToTheStart)
{
    RecRoadPanel* panel = open(recH264);
    ASSERT_TRUE(panel);
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();
    sync()->dateTimeChanged = [this](const kova::TDateTime& t) { reported.add(t.value()); };
    sync()->playingChanged = [this](bool on) { playing.add(on); };
    // Forward to frame 23 (1020 ms), a predicted frame of the group of frame 20.
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(answer(recH264)) << i;
    }
    ASSERT_TRUE(reported.waitFor([](const std::vector<double>& v) { return v.size() >= 24; }));
    ASSERT_NEAR(sync()->playbackDateTime().value(), recAt(1020), recTolerance);
    ASSERT_TRUE(script.waitForRequests(25, 10s));
    // The forward pictures are drawn (the output step keeps the last one) before the counting starts.
    viewers.back()->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() + 20s);
    const size_t forwardShown = panel->shown(h264Frames()).size();

    script.setHolding(false);
    sync()->setSpeed(-6);
    // The forward run's last request is answered late, and dropped.
    ASSERT_TRUE(script.answerNext(recH264));
    ASSERT_TRUE(playing.waitFor([](const std::vector<bool>& v) { return !v.empty() && !v.back(); }))
        << describeRequests();

    // Back from 1020 ms: the picture before (frame 22, predicted) leads to its intra frame (20, 900 ms),
    // shown; from the frame before it (19) to intra frame 10; then to intra frame 0; before it there is
    // nothing, and playback ends.
    struct Asked {
        int32_t location;
        double ms;
    };
    const Asked expected[] = {{0, 1020}, {2, 900}, {2, 860}, {2, 500}, {2, 460}, {2, 100}};
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_EQ(sent.size(), 25u + std::size(expected) + 1) << describeRequests();
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(sent[25 + i].location, expected[i].location) << i;
        EXPECT_NEAR(sent[25 + i].time, recAt(expected[i].ms), recTolerance) << i;
    }
    EXPECT_EQ(sent.back().time, 0.0);
    const std::vector<double> positions = reported.values();
    ASSERT_EQ(positions.size(), 24u + 3);
    EXPECT_NEAR(positions[24], recAt(900), recTolerance);
    EXPECT_NEAR(positions[25], recAt(500), recTolerance);
    EXPECT_NEAR(positions[26], recAt(100), recTolerance);
    // The panel shows intra frames only, going back (the output step may skip one while busy).
    viewers.back()->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() + 20s);
    const std::vector<int> all = panel->shown(h264Frames());
    const std::vector<int> backward(all.begin() + static_cast<std::ptrdiff_t>(forwardShown), all.end());
    EXPECT_FALSE(backward.empty());
    for (size_t i = 0; i < backward.size(); ++i) {
        EXPECT_EQ(backward[i] % 10, 0) << ::testing::PrintToString(backward);
        EXPECT_TRUE(i == 0 || backward[i] < backward[i - 1]) << ::testing::PrintToString(backward);
    }
}

// Speed 0 has no direction: it is no playing. Set while playing it stops playback; a start at speed 0
// asks for nothing.
TEST_F(RecordedRoad_peer, SpeedZeroStopsPlaybackAndStartsNothing)
{
    ASSERT_TRUE(open(recH264));
    sync()->playingChanged = [this](bool on) { playing.add(on); };
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();
    ASSERT_TRUE(answer(recH264));
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    sync()->setSpeed(0);
    EXPECT_FALSE(sync()->playing());
    ASSERT_TRUE(playing.waitFor([](const std::vector<bool>& v) { return !v.empty() && !v.back(); }));
    EXPECT_EQ(sync()->speed(), 0);

    sync()->startPlayback();
    EXPECT_FALSE(sync()->playing());
    // The next request is the seek's: the start sent none.
    sync()->setPlaybackDateTime(kova::TDateTime(recAt(500)), "", 2);
    ASSERT_TRUE(script.waitForRequests(3, 10s));
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_EQ(sent.size(), 3u) << describeRequests();
    EXPECT_EQ(sent[2].location, 2);
    EXPECT_NEAR(sent[2].time, recAt(500), recTolerance);
}

TEST_F(RecordedRoad_peer, SpeedNineClampsToSixOnH264)
{
    RecRoadPanel* panel = open(recH264);
    ASSERT_TRUE(panel);
    script.setHolding(true);
    sync()->setSpeed(9);
    sync()->startPlayback();
    ASSERT_TRUE(answer(recH264));
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    EXPECT_EQ(sync()->speed(), 6);
    // The next predicted frame, without a skip.
    const RecordingScript::Request next = script.requests()[1];
    EXPECT_EQ(next.location, 1);
    EXPECT_NEAR(next.time, recAt(100), recTolerance);
    ASSERT_TRUE(answer(recH264));
    ASSERT_TRUE(panel->waitFor(2));
    EXPECT_EQ(panel->shown(h264Frames()), (std::vector<int>{0, 1}));
}

TEST_F(RecordedRoad_peer, SpeedNineAsksOneSecondApartOnMjpeg)
{
    RecRoadPanel* panel = open(recMjpeg);
    ASSERT_TRUE(panel);
    script.setHolding(true);
    sync()->setSpeed(9);
    sync()->startPlayback();
    ASSERT_TRUE(answer(recMjpeg));
    ASSERT_TRUE(answer(recMjpeg));
    ASSERT_TRUE(script.waitForRequests(3, 10s));
    const std::vector<RecordingScript::Request> sent = script.requests();
    // Pictures every 40 ms: 120 ms, then the first after 1.12 s (1.16 s), then a second after that.
    EXPECT_NEAR(sent[1].time, recAt(1120), recTolerance);
    EXPECT_NEAR(sent[2].time, recAt(2160), recTolerance);
    ASSERT_TRUE(panel->waitFor(2));
    EXPECT_EQ(panel->shown(mjpegFrames()), (std::vector<int>{0, 26}));
    EXPECT_EQ(sync()->speed(), 9);
    EXPECT_TRUE(time.delays().empty());
}

// A live viewer's dome, made by the media service, sends its record through the session to the stand-in:
// command 0x401100F0 with the device id and the 44 bytes.
TEST_F(RecordedRoad_peer, ALiveViewersDomeRecordReachesTheServer)
{
    ASSERT_TRUE(open(recMjpeg, 1, 2));
    ASSERT_TRUE(viewers.back()->dome());
    viewers.back()->dome()->move(-64, 0, vms_common::dome::TZoom::ZoomStop);
    const auto received = server.waitForPacket(0x401100F0, 10s);
    ASSERT_TRUE(received.has_value());
    const vms_common::network::TNVPacket packet = received->packet();
    const auto& items = packet.items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].id, 0x00110003U);
    ASSERT_EQ(items[0].size, 4);
    EXPECT_EQ(std::vector<uint8_t>(items[0].data, items[0].data + 4), (std::vector<uint8_t>{recMjpeg, 0, 0, 0}));
    EXPECT_EQ(items[1].id, 0x40110008U);
    ASSERT_EQ(items[1].size, 44);
    EXPECT_EQ(std::vector<uint8_t>(items[1].data, items[1].data + 44),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RecordedRoad_peer, FrameWalkFromTheIntraFrameShowsOnlyTheWantedFrame)
{
    RecRoadPanel* panel = open(recH264);
    ASSERT_TRUE(panel);
    // Frame 13 (at 620 ms) is predicted; its intra frame is frame 10.
    sync()->showImagesAt(kova::TDateTime(recAt(620)), "");
    ASSERT_TRUE(panel->waitFor(1)) << describeRequests();
    const std::vector<RecordingScript::Request> sent = script.requests();
    const std::vector<double> asked = {620, 500, 540, 580, 620};
    ASSERT_EQ(sent.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(sent[i].location, 2) << i;
        EXPECT_NEAR(sent[i].time, recAt(asked[i]), recTolerance) << i;
    }
    EXPECT_NEAR(sync()->frameTimeOf(recServerId, recH264, 1).value(), recAt(620), recTolerance);

    // One frame forward: just the next one. The panel then holds the wanted frame and that one only, so
    // nothing of the walk was drawn.
    sync()->setUserName("anna");
    sync()->playFrameForward();
    ASSERT_TRUE(panel->waitFor(2));
    EXPECT_EQ(panel->shown(h264Frames()), (std::vector<int>{13, 14}));
    EXPECT_EQ(auditLines(), std::vector<std::string>{"anna;PlayFrameForward;Operator;Live"});
}

struct RecRoadStepCase {
    double nextSeconds;  // the camera's next picture after the first
    double targetSeconds;  // where the jump lands
};

class RecordedRoadStep_peer : public RecordedRoad_peer, public ::testing::WithParamInterface<RecRoadStepCase> {};

TEST_P(RecordedRoadStep_peer, StepForwardMovesAMinuteOrJumpsTheGap)
{
    const RecRoadStepCase& c = GetParam();
    const auto& coded = recMjpegClip(ffmpeg).coded;
    script.setFrames(recMjpeg, {{recAt(0), true, 0, coded[0].payload},
                                {recAt(c.nextSeconds * 1000), true, 0, coded[1].payload},
                                {recAt(c.nextSeconds * 2000), true, 0, coded[2].payload}});
    RecRoadPanel* panel = open(recMjpeg);
    ASSERT_TRUE(panel);
    sync()->showImagesAt(kova::TDateTime(recAt(0)), "");
    ASSERT_TRUE(panel->waitFor(1));
    sync()->dateTimeChanged = [this](const kova::TDateTime& t) { reported.add(t.value()); };
    sync()->playStepForward();
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    const RecordingScript::Request jump = script.requests()[1];
    EXPECT_EQ(jump.location, 2);
    EXPECT_NEAR(jump.time, recAt(c.targetSeconds * 1000), recTolerance);
    ASSERT_TRUE(reported.waitFor([](const std::vector<double>& v) { return !v.empty(); }));
    EXPECT_NEAR(reported.values()[0], recAt(c.targetSeconds * 1000), recTolerance);
    // The picture there is shown: the one at the jump's target or the last before it.
    ASSERT_TRUE(panel->waitFor(2));
    EXPECT_EQ(panel->shown(mjpegFrames()).back(), c.targetSeconds >= c.nextSeconds * 2 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Gaps, RecordedRoadStep_peer,
                         ::testing::Values(RecRoadStepCase{30, 60}, RecRoadStepCase{300, 300}));

TEST_F(RecordedRoad_peer, EmptyPictureRepeatsAForwardRequestTheServerCanStillAnswerElseStops)
{
    ASSERT_TRUE(open(recMjpeg));
    sync()->playingChanged = [this](bool on) { playing.add(on); };
    script.setHolding(true);
    sync()->setSpeed(6);
    sync()->startPlayback();
    // Nothing yet, but the server knows a later picture: the same request again.
    ASSERT_TRUE(answerEmpty(recMjpeg, recAt(5000)));
    ASSERT_TRUE(script.waitForRequests(2, 10s));
    const std::vector<RecordingScript::Request> sent = script.requests();
    EXPECT_EQ(sent[1].location, 1);
    EXPECT_EQ(sent[1].time, sent[0].time);
    EXPECT_TRUE(sync()->playing());
    // Nothing after it either: the camera stops, and with it playback.
    ASSERT_TRUE(answerEmpty(recMjpeg, 0));
    ASSERT_TRUE(playing.waitFor([](const std::vector<bool>& v) { return !v.empty() && !v.back(); }));
    EXPECT_FALSE(sync()->playing());
    EXPECT_EQ(script.requests().size(), 2u);
}

TEST_F(RecordedRoad_peer, PlaybackRunsToTheRecordingsEndAndStopsOnItsEmptyAnswer)
{
    RecRoadPanel* panel = open(recH264);
    ASSERT_TRUE(panel);
    sync()->playingChanged = [this](bool on) { playing.add(on); };
    sync()->setSpeed(6);
    sync()->startPlayback();
    ASSERT_TRUE(playing.waitFor([](const std::vector<bool>& v) { return !v.empty() && !v.back(); }))
        << describeRequests();
    // Every picture in order, then the request past the end, answered empty, ended it. A picture may
    // miss the panel when its output step is busy, never the decoder: the rest still decode right.
    // The output step keeps the last picture for a refresh: all others are back once one item is busy.
    viewers.back()->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() + 20s);
    const std::vector<int> shown = panel->shown(h264Frames());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << ::testing::PrintToString(shown);
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_EQ(sent.size(), 51u);
    EXPECT_NEAR(sent.back().time, recAt(100 + 49 * 40), recTolerance);
}

// ---- operators and screens on the UI thread while pictures arrive (run under the thread sanitizer too)

TEST_F(RecordedRoad_peer, SeeksStepsAndSpeedChangesFromTheUiThreadDuringPlayback)
{
    RecRoadPanel* panel = open(recH264);
    ASSERT_TRUE(open(recMjpeg));
    ASSERT_TRUE(panel);
    script.setHolding(true);
    // Sends the answers of every request waiting now; they arrive on the session's thread while this one
    // goes on.
    const auto answerWaiting = [this] {
        while (script.answerNext(recH264) || script.answerNext(recMjpeg)) {}
    };
    sync()->setSpeed(6);
    sync()->startPlayback();
    const std::vector<std::function<void()>> commands = {
        [this] { sync()->setSpeed(4); },
        [this] { sync()->setPlaybackDateTime(kova::TDateTime(recAt(800)), "", 2); },
        [this] { sync()->setSpeed(-6); },
        [this] { sync()->playFrameForward(); },
        [this] { sync()->setSpeed(6); },
        [this] { sync()->showImagesAt(kova::TDateTime(recAt(400)), ""); },
        [this] { sync()->playStepForward(); },
        [this] { sync()->startPlayback(); },
        [this] { sync()->playFrameBackward(); },
        [this] { sync()->stopPlayback(); },
        [this] { sync()->startPlayback(); },
        [this] { sync()->refreshPlaybackDateTime(); },
    };
    // Three rounds, and more while fewer than 21 requests reached the server: on a loaded machine answers
    // come late, so a round may carry only a few requests.
    for (int round = 0; round < 3 || (script.requests().size() <= 20 && round < 30); ++round) {
        const size_t before = script.requests().size();
        for (const auto& command : commands) {
            answerWaiting();
            command();
            answerWaiting();
            time.advance(200);
        }
        // A round's seeks always ask the server for something: the next round starts once it has, so a
        // machine too busy to send within the round cannot run all rounds out before the first request.
        script.waitForRequests(before + 1, 10s);
    }
    sync()->stopPlayback();
    // Whatever is still asked for is answered and dropped, delayed releases run out.
    for (int i = 0; i < 3; ++i) {
        answerWaiting();
        ASSERT_TRUE(drainStrand(*sync()->strand()));
        time.advance(5000);
    }
    // Request numbers stay unique and rising whatever the order of commands and answers.
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_GT(sent.size(), 20u);
    for (size_t i = 1; i < sent.size(); ++i) {
        ASSERT_GT(sent[i].requestNumber, sent[i - 1].requestNumber) << i;
    }
    // Settled: a seek of the stopped group shows the picture there (frame 13 at 620 ms, walked to from
    // frame 10).
    viewers.front()->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() + 20s);
    const size_t drawn = panel->shown(h264Frames()).size();
    const size_t asked = script.requestsOf(recH264).size();
    sync()->showImagesAt(kova::TDateTime(recAt(620)), "");
    // Answered until the walk's last request (the second for 620 ms) is: a request still under way from
    // before is answered on the way, and dropped.
    const auto walkDone = [&] {
        const std::vector<RecordingScript::Request> mine = script.requestsOf(recH264);
        return std::count_if(mine.begin() + static_cast<std::ptrdiff_t>(asked), mine.end(),
                             [](const RecordingScript::Request& r) {
                                 return r.answered && std::abs(r.time - recAt(620)) < recTolerance;
                             }) >= 2;
    };
    // A camera has one request out at a time: on a busy machine the rounds' requests still come first,
    // each answered (and its answer dropped) on the way, both cameras', as a group waits for all of its
    // cameras.
    for (int i = 0; i < 2000 && !walkDone(); ++i) {
        const size_t seen = script.requests().size();
        if (!script.answerNext(recH264) && !script.answerNext(recMjpeg)) {
            ASSERT_TRUE(script.waitForRequests(seen + 1, 10s)) << describeRequests();
        }
    }
    ASSERT_TRUE(walkDone()) << describeRequests();
    // A picture passed on before the seek may still be drawn first: wait for the walk's own.
    const auto endsAtTheWalk = [&] {
        const std::vector<int> frames = panel->shown(h264Frames());
        return !frames.empty() && frames.back() == 13;
    };
    size_t count = drawn + 1;
    while (panel->waitFor(count) && !endsAtTheWalk()) {
        std::lock_guard<std::mutex> lock(panel->mutex);
        count = panel->frames.size() + 1;
    }
    viewers.front()->engine()->processFactory().waitUntilBusyAtMost(1, std::chrono::steady_clock::now() + 20s);
    EXPECT_EQ(panel->shown(h264Frames()).back(), 13)
        << ::testing::PrintToString(panel->shown(h264Frames())) << " drawn before the seek: " << drawn << "; "
        << describeRequests();
    EXPECT_NEAR(sync()->frameTimeOf(recServerId, recH264, 1).value(), recAt(620), recTolerance);
}

TEST_F(RecordedRoad_peer, EdgeImagesQueuedWhileOthersAreDeliveredComeBackInQueueOrder)
{
    ASSERT_TRUE(open(recH264, 32, 0));
    const std::shared_ptr<vms_common::kova_core_client::EdgeRecordingImageSynchronizer>& edge =
        engine->edgeRecordingImageSynchronizer();
    edge->setEdgeImageReady([this](void* item, const kova::TDateTime& requested) {
        delivered.add({static_cast<vms_common::kova_core_client::TProcessItemViewer*>(item)->frameTime().value(),
                       requested.value()});
    });
    // Three at once, then three more from this thread while the first ones are being delivered.
    const std::vector<double> wanted = {140, 620, 100, 1500, 380, 1940};
    for (size_t i = 0; i < 3; ++i) {
        edge->queueEdgeImage(nullptr, static_cast<int32_t>(i), kova::TDateTime(recAt(wanted[i])));
    }
    ASSERT_TRUE(delivered.waitFor([](const auto& v) { return !v.empty(); }));
    for (size_t i = 3; i < wanted.size(); ++i) {
        edge->queueEdgeImage(nullptr, static_cast<int32_t>(i), kova::TDateTime(recAt(wanted[i])));
    }
    ASSERT_TRUE(delivered.waitFor([&wanted](const auto& v) { return v.size() >= wanted.size(); }));
    const auto got = delivered.values();
    ASSERT_EQ(got.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        // Each the picture at its time (all on the 40 ms grid), in queue order.
        EXPECT_NEAR(got[i].second, recAt(wanted[i]), recTolerance) << i;
        EXPECT_NEAR(got[i].first, recAt(wanted[i]), recTolerance) << i;
    }
    EXPECT_EQ(edge->queuedCount(), 0u);
    // Every request went out as an edge request (stream type 8) of the camera.
    for (const RecordingScript::Request& request : script.requests()) {
        EXPECT_EQ(request.streamType, 8);
        EXPECT_EQ(request.deviceId, recH264);
    }
    edge->setEdgeImageReady(nullptr);
    edge->removeEdgeDevice();
}

// ---- flashback

constexpr double recSecond = 1.0 / 86400.0;

// Takes the request number of every recorded picture that comes back, as a fan-out subscriber of all
// servers' messages.
class RecRoadAnswers : public vexor::fakes::IgnoringServerMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket& picture, int kind) override
    {
        if (kind != 2) {
            return;
        }
        int64_t number = 0;
        const vms_common::network::NVItem* field = picture.findItem(0x40010003);
        if (field != nullptr && field->data != nullptr && field->size == 8) {
            std::memcpy(&number, field->data, 8);
        }
        numbers.add(number);
    }

    RecRoadReports<int64_t> numbers;
};

// Pictures asked for one at a time, each after the answer to the one before, as playback at top speed
// asks. The answer must not cost in proportion to the recording's length: with a long recording of large
// pictures, 400 round trips on the loopback take well under a millisecond each, where a per-request copy
// of the recording made each one take 4 to 60 milliseconds.
TEST_F(RecordedRoad_peer, PicturesOfALongRecordingComeBackOneAtATimeWithoutAStall)
{
    constexpr int pictures = 2000;
    constexpr int asked = 400;
    std::vector<RecordingScript::Frame> frames;
    for (int i = 0; i < pictures; ++i) {
        frames.push_back({recAt(120 + 40.0 * i), true, 0, std::string(32768, static_cast<char>('a' + i % 26))});
    }
    script.setFrames(recMjpeg, std::move(frames));
    auto answers = std::make_shared<RecRoadAnswers>();
    auto subscription = requests->subscribeMessages(answers);
    ASSERT_TRUE(subscription);

    vms_common::kova_core_client::ImageRequest request;
    request.location = 1;  // the picture after the time
    request.deviceId = recMjpeg;
    request.streamType = 1;
    request.viewerState = 1;
    const auto started = std::chrono::steady_clock::now();
    for (int n = 1; n <= asked; ++n) {
        request.requestNumber = n;
        request.dateTime = kova::TDateTime(recAt(120 + 40.0 * (n - 1) - 20));
        requests->requestImage(recServerId, request);
        const auto count = static_cast<size_t>(n);
        ASSERT_TRUE(answers->numbers.waitFor([count](const std::vector<int64_t>& got) { return got.size() >= count; }))
            << "no answer to request " << n;
    }
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

    std::vector<int64_t> expected(asked);
    for (int n = 1; n <= asked; ++n) {
        expected[static_cast<size_t>(n - 1)] = n;
    }
    EXPECT_EQ(answers->numbers.values(), expected);
    EXPECT_LT(tookMs, 1500) << asked << " round trips took " << tookMs << " ms";
}

// A flashback viewer of camera 2 whose recording runs from a minute before the clock's time to a minute
// after it, 40 ms apart (the clip over and over).
class RecordedFlashback_peer : public RecordedRoad_peer {
protected:
    void startReplay(bool predictive)
    {
        const RecRoadClip& clip = predictive ? recH264Clip(ffmpeg) : recMjpegClip(ffmpeg);
        std::vector<RecordingScript::Coded> coded;
        for (size_t i = 0; i < 3000; ++i) {
            coded.push_back(clip.coded[i % clip.coded.size()]);
        }
        script.setFrames(recMjpeg, RecordingScript::framesFrom(coded, recNow - 60 * recSecond, 0.04));
        script.setRequestObserver([this] { time.poke(); });
        script.setHolding(true);
        engine->setOperatorName("eve");
        panel = open(recMjpeg, 12, 0);
        ASSERT_TRUE(panel);
        viewers.back()->startFlashback(kova::TDateTime(recNow - 10 * recSecond),
                                       [this](const std::shared_ptr<ViewerItem>& last) {
                                           finished.add(last ? last->resource->frameTime().value() : 0.0);
                                           time.poke();
                                       });
    }
    bool done() { return !finished.values().empty(); }
    // True once everything queued on the replay's strand before the call has run.
    bool drainReplay() { return drainStrand(*viewers.back()->engine()->flashbackSynchronizer()->strand()); }
    // Answers the replay's requests, each wallMs after the last on the clock, letting every pacing delay
    // pass, until the replay ends; the number of answers.
    int answerUntilFinished(double wallMs)
    {
        // The 20 s limit and the 3 s wait for the first picture are set first.
        if (!time.waitForDelayOr(1, [] { return false; })) {
            ADD_FAILURE() << "no time limits set";
            return 0;
        }
        int answers = 0;
        while (!done() && answers < 1000) {
            if (!script.waitForHeld(recMjpeg, 10s)) {
                ADD_FAILURE() << answers << " answers, then no request";
                return answers;
            }
            const size_t delays = time.delays().size();
            time.advance(wallMs);
            if (!script.answerNext(recMjpeg)) {
                ADD_FAILURE() << "no request to answer";
                return answers;
            }
            ++answers;
            // The picture waits for its time, asks for the next one or ends the replay.
            if (!time.waitForDelayOr(delays, [this] { return script.heldCount(recMjpeg) > 0 || done(); })) {
                ADD_FAILURE() << "the replay went quiet after " << answers << " answers";
                return answers;
            }
            if (time.delays().size() > delays) {
                time.advance(static_cast<double>(time.delays().back()));
            }
        }
        return answers;
    }

    RecRoadPanel* panel = nullptr;
    RecRoadReports<double> finished;
};

TEST_F(RecordedFlashback_peer, StartsTenSecondsBackAndRunsAtTwoAndAQuarterUntilItCatchesUp)
{
    startReplay(false);
    ASSERT_TRUE(script.waitForRequests(1, 10s));
    const RecordingScript::Request first = script.requests()[0];
    EXPECT_EQ(first.deviceId, recMjpeg);
    EXPECT_EQ(first.streamType, 2);
    EXPECT_EQ(first.location, 2);
    EXPECT_NEAR(first.time, recNow - 20 * recSecond, recTolerance);
    EXPECT_TRUE(capture->contains("user", "eve;StartFlashback;Operator;Live;ServerId=4242,DeviceId=2,DateTime=" +
                                              kova::TDateTime(recNow - 10 * recSecond).format("")))
        << ::testing::PrintToString(auditLines());

    const int answers = answerUntilFinished(1);
    ASSERT_TRUE(drainReplay());
    ASSERT_EQ(finished.values().size(), 1u);
    // 40 ms of recording in 40 / 2.25 = 17.8 ms of wall time, one of which went by already: every picture but
    // the first waited 16 ms; the first delays are the 20 s limit and the 3 s wait for the first picture.
    const std::vector<int64_t> delays = time.delays();
    ASSERT_EQ(delays.size(), static_cast<size_t>(answers));
    EXPECT_EQ(delays[0], 20000);
    EXPECT_EQ(delays[1], 3000);
    for (size_t i = 2; i < delays.size(); ++i) {
        ASSERT_EQ(delays[i], 16) << i;
    }
    // Caught up after about 10 s / 1.25 of wall time, inside the 20 s.
    const double wallSeconds = (time.now() - recNow) / recSecond;
    EXPECT_GT(wallSeconds, 7.0);
    EXPECT_LT(wallSeconds, 8.5);
    EXPECT_NEAR(finished.values()[0], time.now() - 10 * recSecond, 0.5 * recSecond);
    EXPECT_TRUE(capture->contains("debug", "Finished flashback for device 2"));
    EXPECT_EQ(script.heldCount(recMjpeg), 0u);
    // The replay reached the panel.
    EXPECT_TRUE(panel->waitFor(1));
}

TEST_F(RecordedFlashback_peer, EndsAfterTwentySecondsWhilePicturesComeTooSlowly)
{
    // A predictive camera whose pictures come 100 ms apart for 40 ms of recording: never skipped, never
    // catching up.
    startReplay(true);
    const int answers = answerUntilFinished(100);
    ASSERT_EQ(finished.values().size(), 1u);
    EXPECT_EQ(answers, 200);
    EXPECT_NEAR(time.now(), recNow + 20 * recSecond, recMs);
    EXPECT_EQ(time.delays(), (std::vector<int64_t>{20000, 3000}));  // only the two limits
    // Each request asked for the picture right after the one before.
    const std::vector<RecordingScript::Request> sent = script.requests();
    ASSERT_GT(sent.size(), 3u);
    EXPECT_NEAR(sent[2].time, recNow - 20 * recSecond + 0.04 * recSecond, recTolerance);
}

// A server that sends no recorded picture: the replay ends 3 s after its start, the panel's live picture
// not held for the 20 s.
TEST_F(RecordedFlashback_peer, EndsThreeSecondsAfterItsStartWhenTheServerIsSilent)
{
    server.setSilent(true);
    startReplay(false);
    ASSERT_TRUE(server.waitForPacketCount(0x4003011C, 1, 10s));
    // The two limits are set on the replay's strand, around the request.
    ASSERT_TRUE(time.waitForDelayOr(1, [] { return false; }));
    ASSERT_EQ(time.delays(), (std::vector<int64_t>{20000, 3000}));
    time.advance(2999);
    EXPECT_FALSE(done());
    time.advance(1);
    ASSERT_EQ(finished.values(), std::vector<double>{0.0});  // no picture ended it
    EXPECT_TRUE(capture->contains("info", "Flashback for device 2: no recorded picture within 3 s; back to live"));
    EXPECT_TRUE(capture->contains("debug", "Finished flashback for device 2"));
    time.advance(30000);
    EXPECT_EQ(finished.values().size(), 1u);
}

}  // namespace
