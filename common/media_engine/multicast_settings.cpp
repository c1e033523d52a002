/*
 * Chooses one of a camera's three streams for the requested width and copies its stored multicast
 * settings, together with the camera's host, credentials and codec, into the receiver settings.
 * The small helpers test the port, turn address text into a comparable number, map codec names and
 * build messages. What the address and port tests find goes into the returned check alone, and the
 * settings are filled whatever they find. The equality operators work on the same settings
 * structure.
 */
#include "common/media_engine/multicast_settings.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/model/devices/device_settings.h"
#include "common/system/url/url_record.h"

namespace vms_common::kova_core_client {

namespace {

// One stream's multicast values, copied so that the streams can be indexed by number. The fields
// are filled by position from a braced list, so their order must match that list.
struct MulticastStreamEntry {
    bool enabled = false;
    std::string address;
    int32_t port = 0;  // as stored: the catalogue allows 65536, which is no port
    std::string type;
};

// Takes the full 32-bit value, before it is narrowed to 16 bits: 65537 narrowed first would look
// like port 1.
bool multicastPortInRange(int32_t port)
{
    return port >= 1 && port <= 65535;
}

// The address in host order; 255.255.255.255 when the text is not a dotted IPv4 address.
uint32_t multicastAddressValue(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return 0xFFFFFFFFu;
    }
    return ntohl(address.s_addr);
}

// The names are compared exactly, so "h.264" in lower case matches nothing and gives back current.
int32_t multicastVideoStreamType(const std::string& codec, int32_t current)
{
    if (codec == "JPEG") {
        return 0;
    }
    if (codec == "MPEG2") {
        return 2;
    }
    if (codec == "MPEG4") {
        return 3;
    }
    if (codec == "H.264") {
        return 5;
    }
    if (codec == "H.265") {
        return 6;
    }
    return current;
}

// The format must take a string first and an integer second. A result longer than 511 characters
// is cut there and still terminated.
std::string multicastFormat(const char* format, const char* text, int32_t number)
{
    char line[512];
    std::snprintf(line, sizeof(line), format, text, number);
    return line;
}

std::string multicastPortMessage(int32_t port, int32_t stream)
{
    char line[128];
    std::snprintf(line, sizeof(line), "ERROR: multicast port '%d' for stream '%d' should be an even value", port,
                  stream);
    return line;
}

}  // namespace

MulticastCheck getMulticastReceiverSettings(const kova_core::TDeviceSettings& device, int32_t requestedWidth,
                                            MulticastReceiverSettings& settings)
{
    // Held until the function returns, so the stream choice, its URI and the credentials are read
    // under one lock.
    kova::TReadLocker reader(*device.lock);
    // Stream 1 sits at index 0, stream 2 at 1 and stream 3 at 2, the numbering that the URI choice
    // below uses too.
    const std::array<MulticastStreamEntry, 3> entries = {{
        {device.Stream1MulticastEnabled->getValue(), device.Stream1MulticastAddress->getText(),
         device.Stream1MulticastPort->getValue(), device.Stream1MulticastType->getText()},
        {device.Stream2MulticastEnabled->getValue(), device.Stream2MulticastAddress->getText(),
         device.Stream2MulticastPort->getValue(), device.Stream2MulticastType->getText()},
        {device.Stream3MulticastEnabled->getValue(), device.Stream3MulticastAddress->getText(),
         device.Stream3MulticastPort->getValue(), device.Stream3MulticastType->getText()},
    }};
    const int32_t index = kova_core::selectStream(
        device.CameraDualStreaming->getValue(), device.Stream2Enabled->getValue(),
        device.Stream2MaximumPanelWidth->getValue(), device.Stream3Enabled->getValue(),
        device.Stream3MaximumPanelWidth->getValue(), requestedWidth, -1, device.StreamCount->getValue());
    const std::string uriText = index == 0   ? device.StreamUri->getText()
                                : index == 1 ? device.Stream2Uri->getText()
                                             : device.Stream3Uri->getText();

    MulticastCheck check;
    const MulticastStreamEntry& entry = entries[static_cast<size_t>(index)];
    if (!entry.enabled) {
        return check;
    }
    settings.multicastAddress = entry.address;
    // A stored port that is no port is handed on as 0, while the check further down still looks at
    // the stored number.
    settings.multicastPort = multicastPortInRange(entry.port) ? static_cast<uint16_t>(entry.port) : 0;
    settings.multicastType = entry.type;
    check.useMulticast = true;

    // Messages count streams from 1, the index from 0.
    const int32_t streamNumber = index + 1;
    // Other types, such as multicastTypeRtspAuto, skip both tests and keep code 0.
    if (entry.type == multicastTypeRtspManual || entry.type == multicastTypePassive) {
        const uint32_t address = multicastAddressValue(entry.address);
        if (address < multicastAddressValue("239.0.0.1") || address > multicastAddressValue("239.255.255.255")) {
            check.code = -1;
            check.message = multicastFormat("WARNING: multicast address '%s' for stream '%d' is outside the standard "
                                            "multicast range of 239.0.0.0 - 239.255.255.255",
                                            entry.address.c_str(), streamNumber);
        }
        // A port outside 1 to 65535 would become another port (65536 is 0) and pass as even.
        if (!multicastPortInRange(entry.port) || entry.port % 2 != 0) {
            // Runs after the address test and replaces its code and message, so when both fail
            // only the port is reported. Port 5004 passes, 5005 ends here.
            check.code = -2;
            check.message = multicastPortMessage(entry.port, streamNumber);
        }
    }

    ryx::Url uri;
    uri.parse(uriText, 0);
    ryx::Url camera;
    // The stored address is parsed as a URL because only its host part is wanted.
    camera.parse(device.CameraAddress->getText(), 0);
    settings.cameraHost = camera.host;
    settings.userName = device.CameraAdminName->getText();
    settings.password = device.CameraAdminPassword->getText();
    settings.rtspPort = static_cast<uint16_t>(device.CameraRtspPort->getValue() & 0xFFFF);
    settings.rtspOverTcp = device.RTSPOverTCPEnabled->getValue();
    // Path "/live" with query "ch=2" gives "/live?ch=2"; without a query no "?" is left at the
    // end.
    settings.streamPath = uri.query.empty() ? uri.path : uri.path + "?" + uri.query;
    settings.fastConnect = device.fastConnect->getValue();
    settings.rtpTimestamps = device.CameraRtpTimestamps->getValue();
    settings.videoStreamType = multicastVideoStreamType(device.Codec->getText(), settings.videoStreamType);
    settings.audioEnabled = device.AudioEnabled->getValue();
    settings.audioStreamType = 15;
    return check;
}

bool operator==(const MulticastReceiverSettings& a, const MulticastReceiverSettings& b)
{
    // A member added to the structure must be added here too, or settings that differ only in it
    // would compare equal.
    return a.multicastPort == b.multicastPort && a.rtspPort == b.rtspPort && a.multicastAddress == b.multicastAddress &&
           a.cameraHost == b.cameraHost && a.videoStreamType == b.videoStreamType && a.audioEnabled == b.audioEnabled &&
           a.audioStreamType == b.audioStreamType && a.userName == b.userName && a.password == b.password &&
           a.streamPath == b.streamPath && a.multicastType == b.multicastType && a.rtspOverTcp == b.rtspOverTcp &&
           a.fastConnect == b.fastConnect && a.rtpTimestamps == b.rtpTimestamps;
}

bool operator!=(const MulticastReceiverSettings& a, const MulticastReceiverSettings& b)
{
    return !(a == b);
}

}  // namespace vms_common::kova_core_client
