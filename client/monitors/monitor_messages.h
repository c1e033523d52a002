// The messages between the command API of one client and its peers: the monitor links of other clients
// (kind-2 monitors), decoder stations and outside tools. Both ends build and read them here, so the fields
// are written and read in one place.
//
//   vms_common::network::TNVPacket packet(0);
//   monitor_messages::writeMonitorInformation(packet, {"Monitor 1", 0, 1920, 1080, std::nullopt, 0});
//   packet.finish();                                    // ready to send
//
//   if (auto info = monitor_messages::readMonitorInformation(received)) {   // a peer's 0x40030105
//       ...                                             // nothing on a malformed packet (logged)
//   }
//
// Texts travel in three forms: 0x110006 (the bytes and one zero byte, padded), 0x40110014 (a 32-bit byte
// count and the bytes) and, for the "no layout" mark, 0x4011000E holding "-" and a zero byte. The layout
// texts are ini texts enciphered for the peer (the site key set); these functions take and give them as
// they travel, the callers encipher and decipher.
//
// Every reader stays within its packet and items, takes no text over kMaxPeerTextBytes, and drops a
// malformed packet whole (nothing comes back and the reason is logged). Any thread.
#pragma once

#include "common/network/nvpacket/nvpacket.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace monitor_messages {

// While one lives, the readers on its thread hand the packets they drop (command id and reason) to its
// report instead of logging them: the command API bounds the lines of each peer so. Scopes nest; the
// innermost reports.
class MalformedReportScope {
public:
    using Report = std::function<void(uint32_t command, const char* reason)>;
    explicit MalformedReportScope(Report report);
    ~MalformedReportScope();
    MalformedReportScope(const MalformedReportScope&) = delete;
    MalformedReportScope& operator=(const MalformedReportScope&) = delete;

    // The innermost scope's report on this thread; null when none.
    static const Report* current();

private:
    Report report_;
    const MalformedReportScope* outer_;
};

// From the command API to a peer.
constexpr uint32_t kCmdGreeting = 0x20020001;
constexpr uint32_t kCmdUserLoggedIn = 0x20020002;
constexpr uint32_t kCmdUserLoggedOut = 0x2002000E;
constexpr uint32_t kCmdReplyText = 0x40030100;
constexpr uint32_t kCmdLoginResult = 0x40030112;
constexpr uint32_t kCmdMonitorInformation = 0x40030105;
// Both ways: a peer's show-layout command to the API, the API's layout state to a peer.
constexpr uint32_t kCmdLayoutState = 0x400300F7;
// From a peer to the command API.
constexpr uint32_t kCmdLayoutStateRequest = 0x400300FE;
constexpr uint32_t kCmdMonitorInformationRequest = 0x40030104;
constexpr uint32_t kCmdMacroAction = 0x401100F5;
// A monitor link also reads it; the command API never sends it.
constexpr uint32_t kCmdRemoteActiveLayout = 0x40030103;

// Field ids.
constexpr uint32_t kFieldText = vms_common::network::kNVTextFieldId;
constexpr uint32_t kFieldConnectionId = 0x40020001;
constexpr uint32_t kFieldBool = 0x40110002;
constexpr uint32_t kFieldInt32 = 0x40110005;
constexpr uint32_t kFieldCountedText = 0x40110014;
constexpr uint32_t kFieldNoLayout = 0x4011000E;
constexpr uint32_t kFieldEightBytes = 0x00110004;

// The longest text a peer may hand us in one item.
constexpr size_t kMaxPeerTextBytes = 1024 * 1024;

// The text of a field as the messages read it: a 0x110006 text up to its first zero byte, a 0x40110014 or
// 0x4011000E text by its count, any other id empty. Nothing when the text is longer than kMaxPeerTextBytes
// or its count runs past the item.
std::optional<std::string> fieldText(const vms_common::network::NVItem& item);

// 0x20020001: version text, connection id, display name.
void writeGreeting(vms_common::network::TNVPacket& packet, const std::string& version, int32_t connectionId,
                   const std::string& displayName);
// 0x40030100: the text.
void writeReplyText(vms_common::network::TNVPacket& packet, const std::string& text);
// 0x40030112: one byte, 1 success, 0 failure.
void writeLoginResult(vms_common::network::TNVPacket& packet, bool success);
// A message of the command id alone (0x20020002, 0x2002000E, an empty layout state).
void writeBare(vms_common::network::TNVPacket& packet, uint32_t command);
// 0x40030104 and 0x400300FE: the monitor name.
void writeNamedRequest(vms_common::network::TNVPacket& packet, uint32_t command, const std::string& monitorName);

// What 0x40030105 tells of one monitor.
struct MonitorInformation {
    std::string name;
    int32_t screenIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The active layout's ini text as it travels (enciphered); nothing for a monitor without one, which
    // travels as "-".
    std::optional<std::string> layoutText;
    // 0 usable, -1 the client is not a video wall; -1 when the message leaves it out.
    int32_t remoteStatus = -1;
};
// 0x40030105: name, screen index, width, height, the layout (0x40110014, or 0x4011000E "-"), remote status.
void writeMonitorInformation(vms_common::network::TNVPacket& packet, const MonitorInformation& information);
// Items 0 to 4 as written (item 4 either form); item 5 optional. A layout sent as 0x4011000E comes back as
// its text ("-" for none), one sent as 0x40110014 as the enciphered text.
std::optional<MonitorInformation> readMonitorInformation(const vms_common::network::TNVPacket& packet);

// The full-screen panel of a layout state.
struct FullScreenProperties {
    int32_t displayType = 0;
    int32_t deviceId = 0;
    uint64_t serverId = 0;
    int32_t osdStyleId = 0;
    std::string osmId;
};
// "[LayoutState]\n" and either "fullscreen.visible=0\n" or "fullscreen.visible=-1\n" with the
// "[fullscreen.properties]" section of the five keys in their order.
std::string layoutStateText(const std::optional<FullScreenProperties>& fullScreen);

// 0x400300F7 from the command API: the layout's ini text (counted, enciphered), the monitor name,
// "RemoteLayout", the state text and the eight bytes of the playback time (a day count; 0 for none).
struct LayoutState {
    std::string layoutText;
    std::string monitorName;
    std::string kind = "RemoteLayout";
    std::string stateText;
    double playbackTime = 0;
};
void writeLayoutState(vms_common::network::TNVPacket& packet, const LayoutState& state);
// Reads all five fields; nothing for a shorter message (an empty layout state is the command id alone).
std::optional<LayoutState> readLayoutState(const vms_common::network::TNVPacket& packet);

// 0x400300F7 from a peer: item 0 the layout text (counted or zero-terminated, enciphered or plain), item 1
// the monitor name. Nothing when either is missing or malformed.
struct ShowLayout {
    std::string layoutText;
    std::string monitorName;
};
std::optional<ShowLayout> readShowLayout(const vms_common::network::TNVPacket& packet);

// The first 0x110006 field (the monitor name of 0x40030104 and 0x400300FE, the text of 0x4011010F and of
// a reply text). Nothing when there is none or it is malformed.
std::optional<std::string> readFirstText(const vms_common::network::TNVPacket& packet);

// 0x40030103: item 0 a monitor name, item 1 that monitor's layout text ("-" for none).
struct RemoteActiveLayout {
    std::string monitorName;
    std::string layoutText;
};
std::optional<RemoteActiveLayout> readRemoteActiveLayout(const vms_common::network::TNVPacket& packet);

// 0x40030112: the result byte.
std::optional<bool> readLoginResult(const vms_common::network::TNVPacket& packet);

}  // namespace monitor_messages
