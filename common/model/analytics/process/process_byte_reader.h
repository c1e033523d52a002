// A bounded little-endian reader over received bytes: every read checks that the bytes are present and
// fails (leaving the position unchanged) when they are not.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vms_common::kova_core {

class ProcessByteReader {
public:
    ProcessByteReader(const char* bytes, int64_t length) : bytes_(bytes), length_(bytes ? length : 0) {}

    int64_t remaining() const { return length_ - position_; }
    int64_t position() const { return position_; }

    template <typename T>
    bool read(T& value)
    {
        if (remaining() < static_cast<int64_t>(sizeof(T))) {
            return false;
        }
        std::memcpy(&value, bytes_ + position_, sizeof(T));
        position_ += static_cast<int64_t>(sizeof(T));
        return true;
    }

    // The next count bytes, or null when fewer remain (or count is negative).
    const char* take(int64_t count)
    {
        if (count < 0 || remaining() < count) {
            return nullptr;
        }
        const char* start = bytes_ + position_;
        position_ += count;
        return start;
    }

    // A zero-terminated text; false when no zero byte follows within the bytes.
    bool readZeroTerminated(std::string& text)
    {
        const void* zero =
            remaining() > 0 ? std::memchr(bytes_ + position_, 0, static_cast<size_t>(remaining())) : nullptr;
        if (!zero) {
            return false;
        }
        const char* end = static_cast<const char*>(zero);
        text.assign(bytes_ + position_, end);
        position_ = (end - bytes_) + 1;
        return true;
    }

private:
    const char* bytes_;
    int64_t length_;
    int64_t position_ = 0;
};

}  // namespace vms_common::kova_core
