// The client's audio capture against a PulseAudio server of the test's own: a 1 kHz tone made by ffmpeg is
// played into the null sink with pacat and captured from the sink's monitor in the formats a caller asks
// for; an unknown device does not start, and an input that offers no codec is not listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/platform/platform_process.h"
#include "tests/client_audio/sound_server.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

namespace {

namespace process = vexor::platform;

class AudioCapture_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(pulseaudio, "pulseaudio");
        VEXOR_REQUIRE_PROGRAM(pactl, "pactl");
        VEXOR_REQUIRE_PROGRAM(pacat, "pacat");
        VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
        if (geteuid() == 0) {
            VEXOR_REQUIRE_PROGRAM(setpriv, "setpriv");
        }
        ASSERT_FALSE(folder.path.empty());
        std::string failure;
        serverPid = vexor::test::startSoundServer(folder.path, VEXOR_NULL_SINK_SCRIPT, failure);
        ASSERT_GT(serverPid, 0) << failure;
        // Twenty seconds of tone, far longer than any capture below, so the capture lies within it.
        const std::string tone = folder.path + "/tone.raw";
        int error = 0;
        const int maker = process::spawnProcess(ffmpeg,
                                                {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "sine=frequency=1000:sample_rate=44100:duration=20", "-f", "s16le",
                                                 "-ac", "1", tone},
                                                &error);
        ASSERT_GT(maker, 0) << "error " << error;
        ASSERT_EQ(process::waitForProcess(maker), 0);
        const std::string address = server();
        vexor::test::ScopedEnv pulse("PULSE_SERVER", address.c_str());
        player = process::spawnProcess(
            pacat, {"--playback", "-d", "vexor_null", "--format=s16le", "--rate=44100", "--channels=1", "--raw", tone},
            &error);
        ASSERT_GT(player, 0) << "error " << error;
    }
    void TearDown() override
    {
        for (int pid : {player, serverPid}) {
            if (pid > 0) {
                process::killProcess(pid);
                process::waitForProcess(pid);
            }
        }
    }
    std::string server() const { return "unix:" + folder.path + "/native"; }

    // Runs the capture helper; its exit code.
    int capture(const std::string& device, int rate, int channels, size_t bytes, const std::string& output)
    {
        const std::string address = server();
        vexor::test::ScopedEnv pulse("PULSE_SERVER", address.c_str());
        int error = 0;
        const int pid = process::spawnProcess(
            VEXOR_AUDIO_CAPTURE_HELPER,
            {device, std::to_string(rate), std::to_string(channels), std::to_string(bytes), output}, &error);
        EXPECT_GT(pid, 0) << "error " << error;
        return pid > 0 ? process::waitForProcess(pid) : -1;
    }

    vexor::test::ServerFolder folder;
    int serverPid = 0;
    int player = 0;
};

TEST_F(AudioCapture_peer, TheToneComesBackInTheWantedFormat)
{
    struct Case {
        int rate;
        int channels;
    };
    for (const Case& c : {Case{8000, 1}, Case{44100, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + "x" + std::to_string(c.channels));
        const std::string output = folder.path + "/captured_" + std::to_string(c.rate) + ".raw";
        // Half a second.
        const size_t bytes = static_cast<size_t>(c.rate * c.channels * 2 / 2);
        ASSERT_EQ(capture("vexor_null.monitor", c.rate, c.channels, bytes, output), 0)
            << vexor::test::readFile(folder.path + "/log");
        EXPECT_EQ(vexor::test::readFile(output + ".txt"),
                  "rate=" + std::to_string(c.rate) + " channels=" + std::to_string(c.channels) + " listed=1 pcm=1");
        const std::string captured = vexor::test::readFile(output);
        ASSERT_EQ(captured.size(), bytes);
        // Every channel carries the tone.
        std::vector<int16_t> interleaved(captured.size() / 2);
        std::memcpy(interleaved.data(), captured.data(), interleaved.size() * 2);
        for (int channel = 0; channel < c.channels; ++channel) {
            std::vector<int16_t> samples;
            for (size_t i = static_cast<size_t>(channel); i < interleaved.size();
                 i += static_cast<size_t>(c.channels)) {
                samples.push_back(interleaved[i]);
            }
            double sum = 0;
            for (int16_t s : samples) {
                sum += static_cast<double>(s) * s;
            }
            EXPECT_GT(std::sqrt(sum / static_cast<double>(samples.size())), 1000.0) << "channel " << channel;
            const double tone = vexor::test::toneEnergy(samples, 0, samples.size(), 1000.0, c.rate);
            EXPECT_GT(tone, 100.0 * vexor::test::toneEnergy(samples, 0, samples.size(), 700.0, c.rate));
            EXPECT_GT(tone, 100.0 * vexor::test::toneEnergy(samples, 0, samples.size(), 1500.0, c.rate));
        }
    }
}

TEST_F(AudioCapture_peer, AnUnknownDeviceDoesNotStart)
{
    const std::string output = folder.path + "/none.raw";
    EXPECT_EQ(capture("no_such_source", 8000, 1, 100, output), 1);
    EXPECT_EQ(vexor::test::readFile(output), "");
}

// Without a sound server the sound system still names inputs (ALSA's plugins), but one that offers no codec
// captures nothing and is no microphone: it is not listed.
TEST(AudioCaptureDevices, AnInputThatOffersNoCodecIsNotListed)
{
    vexor::test::ServerFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const vexor::test::ScopedEnv pulse("PULSE_SERVER", ("unix:" + folder.path + "/no-server").c_str());
    const std::string output = folder.path + "/default.raw";
    int error = 0;
    const int pid = process::spawnProcess(VEXOR_AUDIO_CAPTURE_HELPER, {"default", "8000", "1", "100", output}, &error);
    ASSERT_GT(pid, 0) << "error " << error;
    process::waitForProcess(pid);
    const std::string listing = vexor::test::readFile(output + ".txt");
    ASSERT_NE(listing.find("listed="), std::string::npos) << "the helper told nothing";
    EXPECT_EQ(listing.find("listed=1 pcm=0"), std::string::npos) << listing;
}

}  // namespace
