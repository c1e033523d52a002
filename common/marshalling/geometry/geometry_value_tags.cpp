#include "common/marshalling/geometry/geometry_value_tags.h"

#include <cstring>

namespace vms_common::value_tags {

void ValueTagWriter::word(uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ValueTagWriter::writeInt32(int32_t value)
{
    bytes_.push_back(valueTag(value));
    word(static_cast<uint32_t>(value), 4);
}

void ValueTagWriter::writeInt64(int64_t value)
{
    bytes_.push_back(valueTag(value));
    word(static_cast<uint64_t>(value), 8);
}

void ValueTagWriter::writeText(const std::string& text)
{
    bytes_.push_back(valueTag(text));
    word(text.size(), 4);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void ValueTagWriter::writeFixed(const uint8_t* data, uint32_t size)
{
    bytes_.push_back(kTagFixedArray);
    word(size, 4);
    bytes_.insert(bytes_.end(), data, data + size);
}

void ValueTagWriter::beginCompound(uint32_t memberCount)
{
    bytes_.push_back(kTagCompound);
    word(memberCount, 4);
}

bool ValueTagReader::take(void* out, size_t count)
{
    if (failed_ || count > size_ - position_) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

namespace {
template <typename T>
T littleEndian(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(value);
}
}  // namespace

bool ValueTagReader::readInt32(int32_t& value)
{
    uint8_t bytes[5];
    if (!take(bytes, 5)) {
        return false;
    }
    value = littleEndian<int32_t>(bytes + 1);
    return true;
}

bool ValueTagReader::readInt64(int64_t& value)
{
    uint8_t bytes[9];
    if (!take(bytes, 9)) {
        return false;
    }
    value = littleEndian<int64_t>(bytes + 1);
    return true;
}

bool ValueTagReader::readText(std::string& text)
{
    uint8_t head[5];
    if (!take(head, 5)) {
        return false;
    }
    const uint32_t count = littleEndian<uint32_t>(head + 1);
    if (count > size_ - position_) {
        failed_ = true;
        return false;
    }
    text.resize(count);
    return take(text.data(), count);
}

bool ValueTagReader::readFixed(uint8_t* data, uint32_t size)
{
    uint8_t head[5];
    if (!take(head, 5)) {
        return false;
    }
    if (littleEndian<uint32_t>(head + 1) != size) {
        failed_ = true;
        return false;
    }
    return take(data, size);
}

bool ValueTagReader::beginCompound(uint32_t expected)
{
    uint8_t head[5];
    if (!take(head, 5)) {
        return false;
    }
    return littleEndian<uint32_t>(head + 1) == expected;
}

void writeIndexHeader(ValueTagWriter& out)
{
    out.beginCompound(1);
    out.writeText("1.0");
}

void writeIndexEntry(ValueTagWriter& out, int32_t number, int64_t time, const std::array<uint8_t, kIndexNameSize>& name)
{
    out.beginCompound(3);
    out.writeInt32(number);
    out.writeInt64(time);
    out.writeFixed(name.data(), kIndexNameSize);
}

bool readIndexHeader(ValueTagReader& in, std::string& version)
{
    if (!in.beginCompound(1)) {
        return false;
    }
    return in.readText(version) && version == "1.0";
}

bool readIndexEntry(ValueTagReader& in, int32_t& number, int64_t& time, std::array<uint8_t, kIndexNameSize>& name)
{
    if (!in.beginCompound(3)) {
        return false;
    }
    return in.readInt32(number) && in.readInt64(time) && in.readFixed(name.data(), kIndexNameSize);
}

}  // namespace vms_common::value_tags
