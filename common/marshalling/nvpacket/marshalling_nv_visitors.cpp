#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"

#include <cstring>
#include <limits>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::marshalling::nvpacket {

using network::TNVPacket;

Serializer::Serializer(TNVPacket& packet) : packet_(packet)
{
}

Serializer::Serializer(TNVPacket& packet, std::shared_ptr<IDto> dto) : packet_(packet), dto_(std::move(dto))
{
}

template <typename T>
void Serializer::writeNumber(uint32_t id, T value, uint32_t contexts, int placeholderBytes)
{
    if (dto_ && !dto_->check(contexts)) {
        static const uint8_t zeros[8] = {};
        packet_.addField(id, zeros, placeholderBytes, network::Field);
        return;
    }
    // Native little-endian form of the value.
    packet_.addField(id, &value, static_cast<int32_t>(sizeof(T)), network::Field);
}

void Serializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    if (dto_ && !dto_->check(a.contexts)) {
        static const char zero = 0;
        packet_.addField(kFieldString, &zero, 1, network::Field);
        return;
    }
    packet_.addField(kFieldString, value.c_str(), static_cast<int32_t>(value.size() + 1), network::Field);
}
void Serializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    writeNumber(kFieldBool, static_cast<uint8_t>(value ? 1 : 0), a.contexts, 1);
}
void Serializer::visitFloat(const std::string& name, float& value, const Attributes<float>& a)
{
    writeNumber(kFieldFloating, value, a.contexts, 4);
}
void Serializer::visitDouble(const std::string& name, double& value, const Attributes<double>& a)
{
    writeNumber(kFieldFloating, value, a.contexts, 4);
}
void Serializer::visitInt8(const std::string& name, int8_t& value, const Attributes<int8_t>& a)
{
    writeNumber(kFieldInt, value, a.contexts, 4);
}
void Serializer::visitInt16(const std::string& name, int16_t& value, const Attributes<int16_t>& a)
{
    writeNumber(kFieldInt, value, a.contexts, 4);
}
void Serializer::visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& a)
{
    writeNumber(kFieldInt, value, a.contexts, 4);
}
void Serializer::visitInt64(const std::string& name, int64_t& value, const Attributes<int64_t>& a)
{
    writeNumber(kFieldInt64, value, a.contexts, 4);
}
void Serializer::visitUInt8(const std::string& name, uint8_t& value, const Attributes<uint8_t>& a)
{
    writeNumber(kFieldUInt, value, a.contexts, 4);
}
void Serializer::visitUInt16(const std::string& name, uint16_t& value, const Attributes<uint16_t>& a)
{
    writeNumber(kFieldUInt, value, a.contexts, 4);
}
void Serializer::visitUInt32(const std::string& name, uint32_t& value, const Attributes<uint32_t>& a)
{
    writeNumber(kFieldUInt, value, a.contexts, 4);
}
void Serializer::visitUInt64(const std::string& name, uint64_t& value, const Attributes<uint64_t>& a)
{
    writeNumber(kFieldUInt64, value, a.contexts, 4);
}

// ---- Deserializer

Deserializer::Deserializer(const TNVPacket& packet) : packet_(packet)
{
}

void Deserializer::visit(IObject& object)
{
    fieldCounter_ = 0;
    object.accept(*this);
}

const network::NVItem* Deserializer::nextItem(uint32_t id)
{
    const int64_t start = fieldCounter_++;
    if (start > std::numeric_limits<int32_t>::max())
        return nullptr;
    int32_t index = static_cast<int32_t>(start);
    return packet_.findNextItem(id, index);
}

template <typename T>
void Deserializer::readNumber(uint32_t id, T& value)
{
    const network::NVItem* item = nextItem(id);
    if (!item || item->data == nullptr || item->size < static_cast<int32_t>(sizeof(T)))
        return;
    std::memcpy(&value, item->data, sizeof(T));
}

void Deserializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    const network::NVItem* item = nextItem(kFieldString);
    if (!item)
        return;
    if (item->data == nullptr || item->size <= 0) {
        value.clear();
        return;
    }
    const char* begin = reinterpret_cast<const char*>(item->data);
    const void* zero = std::memchr(begin, 0, static_cast<size_t>(item->size));
    value.assign(begin, zero ? static_cast<const char*>(zero) : begin + item->size);
}
void Deserializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    uint8_t byte = value ? 1 : 0;
    readNumber(kFieldBool, byte);
    value = byte != 0;
}
void Deserializer::visitFloat(const std::string& name, float& value, const Attributes<float>& a)
{
    readNumber(kFieldFloating, value);
}
void Deserializer::visitDouble(const std::string& name, double& value, const Attributes<double>& a)
{
    readNumber(kFieldFloating, value);
}
void Deserializer::visitInt8(const std::string& name, int8_t& value, const Attributes<int8_t>& a)
{
    readNumber(kFieldInt, value);
}
void Deserializer::visitInt16(const std::string& name, int16_t& value, const Attributes<int16_t>& a)
{
    readNumber(kFieldInt, value);
}
void Deserializer::visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& a)
{
    readNumber(kFieldInt, value);
}
void Deserializer::visitInt64(const std::string& name, int64_t& value, const Attributes<int64_t>& a)
{
    readNumber(kFieldInt64, value);
}
void Deserializer::visitUInt8(const std::string& name, uint8_t& value, const Attributes<uint8_t>& a)
{
    readNumber(kFieldUInt, value);
}
void Deserializer::visitUInt16(const std::string& name, uint16_t& value, const Attributes<uint16_t>& a)
{
    readNumber(kFieldUInt, value);
}
void Deserializer::visitUInt32(const std::string& name, uint32_t& value, const Attributes<uint32_t>& a)
{
    readNumber(kFieldUInt, value);
}
void Deserializer::visitUInt64(const std::string& name, uint64_t& value, const Attributes<uint64_t>& a)
{
    readNumber(kFieldUInt64, value);
}

}  // namespace vms_common::marshalling::nvpacket
