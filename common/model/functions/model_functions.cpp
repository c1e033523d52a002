/*
 * Converts and checks small values for the data model: display types, IPv4 texts, audio codes,
 * versions, dates and ids. The functions keep no state and build on two local helpers at most, so
 * they can be called in any order. The parsers report bad input through their return value, such
 * as false, an empty optional or 4294967295, and leave the reaction to the caller. Both audio
 * functions read one table, in opposite directions, so an edit to it changes both mappings
 * together.
 */
#include "common/model/functions/model_functions.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <charconv>

#include "common/base/process/random_generator.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core_types {

bool isVideoDisplayType(unsigned int displayType)
{
    switch (displayType) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 25:
        return true;
    default:
        return false;
    }
}

bool isLiveDisplayType(unsigned int displayType)
{
    return displayType == 1 || displayType == 5 || displayType == 25;
}

}  // namespace vms_common::kova_core_types

namespace vms_common::kova_core {

namespace {

// Audio code of payload types 1..34 (index = payload type - 1).
constexpr std::array<int, 34> kAudioCodeOfPayload = {2,  18, 3,  4,  5,  6,  7,  8,  20, 9,  10, 11,
                                                     12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 27,
                                                     28, 29, 30, 31, 32, 17, 19, 33, 34, 35};

// The text after the path's last "/" or "\"; after a drive ("C:name") the text after the colon.
std::string fileNamePart(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string::npos) {
        return path.substr(slash + 1);
    }
    // Reached only without a slash of either kind: "C:dir\a.bin" has already given "a.bin", while
    // "C:a.bin" gives "a.bin" here.
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(2);
    }
    return path;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool isValidIpAddress(const std::string& text, bool multicast)
{
    if (text.empty() || text == "0.0.0.0" || text == "255.255.255.255") {
        return false;
    }
    kova::StringList pieces;
    kova::splitToStringList(text, pieces, ".");
    if (pieces.count() != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        // The default lies above both ranges, so a piece that is not a number fails the range
        // check below without a test of its own.
        const unsigned value = kova::strToUIntDef(pieces.lines[static_cast<size_t>(i)], 4294967295u);
        const bool inRange = (multicast && i == 0) ? (value >= 224 && value <= 239) : value <= 255;
        if (!inRange) {
            return false;
        }
    }
    return true;
}

uint32_t ipToHostOrder(const std::string& text)
{
    // inet_addr answers INADDR_NONE (all bits set) for a text it cannot parse, which stays 4294967295.
    return ntohl(inet_addr(text.c_str()));
}

std::string ipText(uint32_t networkOrderAddress)
{
    in_addr address{};
    address.s_addr = networkOrderAddress;
    char buffer[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, buffer, sizeof buffer) == nullptr) {
        return std::string();
    }
    return buffer;
}

std::optional<uint64_t> parseDecimalUInt64(const std::string& text)
{
    const std::string_view digits = kova::trim(std::string_view(text));
    if (digits.empty() || !isDigit(digits.front())) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: "18446744073709551616" sets the out-of-range error, while "12a"
    // parses as 12 without an error and is caught only because the end stops at the "a".
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

int audioPayloadType(int code)
{
    // The table holds each code from 2 to 35 once, so the first match is the only one and
    // audioCode reverses it: code 20 sits at index 8 and gives payload type 9, and audioCode(9)
    // gives 20.
    for (size_t i = 0; i < kAudioCodeOfPayload.size(); ++i) {
        if (kAudioCodeOfPayload[i] == code) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int audioCode(int payloadType)
{
    if (payloadType == 0) {
        return 0;
    }
    if (payloadType < 1 || payloadType > static_cast<int>(kAudioCodeOfPayload.size())) {
        return -1;
    }
    return kAudioCodeOfPayload[static_cast<size_t>(payloadType - 1)];
}

void toQtTimeFormat(std::string& format)
{
    kova::stringReplaceInPlace(format, "tt", "AP", true);
}

std::string mapToText(const std::map<std::string, std::string>& values)
{
    std::string text;
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) {
            text += ';';
        }
        first = false;
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

bool sameMajorMinor(const std::string& a, const std::string& b)
{
    // "4.10.2" and "4.10" both reduce to "4.10" and match; "4.1" stays whole and does not match
    // them.
    const auto majorMinor = [](const std::string& text) {
        const auto first = text.find('.');
        if (first == std::string::npos) {
            return text;
        }
        const auto second = text.find('.', first + 1);
        return second == std::string::npos ? text : text.substr(0, second);
    };
    return majorMinor(a) == majorMinor(b);
}

bool isIsoDateText(const std::string& text)
{
    if (text.size() != 10) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the shape counts: "2024-13-99" passes, "2024-1-099" fails at index 6.
        const bool ok = (i == 4 || i == 7) ? text[i] == '-' : isDigit(text[i]);
        if (!ok) {
            return false;
        }
    }
    return true;
}

uint64_t randomId64()
{
    RandomGenerator random;
    uint64_t id = 0;
    for (int i = 0; i < 4; ++i) {
        // Earlier draws move up 16 bits each time, so the draws 1, 2, 3, 4 give
        // 0x0001000200030004.
        id = (id << 16) | random.range(0, 65535);
    }
    return id;
}

void appendFormFilePart(TRyxMemoryStream& stream, const std::string& fieldName, const std::string& filePath,
                        const std::string& contentType)
{
    std::string header = "--";
    header += kFormBoundary;
    header += "\r\nContent-Disposition: form-data; name=\"" + fieldName + "\"; filename=\"" + fileNamePart(filePath) +
              "\"\r\n";
    header += "Content-Type: " + contentType + "\r\n\r\n";
    // Moves to the end first, so the part is appended wherever the caller left the stream position
    // and earlier content is not overwritten.
    stream.seek(stream.size());
    stream.write(header.data(), static_cast<int>(header.size()));
    stream.writeFromFile(filePath);
    // The "--" after the boundary ends the whole multipart body, so a further part written after
    // it would not belong to the body.
    const std::string closing = std::string("\r\n--") + kFormBoundary + "--\r\n";
    stream.write(closing.data(), static_cast<int>(closing.size()));
}

}  // namespace vms_common::kova_core
