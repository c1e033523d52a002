// Reading a camera's privacy-mask settings document of 64 regions of 32 points each, camera-side masks (the
// coordinates pass through the preview's pixel grid).
// - Candidate: `PrivacyMaskDocument::read` into the settings and a fresh rule set.
// - Reference: pugixml's bare parse of the same text, plus a plain loop over the same elements that reads
//   each coordinate with `strtof` and makes the same `kova::scaleValue` calls, rounded, into a vector of
//   points.
// Both in CPU time, the document built once beforehand.
#include "client/setup/analytics/privacy/privacy_mask_document.h"
#include "common/base/text/text_conversions.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaPoint;
using vms_common::kova_core::VcaShapeRecord;

constexpr int kPrivacyBenchRegions = 64;
constexpr int kPrivacyBenchPoints = 32;
const PrivacyMaskGeometry kPrivacyBenchGeometry{255, 255, 1279, 719};

const std::string& privacyBenchDocument()
{
    static const std::string text = [] {
        PelmarVcaSettings settings;
        settings.enabled = true;
        settings.privacyMaskType = "camera";
        PelmarVcaModel rules;
        rules.ruleSetType = "privacymask";
        for (int r = 0; r < kPrivacyBenchRegions; ++r) {
            VcaShapeRecord region;
            region.id = r + 1;
            region.name = "Region " + std::to_string(r + 1);
            region.maskType = "blue";
            region.zoomLimit = "2";
            for (int p = 0; p < kPrivacyBenchPoints; ++p) {
                const double angle = 6.283185307179586 * p / kPrivacyBenchPoints;
                region.points.push_back(
                    {int32_t(5000 + 3000 * std::cos(angle) + r * 10), int32_t(5000 + 3000 * std::sin(angle) - r * 10)});
            }
            rules.privacyMasks.push_back(region);
        }
        return PrivacyMaskDocument::write(settings, {rules}, kPrivacyBenchGeometry, kPrivacyBenchRegions).text;
    }();
    return text;
}

void BM_PrivacyDocumentRead64x32(benchmark::State& state)
{
    const std::string& text = privacyBenchDocument();
    for (auto _ : state) {
        PelmarVcaSettings settings;
        PrivacyMaskGeometry geometry = kPrivacyBenchGeometry;
        int32_t maxRegions = 0;
        PelmarVcaModel rules;
        const bool read = PrivacyMaskDocument::read(text, settings, geometry, maxRegions, rules);
        benchmark::DoNotOptimize(read);
        if (rules.privacyMasks.size() != size_t(kPrivacyBenchRegions)) {
            state.SkipWithError("regions lost");
        }
        benchmark::DoNotOptimize(rules.privacyMasks.data());
    }
}
BENCHMARK(BM_PrivacyDocumentRead64x32)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseAndScale64x32(benchmark::State& state)
{
    const std::string& text = privacyBenchDocument();
    const int32_t w = 255;
    const int32_t h = 255;
    const int32_t right = kPrivacyBenchGeometry.pictureRight;
    const int32_t bottom = kPrivacyBenchGeometry.pictureBottom;
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size(), pugi::parse_default);
        std::vector<std::vector<VcaPoint>> regions;
        for (pugi::xml_node region : document.child("PrivacyMask").child("PrivacyMaskRegionList").children()) {
            std::vector<VcaPoint> points;
            for (pugi::xml_node point : region.child("RegionCoordinatesList").children()) {
                const auto x = int32_t(std::strtof(point.child("positionX").text().get(), nullptr));
                const auto y = int32_t(std::strtof(point.child("positionY").text().get(), nullptr));
                // Each step rounded to the nearest, as the reader does.
                const auto scaled = [](double v, int32_t inMax, int32_t outMax) {
                    return int32_t(std::llround(kova::scaleValue(v, 0.0, double(inMax), 0.0, double(outMax))));
                };
                const int32_t px = scaled(x, w, right);
                const int32_t py = scaled(y, h, bottom);
                points.push_back({scaled(px, right, 10000), scaled(bottom - py, bottom, 10000)});
            }
            regions.push_back(std::move(points));
        }
        if (regions.size() != size_t(kPrivacyBenchRegions)) {
            state.SkipWithError("regions lost");
        }
        benchmark::DoNotOptimize(regions.data());
    }
}
BENCHMARK(BM_PugixmlParseAndScale64x32)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
