// Overlay drawing into one 1080p BGR24 display context: a 40 x 30 motion grid at level 8 (every cell),
// 25 object boxes and the GPS line with its band, alone and together, against one cv::addWeighted over
// the whole frame (what a full-frame tint costs at most) and a memset of the frame (the bandwidth floor).
// OpenCV runs on the calling thread, as it does on an engine thread.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <string>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/process_data_viewers.h"

using namespace vms_common::kova_core_client;
using vms_common::graphics::RyxBitmap;

namespace {

[[maybe_unused]] const bool kOverlayBenchSingleThread = [] {
    cv::setNumThreads(1);
    return true;
}();

constexpr int kOverlayWidth = 1920;
constexpr int kOverlayHeight = 1080;
const ViewerWindow kOverlayWindow{0, 0, kOverlayWidth, kOverlayHeight};

template <typename T>
std::string overlayBenchBytes(T value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    return bytes;
}

void overlayBenchFrame(RyxBitmap& frame)
{
    frame.resize(kOverlayWidth, kOverlayHeight, false);
    for (int y = 0; y < kOverlayHeight; ++y) {
        uint8_t* row = frame.plane(0) + int64_t(y) * frame.stride(0);
        for (int x = 0; x < kOverlayWidth * 3; ++x) {
            row[x] = uint8_t(x * 7 + y * 3);
        }
    }
}

struct OverlayBenchViewers {
    OverlayBenchViewers()
    {
        const std::string cells =
            std::string(40 * 30, '\x08') + overlayBenchBytes(int32_t{40}) + overlayBenchBytes(int32_t{30});
        motion.setData(cells.data(), int32_t(cells.size()), 1);
        motion.setValid(true);
        motion.setColor(viewerLoadedColor);
        std::string boxes = overlayBenchBytes(int32_t{25});
        for (int i = 0; i < 25; ++i) {
            for (double v : {0.035 * i, 0.03 * i, 0.1, 0.2}) {
                boxes += overlayBenchBytes(static_cast<uint32_t>(v * 4294967295.0));
            }
            boxes += std::string(12, '\0');
        }
        objects.setData(boxes.data(), int32_t(boxes.size()));
        objects.setColor(viewerLoadedColor);
        const std::string position =
            overlayBenchBytes(-33.868820) + overlayBenchBytes(151.209296) + overlayBenchBytes(int32_t{9});
        gps.setData(position.data(), int32_t(position.size()));
    }
    TMotionDataViewer motion;
    TQuiroDataViewer objects;
    GPSDataViewer gps;
};

template <typename Draw>
void overlayBenchRun(benchmark::State& state, Draw draw)
{
    RyxBitmap frame;
    overlayBenchFrame(frame);
    OverlayBenchViewers viewers;
    for (auto _ : state) {
        draw(viewers, frame);
        benchmark::ClobberMemory();
    }
}

void BM_OverlayMotionGridLevel8(benchmark::State& state)
{
    overlayBenchRun(state, [](OverlayBenchViewers& v, RyxBitmap& frame) {
        v.motion.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
    });
}
BENCHMARK(BM_OverlayMotionGridLevel8)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_OverlayBoxes25(benchmark::State& state)
{
    overlayBenchRun(state, [](OverlayBenchViewers& v, RyxBitmap& frame) {
        v.objects.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
    });
}
BENCHMARK(BM_OverlayBoxes25)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_OverlayGpsBand(benchmark::State& state)
{
    overlayBenchRun(state, [](OverlayBenchViewers& v, RyxBitmap& frame) {
        v.gps.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
    });
}
BENCHMARK(BM_OverlayGpsBand)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_OverlayAllThree(benchmark::State& state)
{
    overlayBenchRun(state, [](OverlayBenchViewers& v, RyxBitmap& frame) {
        v.motion.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
        v.objects.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
        v.gps.draw(frame, kOverlayWindow, kOverlayWidth, kOverlayHeight, 0, nullptr);
    });
}
BENCHMARK(BM_OverlayAllThree)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Reference: one blend of the whole frame with a colour frame.
void BM_ReferenceAddWeightedWholeFrame(benchmark::State& state)
{
    RyxBitmap frame;
    overlayBenchFrame(frame);
    cv::Mat picture(kOverlayHeight, kOverlayWidth, CV_8UC3, frame.plane(0), size_t(frame.stride(0)));
    const cv::Mat colour(kOverlayHeight, kOverlayWidth, CV_8UC3, cv::Scalar(0x23, 0xCD, 0xC2));
    for (auto _ : state) {
        cv::addWeighted(picture, 155 / 255.0, colour, 100 / 255.0, 0.0, picture);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceAddWeightedWholeFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Floor: writing every byte of the frame once.
void BM_ReferenceMemsetFrame(benchmark::State& state)
{
    RyxBitmap frame;
    overlayBenchFrame(frame);
    for (auto _ : state) {
        std::memset(frame.plane(0), 0x40, size_t(frame.stride(0)) * kOverlayHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceMemsetFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
