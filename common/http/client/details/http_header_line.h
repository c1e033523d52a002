// How one received header line is read: a status line gives the status, any other line a (name, value)
// pair. Shared by the libcurl client's header callback and its fuzz target.
#pragma once

#include "common/http/client/http_request.h"

#include <string_view>

namespace vms_common::http::client::details {

struct HeaderLine {
    bool isStatusLine = false;
    int32_t status = 0;  // of a status line; 0 when its code is no number of at most three digits
    HeaderPair pair;  // of any other line
};

// The line with or without its CR LF (a bare LF too). "HTTP/1." or "HTTP/2" opens a status line whose
// code sits between the first and second blank; other lines split at the first ':' with the blanks after
// it skipped; a line without ':' is a pair with an empty name and the line as value.
HeaderLine parseHeaderLine(std::string_view line);

// Case-insensitive (ASCII) prefix test.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// A decimal number of at most 18 digits and nothing else.
bool parseDecimal(std::string_view text, uint64_t& value);

}  // namespace vms_common::http::client::details
