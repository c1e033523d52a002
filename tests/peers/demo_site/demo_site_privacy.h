// The privacy masks of the site's cameras, as the recording server keeps them: one settings document a
// camera ("PrivacyMask": enabled, the type, the blur kind and radius, the normalized screen and the region
// list), which the client reads and writes with the HTTP messages of command 0x401C0001 on
// "server/devices/<id>/privacymask/object/<settings|enable|select>". A GET of the settings is answered with
// the camera's document; a PUT of the settings stores the regions it holds but those it reports "removed",
// with their change marks gone, and is answered with what is stored; a PUT "enable" switches the type and is
// answered in the same way; a GET "select" (the region the editor highlights) needs no answer. Camera 2
// starts with one region over its door keypad, its masking off, so that the live pictures stay as the
// cameras send them until an administrator turns it on.
//
//   DemoPrivacyMasks masks(cameraCount, [&](int camera, const std::string& text) { log it });
//   if (auto answers = masks.answer(packet)) return *answers;   // a privacy-mask message, answered
//   masks.document(2);                                          // what camera 2 holds now
//
// Every function may be called from any thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vexor::demo {

// The most regions a camera takes, as its region list's "size" says.
constexpr int kDemoPrivacyMostRegions = 8;
// The camera whose door keypad has a region from the start, and that region's name.
constexpr int kDemoPrivacyCamera = 2;
constexpr const char* kDemoPrivacyRegionName = "Door keypad";

class DemoPrivacyMasks {
public:
    // Told every document a camera stores (outside the lock), with the camera.
    using Stored = std::function<void(int camera, const std::string& document)>;
    DemoPrivacyMasks(int cameraCount, Stored onStored);

    // The answers to a privacy-mask message of a known camera; nothing when the packet is none (another
    // path, another camera), so that the server's other answers take it.
    std::optional<std::vector<vexor::test::NvRecordingServer::Answer>>
    answer(const vms_common::network::TNVPacket& packet);
    // The camera's document now ("" for a camera the site does not have).
    std::string document(int camera) const;

    // A document with the given settings and no regions, as a camera starts.
    static std::string emptyDocument(bool enabled, const std::string& type);
    // What a server keeps of a written document: the regions not reported "removed", their "status" empty.
    // "" when the text is not a settings document.
    static std::string stored(const std::string& written);
    // The document with "privacymasktype" set to the type (added where missing).
    static std::string withType(const std::string& document, const std::string& type);

private:
    const int cameraCount_;
    const Stored onStored_;
    mutable std::mutex mutex_;
    std::map<int, std::string> documents_;  // Guarded by mutex_.
};

}  // namespace vexor::demo
