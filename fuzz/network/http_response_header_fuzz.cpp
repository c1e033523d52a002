// Random bytes as a reply header that arrives in pieces: the first byte picks a step, and the parser
// scans every growing prefix as the RTSP and HTTP clients do after each receive. Whatever it reports must
// lie inside the bytes it was given.
#include "common/network/http/http_response_header_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using vms_common::network::ResponseHeaderParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20) {
        return 0;
    }
    const std::size_t step = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);

    ResponseHeaderParser parser;
    parser.setProtocol((data[0] & 1) ? "RTSP" : "HTTP");
    parser.reset();
    for (int n = 0;; n = std::min(length, n + static_cast<int>(step))) {
        if (!parser.parse(text, n)) {
            break;
        }
        if (parser.isComplete() && (parser.headerLength() > n || parser.headerLength() < 2)) {
            std::abort();
        }
        if (parser.statusCode() < 0 || parser.statusCode() > 999) {
            std::abort();
        }
        if (n == length) {
            break;
        }
    }
    return 0;
}
