// The libavformat receivers against real peers: GStreamer's RTSP server as the camera (Digest required)
// over UDP and TCP interleaved, ffmpeg serving MJPEG over HTTP, a scripted HTTP peer for MxPEG and for a
// stream that stalls, and a listening socket that never answers.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/ffmpeg_stream_receiver.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/raw_http_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::FFmpegHttpStreamReceiver;
using vms_common::network::FFmpegRtspStreamReceiver;
using vms_common::network::IRtpDataReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::StreamReceiverSet;
using Clock = std::chrono::steady_clock;

// A TCP socket on 127.0.0.1 that listens and never accepts: connects complete, nothing is ever said.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentListener() { ::close(fd_); }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

uint16_t ffmpegPeerFreePort()
{
    SilentListener probe;
    return probe.port();
}

// Calls receive until a video frame arrives or the calls run out; the frame stays in video.
bool ffmpegPeerNextFrame(IRtpDataReceiver& receiver, StreamReceiverSet& sinks, VideoStreamReceiver& video,
                         int calls = 500)
{
    video.reset();
    for (int i = 0; i < calls && receiver.isAlive(); ++i) {
        if (receiver.receive(sinks) && video.hasData()) {
            return true;
        }
    }
    return false;
}

std::string ffmpegPeerJpeg(const std::string& ffmpeg)
{
    const vexor::test::TempDir dir;
    const std::string file = dir.file("frame.jpg");
    const std::string command =
        ffmpeg + " -v error -y -f lavfi -i testsrc=size=160x120:rate=1 -frames:v 1 -f mjpeg " + file;
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    return vexor::test::readFile(file);
}

}  // namespace

struct FFmpegRtspCase {
    const char* name;
    bool preferTcp;
    const char* transport;  // what the camera must see in the SETUP Transport header
};

class FFmpegRtspReceiver_peer : public ::testing::TestWithParam<FFmpegRtspCase> {};

TEST_P(FFmpegRtspReceiver_peer, DigestPlayAndH264KeyFrameWithParameterSets)
{
    const FFmpegRtspCase& c = GetParam();
    vexor::test::PeerProcess camera("/usr/bin/python3",
                                    {vexor::test::peersDir() + "/rtsp_gst_camera.py", "--codec", "h264", "--audio"});
    const std::string portLine = camera.waitForLine("PORT ", 30s);
    ASSERT_FALSE(portLine.empty()) << camera.output();

    FFmpegRtspStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(portLine.c_str() + 5)), "/stream1", "user",
                               "secret", false);
    receiver.setPreferTcp(c.preferTcp);
    receiver.setAudioEnabled(true);
    receiver.setFirstDataTimeout(10000);
    receiver.setFrameTimeFromStream(true);
    receiver.start();
    ASSERT_TRUE(receiver.isAlive()) << camera.output();
    const std::string transport = camera.waitForLine("TRANSPORT ", 10s);
    EXPECT_NE(transport.find(c.transport), std::string::npos) << transport;
    EXPECT_EQ(transport.find("TCP") != std::string::npos, c.preferTcp) << transport;
    if (const std::size_t ports = transport.find("client_port="); ports != std::string::npos) {
        // The local UDP ports lie in the range given to the demuxer.
        const int first = std::atoi(transport.c_str() + ports + 12);
        EXPECT_GE(first, 5000);
        EXPECT_LE(first, 8000);
    }
    // Every request the camera handled came with Digest.
    const std::string auth = camera.waitForLine("AUTH SETUP", 10s);
    EXPECT_EQ(auth, "AUTH SETUP Digest");

    VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    StreamReceiverSet sinks;
    sinks.video = &video;
    sinks.audio = &audio;
    bool sawKey = false;
    for (int frame = 0; frame < 50 && !sawKey; ++frame) {
        ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video)) << "frame " << frame;
        if (video.frameType() == 7) {
            sawKey = true;
            int32_t count = 0;
            int32_t spsLength = 0;
            std::memcpy(&count, video.data(), 4);
            std::memcpy(&spsLength, video.data() + 4, 4);
            EXPECT_EQ(count, 2);
            ASSERT_GT(spsLength, 4);
            EXPECT_EQ(video.data()[8 + 4] & 31, 7) << "SPS behind its start code";
        } else {
            EXPECT_EQ(video.frameType(), 8);
        }
    }
    EXPECT_TRUE(sawKey);
    EXPECT_EQ(sinks.width, 320);
    EXPECT_EQ(sinks.height, 240);
    // PCMU audio from the camera arrives as code 7 between the frames.
    for (int frame = 0; frame < 50 && audio.stream().size() == 0; ++frame) {
        ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video));
    }
    EXPECT_GT(audio.stream().size(), 0U);
    EXPECT_EQ(audio.payloadType(), 7);
    // Once the camera's sender report has given the wall-clock start, frames carry their time from the
    // stream: close to now.
    bool timed = false;
    for (int frame = 0; frame < 150 && !timed; ++frame) {
        ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video));
        timed = video.frameTime().value() != 0.0;
    }
    ASSERT_TRUE(timed);
    const double now = kova::TDateTime::fromUnixSeconds(std::time(nullptr)).value();
    EXPECT_NEAR(video.frameTime().value(), now, 60.0 / 86400.0);
    receiver.stop();
    EXPECT_FALSE(receiver.isAlive());
    EXPECT_FALSE(camera.waitForLine("REQUEST TEARDOWN", 10s).empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, FFmpegRtspReceiver_peer,
                         ::testing::Values(FFmpegRtspCase{"Udp", false, "RTP/AVP/UDP;unicast;client_port="},
                                           FFmpegRtspCase{"Tcp", true, "RTP/AVP/TCP;unicast;interleaved="}),
                         [](const ::testing::TestParamInfo<FFmpegRtspCase>& info) { return info.param.name; });

TEST(FFmpegRtspReceiverAuth_peer, WrongPasswordLeavesItClosed)
{
    vexor::test::PeerProcess camera("/usr/bin/python3", {vexor::test::peersDir() + "/rtsp_gst_camera.py"});
    const std::string portLine = camera.waitForLine("PORT ", 30s);
    ASSERT_FALSE(portLine.empty()) << camera.output();
    FFmpegRtspStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(portLine.c_str() + 5)), "/stream1", "user",
                               "wrong", false);
    receiver.start();
    EXPECT_FALSE(receiver.isAlive());
    StreamReceiverSet sinks;
    EXPECT_FALSE(receiver.receive(sinks));
}

TEST(FFmpegRtspReceiverTunnel_peer, HttpsTunnelIsRefusedWithoutConnecting)
{
    vexor::test::RawHttpPeer peer;
    FFmpegRtspStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", peer.port(), "/stream1", "user", "secret", false);
    receiver.setSecureTunnel(true);
    receiver.start();
    EXPECT_FALSE(receiver.isAlive());
    EXPECT_FALSE(peer.waitForRequests(1, 500ms));
}

TEST(FFmpegTimeouts_peer, SilentPeerEndsTheOpenAfterTheTimeout)
{
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    FFmpegRtspStreamReceiver rtsp("");
    rtsp.setRtspProperties("127.0.0.1", silent.port(), "/s", "", "", false);
    rtsp.setFirstDataTimeout(500);
    auto begin = Clock::now();
    rtsp.start();
    auto took = Clock::now() - begin;
    EXPECT_FALSE(rtsp.isAlive());
    EXPECT_GE(took, 450ms);
    EXPECT_LT(took, 2500ms);

    FFmpegHttpStreamReceiver http("");
    http.setRtspProperties("127.0.0.1", silent.port(), "/cam.mjpg", "", "", false);
    begin = Clock::now();
    http.start();
    took = Clock::now() - begin;
    EXPECT_FALSE(http.isAlive());
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 5000ms);
}

TEST(FFmpegTimeouts_peer, AbortEndsABlockedOpenAtOnce)
{
    SilentListener silent;
    FFmpegHttpStreamReceiver http("");
    http.setRtspProperties("127.0.0.1", silent.port(), "/cam.mjpg", "", "", false);
    auto opening = std::async(std::launch::async, [&] { http.start(); });
    ASSERT_EQ(opening.wait_for(300ms), std::future_status::timeout);
    const auto begin = Clock::now();
    EXPECT_FALSE(http.abort());
    ASSERT_EQ(opening.wait_for(1s), std::future_status::ready);
    EXPECT_LT(Clock::now() - begin, 1s);
    EXPECT_FALSE(http.isAlive());
}

class FFmpegHttpReceiver_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ffmpeg_ = vexor::test::findProgram("ffmpeg");
        if (ffmpeg_.empty()) {
            GTEST_SKIP() << "program not installed: ffmpeg";
        }
    }
    // A multipart stream of the JPEG, boundary "frame"; each part with the given extra bytes in front.
    static std::string part(const std::string& jpeg)
    {
        return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
               jpeg + "\r\n";
    }
    static std::string head(const char* type)
    {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\n\r\n";
    }
    std::string ffmpeg_;
};

TEST_F(FFmpegHttpReceiver_peer, MjpegFromFfmpegGivesType0Jpegs)
{
    const uint16_t port = ffmpegPeerFreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
    vexor::test::PeerProcess server(ffmpeg_, {"-v", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10",
                                              "-c:v", "mjpeg", "-f", "mpjpeg", "-listen", "1", url});
    FFmpegHttpStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", port, "/cam.mjpg", "", "", false);
    // ffmpeg needs a moment before it listens; a refused connection leaves the receiver closed.
    const auto deadline = Clock::now() + 20s;
    while (!receiver.isAlive() && Clock::now() < deadline) {
        receiver.start();
        if (!receiver.isAlive()) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(receiver.isAlive()) << server.output();
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video));
        EXPECT_EQ(video.frameType(), 0);
        ASSERT_GT(video.size(), 4);
        EXPECT_EQ(static_cast<uint8_t>(video.data()[0]), 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(video.data()[1]), 0xD8);
        EXPECT_EQ(sinks.bytesReceived, video.size());
    }
    EXPECT_EQ(sinks.width, 320);
    EXPECT_EQ(sinks.height, 240);
    receiver.stop();
    EXPECT_FALSE(receiver.isAlive());
}

TEST_F(FFmpegHttpReceiver_peer, MxpegCommentMakesKeyFrames)
{
    const std::string jpeg = ffmpegPeerJpeg(ffmpeg_);
    ASSERT_GT(jpeg.size(), 4U);
    const std::string tag = "#:M1IMG=1 w=160 h=120";
    std::string comment = "\xFF\xFE";
    comment += static_cast<char>((tag.size() + 2) >> 8);
    comment += static_cast<char>((tag.size() + 2) & 0xFF);
    comment += tag;
    const std::string keyJpeg = jpeg.substr(0, 2) + comment + jpeg.substr(2);
    vexor::test::RawHttpPeer peer;
    std::string body = head("application/octet-stream");
    for (int i = 0; i < 4; ++i) {
        body += (i % 2 == 0) ? keyJpeg : jpeg;
    }
    peer.setReplies({{body, true}});
    FFmpegHttpStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", peer.port(), "/stream.mxg", "", "", false);
    receiver.setStreamFormat("MxPEG");
    receiver.start();
    ASSERT_TRUE(receiver.isAlive());
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    std::vector<int> types;
    while (ffmpegPeerNextFrame(receiver, sinks, video, 50)) {
        types.push_back(video.frameType());
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), 15);
    EXPECT_NE(std::find(types.begin(), types.end(), 16), types.end());
    ASSERT_EQ(peer.requests().size(), 1U);
    EXPECT_NE(peer.requests()[0].find("User-Agent: VexorRtspClient/1.1\r\n"), std::string::npos) << peer.requests()[0];
}

TEST_F(FFmpegHttpReceiver_peer, StalledStreamEndsOnAbortAndStopReturns)
{
    const std::string jpeg = ffmpegPeerJpeg(ffmpeg_);
    ASSERT_GT(jpeg.size(), 4U);
    vexor::test::RawHttpPeer peer;
    // Two frames, then the peer keeps the connection open and says nothing more.
    peer.setReplies({{head("multipart/x-mixed-replace;boundary=frame") + part(jpeg) + part(jpeg), false}});
    FFmpegHttpStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", peer.port(), "/cam.mjpg", "", "", false);
    receiver.setStreamFormat("JPEG");
    receiver.start();
    ASSERT_TRUE(receiver.isAlive());
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video));
    EXPECT_EQ(video.frameType(), 0);
    auto reading = std::async(std::launch::async, [&] {
        while (receiver.isAlive()) {
            receiver.receive(sinks);
        }
    });
    ASSERT_EQ(reading.wait_for(300ms), std::future_status::timeout);
    const auto begin = Clock::now();
    receiver.abort();
    ASSERT_EQ(reading.wait_for(1s), std::future_status::ready);
    EXPECT_LT(Clock::now() - begin, 1s);
    receiver.stop();
    EXPECT_FALSE(receiver.isAlive());
    // An aborted receiver stays closed.
    receiver.start();
    EXPECT_FALSE(receiver.isAlive());
}

struct FFmpegHttpAuthCase {
    const char* name;
    const char* challenge;  // the WWW-Authenticate lines of the 401
    const char* scheme;  // what the second request must answer with
};

class FFmpegHttpAuth_peer : public ::testing::TestWithParam<FFmpegHttpAuthCase> {};

TEST_P(FFmpegHttpAuth_peer, CredentialsOnlyAfterTheChallengeDigestWhenOffered)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const FFmpegHttpAuthCase& c = GetParam();
    const std::string jpeg = ffmpegPeerJpeg(ffmpeg);
    ASSERT_GT(jpeg.size(), 4U);
    const std::string part = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                             "\r\n\r\n" + jpeg + "\r\n";
    vexor::test::RawHttpPeer peer;
    peer.setReplies(
        {{std::string("HTTP/1.1 401 Unauthorized\r\n") + c.challenge + "Content-Length: 0\r\n\r\n", true},
         {"HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n" + part + part, true}});
    FFmpegHttpStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", peer.port(), "/cam.mjpg", "a b", "pa:ss", false);
    receiver.setStreamFormat("JPEG");
    receiver.start();
    ASSERT_TRUE(receiver.isAlive());
    const std::vector<std::string> requests = peer.requests();
    ASSERT_GE(requests.size(), 2U);
    EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find(std::string("Authorization: ") + c.scheme + " "), std::string::npos) << requests[1];
    if (std::string(c.scheme) == "Digest") {
        EXPECT_NE(requests[1].find("username=\"a b\""), std::string::npos) << requests[1];
    }
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    EXPECT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, FFmpegHttpAuth_peer,
    ::testing::Values(
        FFmpegHttpAuthCase{"BasicAndDigest",
                           "WWW-Authenticate: Basic realm=\"cam\"\r\nWWW-Authenticate: Digest realm=\"cam\", "
                           "nonce=\"abc123\", qop=\"auth\"\r\n",
                           "Digest"},
        FFmpegHttpAuthCase{"DigestOnly", "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc123\"\r\n", "Digest"},
        FFmpegHttpAuthCase{"BasicOnly", "WWW-Authenticate: Basic realm=\"cam\"\r\n", "Basic"}),
    [](const ::testing::TestParamInfo<FFmpegHttpAuthCase>& info) { return info.param.name; });

struct FFmpegRtspCodecCase {
    const char* codec;
    int keyType;  // the type the stream must deliver first or soon
    int otherType;  // the type of the other pictures (the key type again for MJPEG)
};

class FFmpegRtspCodec_peer : public ::testing::TestWithParam<FFmpegRtspCodecCase> {};

TEST_P(FFmpegRtspCodec_peer, FrameTypesOfTheCodec)
{
    const FFmpegRtspCodecCase& c = GetParam();
    vexor::test::PeerProcess camera("/usr/bin/python3",
                                    {vexor::test::peersDir() + "/rtsp_gst_camera.py", "--codec", c.codec});
    const std::string portLine = camera.waitForLine("PORT ", 30s);
    ASSERT_FALSE(portLine.empty()) << camera.output();
    FFmpegRtspStreamReceiver receiver("");
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(portLine.c_str() + 5)), "/stream1", "user",
                               "secret", false);
    receiver.setFirstDataTimeout(10000);
    receiver.start();
    ASSERT_TRUE(receiver.isAlive()) << camera.output();
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    bool sawKey = false;
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_TRUE(ffmpegPeerNextFrame(receiver, sinks, video)) << "frame " << frame;
        EXPECT_TRUE(video.frameType() == c.keyType || video.frameType() == c.otherType) << video.frameType();
        sawKey = sawKey || video.frameType() == c.keyType;
        EXPECT_EQ(sinks.bytesReceived, video.size());
    }
    EXPECT_TRUE(sawKey);
    EXPECT_EQ(sinks.width, 320);
    EXPECT_EQ(sinks.height, 240);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FFmpegRtspCodec_peer,
                         ::testing::Values(FFmpegRtspCodecCase{"h265", 12, 13}, FFmpegRtspCodecCase{"mjpeg", 0, 0}),
                         [](const ::testing::TestParamInfo<FFmpegRtspCodecCase>& info) {
                             return std::string(info.param.codec);
                         });

TEST(FFmpegRtspThreads_peer, FourReceiversOnTheirThreadsAbortedFromAnother)
{
    // A pipeline a client: GStreamer's server sharing one media among clients that set up and play at the
    // same time (a loaded machine's restarts) fails its own assertions and ends, and no receiver gets more.
    vexor::test::PeerProcess camera("/usr/bin/python3", {vexor::test::peersDir() + "/rtsp_gst_camera.py", "--codec",
                                                         "h264", "--audio", "--unshared"});
    const std::string portLine = camera.waitForLine("PORT ", 30s);
    ASSERT_FALSE(portLine.empty()) << camera.output();
    const auto port = static_cast<uint16_t>(std::atoi(portLine.c_str() + 5));
    constexpr int count = 4;
    std::vector<std::unique_ptr<FFmpegRtspStreamReceiver>> receivers;
    std::mutex mutex;
    std::condition_variable received;
    std::vector<int> frames(count);  // guarded by mutex
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        receivers.push_back(std::make_unique<FFmpegRtspStreamReceiver>(""));
        receivers.back()->setRtspProperties("127.0.0.1", port, "/stream1", "user", "secret", false);
        receivers.back()->setPreferTcp(i % 2 == 1);
        receivers.back()->setAudioEnabled(true);
        receivers.back()->setFirstDataTimeout(10000);
    }
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            FFmpegRtspStreamReceiver& receiver = *receivers[static_cast<std::size_t>(i)];
            VideoStreamReceiver video;
            MemoryStreamAudioReceiver audio;
            StreamReceiverSet sinks;
            sinks.video = &video;
            sinks.audio = &audio;
            // As the owner does: a receiver that closed (a lost camera, a busy machine) is started again.
            while (!stopping.load()) {
                if (!receiver.isAlive()) {
                    receiver.start();
                    continue;
                }
                if (receiver.receive(sinks) && video.hasData()) {
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        ++frames[static_cast<std::size_t>(i)];
                    }
                    received.notify_all();
                    video.reset();
                    audio.clear();
                }
            }
            receiver.stop();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A few frames each show every receiver running; the test is about aborting them, and a machine
        // loaded twice over encodes the camera's stream and serves its four clients slowly (over 60 s seen):
        // the wait ends at the frames, its limit only bounds a receiver that never gets any.
        EXPECT_TRUE(received.wait_for(lock, 180s, [&] {
            return std::all_of(frames.begin(), frames.end(), [](int frame) { return frame >= 3; });
        })) << camera.output();
    }
    const auto begin = Clock::now();
    stopping = true;
    for (auto& receiver : receivers) {
        receiver->abort();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LT(Clock::now() - begin, 2s);
    for (auto& receiver : receivers) {
        EXPECT_FALSE(receiver->isAlive());
    }
}
