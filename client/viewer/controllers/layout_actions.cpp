#include "client/viewer/controllers/layout_actions.h"

#include <array>
#include <charconv>
#include <system_error>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

std::string fixedSix(double value)
{
    // Enough for any double in fixed notation with six decimals (309 digits before the point).
    std::array<char, 400> buffer{};
    const std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

int LayoutObjectTarget::valueAt(size_t index) const
{
    if (index >= values.size()) {
        return 0;
    }
    const std::string& text = values[index];
    size_t begin = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) {
        return 0;
    }
    if (text[begin] == '+') {
        ++begin;
    }
    int value = 0;
    const char* last = text.data() + end + 1;
    const std::from_chars_result result = std::from_chars(text.data() + begin, last, value);
    if (result.ec != std::errc() || result.ptr != last) {
        return 0;
    }
    return value;
}

LayoutObjectTarget parseLayoutObjectTarget(const std::string& text)
{
    LayoutObjectTarget target;
    const size_t colon = text.find(':');
    target.names = split(text.substr(0, colon), '.');
    if (colon != std::string::npos) {
        target.values = split(text.substr(colon + 1), ',');
    }
    return target;
}

std::string mapPlaceAddress(const std::string& host, double latitude, double longitude)
{
    return host + "/maps/place/" + fixedSix(latitude) + "," + fixedSix(longitude);
}
