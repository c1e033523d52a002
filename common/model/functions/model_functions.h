// Small stateless helpers of the data model: IPv4 address texts, the display-type groups that show
// video, the audio type codes of the recording server against the client's audio payload types, a few
// text helpers and one part of a multipart form body. Every function may be called from any thread.
//
//   isValidIpAddress("239.1.2.3", true);   // true: a multicast group
//   ipToHostOrder("10.0.0.1");             // 167772161; unparsable texts give 4294967295 (sorted last)
//   audioPayloadType(18);                  // 2, and audioCode(2) == 18
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class TRyxMemoryStream;

namespace vms_common::kova_core_types {

// True for the display types that show video: 1 live, 2 playback, 4 target, 5 event live, 6 event
// playback and 25 dewarping.
bool isVideoDisplayType(unsigned int displayType);
// True for the display types that request live streams: 1, 5 and 25.
bool isLiveDisplayType(unsigned int displayType);

}  // namespace vms_common::kova_core_types

namespace vms_common::kova_core {

// The boundary of the multipart form bodies the client builds.
inline constexpr const char* kFormBoundary = "KovaHttpFormBoundaryA1b2C3d4E5f6G7h8";

// Four dot-separated numbers 0..255 ("1.2.3.4." counts as four); "", "0.0.0.0" and "255.255.255.255"
// are invalid. With multicast, the first number must lie in 224..239.
bool isValidIpAddress(const std::string& text, bool multicast);

// The dotted address as a number in host byte order (first number most significant); a text that does
// not parse gives 4294967295. Accepts what the socket library's address parser accepts.
uint32_t ipToHostOrder(const std::string& text);

// The dotted text of an address in network byte order (first number in the lowest byte). Not the
// inverse of ipToHostOrder: convert its result to network order first.
std::string ipText(uint32_t networkOrderAddress);

// An unsigned 64-bit decimal number (a server's unique id) from a text trimmed of blanks: digits only,
// at most 18446744073709551615; nothing for any other text, also the empty one.
std::optional<uint64_t> parseDecimalUInt64(const std::string& text);

// The client's audio payload type for a server audio code; 0 for codes outside 2..35.
int audioPayloadType(int audioCode);
// The server audio code for a payload type: 0 for 0, the table's code for 1..34, -1 for anything else.
int audioCode(int payloadType);

// Replaces every "tt" (left to right, no overlap) by "AP", for Qt's date-time display.
void toQtTimeFormat(std::string& format);

// "key=value" of every entry in key order, joined by ";"; nothing is escaped.
std::string mapToText(const std::map<std::string, std::string>& values);

// True when both texts are equal up to their second "." (a text with fewer dots compares whole).
bool sameMajorMinor(const std::string& a, const std::string& b);

// True for exactly ten characters shaped "dddd-dd-dd" (digits 0-9; month and day not range-checked).
bool isIsoDateText(const std::string& text);

// Four uniform 16-bit draws of a fresh generator, first one most significant. Not for secrets.
uint64_t randomId64();

// Appends one file part of a multipart form body, with the boundary line before it and the closing
// line after it: the stream then holds a body with this one file. A file that cannot be read adds no
// bytes between the header and the closing line.
void appendFormFilePart(TRyxMemoryStream& stream, const std::string& fieldName, const std::string& filePath,
                        const std::string& contentType);

}  // namespace vms_common::kova_core
