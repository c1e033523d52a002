// The event record of the macro engine: something happened on a server, a device or in the client, and
// macros react to it. The same class is an incoming signal (raised here or received from a server) and a
// macro's expected signal, whose parameter values are patterns that `matches` tests an incoming signal
// against.
//
//   TSignal lost("ServerConnectionLost");
//   lost.setServerId(serverId);
//   lost.markTriggered(kova::TDateTime::nowUtc());
//   lost.writeTo(packet, kCmdSignalToServer);     // the XML text with its zero, then the 8-byte time
//
//   TSignal expected("UserLoggedIn");
//   expected.setString("param", "op%");
//   if (expected.matches(incoming)) ...
//
// A signal is a plain value with no lock; it belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <map>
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

// Sent by a recording-server link to its own server, and over the user-server link.
constexpr uint32_t kCmdSignalToServer = 0x40110065;
constexpr uint32_t kCmdSignalToUserServer = 0x4011006F;
constexpr uint32_t kFieldSignalText = 0x4011000D;
constexpr uint32_t kFieldSignalTime = 0x40110004;
// A "deviceid" of this id (written "*") stands for every device of its server.
constexpr int32_t kAnyDeviceId = 0x8000003;

class TSignal : public kova::NamedParameters {
public:
    // Kind "signal", no time, no record id, flags cleared, the default parameters.
    TSignal();
    explicit TSignal(const std::string& signalName);
    // The signal of that name with these parameters, and each default parameter they lack: the same
    // signal as setting each of them on TSignal(signalName), without first copying the defaults they
    // replace.
    TSignal(const std::string& signalName, std::map<std::string, Parameter> signalParameters);
    // Makes this signal the one TSignal(signalName, parameters) makes of its own parameters: kind, name,
    // time, record id, flags and macro chain as new, and each default parameter it lacks added.
    void renew(const std::string& signalName);
    TSignal(const TSignal& other);
    // Base and own fields, then writeState.
    TSignal& operator=(const TSignal& other);
    ~TSignal() override;

    // Kind, name and parameters emptied (the kind too); time, record id and both flags zero.
    void clear() override;
    // reset, then the given time; triggered stays false.
    virtual void resetAt(const kova::TDateTime& time);
    // triggered false, no time; parameters, record id and handled stay.
    virtual void reset();

    void markTriggered();
    void markTriggered(const kova::TDateTime& time);
    void markTriggered(double dayCount);

    uint64_t getServerId() const;
    // "0" when absent.
    std::string getServerIdText() const;
    void setServerIdText(const std::string& text);
    void setServerId(uint64_t serverId);
    uint64_t getKovaId() const;
    std::string getKovaIdText() const;
    void setKovaId(uint64_t kovaId);
    int32_t getDeviceId() const;
    // "0" for ids of 0 or less, "*" for kAnyDeviceId, else decimal; type "string".
    void setDeviceId(int32_t deviceId);
    std::string getValue() const;
    void setValue(const std::string& value);
    std::string getDeviceLocation() const;
    void setDeviceLocation(const std::string& location);
    std::string getDeviceType() const;
    void setDeviceType(const std::string& type);
    // The base's lookup by name (hidden by the accessor of "value" above).
    using kova::NamedParameters::getValue;

    // Adds or replaces "recordid", "timestamp", "handled" and "triggered" for the state that is set;
    // never removes one and never writes a cleared flag.
    void writeState();
    // Takes the state fields from those parameters; fields whose parameter is absent keep their value.
    void readState();

    // writeState; the packet cleared and started with the command; field 0x4011000D (the text and its
    // zero), field 0x40110004 (the time as an 8-byte little-endian double).
    void writeTo(network::TNVPacket& packet, uint32_t command);
    // Removes every parameter, reads the XML text's root (kind, name, parameters), then readState. A text
    // that does not parse leaves kind and name and no parameters.
    void readFrom(const std::string& xmlText);
    // The text of the first 0x4011000D field (none reads as empty), then the time of the first
    // 0x40110004 field of exactly 8 bytes.
    void readFrom(const network::TNVPacket& packet);

    // On an expected signal: whether the incoming signal fulfils every expected parameter.
    bool matches(const TSignal& incoming) const;

    // Day count in UTC; 0 means no time.
    double timestamp = 0;
    uint64_t recordId = 0;
    bool handled = false;
    bool triggered = false;
    // The names of the macros whose actions led to this signal, outermost first; empty for a
    // signal of a server, a device or the operator. Kept in the client only, never sent.
    std::vector<std::string> macroChain;

private:
    bool parameterPasses(const std::string& expectedName, const Parameter& expected, const TSignal& incoming) const;
};

}  // namespace vms_common::kova_core
