#include "common/network/payload/payload_members.h"

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"

#include <charconv>
#include <cstring>
#include <locale>
#include <sstream>

namespace vms_common::network::nv {

namespace {

// The first field at index >= position with the id, or null.
const NVItem* findField(const TNVPacket& packet, uint32_t id, int position)
{
    int32_t index = position < 0 ? 0 : position;
    return packet.findNextItem(id, index);
}

// Copies the first width bytes of the field (little-endian on the wire and in memory); false when the
// field is missing or shorter.
bool readFixed(const TNVPacket& packet, uint32_t id, int position, void* out, size_t width)
{
    const NVItem* item = findField(packet, id, position);
    if (item == nullptr || item->data == nullptr || item->size < static_cast<int32_t>(width)) {
        return false;
    }
    std::memcpy(out, item->data, width);
    return true;
}

// Numbers from text read as a default-state stream reads them, whatever the process locale.
template <typename T>
void extractNumber(const std::string& text, T& value)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> value;
}

template <typename T>
std::string numberText(T value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

void addBytes(TNVPacket& packet, uint32_t id, const void* data, size_t length)
{
    packet.addField(id, data, static_cast<int32_t>(length), NVKind::Field);
}

void addText(TNVPacket& packet, uint32_t id, const std::string& text)
{
    // The text and its terminating zero.
    addBytes(packet, id, text.c_str(), text.size() + 1);
}

// ---- values by kind

void writeValue(TNVPacket& packet, uint32_t id, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    addBytes(packet, id, &byte, 1);
}

void readValue(const TNVPacket& packet, uint32_t id, int position, bool& value)
{
    uint8_t byte = 0;
    if (readFixed(packet, id, position, &byte, 1)) {
        value = byte != 0;
    }
}

void valueFromString(const std::string& text, bool& value)
{
    const std::string trimmed = kova::trim(text);
    if (const std::optional<bool> word = kova::boolFromWord(trimmed)) {
        value = *word;
    } else {
        extractNumber(text, value);
    }
}

std::string valueToString(bool value)
{
    return value ? "1" : "0";
}

void writeValue(TNVPacket& packet, uint32_t id, int value)
{
    const int32_t number = value;
    addBytes(packet, id, &number, 4);
}

void readValue(const TNVPacket& packet, uint32_t id, int position, int& value)
{
    int32_t number = 0;
    if (readFixed(packet, id, position, &number, 4)) {
        value = number;
    }
}

void writeValue(TNVPacket& packet, uint32_t id, unsigned long long value)
{
    const uint64_t number = value;
    addBytes(packet, id, &number, 8);
}

void readValue(const TNVPacket& packet, uint32_t id, int position, unsigned long long& value)
{
    uint64_t number = 0;
    if (readFixed(packet, id, position, &number, 8)) {
        value = number;
    }
}

template <typename T>
void valueFromString(const std::string& text, T& value)
{
    extractNumber(text, value);
}

template <typename T>
std::string valueToString(T value)
{
    return numberText(value);
}

void writeValue(TNVPacket& packet, uint32_t id, const std::string& value)
{
    addText(packet, id, value);
}

void readValue(const TNVPacket& packet, uint32_t id, int position, std::string& value)
{
    packet.getString(id, value, position < 0 ? 0 : position);
}

void valueFromString(const std::string& text, std::string& value)
{
    value = text;
}

std::string valueToString(const std::string& value)
{
    return value;
}

void writeValue(TNVPacket& packet, uint32_t id, const std::vector<std::string>& value)
{
    addText(packet, id, kova::joinStrings(value, ","));
}

void readValue(const TNVPacket& packet, uint32_t id, int position, std::vector<std::string>& value)
{
    // Appends: records are read into freshly built objects, whose lists are empty.
    std::string joined;
    if (packet.getString(id, joined, position < 0 ? 0 : position) >= 0) {
        kova::splitByChar(joined, ',', value);
    }
}

void valueFromString(const std::string& text, std::vector<std::string>& value)
{
    kova::splitByChar(text, ',', value);
}

std::string valueToString(const std::vector<std::string>& value)
{
    return kova::joinStrings(value, ",");
}

}  // namespace

template <typename T>
void TypeMember<T>::write(TNVPacket& packet) const
{
    writeValue(packet, fieldId, *value);
}

template <typename T>
void TypeMember<T>::read(const TNVPacket& packet, int position)
{
    readValue(packet, fieldId, position, *value);
}

template <typename T>
void TypeMember<T>::fromString(const std::string& text)
{
    valueFromString(text, *value);
}

template <typename T>
std::string TypeMember<T>::toString() const
{
    return valueToString(*value);
}

template class TypeMember<bool>;
template class TypeMember<int>;
template class TypeMember<unsigned long long>;
template class TypeMember<std::string>;
template class TypeMember<std::vector<std::string>>;

// ---- counted text

void NStringMember::write(TNVPacket& packet) const
{
    // Counted texts always travel under 0x40110014, whatever the member's id.
    NVPacketTextWriter(packet).write(*value);
}

void NStringMember::read(const TNVPacket& packet, int position)
{
    const NVItem* item = packet.itemAt(fieldId, position);
    if (item == nullptr || item->data == nullptr || item->size < 4) {
        return;
    }
    uint32_t count = 0;
    std::memcpy(&count, item->data, 4);
    if (count > static_cast<uint32_t>(item->size) - 4) {
        return;
    }
    *value = nvItemText(*item);
}

// ---- records

void writePayload(const Payload& payload, TNVPacket& packet)
{
    // Member objects point at the record's variables; writing only reads them.
    Payload& record = const_cast<Payload&>(payload);
    packet.setCommand(record.messageId());
    MemberList members;
    record.describeMembers(members);
    for (const auto& member : members) {
        member->write(packet);
    }
}

void readPayload(Payload& payload, const TNVPacket& packet)
{
    MemberList members;
    payload.describeMembers(members);
    for (size_t i = 0; i < members.size(); ++i) {
        members[i]->read(packet, static_cast<int>(i));
    }
}

}  // namespace vms_common::network::nv
