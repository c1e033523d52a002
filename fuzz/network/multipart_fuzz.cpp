// Random bytes as a pushed multipart response: the first bytes choose a piece size and whether the body
// goes out chunked; the rest is a part stream after a fixed response head. Parts must lie inside what was
// fed, and whatever the bytes, the parser's memory stays bounded.
#include "common/network/http/http_multipart.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using vms_common::network::MultipartHttp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 97;
    const bool chunked = (data[1] & 1) != 0;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

    std::string stream = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n";
    if (chunked) {
        // The body as it comes, framing included: bad chunk sizes are part of what is tested.
        stream += "Transfer-Encoding: chunked\r\n\r\n" + body;
    } else if ((data[1] & 2) != 0) {
        stream = body;  // a response head of its own
    } else {
        stream += "\r\n" + body;
    }

    std::size_t delivered = 0;
    MultipartHttp parser;
    parser.setPartHandler([&](const std::string&, const kova::StringList&, const char* part, int length) {
        if (length <= 0 || static_cast<std::size_t>(length) > MultipartHttp::kMaxPartSize) {
            std::abort();
        }
        delivered += static_cast<std::size_t>(length);
        volatile char first = part[0];
        volatile char last = part[length - 1];
        (void)first;
        (void)last;
    });
    parser.setChunkHandler([](const char*, int length) {
        if (length < 0) {
            std::abort();
        }
    });
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t n = std::min(piece, stream.size() - at);
        parser.feed(stream.data() + at, static_cast<int>(n));
    }
    if (delivered > stream.size()) {
        std::abort();
    }
    return 0;
}
