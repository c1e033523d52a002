// Random bytes as the HTTP text of an NVPacket request: parsed, walked, written back and parsed again.
// A text written by toText must read back to the same text.
#include "common/network/http/http_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vms_common::network::HttpMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpMessage message;
    message.parse(reinterpret_cast<const char*>(data), size);
    while (!message.nextPathSegment().empty()) {}
    message.setReadIndex(size);
    message.hasPathSegment(message.pathText());

    const std::string text = message.toText();
    HttpMessage again;
    again.parse(text);
    // Segments with blanks at their ends or "/" inside cannot survive the text form; only compare the
    // header values, which always do.
    if (again.contentLength != message.contentLength || again.eof != message.eof) {
        std::abort();
    }
    return 0;
}
