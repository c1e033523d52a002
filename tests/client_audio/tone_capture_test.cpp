// A 1 kHz tone played through the wave playback and the Qt wave device into the null sink of a PulseAudio
// server of the test's own, recorded from the sink's monitor with parec: the tone comes back, the device
// never held more than 160 ms of it, and a tone shorter than the sound system's buffer, alone or after the
// device ran dry, is played to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/platform/platform_process.h"
#include "tests/client_audio/sound_server.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

namespace {

namespace process = vexor::platform;
using vexor::test::ServerFolder;
using vexor::test::toneEnergy;

// What one run of the tone helper left: its own figures and the recording of the sink's monitor.
struct TonePlayed {
    std::string silent;
    long backlog = 0;
    long played = 0;
    std::vector<int16_t> samples;
    // The first and last sample of the loud part (windows of 10 ms); first >= last when nothing was loud.
    size_t first = 0;
    size_t last = 0;
    // The loud windows' milliseconds: the tone heard, whatever gaps a busy machine left in it.
    size_t loudMs = 0;
};

std::uintmax_t recordedBytes(const std::string& recording)
{
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(recording, ignored);
    return ignored ? 0 : size;
}

// Until the recorder has written `bytes` (at most 20 s).
void waitForRecorded(const std::string& recording, std::uintmax_t bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recordedBytes(recording) < bytes && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Plays the tone (and, with `after`, a second one once the device ran dry) on a sound server of its own.
void playTone(const std::vector<std::string>& milliseconds, TonePlayed& out)
{
    VEXOR_REQUIRE_PROGRAM(pulseaudio, "pulseaudio");
    VEXOR_REQUIRE_PROGRAM(pactl, "pactl");
    VEXOR_REQUIRE_PROGRAM(parec, "parec");
    if (geteuid() == 0) {
        VEXOR_REQUIRE_PROGRAM(setpriv, "setpriv");
    }
    ServerFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string server = folder.path;
    std::string failure;
    const int serverPid = vexor::test::startSoundServer(server, VEXOR_NULL_SINK_SCRIPT, failure);
    ASSERT_GT(serverPid, 0) << failure;
    int error = 0;

    const std::string recording = folder.path + "/monitor.raw";
    const std::string result = folder.path + "/result.txt";
    int recorder = -1;
    int player = -1;
    {
        const std::string address = "unix:" + server + "/native";
        vexor::test::ScopedEnv pulse("PULSE_SERVER", address.c_str());
        recorder = process::spawnProcess(parec,
                                         {"-d", "vexor_null.monitor", "--format=s16le", "--rate=44100", "--channels=1",
                                          "--latency-msec=20", "--raw", recording},
                                         &error);
        // The tone starts once the recorder records: a short one would be over before it.
        waitForRecorded(recording, 44100 * 2 * 100 / 1000);
        std::vector<std::string> arguments{result};
        arguments.insert(arguments.end(), milliseconds.begin(), milliseconds.end());
        player = process::spawnProcess(VEXOR_WAVE_TONE_HELPER, arguments, &error);
    }
    EXPECT_GT(recorder, 0);
    ASSERT_GT(player, 0);
    const int played = process::waitForProcess(player);
    if (recorder > 0) {
        // The monitor is recorded a little behind the sink: what was played last is in the recording once
        // the recorder has written 300 ms more.
        waitForRecorded(recording, recordedBytes(recording) + 44100 * 2 * 300 / 1000);
        process::killProcess(recorder);
        process::waitForProcess(recorder);
    }
    process::killProcess(serverPid);
    ASSERT_EQ(played, 0) << vexor::test::readFile(server + "/log");

    std::istringstream figures(vexor::test::readFile(result));
    std::string backlog;
    std::string position;
    figures >> out.silent >> backlog >> position;
    out.backlog = std::atol(backlog.substr(backlog.find('=') + 1).c_str());
    out.played = std::atol(position.substr(position.find('=') + 1).c_str());

    const std::string bytes = vexor::test::readFile(recording);
    out.samples.resize(bytes.size() / 2);
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * 2);
    const size_t window = 441;
    out.first = out.samples.size();
    out.last = 0;
    for (size_t start = 0; start + window <= out.samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) {
            sum += static_cast<double>(out.samples[i]) * out.samples[i];
        }
        if (std::sqrt(sum / window) > 1000.0) {
            out.loudMs += 10;
            out.first = std::min(out.first, start);
            out.last = std::max(out.last, start + window);
        }
    }
}

// Where the recording is loud, it is the 1 kHz tone and not a neighbour.
void expectTheTone(const TonePlayed& tone)
{
    const double energy = toneEnergy(tone.samples, tone.first, tone.last, 1000.0, 44100.0);
    EXPECT_GT(energy, 100.0 * toneEnergy(tone.samples, tone.first, tone.last, 700.0, 44100.0));
    EXPECT_GT(energy, 100.0 * toneEnergy(tone.samples, tone.first, tone.last, 1500.0, 44100.0));
}

TEST(WaveToneCapture_peer, ATonePlayedComesBackFromTheSinksMonitor)
{
    TonePlayed tone;
    ASSERT_NO_FATAL_FAILURE(playTone({"600"}, tone));
    if (::testing::Test::IsSkipped()) {
        return;
    }
    // The player's own figures: a real sound server, at most 160 ms (7056 samples) on the device.
    EXPECT_EQ(tone.silent, "silent=0");
    EXPECT_GT(tone.backlog, 0);
    EXPECT_LE(tone.backlog, 7056);
    EXPECT_EQ(tone.played, 26460);
    ASSERT_LT(tone.first, tone.last) << "no tone in " << tone.samples.size() << " recorded samples";
    // 600 ms were played, once. The monitor misses what the sink mixes in over what it had already made of
    // silence (up to one of its blocks, about 20 ms, at a start and at each restart after an underrun of a
    // busy machine); a window at either end of a loud part may be partly loud.
    EXPECT_GE(tone.loudMs, 450u);
    EXPECT_LE(tone.loudMs, 660u);
    expectTheTone(tone);
}

// The sound system starts playing once its buffer (80 ms) is full; a shorter sound, alone or after the
// device ran dry, is started when no more comes, and is reported played to its last sample.
TEST(WaveToneCapture_peer, SoundsShorterThanTheSoundSystemsBufferArePlayedToTheirEnd)
{
    const struct {
        std::vector<std::string> milliseconds;
        long samples;
        size_t loudMs;
    } cases[] = {
        {{"40"}, 1764, 40},
        {{"60"}, 2646, 60},
        {{"300", "40"}, 13230 + 1764, 340},
    };
    for (const auto& played : cases) {
        SCOPED_TRACE(played.milliseconds.size() == 1 ? played.milliseconds[0]
                                                     : played.milliseconds[0] + " then " + played.milliseconds[1]);
        TonePlayed tone;
        ASSERT_NO_FATAL_FAILURE(playTone(played.milliseconds, tone));
        if (::testing::Test::IsSkipped()) {
            return;
        }
        EXPECT_EQ(tone.silent, "silent=0");
        EXPECT_EQ(tone.played, played.samples);
        ASSERT_LT(tone.first, tone.last) << "no tone in " << tone.samples.size() << " recorded samples";
        // The monitor may miss up to one of the sink's blocks at a start (above).
        EXPECT_GE(tone.loudMs, played.loudMs - 30);
        EXPECT_LE(tone.loudMs, played.loudMs + 60);
        expectTheTone(tone);
    }
}

}  // namespace
