// Random bytes as header lines of an HTTP reply, split where the bytes hold line feeds, each read as the
// libcurl client reads it. A status must be a three-digit number at most; a pair never holds its line end.
#include "common/http/client/details/http_header_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vms_common::http::client::details;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        const HeaderLine parsed = parseHeaderLine(line);
        if (parsed.status < 0 || parsed.status > 999) {
            std::abort();
        }
        if (!parsed.isStatusLine) {
            if (parsed.pair.first.size() + parsed.pair.second.size() > line.size() ||
                parsed.pair.first.find(':') != std::string::npos) {
                std::abort();
            }
        }
        if (end == text.size()) {
            break;
        }
        start = end;
    }
    return 0;
}
