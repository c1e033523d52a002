// How texts from outside enter log lines. The process logger (logger.h) escapes control characters in
// every text before a sink sees it, whoever logs: CR as "\r", LF as "\n", TAB as "\t", the other bytes
// below 0x20 and DEL as "\x1b"-style hex, so that a value from outside can never start a line of its own
// or steer a terminal. A value from outside that may be long goes into a line through outsideValue(),
// which cuts it, so that a peer cannot rotate the operator's logs away with one long name.
//
//   logger.warningf("API: authentication of '%s' failed", vms_common::logger::outsideValue(user).c_str());
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vms_common::logger {

// The longest part of an outside value that outsideValue() keeps.
constexpr std::size_t kOutsideValueLimit = 256;

// A value from outside (a peer's user name, a text it sent) for a log line: the first limit bytes, cut
// before a UTF-8 sequence that would not fit, followed by "...(<size> bytes)" when it was longer.
std::string outsideValue(std::string_view text, std::size_t limit = kOutsideValueLimit);

// The text with its control characters escaped as every log line has them.
std::string escapeControlCharacters(std::string_view text);

}  // namespace vms_common::logger
