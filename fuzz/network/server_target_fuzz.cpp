// Random bytes through the three request parsers and the server's target step. The target step never
// accepts a target that holds ".." raw or decoded, and what it accepts has a path that starts with '/'.
#include "common/network/http_server/http_server_target.h"
#include "common/network/uri/uri_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    vms_common::uri::Request url;
    vms_common::uri::parseUrl(text, url);
    vms_common::uri::Request head;
    const vms_common::uri::ParseResult result = vms_common::uri::parseRequest(text, head);
    if (result.code != 0 && result.code != -1) {
        std::abort();
    }
    vms_common::uri::Authorization authorization;
    vms_common::uri::parseAuthorization(text, authorization);

    vms_common::uri::Request request;
    if (vms_common::http::server::requestFromTarget(text, "127.0.0.1", request)) {
        if (text.find("..") != std::string::npos ||
            vms_common::http::server::decodeTarget(text).find("..") != std::string::npos || request.path.empty() ||
            request.path.front() != '/') {
            std::abort();
        }
    }
    return 0;
}
