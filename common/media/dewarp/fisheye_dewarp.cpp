#include "common/media/dewarp/fisheye_dewarp.h"

namespace vms_common::fish_eye {

int32_t dewarpLocationCode(const std::string& text)
{
    if (text == "Floor") {
        return DewarpFloor;
    }
    if (text == "Wall") {
        return DewarpWall;
    }
    return DewarpCeiling;
}

}  // namespace vms_common::fish_eye
