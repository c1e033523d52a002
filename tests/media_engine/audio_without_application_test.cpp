// The engine's audio devices in a program without a Qt application object (as this test program is): their
// threads deliver no events, so a call handed to the worker never runs. The wave device must not open as if
// it played, and the Qt audio output counts what it is given as dropped.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/client_audio/qt_audio_output.h"
#include "common/client_audio/qt_wave_device.h"
#include "common/system/datetime/date_time.h"

namespace {

namespace wave = vexor::platform;
using vms_common::kova_core_client::QtAudioOutput;
using vms_common::kova_core_client::QtWaveDevice;

struct NoApplicationCallbacks {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

    static void record(wave::IWaveDevice*, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t)
    {
        auto* callbacks = reinterpret_cast<NoApplicationCallbacks*>(instance);
        if (message == wave::waveMessageOpen) {
            ++callbacks->opens;
        } else if (message == wave::waveMessageClose) {
            ++callbacks->closes;
        }
    }
};

TEST(AudioWithoutApplication, TheWaveDeviceDoesNotOpenWhenItsWorkerCannotRun)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    NoApplicationCallbacks callbacks;
    {
        QtWaveDevice device;
        EXPECT_EQ(device.open(wave::WaveFormat{44100, 1, 16}, &NoApplicationCallbacks::record,
                              reinterpret_cast<uintptr_t>(&callbacks)),
                  wave::waveFailed);
        std::vector<char> chunk(882 * 2, 0);
        wave::WaveHeader header{};
        header.data = chunk.data();
        header.length = static_cast<uint32_t>(chunk.size());
        EXPECT_EQ(device.write(&header), wave::waveNotOpen);
        EXPECT_EQ(device.close(), wave::waveNotOpen);
    }
    EXPECT_EQ(callbacks.opens.load(), 0);
    EXPECT_EQ(callbacks.closes.load(), 0);
}

TEST(AudioWithoutApplication, TheQtAudioOutputDropsItsBlocks)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QtAudioOutput output;
    const std::vector<int16_t> block(882, 1000);
    output.write(kova::TDateTime(0.0), block.data(), static_cast<int32_t>(block.size()));
    output.waitForWorker();
    EXPECT_EQ(output.counters().formatChecks.load(), 0);
    EXPECT_EQ(output.counters().droppedBlocks.load(), 1);
}

}  // namespace
