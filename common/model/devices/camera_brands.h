// Camera brand ids: code that behaves differently per brand turns the brand text (a device's
// "CameraType" choice, a discovered device's brand) into a small number and compares numbers.
//
//   if (vms_common::kova_core::getCameraBrandId(type) == vms_common::kova_core::brandKova) { ... }
#pragma once

#include <string>

namespace vms_common::kova_core {

// Names of the two camera series of the system's own product line (brand ids 63 and 67). They are also
// the texts of the device types 63 and 67 and of two PTZ protocols of the camera record.
inline constexpr const char* ownSeriesOneName = "Vexor Series 1";
inline constexpr const char* ownSeriesTwoName = "Vexor Series 2";

// The brand ids that code compares against by name.
enum CameraBrandId : int {
    brandUnknown = 0,
    brandActi = 1,
    brandRyx = 10,
    brandOpgal = 24,
    brandPelmarMegapixel = 37,
    brandKova = 40,
    brandOwnSeriesOne = 63,
    brandOwnSeriesTwo = 67,
};

// The id of the brand whose name equals the text without regard to ASCII case; 0 when none does. The
// whole text is compared: no trimming, no prefix match ("Axis " gives 0). "Ryx" and "DynaColor" share 10.
int getCameraBrandId(const std::string& brand);

}  // namespace vms_common::kova_core
