// The on-screen-message renderer of the render step against the bare box drawing: four message boxes drawn
// into a 1080p picture from a frame's message text, against the same four boxes drawn with their texts
// already known (the message parsed once beforehand). The renderer parses each distinct text once and keeps
// it, so a frame should cost little more than the drawing. Judged on process CPU time.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/osm_renderer.h"
#include "common/model/osm/osm_drawing.h"
#include "common/model/osm/osm_model.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::BGR24;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::OsmRenderer;

constexpr int kOsmBenchWidth = 1920;
constexpr int kOsmBenchHeight = 1080;

const std::string kOsmBenchMessage = "<osm><osm><index>0</index><text>Door open</text></osm>"
                                     "<osm><index>1</index><text>Gate 2 closed</text></osm>"
                                     "<osm><index>2</index><text>Alarm zone 4</text></osm>"
                                     "<osm><index>3</index><text>Visitor at reception</text></osm></osm>";

OSMModel osmBenchConfig()
{
    OSMModel config;
    const int32_t lefts[] = {500, 5500, 500, 5500};
    const int32_t tops[] = {500, 500, 7000, 7000};
    const char* prefixes[] = {"North", "South", "East", "West"};
    for (int i = 0; i < 4; ++i) {
        OSMBox box;
        box.corners = {{lefts[i], tops[i]},
                       {lefts[i] + 4000, tops[i]},
                       {lefts[i] + 4000, tops[i] + 2000},
                       {lefts[i], tops[i] + 2000}};
        box.textPrefix = prefixes[i];
        box.backgroundColor = 0x2040C0;
        box.backgroundOpacity = 60;
        box.fontColor = 0xFFFFFF;
        box.fontSize = 24;
        config.boxes.push_back(box);
    }
    return config;
}

void osmBenchFrame(RyxBitmap& frame)
{
    frame.setFormat(BGR24);
    frame.resize(kOsmBenchWidth, kOsmBenchHeight, false);
    for (int y = 0; y < kOsmBenchHeight; ++y) {
        std::memset(frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.stride(0), 40 + y / 8, kOsmBenchWidth * 3);
    }
}

void OsmRendererFourBoxes1080(benchmark::State& state)
{
    const OSMModel config = osmBenchConfig();
    RyxBitmap frame;
    osmBenchFrame(frame);
    OsmRenderer renderer;
    const auto tokens = [](const std::string& text) { return text; };
    for (auto _ : state) {
        renderer.draw(frame, config, kOsmBenchMessage, tokens);
        benchmark::DoNotOptimize(frame.plane(0));
    }
}
BENCHMARK(OsmRendererFourBoxes1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void OsmBoxesDrawnWithKnownTexts1080(benchmark::State& state)
{
    const OSMModel config = osmBenchConfig();
    RyxBitmap frame;
    osmBenchFrame(frame);
    const std::vector<std::string> texts = {"North Door open", "South Gate 2 closed", "East Alarm zone 4",
                                            "West Visitor at reception"};
    for (auto _ : state) {
        for (size_t i = 0; i < config.boxes.size(); ++i) {
            drawOsmBox(frame, config.boxes[i], texts[i]);
        }
        benchmark::DoNotOptimize(frame.plane(0));
    }
}
BENCHMARK(OsmBoxesDrawnWithKnownTexts1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
