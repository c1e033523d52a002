// What the sound tests share: a PulseAudio server of the test's own (start_null_sink.sh) and the energy of a
// tone in recorded samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/platform/platform_process.h"
#include "tests/common/test_support.h"

namespace vexor::test {

// The sound server's folder: reachable by the unprivileged user the server runs as when the tests run as
// root, so it lies directly in /tmp, under a name of its own.
class ServerFolder {
public:
    ServerFolder()
    {
        char pattern[] = "/tmp/vexor-sound-XXXXXX";
        if (const char* made = mkdtemp(pattern)) {
            path = made;
        }
    }
    ~ServerFolder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

// Starts the sound server with its null sink "vexor_null" in the folder (start_null_sink.sh) and waits until
// it answers; its process id, or 0 with the reason in `failure`.
inline int startSoundServer(const std::string& folder, const std::string& script, std::string& failure)
{
    int error = 0;
    const int starter = vexor::platform::spawnProcess("/bin/sh", {script, folder}, &error);
    if (starter <= 0) {
        failure = "cannot run the start script: error " + std::to_string(error);
        return 0;
    }
    if (vexor::platform::waitForProcess(starter) != 0) {
        failure = vexor::test::readFile(folder + "/log");
        return 0;
    }
    const int pid = std::atoi(vexor::test::readFile(folder + "/pid").c_str());
    if (pid <= 0) {
        failure = "no process id";
    }
    return std::max(pid, 0);
}

// The energy of one frequency over samples [begin, end) (Goertzel).
inline double toneEnergy(const std::vector<int16_t>& samples, size_t begin, size_t end, double frequency,
                         double sampleRate)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    double a = 0;
    double b = 0;
    for (size_t i = begin; i < end; ++i) {
        const double next = samples[i] + k * a - b;
        b = a;
        a = next;
    }
    return a * a + b * b - k * a * b;
}

}  // namespace vexor::test
