// Fisheye dewarping of a 1920 x 1080 source into a 1280 x 720 view. With the maps cached a frame is one
// lookup and a 3-byte copy per pixel: measured against cv::remap (INTER_NEAREST, 16-bit maps) over the
// same maps. Map rebuilds (the pan changing every frame) are measured with the 8-wide single-precision
// path and with the scalar double-precision reference; both include the frame fill, which the cached
// case measures alone.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/dewarp/fisheye_dewarp_ryx.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using vms_common::fish_eye::DewarpMapPrecision;
using vms_common::fish_eye::FisheyeDewarpRyx;
using vms_common::graphics::RyxBitmap;

namespace {

// Single-threaded OpenCV on both sides: the engine works one frame per engine thread, and the benchmark's
// CPU time counts only the calling thread.
[[maybe_unused]] const bool kBenchSingleThread = [] {
    cv::setNumThreads(1);
    return true;
}();

void dewarpBenchPictures(RyxBitmap& source, RyxBitmap& view)
{
    source.resize(1920, 1080, false);
    for (int y = 0; y < 1080; ++y) {
        uint8_t* row = source.plane(0) + int64_t(y) * source.stride(0);
        for (int x = 0; x < 1920 * 3; ++x) {
            row[x] = uint8_t(x ^ y);
        }
    }
    view.resize(1280, 720, false);
}

void BM_DewarpCachedMaps(benchmark::State& state)
{
    RyxBitmap source;
    RyxBitmap view;
    dewarpBenchPictures(source, view);
    FisheyeDewarpRyx dewarper;
    dewarper.tilt = 45;
    dewarper.pan = 30;
    dewarper.dewarp(source, view, true);
    for (auto _ : state) {
        dewarper.dewarp(source, view, true);
        benchmark::DoNotOptimize(view.plane(0));
    }
    state.counters["map_builds"] = dewarper.mapComputations();
}
BENCHMARK(BM_DewarpCachedMaps)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CvRemapNearest(benchmark::State& state)
{
    RyxBitmap source;
    RyxBitmap view;
    dewarpBenchPictures(source, view);
    FisheyeDewarpRyx dewarper;
    dewarper.tilt = 45;
    dewarper.pan = 30;
    dewarper.dewarp(source, view, false);
    cv::Mat map(720, 1280, CV_16SC2);
    for (int i = 0; i < 720; ++i) {
        for (int j = 0; j < 1280; ++j) {
            map.at<cv::Vec2s>(i, j) = cv::Vec2s(dewarper.mapXRow(i)[j], dewarper.mapYRow(i)[j]);
        }
    }
    const cv::Mat src(1080, 1920, CV_8UC3, source.plane(0), size_t(source.stride(0)));
    cv::Mat dst(720, 1280, CV_8UC3, view.plane(0), size_t(view.stride(0)));
    for (auto _ : state) {
        cv::remap(src, dst, map, cv::Mat(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_CvRemapNearest)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void dewarpBenchRebuild(benchmark::State& state, DewarpMapPrecision precision)
{
    RyxBitmap source;
    RyxBitmap view;
    dewarpBenchPictures(source, view);
    FisheyeDewarpRyx dewarper;
    dewarper.setMapPrecision(precision);
    dewarper.tilt = 45;
    float pan = 0;
    for (auto _ : state) {
        pan += 0.5f;
        dewarper.pan = pan;
        dewarper.dewarp(source, view, true);
        benchmark::DoNotOptimize(view.plane(0));
    }
    state.counters["map_builds"] = dewarper.mapComputations();
}

void BM_DewarpMapRebuildVector(benchmark::State& state)
{
    dewarpBenchRebuild(state, DewarpMapPrecision::Vector);
}
BENCHMARK(BM_DewarpMapRebuildVector)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DewarpMapRebuildScalar(benchmark::State& state)
{
    dewarpBenchRebuild(state, DewarpMapPrecision::ScalarReference);
}
BENCHMARK(BM_DewarpMapRebuildScalar)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
