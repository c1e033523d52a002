// A keyboard's key frame from the wire to the recording server: a Pelco-D frame written into the far end of a
// socat pty pair, read by the keyboard thread's Pelco keyboard on COM1 (the pty's near end), turned into a
// pan by the keyboard and a 44-byte command record by a network dome, sent by a session logged in to the
// recording-server stand-in, and waited for until the stand-in has received it. The frames alternate
// between panning left and right so that every one changes the speeds and makes a record.
//
// Reference: the same frames written into the same kind of pty pair and taken by a bare reader thread on
// the near end (a blocking read of the seven bytes, then a hand-back to the writer), so the ratio is what
// the keyboard thread, the dome and the session add to the pty's own relay.
//
// Each runs 1,000 frames; the median and 90th percentile of a frame's wall time are counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "bench/bench_offscreen_app.h"
#include "common/devices/dome/dome_network.h"
#include "common/devices/keyboard/keyboard_thread.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/devices/pty_pair.h"
#include "tests/peers/nvpacket_recording_server.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::PtyPair;
using vms_common::kova_core_client::TKovaServer;

constexpr int kKeyboardBenchFrames = 1000;
constexpr int32_t kKeyboardBenchCamera = 3;
constexpr uint32_t kDeviceDataCommand = 0x401100F0;

// Pan left and pan right at speed 32 on camera address 1.
const std::vector<uint8_t>& keyboardBenchFrame(int64_t index)
{
    static const std::vector<uint8_t> left = {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25};
    static const std::vector<uint8_t> right = {0xFF, 0x01, 0x00, 0x02, 0x20, 0x00, 0x23};
    return index % 2 == 0 ? left : right;
}

void reportLatencies(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

double microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Connection reports of the keyboard thread, waited for by the benchmark.
class KeyboardBenchConnection {
public:
    void set(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = on;
        changed_.notify_all();
    }
    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [this] { return connected_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
};

void KeyboardFrameToStandIn(benchmark::State& state)
{
    // The serial port's socket notifiers want an application object, as in the client.
    benchOffscreenApplication("devices_bench");
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    PtyPair pty;
    if (!pty.start()) {
        state.SkipWithError(pty.error().c_str());
        return;
    }
    vexor::test::ScopedEnv com("VEXOR_COM1", pty.comPath().c_str());

    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    NvRecordingServer server(options);
    TKovaServer session;
    session.SetHost("127.0.0.1");
    session.SetPorts(server.commandPort(), server.streamPort());
    if (!session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                      vms_common::network::NVMessageClient::LoggedIn)) {
        state.SkipWithError("no login at the stand-in");
        return;
    }

    vms_common::dome::TDomeNetwork dome;
    dome.setAddress(1);
    dome.commandSender = [&session](const uint8_t* bytes, int32_t count) {
        session.Commands().SendDeviceData(kKeyboardBenchCamera, bytes, count);
    };
    KeyboardBenchConnection connection;
    {
        vms_common::kova_core_client::TKeyboardThread keyboards;
        keyboards.onConnectionChanged = [&connection](bool on) { connection.set(on); };
        // The frames' other events go to slots that take them, as the live controls bind every slot (an
        // empty slot ends the frame's handling).
        keyboards.onSelectPanel = [](int32_t) {};
        keyboards.onFocus = [](vms_common::dome::TFocus) {};
        keyboards.onIris = [](vms_common::dome::TIris) {};
        keyboards.onPanTiltZoom = [&dome](int32_t pan, int32_t tilt, vms_common::dome::TZoom zoom) {
            dome.move(pan, tilt, zoom);
        };
        keyboards.requestedType = vms_common::kova_core_types::KeyboardPelco;
        keyboards.portNumber = 1;
        keyboards.RequestHandlerUpdate();
        keyboards.SetActive(true);
        if (!connection.waitConnected()) {
            state.SkipWithError("the keyboard thread did not open COM1");
            keyboards.SetActive(false);
            keyboards.Terminate();
            session.Connection().Stop();
            return;
        }

        std::vector<double> micros;
        micros.reserve(kKeyboardBenchFrames);
        int64_t sent = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (!pty.peerWrite(keyboardBenchFrame(sent))) {
                state.SkipWithError("the pty took no frame");
                break;
            }
            ++sent;
            if (!server.waitForPacketCount(kDeviceDataCommand, static_cast<size_t>(sent), 20s)) {
                state.SkipWithError("no record reached the stand-in");
                break;
            }
            micros.push_back(microsSince(start));
        }
        reportLatencies(state, micros);
        keyboards.SetActive(false);
        keyboards.Terminate();
    }
    session.Connection().Stop();
}

// The bare reader: one thread blocks on the near end and hands each whole frame back to the writer.
class BarePtyReader {
public:
    explicit BarePtyReader(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            return;
        }
        termios raw{};
        if (::tcgetattr(fd_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(fd_, TCSANOW, &raw);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~BarePtyReader()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    BarePtyReader(const BarePtyReader&) = delete;
    BarePtyReader& operator=(const BarePtyReader&) = delete;

    bool open() const { return fd_ >= 0; }

    // Waits until count frames were read whole (20 s at most).
    bool waitFrames(int64_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return frames_ >= count; });
    }

private:
    void run()
    {
        size_t inFrame = 0;
        uint8_t buffer[64];
        while (!stop_) {
            // The poll only lets the thread see the stop; the frames wake it at once.
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                continue;
            }
            inFrame += static_cast<size_t>(n);
            const auto whole = static_cast<int64_t>(inFrame / 7);
            inFrame %= 7;
            if (whole > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                frames_ += whole;
                changed_.notify_all();
            }
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t frames_ = 0;
};

void KeyboardFrameBarePtyReference(benchmark::State& state)
{
    PtyPair pty;
    if (!pty.start()) {
        state.SkipWithError(pty.error().c_str());
        return;
    }
    BarePtyReader reader(pty.comPath());
    if (!reader.open()) {
        state.SkipWithError("the pty's near end did not open");
        return;
    }
    std::vector<double> micros;
    micros.reserve(kKeyboardBenchFrames);
    int64_t sent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!pty.peerWrite(keyboardBenchFrame(sent))) {
            state.SkipWithError("the pty took no frame");
            break;
        }
        ++sent;
        if (!reader.waitFrames(sent)) {
            state.SkipWithError("the reader saw no frame");
            break;
        }
        micros.push_back(microsSince(start));
    }
    reportLatencies(state, micros);
}

}  // namespace

BENCHMARK(KeyboardFrameToStandIn)
    ->Iterations(kKeyboardBenchFrames)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KeyboardFrameBarePtyReference)
    ->Iterations(kKeyboardBenchFrames)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
