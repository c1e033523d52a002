#include "common/platform/platform_wave_device.h"

namespace vexor::platform {

std::string waveErrorText(int result)
{
    switch (result) {
    case waveOk:
        return "The command completed successfully.";
    case waveNoDevice:
        return "No sound output device is available.";
    case waveNotOpen:
        return "The device is not open.";
    case waveInvalidParameter:
        return "An invalid parameter was passed.";
    case waveBadFormat:
        return "The device does not play this wave format.";
    case waveFailed:
        return "The sound system reported an error.";
    default:
        return "Unknown wave device error " + std::to_string(result) + ".";
    }
}

}  // namespace vexor::platform
