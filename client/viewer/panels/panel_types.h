// The display type codes of the viewer: what kind of panel a layout holds (its "Type" key, getPanelType)
// and the kind of stream a video panel asks for. The media engine carries the same codes as plain integers.
//
//   if (panel->getPanelType() == kova_core_types::Live) ...
//   int32_t stream = streamDisplayType(kova_core_types::EventPlayback);   // 2
#pragma once

#include <cstdint>

namespace vms_common::kova_core_types {

// Every display type, named once: the enumeration and the list of all of its enumerators are made from it.
#define VEXOR_DISPLAY_TYPES(X)                                                                                         \
    X(NoDisplay, 0)                                                                                                    \
    X(Live, 1)                                                                                                         \
    X(Playback, 2)                                                                                                     \
    X(EventList, 3)                                                                                                    \
    X(Target, 4)                                                                                                       \
    X(EventLive, 5)                                                                                                    \
    X(EventPlayback, 6)                                                                                                \
    X(ControlsLive, 7)                                                                                                 \
    X(ControlsPlayback, 8)                                                                                             \
    X(ControlsLivePlayback, 9)                                                                                         \
    X(Html, 10)                                                                                                        \
    X(Map, 11)                                                                                                         \
    X(Flashback, 12)                                                                                                   \
    X(ExportDevices, 13)                                                                                               \
    X(ExportPictures, 14)                                                                                              \
    X(EventFound, 17)                                                                                                  \
    X(EventHistory, 18)                                                                                                \
    X(Clock, 19)                                                                                                       \
    X(Button, 20)                                                                                                      \
    X(AudioLive, 21)                                                                                                   \
    X(AudioPlayback, 22)                                                                                               \
    X(DeviceList, 24)                                                                                                  \
    X(Dewarping, 25)                                                                                                   \
    X(Timeline, 28)                                                                                                    \
    X(Counter, 29)                                                                                                     \
    X(Vca, 30)                                                                                                         \
    X(GeoMap, 31)                                                                                                      \
    X(EdgeRecording, 32)

enum TDisplayType : int32_t {
#define VEXOR_DISPLAY_TYPE_ENUMERATOR(name, code) name = code,
    VEXOR_DISPLAY_TYPES(VEXOR_DISPLAY_TYPE_ENUMERATOR)
#undef VEXOR_DISPLAY_TYPE_ENUMERATOR
};

// Every enumerator, in the order of their codes.
inline constexpr TDisplayType kEveryDisplayType[] = {
#define VEXOR_DISPLAY_TYPE_LISTED(name, code) name,
    VEXOR_DISPLAY_TYPES(VEXOR_DISPLAY_TYPE_LISTED)
#undef VEXOR_DISPLAY_TYPE_LISTED
};

}  // namespace vms_common::kova_core_types

// The stream kind a video panel of the type puts into its stream request: 1 live, 2 recorded, 17 the video
// of a found event; 0 for the target panel (it asks for the kind it holds) and for panels that show no
// video stream.
int32_t streamDisplayType(int32_t panelType);
