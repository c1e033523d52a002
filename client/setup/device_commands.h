// The device commands the devices page's tabs (cameras, intercoms, I/O modules) send to the recording
// server, and the fields that name the device: each code named once.
#pragma once

#include <cstdint>

namespace device_commands {

inline constexpr uint32_t kAddDevice = 0x401100C9;
inline constexpr uint32_t kUpdateDevice = 0x401100CA;
inline constexpr uint32_t kDeleteDevice = 0x401100CF;
// The device's id (int32).
inline constexpr uint32_t kDeviceIdField = 0x110003;
// The kind of device (int32): 1 a camera; the intercom and I/O module tabs name theirs.
inline constexpr uint32_t kDeviceKindField = 0x40110005;

}  // namespace device_commands
