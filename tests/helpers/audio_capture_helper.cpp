// Captures from an input device through the client's Qt audio capture, as a process of its own so that
// its sound-system connection is its own. Usage: audio_capture_helper <device> <rate> <channels> <bytes>
// <output file>. Writes the captured bytes to the output file and "rate=<r> channels=<c> listed=<0|1>
// pcm=<0|1>" (pcm: the device offers the codec "audio/pcm") to <output file>.txt; exits 0 once <bytes>
// were read, 1 when the capture did not start or stopped, 3 when no bytes came within 20 s, 4 when the
// output files could not be written.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/client_audio/qt_audio_capture.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        return 2;
    }
    QCoreApplication application(argc, argv);
    const std::string device = argv[1];
    const vexor::platform::CaptureFormat wanted{std::stoi(argv[2]), std::stoi(argv[3])};
    const size_t total = std::stoul(argv[4]);
    const std::string output = argv[5];

    vms_common::kova_core_client::QtAudioCapture capture;
    const std::vector<std::string> names = capture.inputDeviceNames();
    const bool listed = std::find(names.begin(), names.end(), device) != names.end();
    const std::vector<std::string> codecs = capture.codecs(device);
    const bool pcm = std::find(codecs.begin(), codecs.end(), "audio/pcm") != codecs.end();
    std::string captured;
    std::vector<char> buffer(4096);
    const bool started = capture.start(
        device, wanted,
        [&] {
            const size_t got = capture.read(buffer.data(), buffer.size());
            captured.append(buffer.data(), got);
            if (captured.size() >= total) {
                capture.stop();
                QCoreApplication::exit(0);
            }
        },
        [&](bool active, vexor::platform::CaptureError) {
            if (!active) {
                QCoreApplication::exit(1);
            }
        });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    // A capture that did not start still tells whether its device was listed.
    const int result = started ? application.exec() : 1;
    // The input a stop from its own signal handed to deleteLater goes while the application still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool written = false;
    {
        std::ofstream raw(output, std::ios::binary);
        raw << captured.substr(0, total);
        std::ofstream text(output + ".txt");
        text << "rate=" << capture.format().sampleRate << " channels=" << capture.format().channels
             << " listed=" << (listed ? 1 : 0) << " pcm=" << (pcm ? 1 : 0);
        raw.close();
        text.close();
        written = !raw.fail() && !text.fail();
    }
    // Ends without the static destructors: Qt's PulseAudio engine tears its sound-server context down at
    // exit, and on a busy machine that teardown has aborted (libpulse's "io_events_please_scan" assertion)
    // after the capture was done and written. What this program checks is complete here.
    std::_Exit(written ? result : 4);
}
