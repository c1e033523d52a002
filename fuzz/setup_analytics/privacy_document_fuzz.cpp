// A camera's privacy-mask settings document as a reply brings it, read with the coordinate conversion of
// both types, then written again. Nothing may crash or overflow; camera points stay in the editor's frame;
// a document read is written back without a refusal whenever the writer has what it needs.
#include <cstdint>
#include <string>

#include "client/setup/analytics/privacy/privacy_mask_document.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    vms_common::kova_core::PelmarVcaSettings settings;
    // The previous document's size and a picture of odd edges, as the preview may have.
    PrivacyMaskGeometry geometry{-1, -1, 1279, 719};
    int32_t maxRegions = 0;
    vms_common::kova_core::PelmarVcaModel regions;
    if (!PrivacyMaskDocument::read(text, settings, geometry, maxRegions, regions)) {
        return 0;
    }
    fuzzCheck(regions.ruleSetType == "privacymask");
    for (const auto& region : regions.privacyMasks) {
        fuzzCheck(!region.name.empty());
        fuzzCheck(region.status.empty());
        if (settings.privacyMaskType == "camera") {
            for (const auto& point : region.points) {
                fuzzCheck(point.x >= 0 && point.x <= 10000 && point.y >= 0 && point.y <= 10000);
            }
        }
    }
    const auto written = PrivacyMaskDocument::write(settings, {regions}, geometry, maxRegions);
    fuzzCheck(written.ok == (settings.privacyMaskType != "server" || geometry.screenHeight > 0));
    if (written.ok) {
        PrivacyMaskGeometry again = geometry;
        int32_t maxAgain = 0;
        vms_common::kova_core::PelmarVcaModel back;
        fuzzCheck(PrivacyMaskDocument::read(written.text, settings, again, maxAgain, back));
        fuzzCheck(maxAgain == maxRegions);
        fuzzCheck(back.privacyMasks.size() == regions.privacyMasks.size());
    }
    return 0;
}
