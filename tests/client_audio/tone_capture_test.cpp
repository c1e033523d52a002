// A 1 kHz tone played through the wave playback and the Qt wave device into the null sink of a PulseAudio
// server of the test's own, recorded from the sink's monitor with parec: the tone comes back, and the
// device never held more than 160 ms of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

TEST(WaveToneCapture_peer, ATonePlayedComesBackFromTheSinksMonitor)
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
        recorder = process::spawnProcess(
            parec, {"-d", "vexor_null.monitor", "--format=s16le", "--rate=44100", "--channels=1", "--raw", recording},
            &error);
        player = process::spawnProcess(VEXOR_WAVE_TONE_HELPER, {result, "600"}, &error);
    }
    EXPECT_GT(recorder, 0);
    ASSERT_GT(player, 0);
    const int played = process::waitForProcess(player);
    if (recorder > 0) {
        process::killProcess(recorder);
        process::waitForProcess(recorder);
    }
    process::killProcess(serverPid);
    ASSERT_EQ(played, 0) << vexor::test::readFile(server + "/log");

    // The player's own figures: a real sound server, at most 160 ms (7056 samples) on the device.
    std::istringstream figures(vexor::test::readFile(result));
    std::string silent;
    std::string backlog;
    std::string position;
    figures >> silent >> backlog >> position;
    EXPECT_EQ(silent, "silent=0");
    const long backlogSamples = std::atol(backlog.substr(backlog.find('=') + 1).c_str());
    EXPECT_GT(backlogSamples, 0);
    EXPECT_LE(backlogSamples, 7056);
    EXPECT_GE(std::atol(position.substr(position.find('=') + 1).c_str()), 26460 - 882);

    // The recording: where it is loud, it is the tone.
    const std::string bytes = vexor::test::readFile(recording);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const size_t window = 441;
    size_t first = samples.size();
    size_t last = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        if (std::sqrt(sum / window) > 1000.0) {
            first = std::min(first, start);
            last = std::max(last, start + window);
        }
    }
    ASSERT_LT(first, last) << "no tone in " << samples.size() << " recorded samples";
    // 600 ms were played; the recorder may miss a little at either end.
    EXPECT_GE(last - first, 44100u * 400 / 1000);
    EXPECT_LE(last - first, 44100u * 700 / 1000);
    const double tone = toneEnergy(samples, first, last, 1000.0, 44100.0);
    EXPECT_GT(tone, 100.0 * toneEnergy(samples, first, last, 700.0, 44100.0));
    EXPECT_GT(tone, 100.0 * toneEnergy(samples, first, last, 1500.0, 44100.0));
}

}  // namespace
