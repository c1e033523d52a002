// One step of a macro: switch a layout, move a dome to a preset, set an output, wait... An action is a
// named parameter record whose name is "action", whose text is the action kind and whose parameters hold
// its arguments, plus the time of the event that caused it, five flags and an optional executor.
//
//   vms_common::kova_core::TAction action("GoToPreset", false);
//   action.setServerId(server);
//   action.setDeviceId(7);
//   action.setString("value", "3");
//   TNVPacket packet(0);
//   action.writeTo(packet);           // 0x401100F5: the XML text with its zero, then the 8-byte time
//   TAction received;
//   received.readFrom(packet);
//
// An action has no lock: lists that hold actions guard them, and a copy taken out of a list belongs to one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/parameters/named_parameters.h"

namespace kova {
class TDateTime;
}
namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

constexpr uint32_t kCmdAction = 0x401100F5;
constexpr uint32_t kFieldActionText = 0x4011000D;
constexpr uint32_t kFieldActionTime = 0x40110004;

class TAction : public kova::NamedParameters {
public:
    using Executor = std::function<void(TAction*)>;

    // Name "action", empty kind, no parameters, no time; isServerAction true, the other flags false.
    TAction();
    // Name "action", the given kind, no time, the four other flags false.
    TAction(const std::string& kind, bool serverAction);
    // Kind, parameters, time, the five flags and the executor; the copy's name is "action".
    TAction(const TAction& other);
    TAction& operator=(const TAction&) = delete;
    ~TAction() override;

    // Name, kind and parameters, time and the five flags from the other action (not its executor), then
    // writeSpecialParameters.
    void copyFrom(const TAction& other);
    // Makes this action the one TAction() makes, of that kind, keeping its parameters: name "action", no
    // time, the flags, executor and macro chain as new.
    void renew(const std::string& kind);

    // Empties name, kind and parameters; no time; available and proceed false. endOfSequence,
    // isServerAction and the executor stay.
    void clear() override;
    // reset, then the time of the given date-time.
    virtual void resetAt(const kova::TDateTime& time);
    // proceed false, no time.
    virtual void reset();

    // The time only, without a reset.
    void setTime(const kova::TDateTime& time);
    // proceed false, then the executor with this action when one is set.
    void run();

    // "serverid", else "ServerId": decimal digits after trimming; 0 when neither exists.
    uint64_t getServerId() const;
    void setServerId(uint64_t serverId);
    // "deviceid", else "DeviceId" (only when "deviceid" is absent): a signed decimal, 0 when unreadable.
    int32_t getDeviceId() const;
    // Type "integer"; ids of 0 or less are written as "0".
    void setDeviceId(int32_t deviceId);
    int32_t getSequenceId() const;
    void setSequenceId(int32_t sequenceId);
    void setSignalId(int32_t signalId);

    // "timestamp" (only when there is a time), "endofsequence" and "isServerAction", all of type "string".
    void writeSpecialParameters();
    // The time and the two flags from those parameters.
    void readSpecialParameters();

    // The XML text form of the parameter record.
    std::string toText() const;
    // Removes every parameter, reads the XML text (up to its first zero byte), then
    // readSpecialParameters. A text that does not parse leaves name and kind and no parameters, and is
    // logged, or with rejection given, its reason is written there (false).
    bool fromText(const std::string& text, std::string* rejection = nullptr);

    // writeSpecialParameters; command 0x401100F5 with field 0x4011000D (the text and its zero) and field
    // 0x40110004 (the time as an 8-byte little-endian double).
    void writeTo(network::TNVPacket& packet);
    // The text of field 0x4011000D (none reads as empty), then the time from the first 0x40110004 field of
    // exactly 8 bytes, which wins over a "timestamp" parameter. A text that does not parse: as fromText.
    bool readFrom(const network::TNVPacket& packet, std::string* rejection = nullptr);

    // The day count of the event that caused the action; 0 when it has none.
    double timestamp = 0;
    // Only the catalogue uses it: the action applies to the source chosen in the macro editor.
    bool available = false;
    // Set by whoever runs the action: the sequence may go on after it.
    bool proceed = false;
    bool endOfSequence = false;
    // Handed to the macro's action sink instead of being run by the macro.
    bool isServerAction = true;
    // The client's engine says so in its log when an action with this flag leads to nothing.
    bool report = false;
    Executor executor;
    // The macros whose run this action belongs to, outermost first, the running macro last (see
    // TSignal::macroChain); kept in the client only, never sent.
    std::vector<std::string> macroChain;
};

}  // namespace vms_common::kova_core
