// The microphone's talk encoder against ffmpeg's own mu-law output of the same samples: 8 kHz mono capture
// passes unchanged into the encoder, and 44.1 kHz stereo capture is converted to 8 kHz mono first.
#include "common/media/audio/audio_decoders.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vms_common::Audio::MicrophoneEncoder;

// A 1 kHz sine at the rate, the same on every channel, as interleaved s16 little-endian bytes.
std::string microphoneTone(int rate, int channels, int frames)
{
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        for (int c = 0; c < channels; ++c) {
            bytes.push_back(static_cast<char>(sample & 0xFF));
            bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    return bytes;
}

// ffmpeg's mu-law bytes of the same input at 8 kHz mono.
std::string microphoneFfmpegMulaw(const std::string& pcm, int rate, int channels)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        ADD_FAILURE() << "ffmpeg is missing";
        return {};
    }
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("in.raw"), pcm);
    const char* path = std::getenv("PATH");
    vexor::test::ChildProgram child(ffmpeg, {"ffmpeg",    "-hide_banner",
                                             "-loglevel", "error",
                                             "-f",        "s16le",
                                             "-ar",       std::to_string(rate),
                                             "-ac",       std::to_string(channels),
                                             "-i",        folder.file("in.raw"),
                                             "-ar",       "8000",
                                             "-ac",       "1",
                                             "-f",        "mulaw",
                                             "-y",        folder.file("out.raw")},
                                    {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")});
    const vexor::test::ChildEnd end = child.wait(std::chrono::seconds(60));
    EXPECT_TRUE(end.ended && end.exitCode == 0) << child.output();
    return vexor::test::readFile(folder.file("out.raw"));
}

TEST(MicrophoneEncoder, EightKilohertzMonoReadBecomesOneMessageEqualToFfmpegs)
{
    MicrophoneEncoder encoder;
    ASSERT_TRUE(encoder.open(8000, 1));
    const std::string pcm = microphoneTone(8000, 1, 2048);
    ASSERT_EQ(pcm.size(), 4096U);
    const std::string message = encoder.encode(pcm.data(), pcm.size());
    ASSERT_EQ(message.size(), 2048U) << "one byte per sample";
    EXPECT_EQ(message, microphoneFfmpegMulaw(pcm, 8000, 1));
}

TEST(MicrophoneEncoder, StereoAt44100IsConvertedToEightKilohertzMono)
{
    MicrophoneEncoder encoder;
    ASSERT_TRUE(encoder.open(44100, 2));
    const std::string pcm = microphoneTone(44100, 2, 4410 * 2);  // 200 ms
    std::string sent;
    for (size_t offset = 0; offset < pcm.size(); offset += 4096) {  // reads of at most 4096 bytes
        const size_t bytes = std::min<size_t>(4096, pcm.size() - offset);
        sent += encoder.encode(pcm.data() + offset, bytes);
    }
    const std::string expected = microphoneFfmpegMulaw(pcm, 44100, 2);
    ASSERT_GE(expected.size(), 1590U);
    // The converter holds back a few samples of its filter until more input comes; what was sent is
    // ffmpeg's output up to there.
    ASSERT_GT(sent.size(), 1500U);
    ASSERT_LE(sent.size(), expected.size());
    EXPECT_EQ(sent, expected.substr(0, sent.size()));
}

TEST(MicrophoneEncoder, RefusesWhatItCannotConvert)
{
    MicrophoneEncoder encoder;
    EXPECT_FALSE(encoder.open(0, 1));
    EXPECT_FALSE(encoder.open(8000, 0));
    EXPECT_TRUE(encoder.encode("abcd", 4).empty()) << "not opened: nothing is sent";
    ASSERT_TRUE(encoder.open(8000, 2));
    EXPECT_TRUE(encoder.encode("abc", 3).empty()) << "less than one sample frame";
}

}  // namespace
