// The multi-stream receiver on GStreamer's RTSP server: two polled receivers of our own share the
// consumer's thread, and four threaded libavformat receivers feed the queue until abortAll and stop
// come from another thread (run under the thread sanitizer as well).
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/multi_stream_receiver.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::MultiStreamReceiver;
using vms_common::network::StreamReceiverSet;

// Receives until every receiver index below count delivered a frame or a minute passed; the indexes seen.
std::set<int> msrPeerIndexes(MultiStreamReceiver& streams, int count, int& frames)
{
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    std::set<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (static_cast<int>(seen.size()) < count && std::chrono::steady_clock::now() < deadline) {
        video.reset();
        int index = -1;
        if (streams.receive(sinks, index)) {
            EXPECT_TRUE(video.hasData());
            seen.insert(index);
            ++frames;
        }
    }
    return seen;
}

}  // namespace

TEST(MultiStreamReceiver_peer, TwoPolledReceiversOfOurOwnShareTheConsumer)
{
    vexor::test::GstRtspCameraPeer camera("h264", 60, true);
    ASSERT_NE(camera.port(), 0) << camera.output();
    MultiStreamReceiver streams(0, "VexorRtspClient");
    for (int i = 0; i < 2; ++i) {
        streams.setRtspProperties(i, "127.0.0.1", camera.port(), "/stream1", "user", "secret", true);
    }
    streams.setEnabled(1, true);
    streams.start(50);
    EXPECT_TRUE(streams.isAlive());
    EXPECT_NE(streams.localPort(0), streams.localPort(1));
    int frames = 0;
    const std::set<int> seen = msrPeerIndexes(streams, 2, frames);
    EXPECT_EQ(seen, (std::set<int>{0, 1})) << camera.output();
    streams.stop();
    EXPECT_TRUE(camera.sawRequest("TEARDOWN"));
    EXPECT_TRUE(camera.sawRequest("TEARDOWN"));
    EXPECT_FALSE(streams.isAlive());
}

TEST(MultiStreamReceiver_peer, FourThreadedReceiversStoppedFromAnotherThread)
{
    vexor::test::GstRtspCameraPeer camera("h264", 60, true);
    ASSERT_NE(camera.port(), 0) << camera.output();
    MultiStreamReceiver streams(1, "VexorRtspClient");
    for (int i = 0; i < 4; ++i) {
        streams.setRtspProperties(i, "127.0.0.1", camera.port(), "/stream1", "user", "secret", false);
        streams.setEnabled(i, true);
    }
    streams.start(0);
    int frames = 0;
    const std::set<int> seen = msrPeerIndexes(streams, 4, frames);
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << camera.output();

    // The consumer goes on while another thread ends everything.
    std::atomic<bool> stopped{false};
    std::thread owner([&] {
        streams.abortAll();
        streams.stop();
        stopped = true;
    });
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    int index = -1;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!stopped && std::chrono::steady_clock::now() < deadline) {
        video.reset();
        streams.receive(sinks, index);
    }
    owner.join();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(streams.receive(sinks, index));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
}
