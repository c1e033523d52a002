// A real RTP sender: ffmpeg streams an encoded clip with RTCP sender reports to an RtpConnection on
// 127.0.0.1; the units the connection delivers, written one after the other, must decode to the same
// pictures as ffmpeg's own decode of the clip.
#include "common/media/rtp/rtp_connection.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vms_common::network::RtpConnection;
using vms_common::network::RtpHeader;
using vms_common::network::TRtpDataType;

namespace {

struct PeerVideoCase {
    const char* name;
    std::vector<std::string> encoder;  // codec arguments of the clip
    const char* format;  // raw format of the clip and of the received units
    int streamType;
};

std::string peerRun(const std::string& ffmpeg, const std::vector<std::string>& arguments, int& exitCode)
{
    std::vector<std::string> argv{ffmpeg};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    vexor::test::ChildProgram child(ffmpeg, argv, {"PATH=/usr/bin:/bin"});
    const vexor::test::ChildEnd end = child.wait(std::chrono::seconds(120));
    exitCode = end.ended ? end.exitCode : -1;
    return child.output();
}

// The per-picture hashes of a framemd5 listing (the last column of each data line).
std::vector<std::string> peerFrameHashes(const std::string& listing)
{
    std::vector<std::string> hashes;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto comma = line.rfind(',');
        if (comma != std::string::npos) {
            hashes.push_back(line.substr(comma + 1));
        }
    }
    return hashes;
}

}  // namespace

class RtpFfmpeg_peer : public ::testing::TestWithParam<PeerVideoCase> {};

TEST_P(RtpFfmpeg_peer, ReceivedUnitsDecodeLikeTheClip)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const PeerVideoCase& c = GetParam();
    vexor::test::TempDir dir;
    const std::string clip = dir.file(std::string("clip.") + c.format);
    std::vector<std::string> make{"-v", "error", "-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-t", "2"};
    make.insert(make.end(), c.encoder.begin(), c.encoder.end());
    make.insert(make.end(), {"-f", c.format, clip});
    int exitCode = -1;
    const std::string makeOutput = peerRun(ffmpeg, make, exitCode);
    ASSERT_EQ(exitCode, 0) << makeOutput;

    RtpConnection connection;
    connection.setBindAddress("127.0.0.1");
    connection.setStreamType(c.streamType);
    connection.setClockRate(90000);
    connection.receiveWait = 50;
    std::vector<uint8_t> received;
    struct Picture {
        double time;
        TRtpDataType type;
    };
    std::vector<Picture> pictures;
    connection.callback = [&](const kova::TDateTime& t, TRtpDataType type, const uint8_t* data, int length,
                              const RtpHeader&) {
        received.insert(received.end(), data, data + length);
        if (type != 11 && type != 12 && type != 13 && !(type >= 16 && type <= 19)) {
            pictures.push_back({t.value(), type});
        }
    };
    connection.rtpPort = 0;
    connection.rtcpPort = 0;
    ASSERT_EQ(connection.start(0), 0);
    const std::string url = "rtp://127.0.0.1:" + std::to_string(connection.boundRtpPort()) +
                            "?rtcpport=" + std::to_string(connection.boundRtcpPort()) + "&pkt_size=1200";
    std::vector<std::string> argv{ffmpeg, "-v", "error", "-re", "-i", clip, "-c", "copy", "-f", "rtp", url};
    vexor::test::ChildProgram sender(ffmpeg, argv, {"PATH=/usr/bin:/bin"});
    RtpConnection::Error error;
    uint32_t tick = 0;
    bool ended = false;
    int quietPolls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (quietPolls < 4 && std::chrono::steady_clock::now() < deadline) {
        const int n = connection.poll(tick += 10, error);
        ASSERT_GE(n, 0);
        if (!ended) {
            ended = sender.wait(std::chrono::milliseconds(0)).ended;
        }
        quietPolls = (ended && n == 0) ? quietPolls + 1 : 0;
    }
    ASSERT_TRUE(ended) << sender.output();
    EXPECT_EQ(connection.takeLostPackets(), 0);

    const std::string copy = dir.file(std::string("received.") + c.format);
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(received.data()), static_cast<std::streamsize>(received.size()));
    const std::string expected = peerRun(ffmpeg, {"-v", "error", "-i", clip, "-f", "framemd5", "-"}, exitCode);
    ASSERT_EQ(exitCode, 0) << expected;
    const std::string got = peerRun(ffmpeg, {"-v", "error", "-i", copy, "-f", "framemd5", "-"}, exitCode);
    ASSERT_EQ(exitCode, 0) << got;
    const std::vector<std::string> expectedHashes = peerFrameHashes(expected);
    ASSERT_EQ(expectedHashes.size(), 50u);
    EXPECT_EQ(peerFrameHashes(got), expectedHashes);
    ASSERT_EQ(pictures.size(), 50u);

    // Frame times from the sender reports: 40 ms apart within 1 ms once a report has come.
    int stamped = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (pictures[i - 1].time == 0.0) {
            continue;
        }
        ++stamped;
        EXPECT_NEAR((pictures[i].time - pictures[i - 1].time) * 86400000.0, 40.0, 1.0) << "picture " << i;
    }
    EXPECT_GT(stamped, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RtpFfmpeg_peer,
    ::testing::Values(
        PeerVideoCase{"h264", {"-c:v", "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p"}, "h264", 5},
        PeerVideoCase{"h265",
                      {"-c:v", "libx265", "-x265-params", "log-level=none:keyint=25:bframes=0", "-pix_fmt", "yuv420p"},
                      "hevc",
                      6},
        PeerVideoCase{"mpeg4", {"-c:v", "mpeg4", "-g", "25", "-bf", "0"}, "m4v", 3},
        PeerVideoCase{"h263", {"-c:v", "h263p", "-g", "25"}, "h263", 4}),
    [](const ::testing::TestParamInfo<PeerVideoCase>& info) { return std::string(info.param.name); });

namespace {

struct PeerAudioCase {
    const char* name;
    std::vector<std::string> encoder;  // codec arguments of the clip
    std::vector<std::string> input;  // how ffmpeg reads the raw clip back
    const char* format;
    int streamType;
    int clockRate;
    TRtpDataType expectedType;
    int headerBytes;  // bytes in front of each unit that the clip does not hold
    bool whole;  // false: ffmpeg's demuxer leaves out a few frames at the ends of the clip
};

}  // namespace

class RtpFfmpegAudio_peer : public ::testing::TestWithParam<PeerAudioCase> {};

// Each audio packet is one unit, delivered unchanged: together they are the clip's bytes.
TEST_P(RtpFfmpegAudio_peer, UnitsCarryTheClipUnchanged)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const PeerAudioCase& c = GetParam();
    vexor::test::TempDir dir;
    const std::string clip = dir.file(std::string("clip.") + c.format);
    std::vector<std::string> make{
        "-v",
        "error",
        "-f",
        "lavfi",
        "-i",
        "sine=frequency=440:sample_rate=" + std::to_string(c.clockRate == 90000 ? 44100 : c.clockRate) + ":duration=1",
        "-ac",
        "1"};
    make.insert(make.end(), c.encoder.begin(), c.encoder.end());
    make.insert(make.end(), {"-f", c.format, clip});
    int exitCode = -1;
    const std::string makeOutput = peerRun(ffmpeg, make, exitCode);
    ASSERT_EQ(exitCode, 0) << makeOutput;

    RtpConnection connection;
    connection.setBindAddress("127.0.0.1");
    connection.setStreamType(c.streamType);
    connection.setClockRate(c.clockRate);
    connection.receiveWait = 50;
    std::string received;
    int units = 0;
    connection.callback = [&](const kova::TDateTime&, TRtpDataType type, const uint8_t* data, int length,
                              const RtpHeader&) {
        ++units;
        EXPECT_EQ(type, c.expectedType);
        ASSERT_GE(length, c.headerBytes);
        received.append(reinterpret_cast<const char*>(data) + c.headerBytes,
                        static_cast<std::size_t>(length - c.headerBytes));
    };
    connection.rtpPort = 0;
    connection.rtcpPort = 0;
    ASSERT_EQ(connection.start(0), 0);
    const std::string url = "rtp://127.0.0.1:" + std::to_string(connection.boundRtpPort()) +
                            "?rtcpport=" + std::to_string(connection.boundRtcpPort());
    std::vector<std::string> argv{ffmpeg, "-v", "error"};
    argv.insert(argv.end(), c.input.begin(), c.input.end());
    argv.insert(argv.end(), {"-i", clip, "-c", "copy", "-f", "rtp", url});
    vexor::test::ChildProgram sender(ffmpeg, argv, {"PATH=/usr/bin:/bin"});
    RtpConnection::Error error;
    uint32_t tick = 0;
    bool ended = false;
    int quietPolls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (quietPolls < 4 && std::chrono::steady_clock::now() < deadline) {
        const int n = connection.poll(tick += 10, error);
        ASSERT_GE(n, 0);
        if (!ended) {
            ended = sender.wait(std::chrono::milliseconds(0)).ended;
        }
        quietPolls = (ended && n == 0) ? quietPolls + 1 : 0;
    }
    ASSERT_TRUE(ended) << sender.output();
    EXPECT_GT(units, 1);
    const std::string expected = vexor::test::readFile(clip);
    ASSERT_FALSE(expected.empty());
    if (c.whole) {
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
    } else {
        EXPECT_GT(received.size(), expected.size() * 9 / 10);
        EXPECT_NE(expected.find(received), std::string::npos) << "one unchanged stretch of the clip";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RtpFfmpegAudio_peer,
    ::testing::Values(
        PeerAudioCase{
            "mulaw", {"-c:a", "pcm_mulaw"}, {"-f", "mulaw", "-ar", "8000", "-ac", "1"}, "mulaw", 14, 8000, 27, 0, true},
        PeerAudioCase{
            "alaw", {"-c:a", "pcm_alaw"}, {"-f", "alaw", "-ar", "8000", "-ac", "1"}, "alaw", 15, 8000, 28, 0, true},
        PeerAudioCase{"g722", {"-c:a", "g722"}, {"-f", "g722"}, "g722", 9, 16000, 22, 0, true},
        PeerAudioCase{
            "l16", {"-c:a", "pcm_s16be"}, {"-f", "s16be", "-ar", "8000", "-ac", "1"}, "s16be", 16, 8000, 29, 0, true},
        PeerAudioCase{"mp2", {"-c:a", "mp2", "-b:a", "64k"}, {"-f", "mp3"}, "mp2", 7, 90000, 20, 4, false}),
    [](const ::testing::TestParamInfo<PeerAudioCase>& info) { return std::string(info.param.name); });
