// A received HTTP request as the embedded server hands it to its request handler, and the three text
// parsers that fill such records:
//
//   Request request;
//   parseUrl("http://127.0.0.1/authorized?Code=AbC&state=XyZ", request);
//   request.path;            // "/authorized"
//   request.query["code"];   // "AbC" (keys are lower case, values as written)
//
// The parsers only assign what they find and never clear other members, so callers pass fresh records.
// parseUrl and parseAuthorization never fail; parseRequest fails only on a line ended by a bare LF.
// None of them decodes percent escapes: the server decodes the target's pieces itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vms_common::uri {

class Request {
public:
    virtual ~Request() = default;

    std::string method;
    std::string scheme;
    std::string host;
    uint16_t port = 0;
    std::string path;
    std::string fragment;
    std::string version;
    std::map<std::string, std::string> headers;
    std::string body;
    std::map<std::string, std::string> query;
};

struct ParseResult {
    int code = 0;  // 0 success, -1 failure
    std::string message;
};

struct Authorization {
    std::string scheme;
    std::unordered_map<std::string, std::string> parameters;
};

// scheme "://" host [":" port] path ["?" query] ["#" fragment]. A host runs to ':' or '/' only, so
// "http://h?x=1" has the host "h?x=1". The port is the decimal value truncated to 16 bits, 0 when
// unreadable. Query items split at '&', keys at their first '='; an item without '=' has the value
// "true"; a later key replaces an earlier one.
ParseResult parseUrl(const std::string& url, Request& request);

// The head of a raw HTTP/1.x request: request line (its target through parseUrl) and header lines up to
// the empty line; the body is not read. Header names keep their case.
ParseResult parseRequest(std::string_view head, Request& request);

// An authentication header value: scheme, then name="value" parameters separated by ", ".
ParseResult parseAuthorization(std::string_view value, Authorization& authorization);

}  // namespace vms_common::uri
