// A camera's privacy-mask settings: whether masking is on, how masked areas are rendered (blur kind and
// radius), the coordinate space of the mask polygons (the normalised screen size, origin bottom-left, y
// upwards) and the mask regions. Stored per device as "blur/settings.xml" in the device folder.
//
//   PrivacyMaskSettings mask;
//   std::string text;
//   mask.load(device.deviceFolder, text);       // device folder ends with "/"
//   if (mask.failed) { ...hide the whole picture: the regions are not known... }
//
// Fail closed: a settings file that is missing, unreadable or malformed, and settings text from a server
// that does not parse, are logged and leave the record `failed`; a failed record counts as enabled
// (isMasked), so a picture that needs masking (its server says so, or the client masks it itself) is
// masked whole rather than shown. Good settings (a successful load or setXml) clear the state.
//
// The record belongs to its TDeviceSettings and is guarded by the device's lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/analytics/vca/vca_shape_record.h"

namespace pugi {
class xml_document;
}

namespace vms_common::kova_core {

struct PrivacyMaskSettings {
    bool enabled = false;
    // Held and stored as text; the privacy-mask editor tells "camera" from "server".
    std::string privacyMaskType = "server";
    // Passed on unchanged: "color", "pixel" or "haze".
    std::string howToBlur = "color";
    int32_t blurRadius = 0;
    int32_t normalizedScreenWidth = 10000;
    int32_t normalizedScreenHeight = 10000;
    // Read from and written to the file; it does not limit or count the regions held.
    int32_t regionListSize = 64;
    std::vector<VcaShapeRecord> regions;
    // The last load or setXml could not take the settings (see the top of this file).
    bool failed = false;

    // Masking is on, or the settings are unknown after a failure.
    bool isMasked() const { return enabled || failed; }

    // Loads folder + "blur/settings.xml" (creating the folder "blur" when it is missing) and hands back the
    // text of the loaded document. A missing, unreadable or malformed file is logged and leaves the record
    // failed with its other fields unchanged; no default file is put in its place, so the camera stays
    // masked until settings arrive.
    void load(const std::string& folder, std::string& xmlText);
    // The same without creating anything: for settings read where nothing may be written (an export's
    // bundle). A missing file is logged as information: an export leaves none for a camera whose masks it
    // does not know, and the record fails closed all the same.
    void loadExisting(const std::string& folder, std::string& xmlText);
    // Takes new settings as XML text. Text that parses is stored as folder + "blur/settings.xml" (when the
    // folder is not empty; a failed save is logged) and read. Text that does not parse, or has no
    // "PrivacyMask" root, is logged, not stored, and leaves the record failed with its fields unchanged.
    void setXml(const std::string& folder, const std::string& xmlText);
    // Replaces the settings from a parsed document (the regions always; see the source for which fields a
    // missing element leaves alone).
    void readXml(const pugi::xml_document& document);
    // Writes a fresh settings file (disabled, "server", "color", the current blur radius, screen size and
    // list size, no regions). False, logged at info level, when it cannot be written.
    bool writeDefaultFile(const std::string& path) const;

    // The document of the settings last taken by load or setXml, "" before any: what an export bundle
    // carries of a camera whose settings came from its server and were never stored in a folder.
    std::string document() const;

    bool operator==(const PrivacyMaskSettings& other) const;
    bool operator!=(const PrivacyMaskSettings& other) const { return !(*this == other); }

private:
    // document()'s text, or, when documentReceived_, the text received from the server that it is read from
    // when asked: a login takes the settings of every camera, and only an export asks for their document.
    std::string documentText_;
    bool documentReceived_ = false;

    // load and loadExisting: a missing file logged as an error, or as information where it is normal.
    void read(const std::string& folder, std::string& xmlText, bool missingIsNormal);
};

}  // namespace vms_common::kova_core
