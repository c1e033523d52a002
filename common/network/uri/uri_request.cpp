/*
 * Turns URLs, raw request heads and authentication header values into records by scanning the text
 * once from left to right. parseRequest cuts the request line out of the head and passes its
 * target to parseUrl, which hands the text between '?' and '#' to uriParseQuery. Each piece is
 * stored in the caller's record as soon as it is found, so a parse that stops early keeps what it
 * has read so far. Nothing is kept between calls.
 */
#include "common/network/uri/uri_request.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vms_common::uri {

namespace {

// Changes 'A' to 'Z' only, whatever the C locale, so the bytes of UTF-8 characters in a key pass
// unchanged.
std::string uriLowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Decimal conversion as the C library's: leading blanks and a sign accepted, stops at the first
// non-digit; nothing readable or a value outside int gives 0. The result keeps its low 16 bits.
uint16_t uriPortValue(const std::string& text)
{
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise make a
    // good port read as 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The INT_MIN and INT_MAX tests matter where long is wider than int; ERANGE covers values
    // outside long itself. "8080x" gives 8080, "70000" gives 70000 - 65536 = 4464, "-1" gives
    // 65535, and "x" gives 0.
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return 0;
    }
    return static_cast<uint16_t>(static_cast<int>(value));
}

// Adds to the map without clearing it. "Code=AbC&&x&" stores "code" = "AbC", the empty key =
// "true" and "x" = "true"; the final '&' adds nothing.
void uriParseQuery(std::string_view query, std::map<std::string, std::string>& out)
{
    size_t start = 0;
    // start equals the size after a final '&' or for an empty query. substr accepts that position
    // and yields an empty item, and the loop then leaves through the test of last.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = query.size();
        }
        const std::string_view item = query.substr(start, end - start);
        // An empty remainder (after '?' or a final '&') adds nothing; an empty item between two '&'
        // is the empty key.
        if (!(last && item.empty())) {
            const size_t equals = item.find('=');
            if (equals == std::string_view::npos) {
                out[uriLowerAscii(std::string(item))] = "true";
            } else {
                // Only the key is lowered. "A=b=C" gives key "a" and value "b=C", since later '='
                // signs belong to the value.
                out[uriLowerAscii(std::string(item.substr(0, equals)))] = std::string(item.substr(equals + 1));
            }
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
}

}  // namespace

// Every exit returns code 0. A text that ends early leaves the members of its later parts as the
// caller passed them.
ParseResult parseUrl(const std::string& url, Request& request)
{
    const std::string_view text(url);
    size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) {
        return {};
    }
    const size_t colon = text.find(':', pos);
    if (colon == std::string_view::npos) {
        return {};
    }
    request.scheme = std::string(text.substr(pos, colon - pos));
    const size_t slashes = text.find("//", colon + 1);
    if (slashes == std::string_view::npos) {
        return {};
    }
    const size_t authority = slashes + 2;
    const size_t hostEnd = text.find_first_of(":/", authority);
    if (hostEnd == std::string_view::npos) {
        request.host = std::string(text.substr(authority));
        return {};
    }
    request.host = std::string(text.substr(authority, hostEnd - authority));
    // Without a port the path starts at the delimiter itself, so it keeps its leading '/'.
    size_t pathStart = hostEnd;
    if (text[hostEnd] == ':') {
        pathStart = text.find('/', hostEnd + 1);
        // The port text ends before the next '/' or at the end of the URL; in the latter case
        // there is no path to read and parsing ends.
        const size_t portEnd = pathStart == std::string_view::npos ? text.size() : pathStart;
        request.port = uriPortValue(std::string(text.substr(hostEnd + 1, portEnd - hostEnd - 1)));
        if (pathStart == std::string_view::npos) {
            return {};
        }
    }
    const size_t question = text.find('?', pathStart);
    if (question == std::string_view::npos) {
        request.path = std::string(text.substr(pathStart));
        return {};
    }
    request.path = std::string(text.substr(pathStart, question - pathStart));
    // For a path part "/a?x=1#top", question is at 2 and hash at 6, so the query is the 6 - 2 - 1
    // = 3 characters "x=1" and the fragment is "top".
    const size_t hash = text.find('#', question + 1);
    const size_t queryEnd = hash == std::string_view::npos ? text.size() : hash;
    uriParseQuery(text.substr(question + 1, queryEnd - question - 1), request.query);
    if (hash != std::string_view::npos) {
        request.fragment = std::string(text.substr(hash + 1));
    }
    return {};
}

ParseResult parseRequest(std::string_view head, Request& request)
{
    // Offsets count from the start of head, skipped leading blanks included. Members filled before
    // the failure stay filled.
    const auto bareLf = [](size_t offset) {
        return ParseResult{-1, "Bad request, expecting \\r, got \\n at char: " + std::to_string(offset)};
    };
    size_t pos = head.find_first_not_of(' ');
    if (pos == std::string_view::npos) {
        return {};
    }
    // The request line: method, target and version, each up to its delimiter, none past the line's end.
    size_t lineEnd = head.find('\n', pos);
    const size_t lineLimit = lineEnd == std::string_view::npos ? head.size() : lineEnd;
    const bool lineHasCr = lineEnd != std::string_view::npos && lineEnd > 0 && head[lineEnd - 1] == '\r';
    const size_t contentEnd = lineHasCr ? lineLimit - 1 : lineLimit;
    const std::string_view line = head.substr(pos, contentEnd - pos);
    const size_t methodEnd = line.find(' ');
    // Without a blank, methodEnd is npos and the whole line becomes the method.
    request.method = std::string(line.substr(0, methodEnd));
    if (methodEnd != std::string_view::npos) {
        const size_t targetEnd = line.find(' ', methodEnd + 1);
        // The result can be dropped because parseUrl has no failing exit.
        parseUrl(
            std::string(line.substr(methodEnd + 1, targetEnd == std::string_view::npos ? std::string_view::npos
                                                                                       : targetEnd - methodEnd - 1)),
            request);
        // Tested after the target and before the version, so a line ended by a bare LF still
        // leaves its method and target in the record, but no version.
        if (lineEnd != std::string_view::npos && !lineHasCr) {
            return bareLf(lineEnd);
        }
        if (targetEnd != std::string_view::npos) {
            request.version = std::string(line.substr(targetEnd + 1));
        }
    }
    if (lineEnd == std::string_view::npos) {
        return {};
    }
    // Catches the bare LF of a line without any blank, which skipped the block above.
    if (!lineHasCr) {
        return bareLf(lineEnd);
    }
    pos = lineEnd + 1;
    while (pos < head.size()) {
        lineEnd = head.find('\n', pos);
        // An LF in first position has no CR of its own line before it, so it counts as bare too.
        if (lineEnd != std::string_view::npos && (lineEnd == pos || head[lineEnd - 1] != '\r')) {
            return bareLf(lineEnd);
        }
        const size_t end = lineEnd == std::string_view::npos ? head.size() : lineEnd - 1;
        const std::string_view header = head.substr(pos, end - pos);
        // "\r\n" alone puts end at pos and gives an empty header: the head ends here and whatever
        // follows is left unread.
        if (header.empty()) {
            break;
        }
        const size_t colon = header.find(':');
        if (colon != std::string_view::npos) {
            size_t valueStart = colon + 1;
            // Skips one blank at most; further blanks stay part of the value. A line without a
            // colon is passed over.
            if (valueStart < header.size() && header[valueStart] == ' ') {
                ++valueStart;
            }
            // A repeated name replaces the earlier value, while names that differ in case are
            // separate entries.
            request.headers[std::string(header.substr(0, colon))] = std::string(header.substr(valueStart));
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        pos = lineEnd + 1;
    }
    return {};
}

// In Digest realm="a", nonce="b" the first round finds '=' at 12, the quotes at 13 and 15 and the
// comma at 16, and goes on at 18, the 'n' of nonce. A parameter lacking '=' or a quote ends the
// loop with the earlier ones kept.
ParseResult parseAuthorization(std::string_view value, Authorization& authorization)
{
    size_t pos = value.find_first_not_of(' ');
    if (pos == std::string_view::npos) {
        return {};
    }
    const size_t schemeEnd = value.find(' ', pos);
    if (schemeEnd == std::string_view::npos) {
        return {};
    }
    authorization.scheme = std::string(value.substr(pos, schemeEnd - pos));
    pos = value.find_first_not_of(' ', schemeEnd);
    while (pos != std::string_view::npos && pos < value.size()) {
        const size_t equals = value.find('=', pos);
        if (equals == std::string_view::npos) {
            break;
        }
        const size_t open = value.find('"', equals + 1);
        if (open == std::string_view::npos) {
            break;
        }
        const size_t close = value.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        authorization.parameters[std::string(value.substr(pos, equals - pos))] =
            std::string(value.substr(open + 1, close - open - 1));
        // Searching behind the closing quote keeps a comma inside a value, as in
        // qop="auth,auth-int", from splitting it.
        const size_t comma = value.find(',', close + 1);
        if (comma == std::string_view::npos) {
            break;
        }
        // Steps over the comma and the one blank that must follow it; the loop condition handles a
        // position at or past the end.
        pos = comma + 2;
    }
    return {};
}

}  // namespace vms_common::uri
