#include "common/http/client/details/http_header_line.h"

namespace vms_common::http::client::details {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) {
            return false;
        }
    }
    return true;
}

bool parseDecimal(std::string_view text, uint64_t& value)
{
    if (text.empty() || text.size() > 18) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

HeaderLine parseHeaderLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }

    HeaderLine result;
    if (startsWithNoCase(line, "HTTP/1.") || startsWithNoCase(line, "HTTP/2")) {
        result.isStatusLine = true;
        const std::size_t first = line.find(' ');
        if (first == std::string_view::npos) {
            return result;
        }
        const std::size_t second = line.find(' ', first + 1);
        const std::string_view code =
            second == std::string_view::npos ? line.substr(first + 1) : line.substr(first + 1, second - first - 1);
        uint64_t value = 0;
        if (parseDecimal(code, value) && value <= 999) {
            result.status = static_cast<int32_t>(value);
        }
        return result;
    }

    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        result.pair.second = std::string(line);
        return result;
    }
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') {
        ++valueStart;
    }
    result.pair.first = std::string(line.substr(0, colon));
    result.pair.second = std::string(line.substr(valueStart));
    return result;
}

}  // namespace vms_common::http::client::details
