#include "client/viewer/panels/panel_types.h"

using namespace vms_common::kova_core_types;

int32_t panelTypeMadeFor(int32_t storedType)
{
    switch (storedType) {
    case NoDisplay:
    case Live:
    case Playback:
    case EventList:
    case Target:
    case EventLive:
    case EventPlayback:
    case ControlsLive:
    case ControlsPlayback:
    case ControlsLivePlayback:
    case Html:
    case Map:
    case EventFound:
    case EventHistory:
    case Clock:
    case Button:
    case AudioLive:
    case AudioPlayback:
    case DeviceList:
    case Dewarping:
    case Timeline:
    case Counter:
    case GeoMap:
        return storedType;
    default:
        return Live;
    }
}

int32_t streamDisplayType(int32_t panelType)
{
    switch (panelType) {
    case Live:
    case EventLive:
    case AudioLive:
    case Dewarping:
        return Live;
    case Playback:
    case EventPlayback:
    case AudioPlayback:
        return Playback;
    case EventFound:
        return EventFound;
    default:
        return NoDisplay;
    }
}
