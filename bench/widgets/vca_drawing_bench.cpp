// The analytics drawing of a full rule set per 1080p frame: eight zones (one selected, with its handle marks),
// two ignore lines, the perspective with its guides to the horizon and both object-size boxes, each with its
// label, drawn by CtrlBitmapPelmarVca through the OpenCV painter into a grey 1920 x 1080 BGR24 frame. The
// reference blends the same polygons as OpenCV users do: the frame copied into an overlay, the polygons
// filled there with cv::fillPoly, and cv::addWeighted of overlay and frame over the whole frame. Both measured
// in process CPU time.
#include "client/widgets/drawing/ctrl_bitmap_pelmar_vca.h"

#include "bench/bench_offscreen_app.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/model/analytics/vca/vca_rule_set.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

constexpr int kVcaDrawingBenchWidth = 1920;
constexpr int kVcaDrawingBenchHeight = 1080;

vms_common::kova_core::PelmarVcaModel vcaDrawingBenchRules()
{
    vms_common::kova_core::PelmarVcaModel rules;
    rules.ruleSetType = "zone";
    for (int i = 0; i < 8; ++i) {
        const int x = 500 + (i % 4) * 2300;
        const int y = 800 + (i / 4) * 3600;
        vms_common::kova_core::PelmarVcaZone zone;
        zone.points = {{x, y}, {x + 1800, y + 200}, {x + 2000, y + 2400}, {x + 900, y + 3000}, {x - 200, y + 2000}};
        rules.zones.push_back(zone);
    }
    for (int i = 0; i < 2; ++i) {
        vms_common::kova_core::PelmarVcaIgnoreLine line;
        line.points = {{1000 + i * 4000, 9000}, {4000 + i * 4000, 7500}};
        rules.ignoreLines.push_back(line);
    }
    rules.perspectiveEnabled = true;
    rules.minObjectEnabled = true;
    rules.maxObjectEnabled = true;
    rules.maxObjectBox = {{6000, 6000}, {8500, 6000}, {8500, 9000}, {6000, 9000}};
    rules.setSelection(2, "zone");
    return rules;
}

void vcaDrawingBenchGrey(vms_common::graphics::RyxBitmap& frame)
{
    frame.setFormat(vms_common::graphics::BGR24);
    frame.resize(kVcaDrawingBenchWidth, kVcaDrawingBenchHeight, false);
    for (int y = 0; y < kVcaDrawingBenchHeight; ++y) {
        std::memset(frame.plane(0) + static_cast<int64_t>(y) * frame.stride(0), 128, kVcaDrawingBenchWidth * 3);
    }
}

void BM_VcaDrawingFullRuleSet1080(benchmark::State& state)
{
    benchOffscreenApplication("vca_drawing_bench");
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> list;
    list.add(vcaDrawingBenchRules());
    CtrlBitmapPelmarVca drawing;
    drawing.setSize(kVcaDrawingBenchWidth, kVcaDrawingBenchHeight, 1.0);
    drawing.update(&list);
    vms_common::graphics::RyxBitmap frame;
    vcaDrawingBenchGrey(frame);
    for (auto _ : state) {
        vms_common::graphics::OpenCVPainter painter(frame);
        drawing.draw(frame, painter);
        benchmark::DoNotOptimize(frame.plane(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VcaDrawingFullRuleSet1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_VcaDrawingCvFillPolyAddWeighted1080(benchmark::State& state)
{
    benchOffscreenApplication("vca_drawing_bench");
    // The same polygons in pixels: the zones, the perspective and the two boxes.
    const vms_common::kova_core::PelmarVcaModel rules = vcaDrawingBenchRules();
    std::vector<std::vector<cv::Point>> polygons;
    auto add = [&](const vms_common::kova_core::VcaPoints& points) {
        std::vector<cv::Point> polygon;
        for (const auto& p : points) {
            polygon.emplace_back(p.x * kVcaDrawingBenchWidth / 10000, p.y * kVcaDrawingBenchHeight / 10000);
        }
        polygons.push_back(polygon);
    };
    for (const auto& zone : rules.zones) {
        add(zone.points);
    }
    add(rules.perspective);
    add(rules.minObjectBox);
    add(rules.maxObjectBox);
    vms_common::graphics::RyxBitmap frame;
    vcaDrawingBenchGrey(frame);
    cv::Mat image(kVcaDrawingBenchHeight, kVcaDrawingBenchWidth, CV_8UC3, frame.plane(0), size_t(frame.stride(0)));
    cv::Mat overlay(kVcaDrawingBenchHeight, kVcaDrawingBenchWidth, CV_8UC3);
    for (auto _ : state) {
        image.copyTo(overlay);
        cv::fillPoly(overlay, polygons, cv::Scalar(0, 255, 255), cv::LINE_8);
        cv::addWeighted(overlay, 0.25, image, 0.75, 0.0, image);
        benchmark::DoNotOptimize(frame.plane(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VcaDrawingCvFillPolyAddWeighted1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
