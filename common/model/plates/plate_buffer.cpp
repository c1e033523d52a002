#include "common/model/plates/plate_buffer.h"

#include "common/model/analytics/process/process_byte_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vms_common::kova_core {

namespace {

// Unlike the record's own reader, a text field may run on after its zero byte (those bytes are
// skipped) and may lack the zero byte (the text is then the whole field).
bool readBufferPlate(ProcessByteReader& reader, PlavikPlate& plate)
{
    int32_t textSize = 0;
    if (!reader.read(textSize)) {
        return false;
    }
    const char* field = reader.take(textSize);  // null for a negative size or one past the end
    if (field == nullptr) {
        return false;
    }
    const auto size = static_cast<size_t>(textSize);
    const void* zero = std::memchr(field, 0, size);
    plate.text.assign(field, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size);
    return reader.read(plate.confidence) && reader.read(plate.left) && reader.read(plate.top) &&
           reader.read(plate.right) && reader.read(plate.bottom) && reader.read(plate.value);
}

}  // namespace

bool parsePlateBuffer(const void* buffer, size_t length, std::vector<PlavikPlate>& plates)
{
    plates.clear();
    const auto bounded = static_cast<int64_t>(std::min<size_t>(length, std::numeric_limits<int64_t>::max()));
    ProcessByteReader reader(static_cast<const char*>(buffer), bounded);
    int32_t count = 0;
    bool complete = reader.read(count);
    for (int32_t i = 0; complete && i < count; ++i) {
        PlavikPlate plate;
        complete = readBufferPlate(reader, plate);
        if (complete) {
            plates.push_back(std::move(plate));
        }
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
