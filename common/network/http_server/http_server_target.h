// How the embedded HTTP server turns a received request target into the request record it hands to its
// handler. The query is split at its raw '&' and '=' before each key and value is decoded, so an encoded
// separator ("%26", "%3D") stays data of its item:
//
//   Request request;
//   requestFromTarget("/authorized?code=a%26b&state=XyZ", "127.0.0.1", request);
//   // path "/authorized", query code = "a&b", state = "XyZ", host "127.0.0.1"
//
// A target that is empty, not in absolute-path form or holds ".." before or after decoding is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vms_common::uri {
class Request;
}

namespace vms_common::http::server {

// Percent escapes ("%" and two hex digits) become their byte and '+' a space. Decoding stops at an
// escape that is cut short or not hexadecimal and drops the rest; *consumed (when given) receives how
// many characters of the text were decoded.
std::string decodeTarget(std::string_view text, std::size_t* consumed = nullptr);

// Fills scheme ("http"), host (the peer's address text), path, query (keys in lower case) and fragment
// from the target. False, with the record untouched, for a target the server answers with 400.
bool requestFromTarget(std::string_view target, const std::string& peerAddress, uri::Request& request);

}  // namespace vms_common::http::server
