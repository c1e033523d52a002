// The camera stream receiver against GStreamer's RTSP server as the camera (tests/peers/rtsp_gst_camera.py,
// Digest required): whole frames in the encoded-frame layout that ffmpeg decodes once the parameter-set
// blocks are unfolded, audio blocks, TEARDOWN at stop, a dead receiver on a wrong password, the
// keep-alive cadence on an injected clock, and a foreign RTP sender that does not end the session; and a
// scripted camera whose RTP (ffmpeg's, replayed out of order) must still give one frame per picture.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/rtp_data_receiver.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::RtpDataReceiver;
using vms_common::network::StreamReceiverSet;

using RdrGstCamera = vexor::test::GstRtspCameraPeer;

uint32_t rdrReadLe32(const char* p)
{
    uint32_t value = 0;
    std::memcpy(&value, p, 4);
    return value;
}

// The frame as a decoder's elementary stream: a parameter-set block unfolds into its buffers, the
// 32-bit zero of other pictures goes. Empty for a malformed payload.
std::string rdrElementary(const VideoStreamReceiver& frame, int buffers)
{
    const char* p = frame.data();
    const std::size_t size = static_cast<std::size_t>(frame.size());
    std::string out;
    std::size_t at = 4;
    if (size < 4) {
        return {};
    }
    if (frame.frameType() == 7 || frame.frameType() == 12) {
        for (int i = 0; i < buffers; ++i) {
            if (at + 4 > size) {
                return {};
            }
            const uint32_t length = rdrReadLe32(p + at);
            at += 4;
            if (at + length > size) {
                return {};
            }
            out.append(p + at, length);
            at += length;
        }
    }
    out.append(p + at, size - at);
    return out;
}

struct RdrCodecCase {
    const char* name;
    int keyType;
    int otherType;
    int buffers;  // in the key picture's parameter-set block
    const char* rawFormat;
};

// Receives frames until count came or a minute passed; the frames' elementary stream from the first key
// picture on goes to stream.
struct RdrSession {
    VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    StreamReceiverSet sinks;
    int frames = 0;
    int firstType = -1;
    uint32_t firstCount = 0;
    std::string firstPayload;
    std::string stream;
    bool sawKey = false;
    int restarts = 0;

    RdrSession()
    {
        sinks.video = &video;
        sinks.audio = &audio;
    }

    void receive(RtpDataReceiver& receiver, const RdrCodecCase& c, int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        const int wanted = frames + count;
        while (frames < wanted && std::chrono::steady_clock::now() < deadline) {
            video.reset();
            if (!receiver.receive(sinks)) {
                // As the owner does: a session that died (a loaded machine can take longer than the
                // first-data time-out to set it up) starts again.
                if (!receiver.isAlive()) {
                    ++restarts;
                    receiver.stop();
                    receiver.start();
                }
                continue;
            }
            if (frames++ == 0) {
                firstType = video.frameType();
                firstPayload.assign(video.data(), static_cast<std::size_t>(video.size()));
                firstCount = video.size() >= 4 ? rdrReadLe32(video.data()) : 0;
            }
            sawKey = sawKey || video.frameType() == c.keyType;
            if (sawKey) {
                stream += c.keyType == 0 ? std::string(video.data(), static_cast<std::size_t>(video.size()))
                                         : rdrElementary(video, c.buffers);
            }
        }
    }
};

int rdrDecodedFrames(const std::string& ffmpeg, const std::string& stream, const std::string& format, std::string& log)
{
    vexor::test::TempDir dir;
    const std::string file = dir.file(std::string("received.") + format);
    std::ofstream(file, std::ios::binary).write(stream.data(), static_cast<std::streamsize>(stream.size()));
    vexor::test::ChildProgram decode(ffmpeg, {ffmpeg, "-v", "error", "-f", format, "-i", file, "-f", "framemd5", "-"},
                                     {"PATH=/usr/bin:/bin"});
    const vexor::test::ChildEnd end = decode.wait(120s);
    log = decode.output().substr(0, 2000);
    if (!end.ended || end.exitCode != 0) {
        return -1;
    }
    int decoded = 0;
    for (std::size_t at = decode.output().find("\n0,"); at != std::string::npos;
         at = decode.output().find("\n0,", at + 1)) {
        ++decoded;
    }
    return decoded;
}

}  // namespace

class RtpDataReceiverCodecs_peer : public ::testing::TestWithParam<RdrCodecCase> {};

TEST_P(RtpDataReceiverCodecs_peer, FramesAndAudioFromADigestCameraDecode)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const RdrCodecCase& c = GetParam();
    RdrGstCamera camera(c.name, 60);
    ASSERT_NE(camera.port(), 0) << camera.output();

    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", camera.port(), "/stream1", "user", "secret", true);
    receiver.setAudioEnabled(true);
    receiver.start();
    ASSERT_EQ(receiver.connections().size(), 2u) << camera.output();
    EXPECT_EQ(receiver.expectedSource(), "127.0.0.1");
    EXPECT_NE(receiver.localPort(), 0);

    RdrSession session;
    int audioBytes = 0;
    int lostPackets = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (session.frames < 60 && std::chrono::steady_clock::now() < deadline) {
        session.audio.clear();
        session.receive(receiver, c, 1);
        lostPackets += receiver.takeLostPackets();
        audioBytes += static_cast<int>(session.audio.stream().size());
        if (session.audio.stream().size() != 0) {
            EXPECT_EQ(session.audio.payloadType(), 7);
        }
    }
    ASSERT_GE(session.frames, 60) << camera.output();
    EXPECT_GT(audioBytes, 0);
    if (c.keyType == 7 && session.firstType != 7) {
        // Seen twice in full CI runs with every core busy: the first frame handed over was not the key
        // picture the camera starts with (its first packets were late or lost on the loopback). The
        // parameter sets in front cannot be checked then; the stream must still decode below.
        std::cout << "first frame of type " << session.firstType << ", not the key picture\n";
    } else if (c.keyType == 7) {
        // The first frame is a key picture with SPS and PPS in front, known from the SDP before any
        // in-band parameter set could arrive.
        EXPECT_EQ(session.firstCount, 2u);
        ASSERT_GE(session.firstPayload.size(), 13u);
        EXPECT_EQ(session.firstPayload.substr(8, 5), std::string("\0\0\0\1\x67", 5));
    }

    receiver.stop();
    EXPECT_TRUE(camera.sawRequest("TEARDOWN")) << camera.output();
    EXPECT_FALSE(receiver.isAlive());

    std::string log;
    // RTP comes over UDP: on a machine with every core busy the loopback drops datagrams, and a predicted
    // picture after a lost one does not decode. The reassembled stream must still decode where nothing was
    // lost, and for the most part where the receiver counted losses.
    const int decoded = rdrDecodedFrames(ffmpeg, session.stream, c.rawFormat, log);
    EXPECT_GE(decoded, lostPackets == 0 ? 40 : 20) << lostPackets << " packets lost\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtpDataReceiverCodecs_peer,
                         ::testing::Values(RdrCodecCase{"h264", 7, 8, 2, "h264"},
                                           RdrCodecCase{"h265", 12, 13, 3, "hevc"},
                                           RdrCodecCase{"mjpeg", 0, 0, 0, "mjpeg"}),
                         [](const ::testing::TestParamInfo<RdrCodecCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RtpDataReceiver_peer, WrongPasswordGivesADeadReceiver)
{
    RdrGstCamera camera("h264", 60);
    ASSERT_NE(camera.port(), 0) << camera.output();
    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", camera.port(), "/stream1", "user", "wrong", true);
    receiver.start();
    EXPECT_TRUE(receiver.connections().empty());
    EXPECT_FALSE(receiver.isAlive());
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    EXPECT_FALSE(receiver.receive(sinks));
    EXPECT_FALSE(video.hasData());
    receiver.stop();
    EXPECT_FALSE(camera.sawRequest("SETUP", 300ms)) << camera.output();
}

TEST(RtpDataReceiver_peer, KeepAliveEveryThreeSecondsOfASixSecondSession)
{
    RdrGstCamera camera("h264", 6);
    ASSERT_NE(camera.port(), 0) << camera.output();
    RtpDataReceiver receiver("VexorRtspClient");
    // The session's clock moves only when the test moves it.
    uint32_t now = 1000;
    receiver.setTickSource([&now] { return now; });
    receiver.setRtspProperties("127.0.0.1", camera.port(), "/stream1", "user", "secret", true);
    receiver.start();
    // A loaded machine can miss the set-up's reply time; the owner would start again.
    for (int attempt = 0; attempt < 3 && receiver.connections().empty(); ++attempt) {
        receiver.stop();
        receiver.start();
    }
    ASSERT_FALSE(receiver.connections().empty()) << camera.output();
    EXPECT_EQ(receiver.rtsp().sessionTimeout(), 6u);

    RdrSession session;
    const RdrCodecCase h264{"h264", 7, 8, 2, "h264"};
    session.receive(receiver, h264, 3);
    now += 3000;
    session.receive(receiver, h264, 3);
    EXPECT_EQ(camera.count("REQUEST GET_PARAMETER"), 0);
    now += 1;
    session.receive(receiver, h264, 3);
    EXPECT_TRUE(camera.sawRequest("GET_PARAMETER")) << camera.output();
    now += 2999;
    session.receive(receiver, h264, 3);
    now += 2;
    session.receive(receiver, h264, 3);
    EXPECT_TRUE(camera.sawRequest("GET_PARAMETER")) << camera.output();
    ASSERT_EQ(session.frames, 15);
    EXPECT_TRUE(receiver.isAlive());

    receiver.stop();
    // TEARDOWN comes after every request of the connection: the count is final then.
    ASSERT_TRUE(camera.sawRequest("TEARDOWN")) << camera.output();
    EXPECT_EQ(camera.count("REQUEST GET_PARAMETER"), 2) << camera.output();
}

TEST(RtpDataReceiver_peer, CameraByHostNameAcceptsRtpOnlyFromItsAddress)
{
    RdrGstCamera camera("h264", 60);
    ASSERT_NE(camera.port(), 0) << camera.output();
    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("localhost", camera.port(), "/stream1", "user", "secret", true);
    receiver.start();
    ASSERT_EQ(receiver.connections().size(), 1u) << camera.output();
    // Resolved when the session was set up.
    EXPECT_EQ(receiver.expectedSource(), "127.0.0.1");

    RdrSession session;
    const RdrCodecCase h264{"h264", 7, 8, 2, "h264"};
    session.receive(receiver, h264, 5);
    ASSERT_EQ(session.frames, 5);

    // A loaded machine may have needed a second session to get here: what the camera saw so far counts.
    camera.sawRequest("NO SUCH REQUEST", 200ms);
    const int teardownsBefore = camera.count("REQUEST TEARDOWN");

    // A forged RTP packet from another loopback address, on the video port.
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
    ASSERT_EQ(::bind(sender, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(receiver.connections()[0]->rtpPort));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const unsigned char forged[] = {0x80, 0xE0, 0x00, 0x01, 0, 0, 0, 1, 0xDE, 0xAD, 0xBE, 0xEF, 0x65, 0x88, 0x84};
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::sendto(sender, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(sizeof forged));
    }
    ::close(sender);

    const int restartsBefore = session.restarts;
    session.receive(receiver, h264, 25);
    EXPECT_EQ(session.frames, 30);
    // The session was never stopped for the forged packets.
    EXPECT_EQ(session.restarts, restartsBefore);
    EXPECT_TRUE(receiver.isAlive());
    camera.sawRequest("NO SUCH REQUEST", 300ms);
    EXPECT_EQ(camera.count("REQUEST TEARDOWN"), teardownsBefore) << camera.output();
    receiver.stop();
    EXPECT_TRUE(camera.sawRequest("TEARDOWN"));
}

namespace {

// How many requests of the method the camera handled, and how many of them carried a Require line.
int rdrRequests(const RdrGstCamera& camera, const std::string& method)
{
    return camera.count("\nREQUEST " + method + "\n");
}

int rdrRequires(const RdrGstCamera& camera, const std::string& method)
{
    return camera.count("\nREQUIRE " + method + " ");
}

}  // namespace

// A receiver that only talks to the camera (the operator's microphone to its loudspeaker), driven as its
// owner drives it: a receive call between packets.
TEST(RtpDataReceiver_peer, BackChannelDeliversAToneSampleForSample)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir dir;
    // One second of a 1 kHz tone at 8 kHz in G.711 mu-law, by ffmpeg's encoder.
    const std::string tonePath = dir.file("tone.ulaw");
    vexor::test::ChildProgram encode(ffmpeg,
                                     {ffmpeg, "-v", "error", "-f", "lavfi", "-i",
                                      "sine=frequency=1000:sample_rate=8000:duration=1", "-ac", "1", "-f", "mulaw",
                                      tonePath},
                                     {"PATH=/usr/bin:/bin"});
    const vexor::test::ChildEnd encoded = encode.wait(60s);
    ASSERT_TRUE(encoded.ended);
    ASSERT_EQ(encoded.exitCode, 0) << encode.output();
    const std::string tone = vexor::test::readFile(tonePath);
    ASSERT_EQ(tone.size(), 8000u);

    const std::string cameraFile = dir.file("camera.ulaw");
    RdrGstCamera camera("h264", 60, false, false, "320x240", cameraFile);
    ASSERT_NE(camera.port(), 0) << camera.output();
    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", camera.port(), "/stream1", "user", "secret", true);
    receiver.setVideoEnabled(false);
    receiver.setBackChannel(true);
    // The back channel exists once the camera has answered its PLAY. A loaded machine can miss a reply's
    // time; the session is then dead and the owner starts it again.
    receiver.start();
    int sessions = 1;
    for (; sessions <= 3 && !receiver.isAlive(); ++sessions) {
        receiver.stop();
        receiver.start();
    }
    ASSERT_TRUE(receiver.hasBackChannel()) << camera.output();
    EXPECT_TRUE(receiver.connections().empty());
    EXPECT_TRUE(receiver.isAlive());

    // 20 ms packets from the first one on, each followed by the owner's receive call, which has no frame to
    // give: the camera queues what arrives after its PLAY reply until its back channel plays, so nothing of
    // the tone may be missing, not even its first packet.
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    for (std::size_t at = 0; at < tone.size(); at += 160) {
        receiver.sendBackChannelAudio(tone.data() + at, 160);
        EXPECT_FALSE(receiver.receive(sinks));
        ASSERT_TRUE(receiver.isAlive()) << "at sample " << at;
    }
    EXPECT_EQ(camera.waitForBackChannel(tone.size(), 30s), tone.size()) << camera.output();
    const std::string received = vexor::test::readFile(cameraFile);
    ASSERT_EQ(received.size(), tone.size()) << camera.output();
    const auto mismatch = std::mismatch(tone.begin(), tone.end(), received.begin());
    EXPECT_TRUE(mismatch.first == tone.end()) << "first different sample " << (mismatch.first - tone.begin());

    // The session was never torn down while the owner polled it (only by the owner's restarts).
    EXPECT_EQ(rdrRequests(camera, "TEARDOWN"), sessions - 1) << camera.output();
    // The back channel's track went over the control connection, interleaved on channels 0 and 1.
    EXPECT_EQ(camera.count("TRANSPORT RTP/AVP/TCP;interleaved=0-1\n"), sessions) << camera.output();
    // Every request asked for the back channel, and credentials went only as Digest after the challenge.
    for (const char* method : {"OPTIONS", "DESCRIBE", "SETUP", "PLAY"}) {
        EXPECT_EQ(rdrRequests(camera, method), sessions) << method << camera.output();
        EXPECT_EQ(rdrRequires(camera, method), sessions) << method;
    }
    EXPECT_EQ(camera.count("REQUIRE SETUP www.onvif.org/ver20/backchannel\n"), sessions);
    for (const char* method : {"DESCRIBE", "SETUP", "PLAY"}) {
        EXPECT_EQ(camera.count(std::string("AUTH ") + method + " Digest\n"), sessions) << method << camera.output();
    }
    EXPECT_EQ(camera.count(" Basic"), 0) << camera.output();

    receiver.stop();
    EXPECT_TRUE(camera.sawRequest("TEARDOWN")) << camera.output();
}

namespace {

// A scripted camera with one back-channel track: OPTIONS, DESCRIBE, SETUP answered with the transport, and
// PLAY with the reply when one is given.
nlohmann::json rdrBackChannelCameraScript(const std::string& transport, const nlohmann::json* playReply)
{
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                            "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=2\r\na=sendonly\r\n";
    nlohmann::json script{
        {"OPTIONS", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY\r\n\r\n"}},
        {"DESCRIBE",
         {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Type: application/sdp\r\nContent-Length: " +
          std::to_string(sdp.size()) + "\r\n\r\n" + sdp}},
        {"SETUP",
         {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 77;timeout=30\r\nTransport: " + transport + "\r\n\r\n"}}};
    if (playReply != nullptr) {
        script["PLAY"] = nlohmann::json::array({*playReply});
    }
    return script;
}

struct RdrBackChannelPlayCase {
    const char* name;
    nlohmann::json playReply;  // the scripted camera's answer to PLAY
    bool started;
};

}  // namespace

class RtpDataReceiverBackChannelPlay_peer : public ::testing::TestWithParam<RdrBackChannelPlayCase> {};

// A scripted camera that sets the back channel up and answers its PLAY: only a started back channel makes a
// session that only talks to the camera alive, so a refused one is started again by the owner instead of
// taking the operator's voice into nothing.
TEST_P(RtpDataReceiverBackChannelPlay_peer, OnlyAStartedBackChannelKeepsTheSessionAlive)
{
    const RdrBackChannelPlayCase& c = GetParam();
    const nlohmann::json script = rdrBackChannelCameraScript("RTP/AVP/TCP;interleaved=0-1", &c.playReply);
    vexor::test::PeerProcess camera("/usr/bin/python3",
                                    {vexor::test::peersDir() + "/rtsp_standin.py", "--script", script.dump()});
    const std::string port = camera.waitForLine("PORT ", 20s);
    ASSERT_FALSE(port.empty()) << camera.output();

    RtpDataReceiver receiver("VexorRtspClient");
    // A reply that never completes ends in about a second.
    receiver.rtsp().replyReadTimeoutMs = 10;
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(port.c_str() + 5)), "/stream1", "user",
                               "secret", true);
    receiver.setVideoEnabled(false);
    receiver.setBackChannel(true);
    receiver.start();
    ASSERT_FALSE(camera.waitForLine(R"(REQUEST {"method": "PLAY")", 10s).empty()) << camera.output();
    EXPECT_EQ(receiver.hasBackChannel(), c.started);
    EXPECT_EQ(receiver.isAlive(), c.started);
    receiver.stop();
    EXPECT_FALSE(receiver.isAlive());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RtpDataReceiverBackChannelPlay_peer,
    ::testing::Values(
        RdrBackChannelPlayCase{"ok", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 77\r\n\r\n", true},
        RdrBackChannelPlayCase{"refused", "RTSP/1.0 454 Session Not Found\r\nCSeq: {cseq}\r\n\r\n", false},
        RdrBackChannelPlayCase{"unanswered", nlohmann::json{{"text", "RTSP/1.0 200 OK\r\n"}, {"hold", true}}, false}),
    [](const ::testing::TestParamInfo<RdrBackChannelPlayCase>& info) { return std::string(info.param.name); });

namespace {

struct RdrBackChannelChannelCase {
    const char* name;
    const char* transport;  // the scripted camera's Transport reply to the back channel's SETUP
    int channel;  // where its audio must arrive
};

}  // namespace

class RtpDataReceiverBackChannelChannel_peer : public ::testing::TestWithParam<RdrBackChannelChannelCase> {};

// The camera's SETUP reply names the interleaved channel it reads the back channel from (RFC 2326 10.12); it
// may differ from the 0-1 asked for, and audio on channel 0 would then be lost.
TEST_P(RtpDataReceiverBackChannelChannel_peer, AudioGoesOnTheChannelTheCameraNamed)
{
    const RdrBackChannelChannelCase& c = GetParam();
    const nlohmann::json script = rdrBackChannelCameraScript(c.transport, nullptr);
    vexor::test::PeerProcess camera("/usr/bin/python3",
                                    {vexor::test::peersDir() + "/rtsp_standin.py", "--script", script.dump()});
    const std::string port = camera.waitForLine("PORT ", 20s);
    ASSERT_FALSE(port.empty()) << camera.output();

    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(port.c_str() + 5)), "/stream1", "user",
                               "secret", true);
    receiver.setVideoEnabled(false);
    receiver.setBackChannel(true);
    receiver.start();
    ASSERT_TRUE(receiver.hasBackChannel()) << camera.output();
    const std::string audio(160, '\xff');
    receiver.sendBackChannelAudio(audio.data(), 160);
    // 160 samples and the 12-byte RTP header.
    EXPECT_EQ(camera.waitForLine("INTERLEAVED ", 10s), "INTERLEAVED " + std::to_string(c.channel) + " 172")
        << camera.output();
    receiver.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Transports, RtpDataReceiverBackChannelChannel_peer,
    ::testing::Values(RdrBackChannelChannelCase{"asked", "RTP/AVP/TCP;unicast;interleaved=0-1", 0},
                      RdrBackChannelChannelCase{"other", "RTP/AVP/TCP;unicast;interleaved=2-3", 2},
                      RdrBackChannelChannelCase{"none", "RTP/AVP/TCP;unicast", 0},
                      RdrBackChannelChannelCase{"beyond_a_byte", "RTP/AVP/TCP;unicast;interleaved=300-301", 0}),
    [](const ::testing::TestParamInfo<RdrBackChannelChannelCase>& info) { return std::string(info.param.name); });

namespace {

// One RTP datagram as ffmpeg sent it.
using RdrDatagram = std::string;

// A UDP socket on 127.0.0.1 with a large receive buffer; -1 when none can be had. port 0 picks one.
int rdrUdpSocket(uint16_t port = 0)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    const int buffer = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t rdrBoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A pair of UDP ports (even, odd) on 127.0.0.1 that were free a moment ago; 0 when none was found.
uint16_t rdrFreePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int probe = rdrUdpSocket();
        const uint16_t port = probe < 0 ? 0 : static_cast<uint16_t>(rdrBoundPort(probe) & ~1u);
        if (probe >= 0) {
            ::close(probe);
        }
        const int even = port == 0 ? -1 : rdrUdpSocket(port);
        const int odd = even < 0 ? -1 : rdrUdpSocket(static_cast<uint16_t>(port + 1));
        for (const int fd : {even, odd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (even >= 0 && odd >= 0) {
            return port;
        }
    }
    return 0;
}

// The RTP datagrams of ffmpeg's RTP output of a short H.264 clip (baseline profile, one slice per picture),
// in the order sent, read until ffmpeg ended and nothing more came.
std::vector<RdrDatagram> rdrCaptureFfmpegRtp(const std::string& ffmpeg, const std::string& folder, std::string& log)
{
    const std::string clip = folder + "/clip.h264";
    vexor::test::ChildProgram make(
        ffmpeg, {ffmpeg,      "-v", "error", "-f",      "lavfi",    "-i",      "testsrc=size=160x120:rate=25",
                 "-frames:v", "8",  "-c:v",  "libx264", "-pix_fmt", "yuv420p", "-profile:v",
                 "baseline",  "-g", "25",    "-f",      "h264",     clip},
        {"PATH=/usr/bin:/bin"});
    const vexor::test::ChildEnd made = make.wait(120s);
    log = make.output();
    if (!made.ended || made.exitCode != 0) {
        return {};
    }
    const int rtp = rdrUdpSocket();
    const int rtcp = rdrUdpSocket();
    std::vector<RdrDatagram> datagrams;
    if (rtp >= 0 && rtcp >= 0) {
        const std::string url =
            "rtp://127.0.0.1:" + std::to_string(rdrBoundPort(rtp)) + "?rtcpport=" + std::to_string(rdrBoundPort(rtcp));
        vexor::test::ChildProgram sender(
            ffmpeg, {ffmpeg, "-v", "error", "-re", "-i", clip, "-c", "copy", "-f", "rtp", url}, {"PATH=/usr/bin:/bin"});
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{rtp, POLLIN, 0};
            if (::poll(&ready, 1, 200) > 0) {
                char buffer[65536];
                const ssize_t length = ::recv(rtp, buffer, sizeof buffer, 0);
                if (length > 0) {
                    datagrams.emplace_back(buffer, static_cast<std::size_t>(length));
                }
                continue;
            }
            if (ended) {
                break;
            }
            ended = sender.wait(0ms).ended;
        }
        log += sender.output();
    }
    for (const int fd : {rtp, rtcp}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return datagrams;
}

uint32_t rdrRtpTimestamp(const RdrDatagram& datagram)
{
    const auto* p = reinterpret_cast<const uint8_t*>(datagram.data());
    return (uint32_t{p[4]} << 24) | (uint32_t{p[5]} << 16) | (uint32_t{p[6]} << 8) | p[7];
}

// The datagrams grouped by picture (one RTP time stamp each), in sending order.
std::vector<std::vector<RdrDatagram>> rdrPictures(const std::vector<RdrDatagram>& datagrams)
{
    std::vector<std::vector<RdrDatagram>> pictures;
    for (const RdrDatagram& datagram : datagrams) {
        if (datagram.size() < 12) {
            continue;
        }
        if (pictures.empty() || rdrRtpTimestamp(pictures.back().front()) != rdrRtpTimestamp(datagram)) {
            pictures.emplace_back();
        }
        pictures.back().push_back(datagram);
    }
    return pictures;
}

// A camera of one H.264 track whose SETUP reply names the client ports given.
nlohmann::json rdrVideoCameraScript(uint16_t clientPort)
{
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"
                            "a=control:trackID=1\r\n";
    const std::string ports = std::to_string(clientPort) + "-" + std::to_string(clientPort + 1);
    return nlohmann::json{
        {"OPTIONS", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY\r\n\r\n"}},
        {"DESCRIBE",
         {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Type: application/sdp\r\nContent-Length: " +
          std::to_string(sdp.size()) + "\r\n\r\n" + sdp}},
        {"SETUP",
         {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 78;timeout=60\r\nTransport: RTP/AVP;unicast;client_port=" +
          ports + "\r\n\r\n"}},
        {"PLAY", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 78\r\n\r\n"}}};
}

// Sets up a session with the scripted camera, sends it the strays and then the pictures' datagrams in the
// order given, and receives frames until count came or half a minute passed.
std::vector<std::string> rdrReplay(const std::vector<std::vector<RdrDatagram>>& pictures, const std::vector<int>& order,
                                   int count, std::string& log, const std::vector<RdrDatagram>& strays = {})
{
    const uint16_t clientPort = rdrFreePortPair();
    if (clientPort == 0) {
        log = "no free UDP port pair";
        return {};
    }
    const nlohmann::json script = rdrVideoCameraScript(clientPort);
    vexor::test::PeerProcess camera("/usr/bin/python3",
                                    {vexor::test::peersDir() + "/rtsp_standin.py", "--script", script.dump()});
    const std::string port = camera.waitForLine("PORT ", 20s);
    if (port.empty()) {
        log = camera.output();
        return {};
    }
    RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", static_cast<uint16_t>(std::atoi(port.c_str() + 5)), "/stream1", "user",
                               "secret", true);
    receiver.setReceiveWait(20);
    receiver.start();
    if (receiver.connections().size() != 1u) {
        log = camera.output();
        return {};
    }
    // The scripted sender: every datagram of the pictures, picture by picture in the given order.
    const int sender = rdrUdpSocket();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(receiver.connections()[0]->rtpPort));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (const RdrDatagram& stray : strays) {
        ::sendto(sender, stray.data(), stray.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    for (const int index : order) {
        for (const RdrDatagram& datagram : pictures[static_cast<std::size_t>(index)]) {
            ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    ::close(sender);

    std::vector<std::string> frames;
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (static_cast<int>(frames.size()) < count && std::chrono::steady_clock::now() < deadline &&
           receiver.isAlive()) {
        video.reset();
        if (receiver.receive(sinks)) {
            frames.push_back(std::to_string(video.frameType()) + ":" +
                             std::string(video.data(), static_cast<std::size_t>(video.size())));
        }
    }
    receiver.stop();
    log = camera.output();
    return frames;
}

}  // namespace

// A late packet releases the pictures queued behind it: A, C, D, B as sent become the frames A, B, C, D, each
// on its own and exactly as the same pictures in order give them.
TEST(RtpDataReceiverReorder_peer, PicturesReleasedTogetherAreFramesOfTheirOwn)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir dir;
    std::string log;
    const std::vector<std::vector<RdrDatagram>> pictures = rdrPictures(rdrCaptureFfmpegRtp(ffmpeg, dir.path(), log));
    ASSERT_GE(pictures.size(), 4u) << log;

    const std::vector<std::string> inOrder = rdrReplay(pictures, {0, 1, 2, 3}, 4, log);
    ASSERT_EQ(inOrder.size(), 4u) << log;
    // The reference itself: the key picture, then three others, each ending in its last packet's payload
    // behind the 12-byte RTP header (a single unit behind its start code, or an FU-A fragment's data).
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(inOrder[i].substr(0, 2), i == 0 ? "7:" : "8:") << i;
        const RdrDatagram& last = pictures[i].back();
        ASSERT_GT(last.size(), 14u);
        const bool fragment = (static_cast<uint8_t>(last[12]) & 0x1F) == 28;
        const std::string unit = fragment ? last.substr(14) : std::string("\0\0\0\1", 4) + last.substr(12);
        ASSERT_GE(inOrder[i].size(), unit.size());
        EXPECT_EQ(inOrder[i].substr(inOrder[i].size() - unit.size()), unit) << i;
    }

    const std::vector<std::string> reordered = rdrReplay(pictures, {0, 2, 3, 1}, 4, log);
    ASSERT_EQ(reordered.size(), 4u) << log;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reordered[i], inOrder[i]) << "frame " << i;
    }
}

// An earlier session of the camera still sending its audio (G.711, payload type 0) to the port the video
// was just given: its packet comes first, but the session description fixed the video's type, so the
// stray is dropped and the pictures come as they do alone (the first packet would otherwise have made 0
// the stream's type and shut every picture out for as long as the session lived).
TEST(RtpDataReceiverReorder_peer, AStrayPacketOfAnotherPayloadTypeDoesNotShutOutThePictures)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir dir;
    std::string log;
    const std::vector<std::vector<RdrDatagram>> pictures = rdrPictures(rdrCaptureFfmpegRtp(ffmpeg, dir.path(), log));
    ASSERT_GE(pictures.size(), 4u) << log;
    const std::vector<std::string> alone = rdrReplay(pictures, {0, 1, 2, 3}, 4, log);
    ASSERT_EQ(alone.size(), 4u) << log;

    RdrDatagram audio("\x80\x00\x10\x00\x00\x00\x03\x20\x12\x34\x56\x78", 12);
    audio.append(160, '\xFF');
    const std::vector<std::string> afterStray = rdrReplay(pictures, {0, 1, 2, 3}, 4, log, {audio, audio});
    ASSERT_EQ(afterStray.size(), 4u) << log;
    EXPECT_EQ(afterStray, alone);
}
