// Case mapping, comparison, trimming, splitting, joining and replacing of byte texts (ASCII rules only).
#include "common/base/text/text_conversions.h"

#include "common/base/text/text_ascii.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <regex>

namespace kova {

std::string lowerCase(const std::string& text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), toAsciiLower);
    return result;
}

std::string upperCase(const std::string& text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), toAsciiUpper);
    return result;
}

namespace {

bool sameTextViews(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return toAsciiLower(x) == toAsciiLower(y); });
}

// Reads the digit run at text[pos] as an unsigned 64-bit number (a run beyond 64 bits is the largest
// value) and moves pos past it.
uint64_t readDigitRun(const std::string& text, std::size_t& pos)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
        const unsigned digit = static_cast<unsigned>(text[pos] - '0');
        value = (value > (kMax - digit) / 10) ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace

bool sameText(const std::string& a, const std::string& b)
{
    return sameTextViews(a, b);
}

bool sameText(const char* a, const char* b)
{
    return sameTextViews(a ? std::string_view(a) : std::string_view(), b ? std::string_view(b) : std::string_view());
}

bool naturalLess(const std::string& a, const std::string& b)
{
    // Names of one site share long beginnings ("Demo camera 1234", "Demo camera 1235"): the bytes both texts
    // hold alike compare equal, so the walk starts where they first differ, back at the start of the digit
    // run it falls in (a run compares whole, as a number). Up to there both texts took the same steps.
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t same = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shorter), b.begin()).first - a.begin());
    while (same > 0 && isAsciiDigit(a[same - 1])) {
        --same;
    }
    std::size_t i = same;
    std::size_t j = same;
    // Identical remainders end in the "both empty" state, which gives false, so no separate check is needed.
    for (;;) {
        if (i == a.size()) {
            return j != b.size();
        }
        if (j == b.size()) {
            return false;
        }
        const char ca = a[i];
        const char cb = b[j];
        if (!isAsciiDigit(ca)) {
            if (isAsciiDigit(cb)) {
                return false;
            }
            if (ca != cb) {
                // Compared as signed bytes: bytes 0x80..0xFF sort before every ASCII character.
                const auto ua = static_cast<signed char>(toAsciiUpper(ca));
                const auto ub = static_cast<signed char>(toAsciiUpper(cb));
                if (ua != ub) {
                    return ua < ub;
                }
            }
            ++i;
            ++j;
            continue;
        }
        if (!isAsciiDigit(cb)) {
            return true;
        }
        const uint64_t na = readDigitRun(a, i);
        const uint64_t nb = readDigitRun(b, j);
        if (na != nb) {
            return na < nb;
        }
    }
}

int naturalCompare(const std::string& a, const std::string& b)
{
    if (a == b) {
        return 0;
    }
    return naturalLess(a, b) ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------------------

std::string_view trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::string_view();
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string trim(const std::string& text)
{
    return std::string(trim(std::string_view(text)));
}

std::string trim(const char* text)
{
    return text ? std::string(trim(std::string_view(text))) : std::string();
}

std::string trimLineBreaks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

std::string removeChars(std::string text, const std::string& chars)
{
    text.erase(
        std::remove_if(text.begin(), text.end(), [&chars](char c) { return chars.find(c) != std::string::npos; }),
        text.end());
    return text;
}

std::string spacesToUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

std::vector<std::string_view> splitStringView(std::string_view text, std::string_view separator, bool keepEmpty)
{
    std::vector<std::string_view> pieces;
    const auto take = [&](std::string_view piece) {
        if (keepEmpty || !piece.empty()) {
            pieces.push_back(piece);
        }
    };
    if (separator.empty()) {
        take(text);
        return pieces;
    }
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = text.find(separator, pos);
        if (found == std::string_view::npos) {
            break;
        }
        take(text.substr(pos, found - pos));
        pos = found + separator.size();
    }
    take(text.substr(pos));
    return pieces;
}

std::vector<std::string> splitString(const std::string& text, const std::string& separator, bool keepEmpty)
{
    const auto views = splitStringView(text, separator, keepEmpty);
    return std::vector<std::string>(views.begin(), views.end());
}

void splitByChar(const std::string& text, char separator, std::vector<std::string>& out)
{
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = text.find(separator, pos);
        if (found == std::string::npos) {
            break;
        }
        out.emplace_back(text, pos, found - pos);
        pos = found + 1;
    }
    if (pos < text.size()) {
        out.emplace_back(text, pos);
    }
}

std::size_t countFields(const std::string& text, char separator)
{
    if (text.empty()) {
        return 0;
    }
    const auto separators = static_cast<std::size_t>(std::count(text.begin(), text.end(), separator));
    return text.back() == separator ? separators : separators + 1;
}

std::string joinStrings(const std::vector<std::string>& items, const std::string& separator)
{
    std::string result;
    if (items.empty()) {
        return result;
    }
    std::size_t length = separator.size() * (items.size() - 1);
    for (const auto& item : items) {
        length += item.size();
    }
    // Sized once and filled by block copies: an append checks the capacity and the size every time.
    result.resize(length);
    char* out = result.data();
    const char* const between = separator.data();
    const std::size_t betweenSize = separator.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0 && betweenSize != 0) {
            if (betweenSize == 1) {
                *out++ = *between;
            } else {
                out = std::copy(between, between + betweenSize, out);
            }
        }
        out = std::copy(items[i].begin(), items[i].end(), out);
    }
    return result;
}

void stringReplaceInPlace(std::string& text, const std::string& search, const std::string& replacement, bool all)
{
    if (search.empty()) {
        return;
    }
    std::size_t found = text.find(search);
    if (found == std::string::npos) {
        return;
    }
    // Built into a new text so that replacing every occurrence stays linear; the search goes on right
    // after each occurrence, so a replacement is never searched again.
    std::string result;
    result.reserve(text.size() + replacement.size());
    std::size_t pos = 0;
    do {
        result.append(text, pos, found - pos);
        result += replacement;
        pos = found + search.size();
    } while (all && (found = text.find(search, pos)) != std::string::npos);
    result.append(text, pos, std::string::npos);
    text.swap(result);
}

std::string stringReplace(const std::string& text, const std::string& search, const std::string& replacement, bool all)
{
    std::string result(text);
    stringReplaceInPlace(result, search, replacement, all);
    return result;
}

std::string regexKeepGroup2(const std::string& pattern, const std::string& text)
{
    const std::regex expression(pattern, std::regex::ECMAScript);
    return std::regex_replace(text, expression, "$2");
}

}  // namespace kova
