#include "common/network/http_server/http_server_target.h"

#include "common/network/uri/uri_request.h"

#include <map>

namespace vms_common::http::server {

namespace {

int targetHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string targetLowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// "&amp;" becomes "&", scanning on after each replacement (so "&amp;amp;" becomes "&amp;"): links that
// went through an HTML page arrive with their separators escaped.
std::string targetUnescapeAmpersands(std::string text)
{
    size_t pos = 0;
    while ((pos = text.find("&amp;", pos)) != std::string::npos) {
        text.replace(pos, 5, "&");
        ++pos;
    }
    return text;
}

// The query items of the raw target in the order sent, each key and value decoded after the split, so
// that of two keys that decode alike the later one wins. Items without '=' have the value "true"; an
// empty remainder after '?' or a final '&' adds nothing.
void targetDecodeQuery(std::string_view target, std::map<std::string, std::string>& query)
{
    const size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return;
    }
    const size_t hash = target.find('#', question + 1);
    const std::string_view text =
        target.substr(question + 1, (hash == std::string_view::npos ? target.size() : hash) - question - 1);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('&', start);
        const bool last = end == std::string_view::npos;
        const std::string_view item = text.substr(start, last ? std::string_view::npos : end - start);
        if (!(last && item.empty())) {
            const size_t equals = item.find('=');
            const std::string key(item.substr(0, equals));
            query[targetLowerAscii(decodeTarget(key))] =
                equals == std::string_view::npos ? std::string("true") : decodeTarget(item.substr(equals + 1));
        }
        if (last) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace

std::string decodeTarget(std::string_view text, std::size_t* consumed)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                break;
            }
            const int high = targetHexDigit(text[i + 1]);
            const int low = targetHexDigit(text[i + 2]);
            if (high < 0 || low < 0) {
                break;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 3;
        } else {
            out.push_back(c == '+' ? ' ' : c);
            ++i;
        }
    }
    if (consumed != nullptr) {
        *consumed = i;
    }
    return out;
}

bool requestFromTarget(std::string_view target, const std::string& peerAddress, uri::Request& request)
{
    if (target.empty() || target.front() != '/' || target.find("..") != std::string_view::npos) {
        return false;
    }
    size_t consumed = 0;
    if (decodeTarget(target, &consumed).find("..") != std::string::npos) {
        return false;
    }
    // Split the raw text first; the peer address is set afterwards rather than parsed, since a local
    // socket's peer path may itself hold '/' or '?'.
    const std::string rawTarget = targetUnescapeAmpersands(std::string(target.substr(0, consumed)));
    uri::Request raw;
    uri::parseUrl("http://h" + rawTarget, raw);
    request.scheme = "http";
    request.host = peerAddress;
    request.port = 0;
    request.path = decodeTarget(raw.path);
    request.fragment = decodeTarget(raw.fragment);
    targetDecodeQuery(rawTarget, request.query);
    return true;
}

}  // namespace vms_common::http::server
