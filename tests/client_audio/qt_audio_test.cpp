// The Qt wave device and the Qt audio output without a sound server: the device plays in silence at the
// sample rate, the output drops what it is given and asks for a device again at every block.
#include <gtest/gtest.h>

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/client_audio/audio_outputs.h"
#include "common/client_audio/qt_audio_output.h"
#include "common/client_audio/qt_wave_device.h"

namespace {

using vexor::platform::IWaveDevice;
using vexor::platform::WaveCallback;
using vexor::platform::WaveFormat;
using vexor::platform::WaveHeader;
using vms_common::kova_core_client::QtAudioOutput;
using vms_common::kova_core_client::QtWaveDevice;
using vms_common::kova_core_client::TWavePlayback;

// No sound server for this process: the socket named here does not exist. The capture test runs its
// player in a process of its own.
class QtAudioEnvironment : public ::testing::Environment {
public:
    // The variable is set before the application exists and before a test can look for a device.
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static and not locals of this call.
    void SetUp() override
    {
        setenv("PULSE_SERVER", "unix:/nonexistent/vexor-no-sound-server", 1);
        static int argc = 1;
        static char name[] = "client_audio_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroys the application while the test program is still running, not during static
    // destruction.
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QCoreApplication> application_;
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the object; it must not be deleted here.
const ::testing::Environment* const qtAudioEnvironment = ::testing::AddGlobalTestEnvironment(new QtAudioEnvironment);

// The tests below need the silent path and skip themselves when this is true. A default device
// alone is not enough: it must also accept 44100 Hz mono, 16-bit signed little-endian PCM.
bool aDevicePlaysCameraAudio()
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    return !device.isNull() && device.isFormatSupported(format);
}

// Collects the device's callbacks.
struct CallbackLog {
    // Guards both vectors, as callbacks may arrive on another thread while the test reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> messages;
    // The header addresses from the 957 messages, in order of arrival.
    std::vector<uintptr_t> played;

    // Static so that it fits WaveCallback; the log's own address travels in `instance`.
    static void record(IWaveDevice*, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t)
    {
        auto* log = reinterpret_cast<CallbackLog*>(instance);
        std::lock_guard<std::mutex> guard(log->mutex);
        log->messages.push_back(message);
        if (message == 957) {
            log->played.push_back(param1);
        }
        log->changed.notify_all();
    }
    // The count is a total since the log was made, not since the last wait: a test that waited for
    // 10 and writes 10 more waits for 20. Returns false when 20 seconds pass first.
    bool waitForPlayed(size_t count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return played.size() >= count; });
    }
};

TEST(QtWaveDevice, WithoutASoundDeviceChunksPlayInSilenceAtTheSampleRate)
{
    if (aDevicePlaysCameraAudio()) {
        GTEST_SKIP() << "a sound device is present; the silent sink is not used";
    }
    // Declared before the device and so destroyed after it, which keeps the log alive for as long
    // as the device can call back.
    CallbackLog log;
    QtWaveDevice device;
    ASSERT_EQ(device.open(WaveFormat{}, &CallbackLog::record, reinterpret_cast<uintptr_t>(&log)), 0);
    EXPECT_TRUE(device.isSilent());
    std::vector<char> buffer(1764 * 10, 0);
    // Sized up front because the device gets and reports the addresses of these elements; growing
    // the vector later would move them.
    std::vector<WaveHeader> headers(10);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < headers.size(); ++i) {
        // 1764 bytes are 882 samples of 16 bits, or 20 ms at 44100 Hz; ten chunks make 8820
        // samples.
        headers[i] = WaveHeader{buffer.data() + i * 1764, 1764};
        ASSERT_EQ(device.write(&headers[i]), 0);
    }
    ASSERT_TRUE(log.waitForPlayed(10));
    const auto took = std::chrono::steady_clock::now() - start;
    // 200 ms of sound, less one pump of slack.
    EXPECT_GE(took, std::chrono::milliseconds(190));
    uint32_t position = 0;
    ASSERT_EQ(device.position(position), 0);
    EXPECT_EQ(position, 8820u);
    {
        std::lock_guard<std::mutex> guard(log.mutex);
        for (size_t i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(log.played[i], reinterpret_cast<uintptr_t>(&headers[i])) << "in order";
        }
        EXPECT_EQ(log.messages.front(), 955u);
    }
    EXPECT_LE(device.largestBacklog(), 8820u);

    // A reset reports what was not played yet at once.
    for (size_t i = 0; i < headers.size(); ++i) {
        // The headers can be used again because all ten were reported played above.
        ASSERT_EQ(device.write(&headers[i]), 0);
    }
    ASSERT_EQ(device.reset(), 0);
    ASSERT_TRUE(log.waitForPlayed(20));
    ASSERT_EQ(device.position(position), 0);
    // Chunks cut off by the reset are reported as played, but their samples do not count in the
    // position, so it stays below 17640.
    EXPECT_LT(position, 8820u * 2);

    EXPECT_EQ(device.write(nullptr), vexor::platform::waveInvalidParameter);
    // Three bytes are not a whole number of 16-bit samples.
    WaveHeader odd{buffer.data(), 3};
    EXPECT_EQ(device.write(&odd), vexor::platform::waveInvalidParameter);
    ASSERT_EQ(device.close(), 0);
    EXPECT_EQ(device.write(&headers[0]), vexor::platform::waveNotOpen);
    EXPECT_EQ(device.close(), vexor::platform::waveNotOpen);
    std::lock_guard<std::mutex> guard(log.mutex);
    EXPECT_EQ(log.messages.back(), 956u);
}

// The ring on the silent device, its tick driven by the test: the chunks drain in real time, never more
// than eight on the device.
TEST(QtWaveDevice, ThePlaybackRingDrainsThroughTheSilentDevice)
{
    if (aDevicePlaysCameraAudio()) {
        GTEST_SKIP() << "a sound device is present; the silent sink is not used";
    }
    // Relays the device's callbacks to the ring and to the test.
    class ObservedDevice : public IWaveDevice {
    public:
        int open(const WaveFormat& format, WaveCallback callback, uintptr_t instance) override
        {
            // Stored before the inner device opens, since a report that arrives during the opening
            // already needs them.
            callback_ = callback;
            instance_ = instance;
            return inner.open(format, &ObservedDevice::relay, reinterpret_cast<uintptr_t>(this));
        }
        int write(WaveHeader* header) override { return inner.write(header); }
        int position(uint32_t& samples) override { return inner.position(samples); }
        int reset() override { return inner.reset(); }
        int close() override { return inner.close(); }
        static void relay(IWaveDevice*, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2)
        {
            auto* self = reinterpret_cast<ObservedDevice*>(instance);
            // The ring must hear of the chunk before the log does. The log wakes the test, whose
            // next tick has to find the chunk already marked; the other way round it could miss it
            // and then wait for a further chunk that never comes.
            self->callback_(self, message, self->instance_, param1, param2);
            CallbackLog::record(self, message, reinterpret_cast<uintptr_t>(&self->log), param1, param2);
        }
        QtWaveDevice inner;
        CallbackLog log;

    private:
        WaveCallback callback_ = nullptr;
        uintptr_t instance_ = 0;
    };
    auto owned = std::make_unique<ObservedDevice>();
    // Kept because ownership moves to the playback; valid only while the playback lives.
    ObservedDevice* device = owned.get();
    TWavePlayback playback(std::move(owned), false);
    ASSERT_TRUE(playback.isOpen());
    // Twelve chunks, four more than the device may hold, so the ring has to keep some back.
    std::vector<int16_t> samples(882 * 12, 300);
    playback.write(kova::TDateTime(45000.0), samples.data(), static_cast<int32_t>(samples.size()));
    playback.play();
    for (int tick = 0; !playback.isEmpty(); ++tick) {
        ASSERT_LT(tick, 2000);
        // Counted before the tick, so a chunk that finishes between the tick and the wait below
        // ends that wait at once.
        size_t playedBefore = 0;
        {
            std::lock_guard<std::mutex> guard(device->log.mutex);
            playedBefore = device->log.played.size();
        }
        playback.onTick();
        EXPECT_LE(playback.queuedCount(), 8);
        // The filled count includes the queued chunks, and a tick hands over one chunk at most.
        // With 12 filled and 3 queued the loop ticks again straight away; with 8 queued it waits
        // for the device.
        const bool moreToHand = playback.queuedCount() < 8 && playback.filledCount() > playback.queuedCount();
        if (!playback.isEmpty() && !moreToHand) {
            // Nothing to do before the device has played another chunk.
            std::unique_lock<std::mutex> guard(device->log.mutex);
            ASSERT_TRUE(device->log.changed.wait_for(guard, std::chrono::seconds(5),
                                                     [&] { return device->log.played.size() > playedBefore; }));
        }
    }
    EXPECT_TRUE(playback.isEmpty());
    // Every chunk of one write carries the write's time stamp: the clock ends one chunk after it.
    EXPECT_NEAR(playback.getPlaybackTime().value(), 45000.0 + 882 / 44100.0 / 86400.0, 0.001 / 86400.0);
}

TEST(QtAudioOutput, WithoutASoundServerBlocksAreDroppedAndTheDeviceAskedAgain)
{
    if (aDevicePlaysCameraAudio()) {
        GTEST_SKIP() << "a sound device is present";
    }
    QtAudioOutput output;
    std::vector<int16_t> samples(441, 5);
    for (int i = 0; i < 3; ++i) {
        output.write(kova::TDateTime(45000.0), samples.data(), static_cast<int32_t>(samples.size()));
    }
    output.write(kova::TDateTime(45000.0), nullptr, 10);  // nothing to send
    // The counters are read only after this returns, when the blocks written above have been dealt
    // with.
    output.waitForWorker();
    // One check for each of the three real blocks: a failed search is not remembered, and the null
    // write adds neither a check nor a dropped block.
    EXPECT_EQ(output.counters().formatChecks.load(), 3);
    EXPECT_EQ(output.counters().droppedBlocks.load(), 3);
    EXPECT_FALSE(output.counters().hasOutput.load());
    // With no device, playing and stopping leave the output empty and its clock at zero.
    output.play();
    output.stop();
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(output.getPlaybackTime().value(), 0.0);
}

}  // namespace
