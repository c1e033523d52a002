// A real RTP sender: ffmpeg streams an encoded clip with RTCP sender reports to an RtpConnection on
// 127.0.0.1; the units the connection delivers, written one after the other, must decode to the same
// pictures as ffmpeg's own decode of the clip.
#include "common/media/rtp/rtp_connection.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

enum class PeerAudioCheck {
    Whole,  // every byte of the clip arrives
    Stretch,  // ffmpeg's demuxer leaves out a few frames at the ends of the clip
    // ffmpeg gathers several frames per packet and drops the frames still gathered when the clip ends.
    Prefix,
};

struct PeerAudioCase {
    const char* name;
    std::vector<std::string> encoder;  // codec arguments of the clip
    std::vector<std::string> input;  // how ffmpeg reads the raw clip back
    const char* format;
    int streamType;
    int clockRate;
    TRtpDataType expectedType;
    int headerBytes;  // bytes in front of each unit that the clip does not hold
    PeerAudioCheck check;
    // Set: the clip is written by hand instead of encoded (no encoder for the format here).
    std::string (*handMade)() = nullptr;
    // Set: the clip is copied by ffmpeg into this format and the units are checked against that copy.
    const char* referenceFormat = nullptr;
    // Set: what the units, one after the other, must equal, made from the reference bytes.
    std::string (*expectedOf)(const std::string& reference) = nullptr;
    // Set: the fmtp parameters the connection is given, as the SDP would give them for this reference.
    std::vector<std::string> (*fmtpOf)(const std::string& reference) = nullptr;
    // Sender options of the output (how many frames it gathers into one packet).
    std::vector<std::string> output = {};
};

// The frames of an ADTS stream: the AudioSpecificConfig its headers describe and each frame's raw data.
struct PeerAdtsFrames {
    uint8_t config[2] = {0, 0};
    std::vector<std::string> frames;
};

PeerAdtsFrames peerAdtsFrames(const std::string& adts)
{
    PeerAdtsFrames out;
    std::size_t at = 0;
    while (at + 7 <= adts.size()) {
        const auto* h = reinterpret_cast<const uint8_t*>(adts.data() + at);
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) {
            ADD_FAILURE() << "no ADTS sync word at " << at;
            break;
        }
        const int headerLength = (h[1] & 0x01) != 0 ? 7 : 9;
        const int objectType = (h[2] >> 6) + 1;
        const int frequencyIndex = (h[2] >> 2) & 0x0F;
        const int channels = ((h[2] & 0x01) << 2) | (h[3] >> 6);
        const std::size_t frameLength = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (frameLength < static_cast<std::size_t>(headerLength) || at + frameLength > adts.size()) {
            ADD_FAILURE() << "ADTS frame past the end at " << at;
            break;
        }
        const int config = (objectType << 11) | (frequencyIndex << 7) | (channels << 3);
        out.config[0] = static_cast<uint8_t>(config >> 8);
        out.config[1] = static_cast<uint8_t>(config & 0xFF);
        out.frames.push_back(adts.substr(at + headerLength, frameLength - headerLength));
        at += frameLength;
    }
    return out;
}

// AAC-hbr: each access unit is delivered behind the two configuration bytes.
std::string peerAacUnits(const std::string& adts)
{
    const PeerAdtsFrames frames = peerAdtsFrames(adts);
    std::string units;
    for (const std::string& frame : frames.frames) {
        units.append(reinterpret_cast<const char*>(frames.config), 2);
        units += frame;
    }
    return units;
}

// The fmtp parameters ffmpeg's SDP gives an AAC stream, with the configuration of the reference.
std::vector<std::string> peerAacFmtp(const std::string& adts)
{
    const PeerAdtsFrames frames = peerAdtsFrames(adts);
    char config[5];
    std::snprintf(config, sizeof config, "%02X%02X", frames.config[0], frames.config[1]);
    return {"profile-level-id=1", "mode=AAC-hbr",       "sizelength=13",
            "indexlength=3",      "indexdeltalength=3", std::string("config=") + config};
}

constexpr int kPeerAmrFrames = 50;  // one second of 20 ms frames
constexpr int kPeerAmrSpeechBytes = 31;  // mode 7 (12.2 kbit/s)

// An AMR file (RFC 4867 section 5) of mode-7 frames with a byte pattern as speech: no AMR encoder is
// built into Debian's ffmpeg, and the payload format does not care what the speech bits say.
std::string peerAmrClip()
{
    std::string clip = "#!AMR\n";
    for (int frame = 0; frame < kPeerAmrFrames; ++frame) {
        clip.push_back(static_cast<char>(0x3C));  // FT 7, Q 1
        for (int i = 0; i < kPeerAmrSpeechBytes; ++i) {
            clip.push_back(static_cast<char>((frame * 7 + i * 13) & 0xFF));
        }
    }
    return clip;
}

// Octet-aligned AMR: the speech bytes of the file's frames without their table-of-contents bytes.
std::string peerAmrSpeech(const std::string& clip)
{
    std::string speech;
    for (std::size_t at = 6; at + 1 + kPeerAmrSpeechBytes <= clip.size(); at += 1 + kPeerAmrSpeechBytes) {
        speech += clip.substr(at + 1, kPeerAmrSpeechBytes);
    }
    return speech;
}

// Encodes one second of a 440 Hz tone into the case's clip format.
void peerMakeAudioClip(const std::string& ffmpeg, const PeerAudioCase& c, const std::string& clip)
{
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
}

}  // namespace

class RtpFfmpegAudio_peer : public ::testing::TestWithParam<PeerAudioCase> {};

// Each audio packet is one unit, delivered unchanged: together they are the clip's bytes. AAC access
// units come one by one behind their configuration bytes, AMR speech without its table of contents.
TEST_P(RtpFfmpegAudio_peer, UnitsCarryTheClipUnchanged)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const PeerAudioCase& c = GetParam();
    vexor::test::TempDir dir;
    const std::string clip = dir.file(std::string("clip.") + c.format);
    int exitCode = -1;
    if (c.handMade != nullptr) {
        const std::string bytes = c.handMade();
        std::ofstream(clip, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        ASSERT_NO_FATAL_FAILURE(peerMakeAudioClip(ffmpeg, c, clip));
    }
    std::string reference = vexor::test::readFile(clip);
    if (c.referenceFormat != nullptr) {
        const std::string copy = dir.file(std::string("reference.") + c.referenceFormat);
        const std::string copyOutput =
            peerRun(ffmpeg, {"-v", "error", "-i", clip, "-c", "copy", "-f", c.referenceFormat, copy}, exitCode);
        ASSERT_EQ(exitCode, 0) << copyOutput;
        reference = vexor::test::readFile(copy);
    }
    ASSERT_FALSE(reference.empty());
    const std::string expected = c.expectedOf != nullptr ? c.expectedOf(reference) : reference;
    ASSERT_FALSE(expected.empty());

    RtpConnection connection;
    connection.setBindAddress("127.0.0.1");
    connection.setStreamType(c.streamType);
    connection.setClockRate(c.clockRate);
    if (c.fmtpOf != nullptr) {
        connection.setFmtp(kova::StringList(c.fmtpOf(reference)));
    }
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
    argv.insert(argv.end(), {"-i", clip, "-c", "copy"});
    argv.insert(argv.end(), c.output.begin(), c.output.end());
    argv.insert(argv.end(), {"-f", "rtp", url});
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
    switch (c.check) {
    case PeerAudioCheck::Whole:
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
        break;
    case PeerAudioCheck::Stretch:
        EXPECT_GT(received.size(), expected.size() * 9 / 10);
        EXPECT_NE(expected.find(received), std::string::npos) << "one unchanged stretch of the clip";
        break;
    case PeerAudioCheck::Prefix:
        EXPECT_GT(received.size(), expected.size() * 3 / 4);
        EXPECT_TRUE(expected.compare(0, received.size(), received) == 0) << "the clip's bytes from its start";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RtpFfmpegAudio_peer,
    ::testing::Values(
        PeerAudioCase{"mulaw",
                      {"-c:a", "pcm_mulaw"},
                      {"-f", "mulaw", "-ar", "8000", "-ac", "1"},
                      "mulaw",
                      14,
                      8000,
                      27,
                      0,
                      PeerAudioCheck::Whole},
        PeerAudioCase{"alaw",
                      {"-c:a", "pcm_alaw"},
                      {"-f", "alaw", "-ar", "8000", "-ac", "1"},
                      "alaw",
                      15,
                      8000,
                      28,
                      0,
                      PeerAudioCheck::Whole},
        PeerAudioCase{"g722", {"-c:a", "g722"}, {"-f", "g722"}, "g722", 9, 16000, 22, 0, PeerAudioCheck::Whole},
        PeerAudioCase{"l16",
                      {"-c:a", "pcm_s16be"},
                      {"-f", "s16be", "-ar", "8000", "-ac", "1"},
                      "s16be",
                      16,
                      8000,
                      29,
                      0,
                      PeerAudioCheck::Whole},
        PeerAudioCase{
            "mp2", {"-c:a", "mp2", "-b:a", "64k"}, {"-f", "mp3"}, "mp2", 7, 90000, 20, 4, PeerAudioCheck::Stretch},
        // RFC 3551 G726-32 packs its codewords little-endian: ffmpeg's "g726le".
        PeerAudioCase{"g726_32",
                      {"-c:a", "g726le", "-b:a", "32k"},
                      {"-f", "g726le", "-code_size", "4", "-sample_rate", "8000"},
                      "g726le",
                      12,
                      8000,
                      25,
                      0,
                      PeerAudioCheck::Whole},
        // mpeg4-generic in AAC-hbr mode; the clip is MP4 because ffmpeg's SDP needs the configuration.
        // Up to four access units per packet (64 ms each).
        PeerAudioCase{"aac",
                      {"-c:a", "aac", "-b:a", "32k"},
                      {},
                      "mp4",
                      8,
                      16000,
                      21,
                      0,
                      PeerAudioCheck::Prefix,
                      nullptr,
                      "adts",
                      peerAacUnits,
                      peerAacFmtp,
                      {"-muxdelay", "0.2"}},
        // Three 20 ms frames per packet behind a three-entry table of contents.
        PeerAudioCase{"amr",
                      {},
                      {"-f", "amr"},
                      "amr",
                      17,
                      8000,
                      37,
                      0,
                      PeerAudioCheck::Prefix,
                      peerAmrClip,
                      nullptr,
                      peerAmrSpeech,
                      nullptr,
                      {"-muxdelay", "0.06"}}),
    [](const ::testing::TestParamInfo<PeerAudioCase>& info) { return std::string(info.param.name); });
