// An OSD style: what a video panel draws over its picture (status icons, texts, borders), where its text
// sits, its colours, font size, background opacity and border. Operators keep a list of styles; panels
// refer to one by its id (the panel property "OsdStyleId") and each panel's display context holds a shared,
// immutable copy of the one it uses. A plain value: copied member by member, equal when every field is equal.
//
// Colours are stored as the style editor and the style list keep them, 0xRRGGBB; the display step turns
// them into the bitmap's byte order where it draws.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vms_common::kova_core_client::osd {

// Indicator keys of a style (the style editor's check boxes).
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
    // 1 top; any other value: bottom.
    int32_t position = 2;
    std::map<int32_t, bool> indicators = defaultIndicators();
    // Colours are 0xRRGGBB.
    int32_t backgroundColor = 0;
    // Percent, 0 to 100.
    int32_t backgroundOpacity = 50;
    int32_t borderColor = 0;
    // Pixels, 0 to 10.
    int32_t borderWidth = 3;
    int32_t fontColor = 0xBBBBBB;
    // Points, 6 to 36.
    int32_t fontSize = 9;

    // Whether the indicator is on; a number missing from the map is added as off.
    bool indicator(int32_t number) { return indicators[number]; }
    // The same for a style that others may be reading: a missing number reads as off and is not added.
    bool indicator(int32_t number) const
    {
        const auto found = indicators.find(number);
        return found != indicators.end() && found->second;
    }
    bool operator==(const Style& other) const;
    bool operator!=(const Style& other) const { return !(*this == other); }
};

// A style colour (0xRRGGBB) in the byte order the bitmaps draw with (0xBBGGRR, red in the low byte).
constexpr int32_t drawColour(int32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace vms_common::kova_core_client::osd
