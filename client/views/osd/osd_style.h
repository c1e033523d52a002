// An OSD style: what a video panel draws over its picture (status icons, texts, borders), where its text
// sits, its colours, font size, background opacity and border. Panels refer to a style by its id (the
// panel property "OsdStyleId"). A plain value: copied member by member, equal when every field is equal.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vms_common::kova_core_client::osd {

// Indicator keys of a style.
enum Indicator : int32_t {
    IconRecord = 1,
    IconAudio = 2,
    IconPtz = 3,
    IconVca = 4,
    TextDeviceName = 5,
    TextLiveVideoDateTime = 6,
    TextPlaybackDateTime = 7,
    TextFrameRate = 8,
    TextResolution = 9,
    TextMotionValue = 10,
    TextLatencyValue = 11,
    TextAdditionalInfo = 12,
    Border = 13,
    BorderLatencyWarning = 14,
};

constexpr int32_t kFirstIndicator = IconRecord;
constexpr int32_t kLastIndicator = BorderLatencyWarning;

struct Style {
    // Every indicator key with its default: on for 1, 2, 3, 4, 5, 7, 10 and 12.
    static std::map<int32_t, bool> defaultIndicators();

    int32_t id = 0;
    std::string name;
    bool enabled = true;
    // 1 top, 2 bottom.
    int32_t position = 2;
    std::map<int32_t, bool> indicators = defaultIndicators();
    // Colours are 0xRRGGBB.
    int32_t backgroundColor = 0;
    // Percent, 0 to 100.
    int32_t backgroundOpacity = 50;
    int32_t borderColor = 0;
    // 0 to 10.
    int32_t borderWidth = 3;
    int32_t fontColor = 0xBBBBBB;
    // 6 to 36.
    int32_t fontSize = 9;

    bool operator==(const Style& other) const;
    bool operator!=(const Style& other) const { return !(*this == other); }
};

}  // namespace vms_common::kova_core_client::osd
