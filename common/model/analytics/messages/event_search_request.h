// The criteria of an event search on the recording servers (a time span, event texts, event type names and
// cameras) and the "getevents" XML document that carries them as command 0x400300D4. The events and
// licence-plate search tabs fill one and send the packet it writes.
//
//   TNVPacket packet(0);
//   EventSearchRequest request(&packet);
//   request.start = from;                           // UTC
//   request.end = to;
//   request.eventText = "gate\nbarrier";             // one "value" per line
//   request.signalNames = {"Motion", "GenericEvent"};
//   request.devices = &chosenCameras;               // or null: no "devices" element
//   request.build();                                // packet: 0x400300D4, field 0x40110014
//
// The document, indented with one tab per level, below the declaration (version "1.0", encoding "UTF-8"):
//   <getevents>
//     <timestamps><start>yyyy-mm-dd hh:nn:ss.zzz</start><end>...</end></timestamps>
//     <eventtext><value>line</value>...</eventtext>
//     <signals><signal><name>type</name></signal>...</signals>
//     <devices><device><id>7</id><serverid>3</serverid></device>...</devices>   (only with a device list)
//   </getevents>
// Every text is element text built through pugixml ("<" and "&" escaped); characters XML cannot hold are
// dropped (xmlCharacterText).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

namespace vms_common::kova_core {

constexpr uint32_t kCmdEventSearch = 0x400300D4;

class EventSearchRequest {
public:
    // Bound to the packet (not owned; may be null); zero times, no texts, names or devices.
    explicit EventSearchRequest(network::TNVPacket* packet = nullptr);

    // Binds the packet and clears every criterion, as a new request.
    void reset(network::TNVPacket* packet);
    // The document as text, built from the criteria now.
    std::string documentText() const;
    // Clears the packet, gives it command 0x400300D4 and adds the document as the counted text field
    // 0x40110014 (a 32-bit length, then the bytes). Nothing without a packet.
    void build();

    network::TNVPacket* packet = nullptr;  // Not owned.
    kova::TDateTime start;
    kova::TDateTime end;
    // Lines split at CR, LF or CR LF; an empty text gives no "value".
    std::string eventText;
    // Event type names, in order.
    std::vector<std::string> signalNames;
    // Not owned; null: no "devices" element. Read (count again before each device) while build runs; the
    // caller holds what guards it.
    kova_core_client::TDeviceSettingsList* devices = nullptr;
};

}  // namespace vms_common::kova_core
