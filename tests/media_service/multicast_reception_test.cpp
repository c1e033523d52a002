// A live camera received from its multicast group by the viewer itself, end to end, inside network
// namespaces of the test's own (no group traffic leaves them): the media service's pass chooses multicast
// because the request service reports the server as not on this host, the viewer's multicast thread
// receives, the real chain decodes and draws into the panel's output, and the device's stream statuses
// follow the reception. Two senders: ffmpeg to a fixed group ("MulticastTypePassive") on loopback, and
// GStreamer's RTSP server handing out the group from the far end of a veth pair ("MulticastTypeRTSPAuto").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/child_program.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media_service/media_service_fakes.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::PostRecorder;
using vexor::test::RecordingRequestService;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::TDeviceViewer;

constexpr uint64_t kMcServer = 5;
constexpr int32_t kMcCamera = 3;
constexpr int kMcPanelWidth = 320;
constexpr int kMcPanelHeight = 240;

// What the panel was given: the count of frames and a summary of the last one.
struct McrPanel {
    std::mutex mutex;
    std::condition_variable changed;
    int frames = 0;
    int width = 0;
    int height = 0;
    size_t colours = 0;  // distinct colours over a grid of sampled pixels

    bool waitForFrames(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return frames >= count; });
    }
};

class McrPanelOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    explicit McrPanelOutput(std::shared_ptr<McrPanel> panel) : panel_(std::move(panel)) {}
    void draw(const vms_common::graphics::RyxBitmap& frame) override
    {
        std::set<uint32_t> colours;
        for (int y = 0; y < frame.height(); y += 8) {
            const uint8_t* row = frame.plane(0) + static_cast<size_t>(y) * static_cast<size_t>(frame.stride(0));
            for (int x = 0; x < frame.width(); x += 8) {
                const uint8_t* p = row + static_cast<size_t>(x) * 3;
                // Coarse, so that coding noise does not count as colours.
                colours.insert(static_cast<uint32_t>((p[0] >> 5) | ((p[1] >> 5) << 3) | ((p[2] >> 5) << 6)));
            }
        }
        {
            std::lock_guard<std::mutex> lock(panel_->mutex);
            ++panel_->frames;
            panel_->width = frame.width();
            panel_->height = frame.height();
            panel_->colours = colours.size();
        }
        panel_->changed.notify_all();
    }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    std::shared_ptr<McrPanel> panel_;
    vexor::test::TestWindowHandle handle_{1};
};

// The stream status texts posted for the camera, in order.
std::vector<std::string> mcrStatuses(const PostRecorder& posts)
{
    std::vector<std::string> texts;
    for (const auto& post : posts.posts(126)) {
        auto status = std::static_pointer_cast<vms_common::kova_core_client::status::Status>(post.object);
        if (status->uniqueId == "mc-uid" && status->type == 16) {
            texts.push_back(status->value);
        }
    }
    return texts;
}

// Waits until the text was posted for the camera (at any place in the order).
bool mcrWaitForStatus(const PostRecorder& posts, const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const size_t seen = posts.count(126);
        const std::vector<std::string> texts = mcrStatuses(posts);
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        // Wakes at the next post or at the deadline.
        static_cast<void>(
            posts.waitFor(126, seen + 1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    }
}

std::string mcrJoin(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : ",") + text;
    }
    return joined;
}

// The client's side: the service with a real engine, one live panel of the camera, processing on.
struct McrClient {
    explicit McrClient(std::function<void(vms_common::kova_core::TDeviceSettings&)> setup)
    {
        requests.addDevice(kMcServer, kMcCamera, "mc-uid");
        requests.deviceSetup = std::move(setup);
    }

    // "" when the viewer receives by multicast and the server was asked for nothing.
    std::string start()
    {
        vms_common::kova_core::StreamRequest request;
        request.serverId = kMcServer;
        request.deviceId = kMcCamera;
        request.displayType = 1;
        request.bitmapOutput = std::make_unique<McrPanelOutput>(panel);
        request.width = kMcPanelWidth;
        request.height = kMcPanelHeight;
        viewer = service.start(request);
        if (!viewer) {
            return "no viewer";
        }
        vms_common::kova_core::TProcessSettings active;
        active.deviceActive()->setValue(true);
        service.processProcessSettings(kMcServer, kMcCamera, &active);
        if (!viewer->multicastActive() || !viewer->hasMulticastReception()) {
            return "no multicast reception";
        }
        const auto live = requests.calls("live", kMcServer);
        if (live.empty() || !live.back().entries.empty()) {
            return "the server was asked for the camera";
        }
        return "";
    }

    // "" when the panel shows the camera's picture: frames of the panel's size with at least the pattern's
    // number of colours (a black frame has one).
    std::string pictureShows(int frames, size_t patternColours)
    {
        if (!panel->waitForFrames(frames, 30s)) {
            return "frames drawn: " + std::to_string(panel->frames);
        }
        std::lock_guard<std::mutex> lock(panel->mutex);
        if (panel->width != kMcPanelWidth || panel->height != kMcPanelHeight) {
            return "frame " + std::to_string(panel->width) + "x" + std::to_string(panel->height);
        }
        if (panel->colours < patternColours) {
            return "colours " + std::to_string(panel->colours);
        }
        return "";
    }

    PostRecorder posts;
    std::shared_ptr<McrPanel> panel = std::make_shared<McrPanel>();
    RecordingRequestService requests;
    vms_common::kova_core_client::ClientEngine engine{3};
    ClientMediaService service{engine, 0, requests};
    std::shared_ptr<TDeviceViewer> viewer;
};

}  // namespace

TEST(MulticastReception_netns_peer, APassiveGroupFromFfmpegShowsAndItsStatusesFollow)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            // The group's datagrams come from 127.0.0.1, the camera.
            const std::string route = vexor::test::routeMulticastOverLoopback(ip);
            if (!route.empty()) {
                return route;
            }
            auto sink = std::make_shared<vexor::test::RecordingLogSink>();
            vms_common::logger::Logger::instance().addSink(sink);
            std::string result;
            {
                McrClient client([](vms_common::kova_core::TDeviceSettings& device) {
                    device.CameraAddress->setText("http://127.0.0.1/");
                    device.Codec->setText("H.264");
                    device.CameraAdminName->setText("mc-admin");
                    device.CameraAdminPassword->setText("mc-Pw-8812");
                    device.Stream1MulticastEnabled->setValue(true);
                    device.Stream1MulticastAddress->setText("239.1.2.3");
                    device.Stream1MulticastPort->setValue(5004);
                    device.Stream1MulticastType->setText("MulticastTypePassive");
                });
                result = client.start();
                if (!result.empty()) {
                    return result;
                }
                vexor::test::ChildProgram sender(ffmpeg,
                                                 {ffmpeg,
                                                  "-v",
                                                  "error",
                                                  "-re",
                                                  "-f",
                                                  "lavfi",
                                                  "-i",
                                                  "testsrc=size=320x240:rate=25",
                                                  "-t",
                                                  "4",
                                                  "-c:v",
                                                  "libx264",
                                                  "-g",
                                                  "25",
                                                  "-bf",
                                                  "0",
                                                  "-pix_fmt",
                                                  "yuv420p",
                                                  "-f",
                                                  "rtp",
                                                  "rtp://239.1.2.3:5004?ttl=0"},
                                                 {"PATH=/usr/bin:/bin"});
                // ffmpeg's test picture: colour bars and a gradient.
                result = client.pictureShows(40, 6);
                if (result.empty() && !mcrWaitForStatus(client.posts, "CameraNormal", 5s)) {
                    result = "no CameraNormal";
                }
                // The sender ends after four seconds: the reception reports the loss.
                const vexor::test::ChildEnd end = sender.wait(30s);
                if (result.empty() && !(end.ended && end.exitCode == 0)) {
                    result = "sender failed";
                }
                if (result.empty() && !mcrWaitForStatus(client.posts, "ConnectionLost", 20s)) {
                    result = "no ConnectionLost: " + mcrJoin(mcrStatuses(client.posts));
                }
                // The panel goes: the viewer's last reference, so its reception ends.
                client.viewer.reset();
                const std::vector<std::string> statuses = mcrStatuses(client.posts);
                if (result.empty() && statuses != std::vector<std::string>{"InitStream", "CameraNormal",
                                                                           "ConnectionLost", "CameraInactive"}) {
                    result = "statuses " + mcrJoin(statuses);
                }
            }
            vms_common::logger::Logger::instance().removeSink(sink);
            if (result.empty() && (sink->contains("mc-Pw-8812") || sink->contains("mc-admin"))) {
                result = "credentials logged";
            }
            return result.empty() ? "ok" : result;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok");
}

TEST(MulticastReception_netns_peer, AnRtspCameraNegotiatesTheGroupAndThePictureShows)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    const vexor::test::NamespaceRun run = vexor::test::runAgainstFarMulticastCamera(
        ip, {"--user", "mc-admin", "--password", "gst-Pw-5t"},
        []() -> std::string {
            auto sink = std::make_shared<vexor::test::RecordingLogSink>();
            vms_common::logger::Logger::instance().addSink(sink);
            std::string result;
            {
                McrClient client([](vms_common::kova_core::TDeviceSettings& device) {
                    device.CameraAddress->setText("http://192.168.77.2/");
                    device.CameraRtspPort->setValue(8554);
                    device.StreamUri->setText("rtsp://192.168.77.2:8554/stream1");
                    device.Codec->setText("H.264");
                    device.CameraAdminName->setText("mc-admin");
                    device.CameraAdminPassword->setText("gst-Pw-5t");
                    device.Stream1MulticastEnabled->setValue(true);
                    device.Stream1MulticastAddress->setText("");
                    device.Stream1MulticastPort->setValue(0);
                    device.Stream1MulticastType->setText("MulticastTypeRTSPAuto");
                });
                result = client.start();
                if (result.empty()) {
                    // GStreamer's ball: white on black.
                    result = client.pictureShows(40, 2);
                }
                if (result.empty() && !mcrWaitForStatus(client.posts, "CameraNormal", 5s)) {
                    result = "no CameraNormal";
                }
                client.viewer.reset();
                const std::vector<std::string> statuses = mcrStatuses(client.posts);
                if (result.empty() &&
                    statuses != std::vector<std::string>{"InitStream", "CameraNormal", "CameraInactive"}) {
                    result = "statuses " + mcrJoin(statuses);
                }
            }
            vms_common::logger::Logger::instance().removeSink(sink);
            if (result.empty() && (sink->contains("gst-Pw-5t") || sink->contains("mc-admin"))) {
                result = "credentials logged";
            }
            return result.empty() ? "ok" : result;
        },
        150s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok|ok");
}
