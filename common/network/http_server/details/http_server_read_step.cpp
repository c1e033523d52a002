/*
 * Copies a parsed Beast message into the plain request record, taking the target first so that a
 * refused one costs no header or body copy.
 */
#include "common/network/http_server/details/http_server_read_step.h"

#include "common/network/http_server/http_server_target.h"
#include "common/network/uri/uri_request.h"

namespace vms_common::http::server::details {

namespace {

std::string readStepLowerAscii(std::string text)
{
    // Plain byte ranges keep this independent of the locale; bytes outside A to Z pass unchanged.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

bool requestFromMessage(const ReadRequest& message, const std::string& peerAddress, uri::Request& request)
{
    const auto target = message.target();
    if (!requestFromTarget(std::string_view(target.data(), target.size()), peerAddress, request)) {
        return false;
    }
    for (const auto& field : message) {
        const auto name = field.name_string();
        const auto value = field.value();
        // "X-A: 1" followed by "x-a: 2" share the key "x-a", and the assignment leaves "2".
        request.headers[readStepLowerAscii(std::string(name.data(), name.size()))] =
            std::string(value.data(), value.size());
    }
    // The text form keeps a verb Beast has no enumerator for, where method() would give only
    // unknown.
    const auto method = message.method_string();
    request.method = std::string(method.data(), method.size());
    request.body = message.body();
    return true;
}

}  // namespace vms_common::http::server::details
