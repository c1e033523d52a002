#include "client/viewer/panels/panel_types.h"

using namespace vms_common::kova_core_types;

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
