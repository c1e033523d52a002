// The display type codes of the viewer: what kind of panel a layout holds (its "Type" key, getPanelType)
// and the kind of stream a video panel asks for. The media engine carries the same codes as plain integers.
//
//   if (panel->getPanelType() == kova_core_types::Live) ...
//   int32_t made = panelTypeMadeFor(13);             // 1: a code without a class of its own is a live panel
//   int32_t stream = streamDisplayType(kova_core_types::EventPlayback);   // 2
#pragma once

#include <cstdint>

namespace vms_common::kova_core_types {

enum TDisplayType : int32_t {
    NoDisplay = 0,
    Live = 1,
    Playback = 2,
    EventList = 3,
    Target = 4,
    EventLive = 5,
    EventPlayback = 6,
    ControlsLive = 7,
    ControlsPlayback = 8,
    ControlsLivePlayback = 9,
    Html = 10,
    Map = 11,
    Flashback = 12,
    ExportDevices = 13,
    ExportPictures = 14,
    EventFound = 17,
    EventHistory = 18,
    Clock = 19,
    Button = 20,
    AudioLive = 21,
    AudioPlayback = 22,
    DeviceList = 24,
    Dewarping = 25,
    Timeline = 28,
    Counter = 29,
    Vca = 30,
    GeoMap = 31,
    EdgeRecording = 32,
};

}  // namespace vms_common::kova_core_types

// The type that the panel made for a stored "Type" code reports: every code without a panel class of its
// own (12 to 16, 23, 26, 27 and any other) makes a live panel, and the VCA panel, made for 30, reports
// itself as live (1) so that everything that looks for live panels finds it.
int32_t panelTypeMadeFor(int32_t storedType);

// The stream kind a video panel of the type puts into its stream request: 1 live, 2 recorded, 17 the video
// of a found event; 0 for the target panel (it asks for the kind it holds) and for panels that show no
// video stream.
int32_t streamDisplayType(int32_t panelType);
