// The records of cameras the operator adds or copies on the camera page. Such a record exists only in
// the client until the page saves it: it is marked new, has a fresh "CameraUid" (the standard base64 text
// of a random version-4 UUID: 24 characters ending "=="), and a copy names the camera it came from, which
// the save sends with it.
//
//   std::unique_ptr<TDeviceSettings> added = createCameraSettings(serverId);    // "New device", "0.0.0.0"
//   std::unique_ptr<TDeviceSettings> copy = duplicateCameraSettings(*current);  // id 0, source id, no images
//
// The uid is drawn before the record is made, so a failure of the system's random source (thrown as
// std::runtime_error by the generator) leaves nothing behind. UI thread; the source of a copy is read
// through TDeviceSettings::copyFrom, which takes the records' locks itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::kova_core {
class TDeviceSettings;
}

// A fresh camera uid: base64 of 16 random bytes with the version-4 and variant-10 bits set.
std::string newCameraUid();

// A new camera for the server: default parameters, "CameraName" "New device", "CameraAddress" "0.0.0.0",
// a fresh uid, the new mark; its copy-source id stays -1.
std::unique_ptr<vms_common::kova_core::TDeviceSettings> createCameraSettings(uint64_t serverId);

// A copy of the source with a fresh uid, "id" 0, the new mark, the copy-source id := the source's "id",
// and no stored images. The source is not changed.
std::unique_ptr<vms_common::kova_core::TDeviceSettings>
duplicateCameraSettings(const vms_common::kova_core::TDeviceSettings& source);
