// Number texts: parsing, formatting and small arithmetic helpers. Nothing here reads the process locale:
// integers are parsed by hand, floating-point values go through std::from_chars/std::to_chars, and
// printf-style formatting runs under a private "C" locale of the calling thread.
#include "common/base/text/text_conversions.h"

#include "common/base/text/text_ascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <stdexcept>
#include <system_error>

namespace kova {

namespace {

constexpr uint64_t kMaxUInt64 = std::numeric_limits<uint64_t>::max();

int digitOfBase(char c, unsigned base)
{
    const int value = hexDigitValue(c);
    return (value >= 0 && static_cast<unsigned>(value) < base) ? value : -1;
}

const char* skipSpaces(const char* p, const char* end)
{
    while (p != end && isAsciiSpace(*p)) {
        ++p;
    }
    return p;
}

// --- floating point -------------------------------------------------------------------------------------

enum class FloatParse { None, Ok, OutOfRange };

// Rough decimal (or, for hex texts, binary) magnitude of a number text that from_chars found out of range,
// to tell an overflow (positive) from an underflow (negative) as the C library's conversion does.
long estimateMagnitude(const char* p, const char* end, bool hex)
{
    long magnitude = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const int digitWeight = hex ? 4 : 1;
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        const int d = hex ? hexDigitValue(c) : (isAsciiDigit(c) ? c - '0' : -1);
        if (d < 0) {
            break;
        }
        if (!afterPoint && (seenNonZero || d != 0)) {
            seenNonZero = true;
            magnitude += digitWeight;
        } else if (afterPoint && !seenNonZero) {
            if (d != 0) {
                seenNonZero = true;
            } else {
                magnitude -= digitWeight;
            }
        }
    }
    if (p != end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p++ == '-';
        }
        long exponent = 0;
        for (; p != end && isAsciiDigit(*p); ++p) {
            exponent = std::min<long>(exponent * 10 + (*p - '0'), 100000000L);
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

// Reads the leading floating-point number of [begin, end) as strtod does in the "C" locale: white space,
// an optional sign, then a decimal or "0x" hexadecimal number, "inf", "infinity" or "nan". On OutOfRange
// value holds what the C library gives (+-huge for an overflow, +-0 for an underflow).
template <typename T>
FloatParse parseLeadingFloat(const char* begin, const char* end, T& value)
{
    value = 0;
    const char* p = skipSpaces(begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p++ == '-';
    }
    if (p == end || *p == '+' || *p == '-') {
        return FloatParse::None;
    }

    bool hex = false;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char next = p[2];
        const bool digitFollows = hexDigitValue(next) >= 0 || (next == '.' && end - p > 3 && hexDigitValue(p[3]) >= 0);
        if (digitFollows) {
            hex = true;
            p += 2;
        }
    }
    T parsed = 0;
    const auto result = std::from_chars(p, end, parsed, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        // "0x" without hex digits reads as the number 0, as in the C library.
        return FloatParse::None;
    }
    if (result.ec == std::errc::result_out_of_range) {
        const bool overflow = estimateMagnitude(p, result.ptr, hex) > 0;
        parsed = overflow ? std::numeric_limits<T>::infinity() : T(0);
        value = negative ? -parsed : parsed;
        return FloatParse::OutOfRange;
    }
    value = negative ? -parsed : parsed;
    return FloatParse::Ok;
}

// The end of the decimal number that starts at p (after white space and sign), or p when none starts.
const char* decimalNumberEnd(const char* p, const char* end)
{
    const char* q = p;
    bool digits = false;
    while (q != end && isAsciiDigit(*q)) {
        ++q;
        digits = true;
    }
    if (q != end && *q == '.') {
        ++q;
        while (q != end && isAsciiDigit(*q)) {
            ++q;
            digits = true;
        }
    }
    if (!digits) {
        return p;
    }
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char* exponent = q + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        if (exponent != end && isAsciiDigit(*exponent)) {
            q = exponent;
            while (q != end && isAsciiDigit(*q)) {
                ++q;
            }
        }
    }
    return q;
}

template <typename T>
std::optional<T> decimalPrefixTo(std::string_view text)
{
    const char* const end = text.data() + text.size();
    const char* p = skipSpaces(text.data(), end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p++ == '-';
    }
    const char* numberEnd = decimalNumberEnd(p, end);
    if (numberEnd == p) {
        return std::nullopt;
    }
    T parsed = 0;
    const auto result = std::from_chars(p, numberEnd, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        parsed = estimateMagnitude(p, numberEnd, false) > 0 ? std::numeric_limits<T>::max() : T(0);
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -parsed : parsed;
}

double leadingDouble(const std::string& text)
{
    double value = 0;
    parseLeadingFloat(text.data(), text.data() + text.size(), value);
    return value;
}

// --- number to text --------------------------------------------------------------------------------------

template <typename T>
std::string fixedText(T value, int decimals)
{
    // The longest fixed form of a double: sign, 309 integer digits, point, decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, result.ptr);
}

// A "C" locale object shared by all threads (locale objects are immutable once made).
locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime, so printf-family calls use '.'.
class ScopedClassicLocale {
public:
    ScopedClassicLocale() : previous_(classicLocale() ? uselocale(classicLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedClassicLocale()
    {
        if (previous_) {
            uselocale(previous_);
        }
    }
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------

namespace {

// The options as three flags: the callers of fixed options pass constants, not a three-byte record that is
// stored byte by byte and read back whole (a stall of a dozen cycles on every call).
std::optional<int32_t> parseInt32Flags(std::string_view text, bool skipLeadingSpace, bool octalPrefix,
                                       bool allowTrailing)
{
    const IntParseOptions options{skipLeadingSpace, octalPrefix, allowTrailing};
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p == end) {
        return std::nullopt;
    }
    if (options.skipLeadingSpace) {
        p = skipSpaces(p, end);
        if (p == end) {
            return std::nullopt;
        }
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        if (++p == end) {
            return std::nullopt;
        }
    }

    unsigned base = 10;
    bool digitRead = false;
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (left >= 2 && p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
        base = 2;
        p += 2;
    } else if (options.octalPrefix && left >= 2 && p[0] == '0') {
        // The '0' only selects the base: digits must follow ("08" and "0x" have none).
        base = 8;
        ++p;
    } else if (options.octalPrefix && left == 1 && p[0] == '0') {
        return std::nullopt;
    }
    if (p == end) {
        return std::nullopt;
    }

    uint64_t magnitude = 0;
    bool inRange = true;
    if (base == 10) {
        // Nearly every text is decimal: its digits need no table. Once the magnitude is beyond 32 bits it
        // stays there (it is no longer multiplied, so it cannot wrap): that is the range check.
        const char* const first = p;
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9) {
                break;
            }
            if (magnitude <= 0xFFFFFFFFull) {
                magnitude = magnitude * 10 + digit;
            }
        }
        digitRead = p != first;
        inRange = magnitude <= 0xFFFFFFFFull;
    }
    for (; base != 10 && p != end; ++p) {
        const int digit = digitOfBase(*p, base);
        if (digit < 0) {
            break;
        }
        digitRead = true;
        if (inRange) {
            magnitude = magnitude * base + static_cast<unsigned>(digit);
            if (magnitude > 0xFFFFFFFFull) {
                inRange = false;
            }
        }
    }
    if (!digitRead || !inRange) {
        return std::nullopt;
    }
    if (!options.allowTrailing && p != end) {
        return std::nullopt;
    }
    if (negative) {
        if (magnitude > 2147483648ull) {
            return std::nullopt;
        }
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    if (magnitude > 2147483647ull) {
        return std::nullopt;
    }
    return static_cast<int32_t>(magnitude);
}

}  // namespace

std::optional<int32_t> parseInt32(std::string_view text, IntParseOptions options)
{
    return parseInt32Flags(text, options.skipLeadingSpace, options.octalPrefix, options.allowTrailing);
}

std::optional<bool> boolFromWord(std::string_view word)
{
    if (word == "1" || word == "-1" || sameText(std::string(word), "true")) {
        return true;
    }
    if (word == "0" || sameText(std::string(word), "false")) {
        return false;
    }
    return std::nullopt;
}

bool strToBool(const std::string& text)
{
    // Byte-exact words of the older rule; the case-insensitive trimmed forms are the shared bool rule.
    if (text == "t" || text == "on") {
        return true;
    }
    return boolFromWord(trim(std::string_view(text))).value_or(false);
}

int strToIntDef(const std::string& text, int defaultValue)
{
    const auto value = parseInt32Flags(text, true, false, true);
    return value ? *value : defaultValue;
}

unsigned strToUIntDef(const std::string& text, unsigned defaultValue)
{
    const auto value = parseInt32Flags(text, true, false, true);
    return value ? static_cast<unsigned>(*value) : defaultValue;
}

uint64_t strToUInt64Def(const std::string& text, uint64_t defaultValue)
{
    const char* p = skipSpaces(text.data(), text.data() + text.size());
    const char* const end = text.data() + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p++ == '-';
    }
    if (p == end || !isAsciiDigit(*p)) {
        return defaultValue;
    }
    uint64_t value = 0;
    for (; p != end && isAsciiDigit(*p); ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (kMaxUInt64 - digit) / 10) {
            return defaultValue;
        }
        value = value * 10 + digit;
    }
    return negative ? (0 - value) : value;
}

uint64_t strToUInt64Def(const std::string& text)
{
    return strToUInt64Def(text, 0);
}

namespace {

// The unchecked digit loop: every byte counts as a digit of value (byte - '0'), bytes read as signed.
uint64_t uncheckedDigits(std::string_view text)
{
    uint64_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)) - 48);
    }
    return value;
}

}  // namespace

uint64_t strToUInt64(const std::string& text)
{
    return uncheckedDigits(trim(std::string_view(text)));
}

uint64_t strToUInt64Or(const std::string& text, uint64_t defaultValue)
{
    return text.empty() ? defaultValue : uncheckedDigits(text);
}

double strToDouble(const std::string& text)
{
    return leadingDouble(text);
}

double strToDoubleDef(const std::string& text, double defaultValue)
{
    double value = 0;
    const FloatParse result = parseLeadingFloat(text.data(), text.data() + text.size(), value);
    return result == FloatParse::Ok ? value : defaultValue;
}

double strToDoubleDef(const std::string& text)
{
    return strToDoubleDef(text, 0.0);
}

double strToDoubleOr(const std::string& text, double defaultValue)
{
    return text.empty() ? defaultValue : leadingDouble(text);
}

float strToFloat(const std::string& text)
{
    float value = 0;
    const FloatParse result = parseLeadingFloat(text.data(), text.data() + text.size(), value);
    return result == FloatParse::Ok ? value : 0.0f;
}

std::optional<double> decimalPrefixToDouble(std::string_view text)
{
    return decimalPrefixTo<double>(text);
}

std::optional<float> decimalPrefixToFloat(std::string_view text)
{
    return decimalPrefixTo<float>(text);
}

int firstNumber(const std::string& text)
{
    const auto first = std::find_if(text.begin(), text.end(), isAsciiDigit);
    if (first == text.end()) {
        return -1;
    }
    int64_t value = 0;
    for (auto it = first; it != text.end() && isAsciiDigit(*it); ++it) {
        value = std::min<int64_t>(value * 10 + (*it - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int>(value);
}

int digitValue(char ch, int base)
{
    if (base == 8) {
        return digitOfBase(ch, 8);
    }
    if (base == 16) {
        return digitOfBase(ch, 16);
    }
    return digitOfBase(ch, 10);
}

// ---------------------------------------------------------------------------------------------------------

std::string format(const char* fmt, ...)
{
    const ScopedClassicLocale classic;
    va_list args;
    va_start(args, fmt);
    // Most texts are short: formatted once into a buffer on the stack, and only a longer one is formatted
    // again into a string of its measured length (the first pass measured it).
    char shortText[256];
    va_list firstArgs;
    va_copy(firstArgs, args);
    const int length = std::vsnprintf(shortText, sizeof shortText, fmt, firstArgs);
    va_end(firstArgs);
    if (length < 0) {
        va_end(args);
        throw std::length_error("format: the text cannot be encoded");
    }
    if (static_cast<std::size_t>(length) < sizeof shortText) {
        va_end(args);
        return std::string(shortText, static_cast<std::size_t>(length));
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    return text;
}

std::string intToStr(int32_t value)
{
    // Integer forms carry no decimal point or grouping, so the standard one is locale-free as well.
    return std::to_string(value);
}

std::string doubleToStr(double value)
{
    return fixedText(value, 14);
}

std::string floatToStr(float value)
{
    return fixedText(static_cast<double>(value), 6);
}

std::string fixedToStr(double value, int decimals)
{
    return fixedText(value, decimals);
}

std::string boolToStr(bool value, bool asText)
{
    if (asText) {
        return value ? "true" : "false";
    }
    return value ? "-1" : "0";
}

// ---------------------------------------------------------------------------------------------------------

bool isDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

int scaleValue(int value, int inMin, int inMax, int outMin, int outMax)
{
    if (inMin == inMax) {
        return outMin;
    }
    const int clamped = std::min(std::max(value, inMin), inMax);
    const double scaled = (static_cast<double>(outMax) - outMin) / (static_cast<double>(inMax) - inMin) *
                              (static_cast<double>(clamped) - inMin) +
                          outMin;
    return static_cast<int>(scaled);
}

double scaleValue(double value, double inMin, double inMax, double outMin, double outMax)
{
    if (inMin == inMax) {
        return outMin;
    }
    const double clamped = std::min(std::max(value, inMin), inMax);
    return (clamped - inMin) * ((outMax - outMin) / (inMax - inMin)) + outMin;
}

bool isNear(int center, int tolerance, int value, bool inclusive)
{
    const int64_t low = static_cast<int64_t>(center) - tolerance;
    const int64_t high = static_cast<int64_t>(center) + tolerance;
    return inclusive ? (low <= value && value <= high) : (low < value && value < high);
}

bool isBetween(int low, int high, int value, bool inclusive)
{
    return inclusive ? (low <= value && value <= high) : (low < value && value < high);
}

void multiplyBytes(const uint8_t* a, uint8_t* out, const uint8_t* b, unsigned mask, int shift, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned product = static_cast<uint8_t>(a[i] * b[i]);
        const unsigned shifted = (shift >= 0 && shift < 32) ? (product >> shift) : 0u;
        out[i] = static_cast<uint8_t>((product & mask) + shifted);
    }
}

}  // namespace kova
