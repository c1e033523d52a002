// Small BGR24 targets and record bytes for the overlay viewer tests.
#pragma once

#include <array>
#include <clocale>
#include <cstdint>
#include <string>

#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/media_engine/picture_message_support.h"

namespace vexor::test::overlays {

using PixelBytes = std::array<uint8_t, 3>;

// The pixel bytes of a viewer colour: bits 16-23 first.
inline PixelBytes colourBytes(int32_t colour)
{
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

// A BGR24 target whose every byte is value.
inline void makeTarget(vms_common::graphics::RyxBitmap& target, int width, int height, uint8_t value)
{
    target.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        std::fill_n(target.plane(0) + y * target.stride(0), target.stride(0), value);
    }
}

inline PixelBytes bytesAt(const vms_common::graphics::RyxBitmap& target, int x, int y)
{
    const uint8_t* p = target.plane(0) + y * target.stride(0) + x * 3;
    return {p[0], p[1], p[2]};
}

// Plate bytes of one plate.
inline std::string plateBytes(const std::string& text, int32_t confidence, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, int32_t value)
{
    using vexor::test::pictures::valueBytes;
    return valueBytes(int32_t{1}) + valueBytes(int32_t(text.size() + 1)) + text + std::string(1, '\0') +
           valueBytes(confidence) + valueBytes(left) + valueBytes(top) + valueBytes(right) + valueBytes(bottom) +
           valueBytes(value);
}

// Switches the process to a locale whose decimal separator is a comma, and back.
class ScopedGermanLocale {
public:
    ScopedGermanLocale()
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previous_ = previous ? previous : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~ScopedGermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace vexor::test::overlays
