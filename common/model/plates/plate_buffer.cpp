#include "common/model/plates/plate_buffer.h"

#include <cstdint>
#include <cstring>

namespace vms_common::kova_core {

namespace {

// Reads little-endian values from a byte range; a read that would leave the range fails and moves
// nothing.
class BoundedReader {
public:
    BoundedReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    bool readInt32(int32_t& value)
    {
        if (length_ - position_ < 4)
            return false;
        const uint8_t* p = data_ + position_;
        const uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        value = static_cast<int32_t>(word);
        position_ += 4;
        return true;
    }

    // The bytes of a field of `size` bytes up to its first zero byte; the whole field is consumed.
    bool readTextField(size_t size, std::string& text)
    {
        if (length_ - position_ < size)
            return false;
        const char* start = reinterpret_cast<const char*>(data_ + position_);
        const void* zero = size != 0 ? std::memchr(start, 0, size) : nullptr;
        text.assign(start, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start) : size);
        position_ += size;
        return true;
    }

private:
    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
};

bool readPlate(BoundedReader& reader, PlavikPlate& plate)
{
    int32_t textSize = 0;
    if (!reader.readInt32(textSize) || textSize < 0)
        return false;
    return reader.readTextField(static_cast<size_t>(textSize), plate.text) &&
           reader.readInt32(plate.confidence) && reader.readInt32(plate.left) && reader.readInt32(plate.top) &&
           reader.readInt32(plate.right) && reader.readInt32(plate.bottom) && reader.readInt32(plate.value);
}

}  // namespace

bool parsePlateBuffer(const void* buffer, size_t length, std::vector<PlavikPlate>& plates)
{
    plates.clear();
    BoundedReader reader(static_cast<const uint8_t*>(buffer), buffer != nullptr ? length : 0);
    int32_t count = 0;
    bool complete = reader.readInt32(count);
    for (int32_t i = 0; complete && i < count; ++i) {
        PlavikPlate plate;
        complete = readPlate(reader, plate);
        if (complete)
            plates.push_back(std::move(plate));
    }
    return complete;
}

bool loadFromBuffer(PlavikData& data, const void* buffer, size_t length)
{
    const bool complete = parsePlateBuffer(buffer, length, data.plates());
    data.encode();
    return complete;
}

}  // namespace vms_common::kova_core
