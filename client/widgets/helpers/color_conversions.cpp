#include "client/widgets/helpers/color_conversions.h"

#include <cstdint>
#include <limits>

namespace {

int colorHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool colorIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What `stream >> std::hex >> value` leaves in a 32-bit int, in the classic locale and whatever the global
// one is: 0 when no number can be read, the range's end when the number does not fit.
int32_t colorParseHexInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && colorIsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool digits = false;
    if (i < text.size() && text[i] == '0') {
        digits = true;
        ++i;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            ++i;
        }
    }
    // The magnitude saturates just above what an int can take, which is all the answer needs.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int32_t>::max()) + 1;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = colorHexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        digits = true;
        magnitude = magnitude * 16 + uint64_t(digit);
        if (magnitude > limit) {
            magnitude = limit + 1;
        }
    }
    if (!digits) {
        return 0;
    }
    if (negative) {
        return magnitude >= limit ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(magnitude);
    }
    return magnitude >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

}  // namespace

QColor colorFromHexString(const std::string& text)
{
    return colorFromInt(colorParseHexInt(text));
}

std::string colorToHexString(const QColor& color)
{
    static const char digits[] = "0123456789abcdef";
    uint32_t value = static_cast<uint32_t>(colorToInt(color));
    std::string reversed;
    do {
        reversed.push_back(digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return std::string(reversed.rbegin(), reversed.rend());
}

int colorToInt(const QColor& color)
{
    return color.red() * 65536 + color.green() * 256 + color.blue();
}

QColor colorFromInt(int value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    return QColor(static_cast<int>((bits >> 16) & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>(bits & 0xFF));
}
