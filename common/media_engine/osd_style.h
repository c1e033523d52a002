// The on-screen-display style of a video panel: whether the status bar is drawn, where, with which
// indicators, colours, border and font. Operators keep a list of styles; each panel's display context
// holds the one it uses.
//
// Colours are 24-bit values with red in the low byte and blue in the high byte (0xBBGGRR).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vms_common::kova_core_client::osd {

// Indicator numbers (the style editor's check boxes).
enum Indicator : int32_t {
    RecordIcon = 1,
    AudioIcon = 2,
    PtzIcon = 3,
    VcaIcon = 4,
    DeviceName = 5,
    LiveDateTime = 6,
    PlaybackDateTime = 7,
    FrameRate = 8,
    Resolution = 9,
    MotionValue = 10,
    LatencyValue = 11,
    AdditionalValue = 12,
    Border = 13,
    LatencyWarning = 14,
};

struct Style {
    int32_t id = 0;
    std::string name;
    bool enabled = true;
    // 1: the bar is at the top; any other value: at the bottom.
    int32_t position = 2;
    std::map<int32_t, bool> indicators{{RecordIcon, true},       {AudioIcon, true},      {PtzIcon, true},
                                       {VcaIcon, true},          {DeviceName, true},     {LiveDateTime, false},
                                       {PlaybackDateTime, true}, {FrameRate, false},     {Resolution, false},
                                       {MotionValue, true},      {LatencyValue, false},  {AdditionalValue, true},
                                       {Border, false},          {LatencyWarning, false}};
    int32_t backgroundColor = 0;
    // Percent.
    int32_t backgroundOpacity = 50;
    int32_t borderColor = 0;
    // Pixels.
    int32_t borderWidth = 3;
    int32_t fontColor = 0xBBBBBB;
    // Points.
    int32_t fontSize = 9;

    // Whether the indicator is on; a number missing from the map is added as off.
    bool indicator(int32_t number) { return indicators[number]; }
    bool operator==(const Style& other) const
    {
        return id == other.id && name == other.name && enabled == other.enabled && position == other.position &&
               indicators == other.indicators && backgroundColor == other.backgroundColor &&
               backgroundOpacity == other.backgroundOpacity && borderColor == other.borderColor &&
               borderWidth == other.borderWidth && fontColor == other.fontColor && fontSize == other.fontSize;
    }
    bool operator!=(const Style& other) const { return !(*this == other); }
};

}  // namespace vms_common::kova_core_client::osd
