// Records that travel as one NVPacket message, one field per member.
//
// A record derives from nv::Payload, names its command id (messageId) and lists its members in wire order
// (describeMembers). Member i is written as the i-th field and read back from field position i onwards:
//
//   struct Greeting : nv::Payload {
//       std::string text;
//       uint32_t messageId() const override { return 0x40020042; }
//       void describeMembers(nv::MemberList& members) override {
//           members.push_back(std::make_unique<nv::TypeMember<std::string>>("text", text));
//       }
//   };
//   TNVPacket packet(0);
//   nv::writePayload(greeting, packet);      // command id and fields; finish() before sending
//   Greeting copy;
//   nv::readPayload(copy, receivedPacket);   // missing fields keep their defaults
//
// Each member kind travels under the field id of its kind (the id names the value's kind, not the
// member): bool 0x40110002 (1 byte), int 0x40110005 (4 bytes), unsigned 64-bit 0x40110012 (8 bytes),
// text 0x4011000F (bytes and a zero), text list 0x40110015 (joined with "," and a zero), counted text
// 0x40110014 (32-bit count and bytes). A field shorter than its value, or a counted text whose count runs
// past its field, counts as missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::network::nv {

constexpr uint32_t kFieldIdBool = 0x40110002;
constexpr uint32_t kFieldIdInt = 0x40110005;
constexpr uint32_t kFieldIdUInt64 = 0x40110012;
constexpr uint32_t kFieldIdText = 0x4011000F;
constexpr uint32_t kFieldIdTextList = 0x40110015;
constexpr uint32_t kFieldIdCountedText = 0x40110014;

// One marshalled member variable of a record. It points at the variable and neither owns nor copies it;
// it lives only while one record is written or read.
class MemberBase {
public:
    MemberBase(uint32_t fieldId, std::string name) : fieldId(fieldId), memberName(std::move(name)) {}
    virtual ~MemberBase() = default;

    // Appends the value as one kind-2 field fieldId.
    virtual void write(TNVPacket& packet) const = 0;
    // Takes the value from the packet's fields, starting at position (the member's own place in its
    // record); leaves it unchanged when the field is missing.
    virtual void read(const TNVPacket& packet, int position) = 0;
    virtual std::string name() const { return memberName; }
    virtual void fromString(const std::string& text) = 0;
    virtual std::string toString() const = 0;

    uint32_t fieldId;
    std::string memberName;
};

using MemberList = std::vector<std::unique_ptr<MemberBase>>;

// The base of every record that is one NVPacket message.
class Payload {
public:
    virtual ~Payload() = default;
    // Command id of the message that holds the record.
    virtual uint32_t messageId() const = 0;
    // Appends one member object per marshalled member variable, in wire order.
    virtual void describeMembers(MemberList& members) = 0;
};

// The field id of each value kind.
template <typename T>
struct MemberFieldId;
template <>
struct MemberFieldId<bool> {
    static constexpr uint32_t value = kFieldIdBool;
};
template <>
struct MemberFieldId<int> {
    static constexpr uint32_t value = kFieldIdInt;
};
template <>
struct MemberFieldId<unsigned long long> {
    static constexpr uint32_t value = kFieldIdUInt64;
};
template <>
struct MemberFieldId<std::string> {
    static constexpr uint32_t value = kFieldIdText;
};
template <>
struct MemberFieldId<std::vector<std::string>> {
    static constexpr uint32_t value = kFieldIdTextList;
};

// Value kinds: bool, int, unsigned long long, std::string, std::vector<std::string>.
template <typename T>
class TypeMember final : public MemberBase {
public:
    static constexpr uint32_t kFieldId = MemberFieldId<T>::value;

    TypeMember(std::string name, T& value, uint32_t fieldId = kFieldId)
        : MemberBase(fieldId, std::move(name)), value(&value)
    {
    }

    void write(TNVPacket& packet) const override;
    void read(const TNVPacket& packet, int position) override;
    void fromString(const std::string& text) override;
    std::string toString() const override;

    T* value;  // Not owned: the record's member variable.
};

// A text written with its byte count in front (field 0x40110014) and read only from exactly its own
// position.
class NStringMember final : public MemberBase {
public:
    NStringMember(std::string name, std::string& value, uint32_t fieldId = kFieldIdCountedText)
        : MemberBase(fieldId, std::move(name)), value(&value)
    {
    }

    void write(TNVPacket& packet) const override;
    void read(const TNVPacket& packet, int position) override;
    void fromString(const std::string& text) override { *value = text; }
    std::string toString() const override { return *value; }

    std::string* value;  // Not owned.
};

extern template class TypeMember<bool>;
extern template class TypeMember<int>;
extern template class TypeMember<unsigned long long>;
extern template class TypeMember<std::string>;
extern template class TypeMember<std::vector<std::string>>;

// Sets the packet's command to the record's messageId and appends one field per member, in order. The
// record is only read. The packet still needs finish() before it is sent.
void writePayload(const Payload& payload, TNVPacket& packet);
// Fills the record from the packet's fields, member i from position i onwards. Never fails: missing or
// malformed fields leave their members as they were.
void readPayload(Payload& payload, const TNVPacket& packet);

}  // namespace vms_common::network::nv
