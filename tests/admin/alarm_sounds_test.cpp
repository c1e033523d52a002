// The alarm sounds: the names a sounds folder gives, which file a name plays (exact name first, then any
// case), the names refused, the debug line of a missing sound, and a sound played through Qt Multimedia into
// the null sink of a PulseAudio server of the test's own, whose monitor parec records: the file's tone
// comes back.
#include "client/admin/system/alarm_sounds.h"

#include "common/base/strings/string_list.h"
#include "common/platform/platform_process.h"
#include "tests/admin/admin_test_app.h"
#include "tests/client_audio/sound_server.h"
#include "tests/common/event_wait.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <QSound>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace process = vexor::platform;

// A mono 16-bit WAVE file of a sine tone.
std::string soundsWave(double frequency, double seconds, int rate = 44100)
{
    const auto count = static_cast<uint32_t>(seconds * rate);
    std::string data(count * 2, '\0');
    for (uint32_t i = 0; i < count; ++i) {
        const auto sample = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * frequency * i / rate));
        std::memcpy(&data[i * 2], &sample, 2);
    }
    std::string wave = "RIFF";
    const auto put32 = [&](uint32_t v) { wave.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](uint16_t v) { wave.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + static_cast<uint32_t>(data.size()));
    wave += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * 2));
    put16(2);
    put16(16);
    wave += "data";
    put32(static_cast<uint32_t>(data.size()));
    return wave + data;
}

class AlarmSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        folder = root.path() + "/sounds/";
        std::filesystem::create_directories(folder);
        for (const char* name : {"door.wav", "Alarm.wav", "beep.wav", "UPPER.WAV", ".wav", "notes.txt"}) {
            vexor::test::writeFile(folder + name, soundsWave(440.0, 0.05));
        }
        // A sound outside the folder that a name must never reach.
        vexor::test::writeFile(root.path() + "/x.wav", soundsWave(440.0, 0.05));
    }

    vexor::test::TempDir root;
    std::string folder;
};

TEST_F(AlarmSounds, FolderGivesTheNamesInByteOrder)
{
    SoundFileList list;
    list.load(folder);
    EXPECT_EQ(list.names().lines, (std::vector<std::string>{"", "Alarm", "Beep", "Door", "UPPER"}));
    // A second load keeps nothing of the first.
    std::filesystem::remove(folder + "door.wav");
    list.load(folder);
    EXPECT_EQ(list.names().lines, (std::vector<std::string>{"", "Alarm", "Beep", "UPPER"}));
    // A missing folder lists nothing.
    list.load(root.path() + "/none/");
    EXPECT_EQ(list.names().count(), 0);
}

struct SoundCase {
    const char* name;
    const char* file;  // relative to the folder; null: refused
};

TEST_F(AlarmSounds, NamesFindTheirFilesAndOutsideNamesAreRefused)
{
    const SoundCase cases[] = {
        {"Beep", "beep.wav"}, {"Door", "door.wav"}, {"Alarm", "Alarm.wav"}, {"UPPER", "UPPER.WAV"},
        {"../x", nullptr},    {"..\\x", nullptr},   {"a/b", nullptr},       {"beep", nullptr},  // not listed
        {"Missing", nullptr}, {"notes", nullptr},
    };
    for (const SoundCase& c : cases) {
        std::vector<std::string> played;
        const bool result = playSound(c.name, folder, [&](const QString& path) {
            played.push_back(path.toStdString());
            return true;
        });
        if (c.file != nullptr) {
            EXPECT_TRUE(result) << c.name;
            ASSERT_EQ(played.size(), 1u) << c.name;
            EXPECT_EQ(played[0], folder + c.file) << c.name;
        } else {
            EXPECT_FALSE(result) << c.name;
            EXPECT_TRUE(played.empty()) << c.name;
        }
    }
}

TEST_F(AlarmSounds, MissingSoundIsADebugLine)
{
    vexor::test::ScopedLogCapture capture;
    EXPECT_FALSE(playSound("Missing", folder, [](const QString&) { return true; }));
    EXPECT_TRUE(capture->contains("debug", "playSound Invalid SoundFile: " + folder + "Missing.wav"));
    EXPECT_FALSE(playSound("../x", folder, [](const QString&) { return true; }));
    EXPECT_TRUE(capture->contains("debug", "playSound Invalid SoundFile: " + folder + "../x.wav"));
}

TEST(AlarmSounds_peer, BeepPlaysItsToneIntoTheSoundServer)
{
    VEXOR_REQUIRE_PROGRAM(pulseaudio, "pulseaudio");
    VEXOR_REQUIRE_PROGRAM(pactl, "pactl");
    VEXOR_REQUIRE_PROGRAM(parec, "parec");
    if (geteuid() == 0) {
        VEXOR_REQUIRE_PROGRAM(setpriv, "setpriv");
    }
    vexor::test::ServerFolder server;
    ASSERT_FALSE(server.path.empty());
    std::string failure;
    const int serverPid = vexor::test::startSoundServer(server.path, VEXOR_NULL_SINK_SCRIPT, failure);
    ASSERT_GT(serverPid, 0) << failure;
    const std::string sounds = server.path + "/sounds/";
    std::filesystem::create_directories(sounds);
    vexor::test::writeFile(sounds + "beep.wav", soundsWave(1000.0, 0.6));
    const std::string recording = server.path + "/monitor.raw";

    // Qt Multimedia connects to the sound server named here at its first sound.
    const std::string address = "unix:" + server.path + "/native";
    vexor::test::ScopedEnv pulse("PULSE_SERVER", address.c_str());
    adminTestApp();
    int error = 0;
    const int recorder = process::spawnProcess(
        parec, {"-d", "vexor_null.monitor", "--format=s16le", "--rate=44100", "--channels=1", "--raw", recording},
        &error);
    ASSERT_GT(recorder, 0) << error;
    ASSERT_TRUE(playSound("Beep", sounds, qtSoundPlayer()));
    // The sound deletes itself when it has played; wait for that, with a generous limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool started = false;
    while (std::chrono::steady_clock::now() < deadline) {
        vexor::test::handleEventsOrSleep(50);
        const bool playing = !adminTestApp().findChildren<QSound*>().isEmpty();
        started = started || playing;
        if (started && !playing) {
            break;
        }
    }
    // The tail of the sound reaches the monitor after the playback has ended; the recorder keeps it.
    process::killProcess(recorder);
    process::waitForProcess(recorder);
    process::killProcess(serverPid);
    process::waitForProcess(serverPid);
    EXPECT_TRUE(started);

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
    const double tone = vexor::test::toneEnergy(samples, first, last, 1000.0, 44100.0);
    EXPECT_GT(tone, 100.0 * vexor::test::toneEnergy(samples, first, last, 700.0, 44100.0));
    EXPECT_GT(tone, 100.0 * vexor::test::toneEnergy(samples, first, last, 1500.0, 44100.0));
}

}  // namespace
