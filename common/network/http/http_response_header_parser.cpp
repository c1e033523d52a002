#include "common/network/http/http_response_header_parser.h"

#include "common/base/text/text_conversions.h"

#include <charconv>
#include <string_view>

namespace vms_common::network {

namespace {

bool headerParserStartsWith(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() &&
           kova::sameText(std::string(line.substr(0, prefix.size())), std::string(prefix));
}

// Decimal digits only, read with an overflow check: a length that does not fit (4294967301 once read as
// 5), or any other text, is no length.
uint32_t headerParserLength(std::string_view text)
{
    uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() || stop != end ||
        value > 0x7FFFFFFFu) {
        return ResponseHeaderParser::kNoContentLength;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

void ResponseHeaderParser::reset()
{
    complete_ = false;
    statusCode_ = 0;
    contentType_.clear();
    contentLength_ = 0;
    headerLength_ = 0;
    headerLines_.lines.clear();
    headers.clear();
}

void ResponseHeaderParser::takeLine(const char* begin, const char* end)
{
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    headerLines_.add(std::string(line));

    // "name: value" or "name:value".
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::size_t valueStart = colon + 1;
        if (valueStart < line.size() && line[valueStart] == ' ') {
            ++valueStart;
        }
        headers[std::string(line.substr(0, colon))] = std::string(line.substr(valueStart));
    }

    if (!protocol_.empty() && headerParserStartsWith(line, protocol_)) {
        // The code follows "/1.1 " after the word; the version digits are not checked.
        const std::size_t at = protocol_.size() + 5;
        if (at < line.size()) {
            const unsigned code = kova::strToUIntDef(std::string(line.substr(at, 3)), 0);
            statusCode_ = code <= 999 ? static_cast<int>(code) : 0;
        } else {
            statusCode_ = 0;
        }
    }

    static constexpr std::string_view kContentType = "Content-Type:";
    static constexpr std::string_view kContentLength = "Content-Length:";
    if (headerParserStartsWith(line, kContentType)) {
        contentType_ = std::string(kova::trim(line.substr(kContentType.size())));
    }
    if (headerParserStartsWith(line, kContentLength)) {
        contentLength_ = headerParserLength(kova::trim(line.substr(kContentLength.size())));
    }
}

bool ResponseHeaderParser::parse(const char* data, int length)
{
    if (complete_) {
        return true;
    }
    headerLines_.lines.clear();
    if (data == nullptr || length <= 3) {
        return true;
    }

    const auto size = static_cast<std::size_t>(length);
    std::size_t lineStart = 0;
    // A line end needs two bytes and the test for the empty line after it two more. An LF LF end needs
    // no look-ahead, so it is also taken in the last bytes: a reply without body that uses bare line
    // feeds would otherwise never be complete.
    for (std::size_t i = 0; i + 1 < size; ++i) {
        const char c = data[i];
        if ((c != '\r' && c != '\n') || data[i + 1] != '\n') {
            continue;
        }
        const bool crlf = c == '\r';
        const bool lookAhead = i + 3 < size;
        if (!lookAhead && (crlf || (i + 2 < size && data[i + 2] == '\r'))) {
            break;  // the bytes still to come decide where the header ends
        }
        // The LF of a CR LF followed by another LF: an empty line, nothing to take.
        if (i >= lineStart) {
            if (i - lineStart > static_cast<std::size_t>(kMaxLineLength)) {
                return false;
            }
            takeLine(data + lineStart, data + i);
        }
        if (lookAhead && data[i + 2] == '\r' && data[i + 3] == '\n') {
            complete_ = true;
            headerLength_ = static_cast<uint32_t>(i + 4);
            return true;
        }
        if (!crlf) {
            complete_ = true;
            headerLength_ = static_cast<uint32_t>(i + 2);
            return true;
        }
        lineStart = i + 2;
    }
    return true;
}

}  // namespace vms_common::network
