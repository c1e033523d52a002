// Lens and perspective correction of a 1920 x 1080 BGR24 frame in place, with maps and homography built:
// the lens correction alone, the perspective correction alone and both, against OpenCV doing the same work
// on every frame the plain way: cv::remap (bilinear, 16-bit maps) over precomputed lens maps, and
// cv::warpPerspective by the same homography. The corrections add a row copy back into the frame, which the
// references do not.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/correction/frame_correction.h"

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using vms_common::graphics::FrameCorrection;
using vms_common::graphics::RyxBitmap;

namespace {

// Single-threaded OpenCV on both sides: the engine corrects one frame per engine thread, and the
// benchmark's CPU time counts only the calling thread.
[[maybe_unused]] const bool kCorrectionBenchSingleThread = [] {
    cv::setNumThreads(1);
    return true;
}();

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void correctionBenchFrame(RyxBitmap& frame)
{
    frame.resize(kWidth, kHeight, false);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.stride(0);
        for (int x = 0; x < kWidth * 3; ++x) {
            row[x] = static_cast<uint8_t>(x ^ y);
        }
    }
}

FrameCorrection& correctionBenchParameters(FrameCorrection& correction, bool lens, bool perspective);

void correctionBench(benchmark::State& state, bool lens, bool perspective)
{
    RyxBitmap frame;
    correctionBenchFrame(frame);
    FrameCorrection correction;
    correctionBenchParameters(correction, lens, perspective);
    correction.apply(frame, frame);
    for (auto _ : state) {
        correction.apply(frame, frame);
        benchmark::DoNotOptimize(frame.plane(0));
    }
    state.counters["homography_builds"] = correction.homographyBuilds();
    state.counters["map_builds"] = correction.undistortionMapBuilds();
}

void BM_FrameCorrectionLens(benchmark::State& state)
{
    correctionBench(state, true, false);
}
BENCHMARK(BM_FrameCorrectionLens)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FrameCorrectionPerspective(benchmark::State& state)
{
    correctionBench(state, false, true);
}
BENCHMARK(BM_FrameCorrectionPerspective)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FrameCorrectionBoth(benchmark::State& state)
{
    correctionBench(state, true, true);
}
BENCHMARK(BM_FrameCorrectionBoth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

FrameCorrection& correctionBenchParameters(FrameCorrection& correction, bool lens, bool perspective)
{
    correction.parameters.distortion = lens ? -0.00005f : 0.0f;
    correction.parameters.perspectiveEnabled = perspective;
    correction.parameters.corners = {0.1f, 0.1f, 0.9f, 0.15f, 0.95f, 0.9f, 0.05f, 0.85f};
    correction.parameters.zoom = 1.2f;
    correction.parameters.frameWidth = 16;
    correction.parameters.frameHeight = 9;
    return correction;
}

// OpenCV alone: a remap over precomputed lens maps, a warp by the same homography, or both.
void correctionOpenCvBench(benchmark::State& state, bool lens, bool perspective)
{
    RyxBitmap source;
    correctionBenchFrame(source);
    RyxBitmap target;
    correctionBenchFrame(target);
    FrameCorrection correction;
    correctionBenchParameters(correction, false, true);
    correction.apply(source, target);
    const cv::Matx33d homography(correction.homography().data());
    const float focal = static_cast<float>(kWidth * 10.0 / 704.0);
    constexpr int kCentreX = kWidth / 2;
    constexpr int kCentreY = kHeight / 2;
    const cv::Matx33d camera(focal, 0, kCentreX, 0, focal, kCentreY, 0, 0, 1);
    cv::Mat map1;
    cv::Mat map2;
    cv::initUndistortRectifyMap(camera, cv::Vec4d(-0.00005, 0, 0, 0), cv::noArray(), camera, cv::Size(kWidth, kHeight),
                                CV_16SC2, map1, map2);
    cv::Mat a(kHeight, kWidth, CV_8UC3, source.plane(0), static_cast<size_t>(source.stride(0)));
    cv::Mat b(kHeight, kWidth, CV_8UC3, target.plane(0), static_cast<size_t>(target.stride(0)));
    for (auto _ : state) {
        if (lens) {
            cv::remap(a, b, map1, map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        }
        if (perspective) {
            cv::warpPerspective(lens ? b : a, lens ? a : b, homography, b.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                cv::Scalar::all(0));
        }
        benchmark::DoNotOptimize(b.data);
    }
}

void BM_CvRemapLens(benchmark::State& state)
{
    correctionOpenCvBench(state, true, false);
}
BENCHMARK(BM_CvRemapLens)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CvWarpPerspective(benchmark::State& state)
{
    correctionOpenCvBench(state, false, true);
}
BENCHMARK(BM_CvWarpPerspective)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CvRemapLensThenWarp(benchmark::State& state)
{
    correctionOpenCvBench(state, true, true);
}
BENCHMARK(BM_CvRemapLensThenWarp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
