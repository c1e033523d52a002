// The tagged value stream in which the signal-image store keeps its index file: each value is its tag
// byte and then its bytes, numbers little-endian.
//
//   ValueTagWriter out;
//   writeIndexHeader(out);                        // 0E 01000000 0C 03000000 "1.0"
//   writeIndexEntry(out, number, time, name);     // 56 bytes
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::value_tags {

constexpr uint8_t kTagInt32 = 6;
constexpr uint8_t kTagInt64 = 7;
constexpr uint8_t kTagText = 12;
constexpr uint8_t kTagFixedArray = 13;
constexpr uint8_t kTagCompound = 14;

inline uint8_t valueTag(int32_t)
{
    return kTagInt32;
}
inline uint8_t valueTag(int64_t)
{
    return kTagInt64;
}
inline uint8_t valueTag(const std::string&)
{
    return kTagText;
}

class ValueTagWriter {
public:
    void writeInt32(int32_t value);
    void writeInt64(int64_t value);
    void writeText(const std::string& text);
    void writeFixed(const uint8_t* data, uint32_t size);
    void beginCompound(uint32_t memberCount);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void word(uint64_t value, int size);
    std::vector<uint8_t> bytes_;
};

// Reads what the writer wrote; never reads past its bytes. Tag bytes are read but not checked.
class ValueTagReader {
public:
    ValueTagReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool readInt32(int32_t& value);
    bool readInt64(int64_t& value);
    // The text sized to its count; a count beyond the remaining bytes fails the stream.
    bool readText(std::string& text);
    // A length other than size fails the stream and reads none of the bytes.
    bool readFixed(uint8_t* data, uint32_t size);
    // False when the count differs from expected (the stream stays good, no member is read).
    bool beginCompound(uint32_t expected);
    bool failed() const { return failed_; }
    size_t position() const { return position_; }

private:
    bool take(void* out, size_t count);
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool failed_ = false;
};

constexpr uint32_t kIndexNameSize = 32;

void writeIndexHeader(ValueTagWriter& out);
void writeIndexEntry(ValueTagWriter& out, int32_t number, int64_t time,
                     const std::array<uint8_t, kIndexNameSize>& name);
// False when the header is not version "1.0" in its compound of one.
bool readIndexHeader(ValueTagReader& in, std::string& version);
bool readIndexEntry(ValueTagReader& in, int32_t& number, int64_t& time, std::array<uint8_t, kIndexNameSize>& name);

}  // namespace vms_common::value_tags
