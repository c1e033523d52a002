// Picture messages for the loader tests, written word by word from the wire format (length word, four
// reserved words, the command item, then one item per field: descriptor kind << 28 | words that follow,
// the field id, the bytes padded with zeros to whole words), not by the packet class under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket.h"

namespace vexor::test::pictures {

struct WireField {
    uint32_t id;
    std::string bytes;
    // 2: a field item; 1: an inline item holding the 28-bit value in its descriptor (id and bytes unused).
    int kind = 2;
    uint32_t inlineValue = 0;
};

template <typename T>
std::string valueBytes(T value)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(&bytes[0], &value, sizeof(T));
    return bytes;
}

inline WireField timeField(uint32_t id, double day)
{
    return {id, valueBytes(day)};
}
inline WireField int32Field(uint32_t id, int32_t value)
{
    return {id, valueBytes(value)};
}
inline WireField int64Field(uint32_t id, int64_t value)
{
    return {id, valueBytes(value)};
}
inline WireField floatField(uint32_t id, float value)
{
    return {id, valueBytes(value)};
}
inline WireField byteField(uint32_t id, uint8_t value)
{
    return {id, std::string(1, static_cast<char>(value))};
}

inline std::vector<uint8_t> pictureMessageBytes(uint32_t command, const std::vector<WireField>& fields)
{
    std::vector<uint32_t> words;
    for (const WireField& field : fields) {
        if (field.kind == 1) {
            words.push_back(1u << 28 | (field.inlineValue & 0x0FFFFFFFu));
            continue;
        }
        const size_t dataWords = (field.bytes.size() + 3) / 4;
        words.push_back(2u << 28 | static_cast<uint32_t>(1 + dataWords));
        words.push_back(field.id);
        std::string padded = field.bytes;
        padded.resize(dataWords * 4, '\0');
        for (size_t i = 0; i < dataWords; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, padded.data() + i * 4, 4);
            words.push_back(word);
        }
    }
    std::vector<uint32_t> all = {0, 0, 0, 0, 0, 2u << 28 | static_cast<uint32_t>(1 + words.size()), command};
    all.insert(all.end(), words.begin(), words.end());
    all[0] = static_cast<uint32_t>(all.size() * 4 - 4);
    std::vector<uint8_t> bytes(all.size() * 4);
    std::memcpy(bytes.data(), all.data(), bytes.size());
    return bytes;
}

// The message parsed by the packet class, as the receiving thread has it.
inline vms_common::network::TNVPacket parsedMessage(const std::vector<WireField>& fields, uint32_t command = 0x400D012D)
{
    const std::vector<uint8_t> bytes = pictureMessageBytes(command, fields);
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    vms_common::network::TNVPacket packet{vms_common::network::NVStreamHandle()};
    packet.setStream(std::move(stream));
    return packet;
}

}  // namespace vexor::test::pictures
