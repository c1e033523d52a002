// Process settings in server messages.
//
// From a recording server: field 0x00110003 the process id, 0x40110001 the profile id, kNVTextFieldId the
// parameters in the text form. The receiver sets the process id, the camera type of its server's device
// of that id, applies the text (fromText) and sets the profile id:
//
//   ProcessSettingsFields fields;
//   if (readProcessSettingsFields(packet, fields)) {
//       settings.setProcessId(fields.processId);
//       settings.setCameraType(brandOfDevice(fields.processId));
//       settings.fromText(fields.text);
//       settings.setProfileId(fields.profileId);
//   }
//
// To a recording server: command 0x401100D4 with 0x40110001 (profile id), 0x00110003 (process id) and
// 0x40110014, the complete text form encrypted with the site key set of the key file.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

class TProcessSettings;

struct ProcessSettingsFields {
    uint32_t processId = 0;
    uint32_t profileId = 0;
    std::string text;
};

// The three fields of one settings message; false when the process id or the text field is missing. The
// text ends at its terminating zero within its field (or at the field's end).
bool readProcessSettingsFields(const network::TNVPacket& packet, ProcessSettingsFields& fields);

// Makes the packet the command that sends the settings to their server. The caller holds the settings'
// read lock. Without a site key (or when encryption fails, logged) nothing is added and the result is
// false: the settings are never sent in clear.
bool addProcessSettingsCommand(network::TNVPacket& packet, const TProcessSettings& settings);

}  // namespace vms_common::kova_core
