// Plays a 1 kHz tone through the wave playback on the client's Qt wave device, as a process of its own so
// that its sound-system connection is its own. Usage: wave_tone_helper <result file> <milliseconds>
// [<milliseconds after>]: with a second length, a second tone follows once the device has played the first
// and run dry. Writes "silent=<0|1> backlog=<samples> played=<samples>" to the result file.
#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/client_audio/audio_outputs.h"
#include "common/client_audio/qt_wave_device.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    QCoreApplication application(argc, argv);
    const std::vector<int> parts =
        argc > 3 ? std::vector<int>{std::stoi(argv[2]), std::stoi(argv[3])} : std::vector<int>{std::stoi(argv[2])};
    auto owned = std::make_unique<vms_common::kova_core_client::QtWaveDevice>();
    vms_common::kova_core_client::QtWaveDevice* device = owned.get();
    uint32_t played = 0;
    bool silent = true;
    uint32_t backlog = 0;
    {
        vms_common::kova_core_client::TWavePlayback playback(std::move(owned), true);
        playback.play();
        uint32_t written = 0;
        for (const int milliseconds : parts) {
            const int count = 44100 * milliseconds / 1000;
            std::vector<int16_t> tone(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                tone[static_cast<size_t>(i)] =
                    static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
            }
            // Whole chunks only: the last partial chunk would wait for more samples.
            const int whole = count / 882 * 882;
            playback.write(kova::TDateTime(45000.0 + written / 44100.0 / 86400.0), tone.data(), whole);
            written += static_cast<uint32_t>(whole);
            // The player of the engine waits the same way: the ring tells when it has run dry.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds + 5000);
            while (!playback.isEmpty() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The ring is dry once the device holds the last chunks; the device plays them after (up to its
            // backlog, longer on a busy machine): its position is read once it has played every sample
            // written.
            device->position(played);
            while (played < written && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                device->position(played);
            }
        }
        silent = device->isSilent();
        backlog = device->largestBacklog();
    }
    std::ofstream result(argv[1]);
    result << "silent=" << (silent ? 1 : 0) << " backlog=" << backlog << " played=" << played << "\n";
    result.close();
    // Ends without the static destructors: Qt's PulseAudio engine tears its sound-server context down at
    // exit, and on a busy machine that teardown has aborted in libpulse after the tone was played and its
    // result written. What this program checks is complete here.
    std::_Exit(result ? 0 : 1);
}
