/*
 * Builds the packets sent to peers and takes received ones apart into plain structs. Each writer
 * clears the packet, sets the command, adds its fields in a fixed order and finishes it. Most
 * readers find fields by position, so the order of the add calls is the message format and must
 * change on both sides together. A reader copies its values out and gives nothing when a check
 * fails. Reasons for dropping a packet go through one function, which hands them to the thread's
 * innermost report scope or, without a usable report, to the logger.
 */
#include "client/monitors/monitor_messages.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace monitor_messages {

namespace {

using vms_common::network::NVItem;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

void messagesAddText(TNVPacket& packet, const std::string& text)
{
    // The bytes and one zero byte.
    packet.addField(kFieldText, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
}

void messagesAddInt(TNVPacket& packet, int32_t value)
{
    // The four bytes go out in the machine's own order, and messagesIntAt copies them back the
    // same way.
    packet.addField(kFieldInt32, &value, 4, NVKind::Field);
}

void messagesBegin(TNVPacket& packet, uint32_t command)
{
    // Lets a caller reuse a packet: fields left from an earlier message would shift the positions
    // the readers count on.
    packet.clear();
    packet.setCommand(command);
}

// Head of this thread's chain of scopes, linked through outer_. Being thread-local it needs no
// lock, and a scope has no effect on readers in other threads.
thread_local const MalformedReportScope* messagesInnermostScope = nullptr;

// Logs (or reports to the thread's scope) why a received message is dropped; gives nothing so that readers
// can return it.
std::nullopt_t messagesMalformed(const TNVPacket& packet, const char* reason)
{
    if (const MalformedReportScope::Report* report = MalformedReportScope::current()) {
        (*report)(packet.commandId(), reason);
        return std::nullopt;
    }
    vms_common::logger::Logger::instance().warningf("monitor message 0x%08X dropped: %s", packet.commandId(), reason);
    return std::nullopt;
}

}  // namespace

// The initializer saves the previous scope before the body replaces it. The chain holds the
// address of this object, so a scope must end on the thread that made it and in reverse order of
// creation, as local variables do.
MalformedReportScope::MalformedReportScope(Report report) : report_(std::move(report)), outer_(messagesInnermostScope)
{
    messagesInnermostScope = this;
}

MalformedReportScope::~MalformedReportScope()
{
    messagesInnermostScope = outer_;
}

const MalformedReportScope::Report* MalformedReportScope::current()
{
    // A scope made with an empty function gives null here, so its packets are logged and not
    // passed to the scope outside it. The pointer leads into the scope and is valid no longer than
    // the scope lives.
    return messagesInnermostScope != nullptr && messagesInnermostScope->report_ ? &messagesInnermostScope->report_
                                                                                : nullptr;
}

namespace {

bool messagesIntAt(const TNVPacket& packet, size_t index, int32_t& value)
{
    const std::vector<NVItem>& items = packet.items();
    // The index is tested first, as the other tests read the item. On false, value is left
    // unchanged.
    if (index >= items.size() || items[index].id != kFieldInt32 || items[index].size < 4 ||
        items[index].data == nullptr) {
        return false;
    }
    // Copied bytewise because the item's data need not be aligned for an int32_t; bytes after the
    // fourth are ignored.
    std::memcpy(&value, items[index].data, 4);
    return true;
}

std::optional<std::string> messagesTextAt(const TNVPacket& packet, size_t index, uint32_t id)
{
    const std::vector<NVItem>& items = packet.items();
    // Insists on the id, because fieldText alone would turn an item of an unrelated id into an
    // empty text.
    if (index >= items.size() || items[index].id != id) {
        return std::nullopt;
    }
    return fieldText(items[index]);
}

}  // namespace

std::optional<std::string> fieldText(const NVItem& item)
{
    if (item.kind != NVKind::Field || item.size < 0 || (item.size > 0 && item.data == nullptr)) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(item.size);
    const char* data = reinterpret_cast<const char*>(item.data);
    if (item.id == kFieldText) {
        // The search is bounded by the item, so a text without a zero byte is taken whole. An
        // 8-byte item with "abc", a zero and padding gives length 3, and the limit below applies
        // to that length, not to the padded size.
        const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
        const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
        if (length > kMaxPeerTextBytes) {
            return std::nullopt;
        }
        return std::string(data, length);
    }
    if (item.id == kFieldCountedText || item.id == kFieldNoLayout) {
        if (size < 4) {
            return std::nullopt;
        }
        uint32_t count = 0;
        std::memcpy(&count, data, 4);
        // size is at least 4 here, so size - 4 cannot wrap; a 12-byte item allows a count up to 8.
        // Testing count + 4 instead would let 0xFFFFFFFF wrap to 3 in 32 bits and pass.
        if (count > size - 4 || count > kMaxPeerTextBytes) {
            return std::nullopt;
        }
        return std::string(data + 4, count);
    }
    // An id that is no text is not an error here: callers see an empty string, distinct from the
    // nothing of a malformed text.
    return std::string();
}

void writeGreeting(TNVPacket& packet, const std::string& version, int32_t connectionId, const std::string& displayName)
{
    messagesBegin(packet, kCmdGreeting);
    messagesAddText(packet, version);
    // Uses its own field id, so messagesIntAt, which wants kFieldInt32, does not match it.
    packet.addField(kFieldConnectionId, &connectionId, 4, NVKind::Field);
    messagesAddText(packet, displayName);
    packet.finish();
}

void writeReplyText(TNVPacket& packet, const std::string& text)
{
    messagesBegin(packet, kCmdReplyText);
    messagesAddText(packet, text);
    packet.finish();
}

void writeLoginResult(TNVPacket& packet, bool success)
{
    messagesBegin(packet, kCmdLoginResult);
    // An explicit byte keeps the message independent of how the compiler stores a bool.
    const uint8_t value = success ? 1 : 0;
    packet.addField(kFieldBool, &value, 1, NVKind::Field);
    packet.finish();
}

void writeBare(TNVPacket& packet, uint32_t command)
{
    messagesBegin(packet, command);
    packet.finish();
}

void writeNamedRequest(TNVPacket& packet, uint32_t command, const std::string& monitorName)
{
    messagesBegin(packet, command);
    messagesAddText(packet, monitorName);
    packet.finish();
}

void writeMonitorInformation(TNVPacket& packet, const MonitorInformation& information)
{
    messagesBegin(packet, kCmdMonitorInformation);
    messagesAddText(packet, information.name);
    messagesAddInt(packet, information.screenIndex);
    messagesAddInt(packet, information.width);
    messagesAddInt(packet, information.height);
    if (information.layoutText) {
        // readMonitorInformation looks for the layout at index 4 in either form, so this branch
        // and the other must each fill that one place.
        vms_common::network::NVPacketTextWriter(packet).write(*information.layoutText);
    } else {
        // Two bytes: "-" and its zero.
        packet.addField(kFieldNoLayout, "-", 2, NVKind::Field);
    }
    messagesAddInt(packet, information.remoteStatus);
    packet.finish();
}

std::optional<MonitorInformation> readMonitorInformation(const TNVPacket& packet)
{
    const std::vector<NVItem>& items = packet.items();
    // Five is the least that makes items[4] below valid; the sixth item, the remote status, may be
    // absent.
    if (packet.commandId() != kCmdMonitorInformation || items.size() < 5) {
        return messagesMalformed(packet, "fewer than five items");
    }
    MonitorInformation information;
    std::optional<std::string> name = messagesTextAt(packet, 0, kFieldText);
    if (!name) {
        return messagesMalformed(packet, "no monitor name");
    }
    information.name = std::move(*name);
    if (!messagesIntAt(packet, 1, information.screenIndex) || !messagesIntAt(packet, 2, information.width) ||
        !messagesIntAt(packet, 3, information.height)) {
        return messagesMalformed(packet, "no screen index or size");
    }
    const NVItem& layout = items[4];
    if (layout.id == kFieldCountedText) {
        information.layoutText = fieldText(layout);
        if (!information.layoutText) {
            return messagesMalformed(packet, "layout text out of bounds");
        }
    } else if (layout.id == kFieldNoLayout) {
        // Its raw bytes: "-" and a zero byte, read up to the zero.
        const auto size = static_cast<size_t>(layout.size > 0 ? layout.size : 0);
        // fieldText does not fit this mark: it expects a 32-bit count in front and would reject an
        // item of two bytes. The zero search leaves "-" with length 1.
        const char* data = reinterpret_cast<const char*>(layout.data);
        const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
        const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
        if (length > kMaxPeerTextBytes) {
            return messagesMalformed(packet, "layout text too long");
        }
        information.layoutText = std::string(data != nullptr ? data : "", length);
    } else {
        return messagesMalformed(packet, "no layout field");
    }
    // With five items the status keeps its default of -1. A sixth item that is not an integer
    // drops the whole message and does not fall back to that default.
    if (items.size() > 5 && !messagesIntAt(packet, 5, information.remoteStatus)) {
        return messagesMalformed(packet, "no remote status");
    }
    return information;
}

std::string layoutStateText(const std::optional<FullScreenProperties>& fullScreen)
{
    std::string text = "[LayoutState]\n";
    if (!fullScreen) {
        text += "fullscreen.visible=0\n";
        return text;
    }
    text += "fullscreen.visible=-1\n";
    text += "[fullscreen.properties]\n";
    // std::to_string adds no digit grouping, so a server id of 5000 is written as "ServerId=5000".
    text += "DisplayType=" + std::to_string(fullScreen->displayType) + "\n";
    text += "DeviceId=" + std::to_string(fullScreen->deviceId) + "\n";
    text += "ServerId=" + std::to_string(fullScreen->serverId) + "\n";
    text += "OsdStyleId=" + std::to_string(fullScreen->osdStyleId) + "\n";
    text += "OSMId=" + fullScreen->osmId + "\n";
    return text;
}

void writeLayoutState(TNVPacket& packet, const LayoutState& state)
{
    messagesBegin(packet, kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(packet).write(state.layoutText);
    messagesAddText(packet, state.monitorName);
    messagesAddText(packet, state.kind);
    messagesAddText(packet, state.stateText);
    // The double travels as its eight raw bytes, which readLayoutState copies straight back into a
    // double.
    packet.addField(kFieldEightBytes, &state.playbackTime, 8, NVKind::Field);
    packet.finish();
}

std::optional<LayoutState> readLayoutState(const TNVPacket& packet)
{
    const std::vector<NVItem>& items = packet.items();
    if (packet.commandId() != kCmdLayoutState || items.size() < 5) {
        // A bare kCmdLayoutState from writeBare has no items, so it ends here and is reported like
        // other short packets.
        return messagesMalformed(packet, "fewer than five items");
    }
    LayoutState state;
    std::optional<std::string> layout = messagesTextAt(packet, 0, kFieldCountedText);
    std::optional<std::string> monitor = messagesTextAt(packet, 1, kFieldText);
    std::optional<std::string> kind = messagesTextAt(packet, 2, kFieldText);
    std::optional<std::string> stateText = messagesTextAt(packet, 3, kFieldText);
    // The kind has to be present but is not compared with "RemoteLayout"; the caller gets whatever
    // text was sent.
    if (!layout || !monitor || !kind || !stateText) {
        return messagesMalformed(packet, "malformed text field");
    }
    const NVItem& time = items[4];
    if (time.id != kFieldEightBytes || time.size < 8 || time.data == nullptr) {
        return messagesMalformed(packet, "no playback time");
    }
    state.layoutText = std::move(*layout);
    state.monitorName = std::move(*monitor);
    state.kind = std::move(*kind);
    state.stateText = std::move(*stateText);
    std::memcpy(&state.playbackTime, time.data, 8);
    return state;
}

std::optional<ShowLayout> readShowLayout(const TNVPacket& packet)
{
    const std::vector<NVItem>& items = packet.items();
    // The command id is not checked, so the caller must have chosen this reader by it.
    // kCmdLayoutState also carries the longer form of readLayoutState, which has the same two
    // texts first.
    if (items.size() < 2) {
        return messagesMalformed(packet, "fewer than two items");
    }
    // No particular id is demanded, which admits both the counted and the zero-terminated form. An
    // item that is no text gives an empty string and does not drop the message.
    std::optional<std::string> layout = fieldText(items[0]);
    std::optional<std::string> monitor = fieldText(items[1]);
    if (!layout || !monitor) {
        return messagesMalformed(packet, "malformed text field");
    }
    return ShowLayout{std::move(*layout), std::move(*monitor)};
}

std::optional<std::string> readFirstText(const TNVPacket& packet)
{
    int32_t index = 0;
    const NVItem* item = packet.findNextItem(kFieldText, index);
    if (item == nullptr) {
        // A packet without a text field gives nothing and makes no report; a field that is there
        // but cannot be read is reported below.
        return std::nullopt;
    }
    std::optional<std::string> text = fieldText(*item);
    if (!text) {
        return messagesMalformed(packet, "text too long");
    }
    return text;
}

std::optional<RemoteActiveLayout> readRemoteActiveLayout(const TNVPacket& packet)
{
    const std::vector<NVItem>& items = packet.items();
    if (items.size() < 2) {
        // A short packet is passed over without a report, unlike in readShowLayout.
        return std::nullopt;
    }
    // The monitor comes first and the layout second, the reverse of readShowLayout.
    std::optional<std::string> monitor = fieldText(items[0]);
    std::optional<std::string> layout = fieldText(items[1]);
    if (!monitor || !layout) {
        return messagesMalformed(packet, "malformed text field");
    }
    return RemoteActiveLayout{std::move(*monitor), std::move(*layout)};
}

std::optional<bool> readLoginResult(const TNVPacket& packet)
{
    const std::vector<NVItem>& items = packet.items();
    if (items.empty() || items[0].id != kFieldBool || items[0].size < 1 || items[0].data == nullptr) {
        return messagesMalformed(packet, "no result byte");
    }
    // Any non-zero byte counts as success, although writeLoginResult sends 1.
    return items[0].data[0] != 0;
}

}  // namespace monitor_messages
