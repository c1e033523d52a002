// Privacy masks on a 1080p frame: "haze" and "pixel" with radius 20 over three regions covering about a
// third of the picture, against the OpenCV work alone that they cannot avoid (cv::blur of the regions'
// box with the same kernel; cv::resize down and up of the whole picture). The budget is 40 ms per frame.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/privacy_mask.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

using vms_common::graphics::ImagePrivacyMask;
using vms_common::graphics::RyxBitmap;

namespace {

// Single-threaded OpenCV on both sides: the engine works one frame per engine thread, and the benchmark's
// CPU time counts only the calling thread.
[[maybe_unused]] const bool kBenchSingleThread = [] {
    cv::setNumThreads(1);
    return true;
}();

constexpr int kMaskBenchWidth = 1920;
constexpr int kMaskBenchHeight = 1080;

void maskBenchFrame(RyxBitmap& frame)
{
    frame.resize(kMaskBenchWidth, kMaskBenchHeight, false);
    for (int y = 0; y < kMaskBenchHeight; ++y) {
        uint8_t* row = frame.plane(0) + int64_t(y) * frame.stride(0);
        for (int x = 0; x < kMaskBenchWidth * 3; ++x) {
            row[x] = uint8_t(x * 7 + y * 3);
        }
    }
}

std::string maskBenchText(const char* howToBlur)
{
    return std::string("<blur><frame HowToBlur=\"") + howToBlur +
           "\" blurRadius=\"20\"><svg viewBox=\"0 0 10000 10000\">"
           "<polygon points=\"500,500 4000,500 4000,5000 500,5000\"/>"
           "<polygon points=\"6000,2000 9500,2500 9000,6000 6500,5500\"/>"
           "<polygon points=\"3000,7000 7000,7000 7000,9500 3000,9500\"/>"
           "</svg></frame></blur>";
}

void BM_PrivacyMaskHaze(benchmark::State& state)
{
    RyxBitmap frame;
    maskBenchFrame(frame);
    const std::string text = maskBenchText("haze");
    for (auto _ : state) {
        ImagePrivacyMask mask(0, 0, kMaskBenchWidth, kMaskBenchHeight);
        mask.apply(text, &frame);
        benchmark::DoNotOptimize(frame.plane(0));
    }
}
BENCHMARK(BM_PrivacyMaskHaze)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PrivacyMaskPixel(benchmark::State& state)
{
    RyxBitmap frame;
    maskBenchFrame(frame);
    const std::string text = maskBenchText("pixel");
    for (auto _ : state) {
        ImagePrivacyMask mask(0, 0, kMaskBenchWidth, kMaskBenchHeight);
        mask.apply(text, &frame);
        benchmark::DoNotOptimize(frame.plane(0));
    }
}
BENCHMARK(BM_PrivacyMaskPixel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The lower bound of haze: cv::blur alone, over the whole picture and over the regions' box (what the
// mask filters).
void BM_CvBlurWholePicture(benchmark::State& state)
{
    RyxBitmap frame;
    maskBenchFrame(frame);
    cv::Mat image(kMaskBenchHeight, kMaskBenchWidth, CV_8UC3, frame.plane(0), size_t(frame.stride(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::blur(image, out, cv::Size(kMaskBenchWidth / 20, kMaskBenchHeight / 20), cv::Point(-1, -1),
                 cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_CvBlurWholePicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CvBlurRegionsBox(benchmark::State& state)
{
    RyxBitmap frame;
    maskBenchFrame(frame);
    cv::Mat image(kMaskBenchHeight, kMaskBenchWidth, CV_8UC3, frame.plane(0), size_t(frame.stride(0)));
    const cv::Rect box(96, 54, 1824 - 96 + 1, 1026 - 54 + 1);
    cv::Mat out;
    for (auto _ : state) {
        cv::blur(image(box), out, cv::Size(kMaskBenchWidth / 20, kMaskBenchHeight / 20), cv::Point(-1, -1),
                 cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_CvBlurRegionsBox)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CvResizeDownAndUp(benchmark::State& state)
{
    RyxBitmap frame;
    maskBenchFrame(frame);
    cv::Mat image(kMaskBenchHeight, kMaskBenchWidth, CV_8UC3, frame.plane(0), size_t(frame.stride(0)));
    cv::Mat small;
    cv::Mat large;
    for (auto _ : state) {
        cv::resize(image, small, cv::Size(96, 54), 0, 0, cv::INTER_LINEAR);
        cv::resize(small, large, image.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(large.data);
    }
}
BENCHMARK(BM_CvResizeDownAndUp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
