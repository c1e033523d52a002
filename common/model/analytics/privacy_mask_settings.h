// The privacy-mask settings that every camera record holds, and the shape record of its regions.
//
// This is the least form the camera record needs (fields with their defaults, load and store of the
// "blur/settings.xml" text); the analytics records replace it with the full reader and writer of the file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::kova_core {

// One region of a mask or an analysis zone.
struct VcaShapeRecord {
    std::vector<std::pair<int32_t, int32_t>> points;
    std::string name;
    std::string maskType;
    std::string zoomLimit;
    int32_t id = 0;
    std::string color = "#000000";
    bool enabled = true;
};

struct PrivacyMaskSettings {
    bool enabled = false;
    std::string privacyMaskType = "server";
    std::string howToBlur = "color";
    int32_t blurRadius = 0;
    int32_t normalizedScreenWidth = 10000;
    int32_t normalizedScreenHeight = 10000;
    int32_t regionListSize = 64;
    std::vector<VcaShapeRecord> regions;

    // Reads folder + "blur/settings.xml" (creating the folder "blur" when it is missing) and hands back
    // the file's XML text.
    void load(const std::string& folder, std::string& xmlText);
    // Takes the settings from the XML text and stores the text as folder + "blur/settings.xml" when the
    // folder is not empty.
    void setXml(const std::string& folder, const std::string& xmlText);
};

}  // namespace vms_common::kova_core
