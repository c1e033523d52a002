#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"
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
        packet_.addField(network::kNVTextFieldId, &zero, 1, network::Field);
        return;
    }
    packet_.addField(network::kNVTextFieldId, value.c_str(), static_cast<int32_t>(value.size() + 1), network::Field);
}
void Serializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    writeNumber(kFieldBool, static_cast<uint8_t>(value ? 1 : 0), a.contexts, 1);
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
    if (start > std::numeric_limits<int32_t>::max()) {
        return nullptr;
    }
    int32_t index = static_cast<int32_t>(start);
    return packet_.findNextItem(id, index);
}

template <typename T>
void Deserializer::readNumber(uint32_t id, T& value)
{
    const network::NVItem* item = nextItem(id);
    if (!item || item->data == nullptr || item->size < static_cast<int32_t>(sizeof(T))) {
        return;
    }
    std::memcpy(&value, item->data, sizeof(T));
}

void Deserializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    const network::NVItem* item = nextItem(network::kNVTextFieldId);
    if (!item) {
        return;
    }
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
namespace {

// The item id of a number field by its value kind.
template <typename T>
constexpr uint32_t nvFieldIdOf()
{
    if constexpr (std::is_floating_point_v<T>) {
        return kFieldFloating;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return kFieldInt64;
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return kFieldUInt64;
    } else if constexpr (std::is_signed_v<T>) {
        return kFieldInt;
    } else {
        return kFieldUInt;
    }
}

}  // namespace

template <typename T>
void Serializer::visitNumber(const std::string& name, T& value, const Attributes<T>& a)
{
    writeNumber(nvFieldIdOf<T>(), value, a.contexts, 4);
}

template <typename T>
void Deserializer::visitNumber(const std::string& name, T& value, const Attributes<T>& a)
{
    readNumber(nvFieldIdOf<T>(), value);
}

}  // namespace vms_common::marshalling::nvpacket

namespace vms_common::marshalling {
template class NumberVisitor<nvpacket::Serializer>;
template class NumberVisitor<nvpacket::Deserializer>;
}  // namespace vms_common::marshalling
