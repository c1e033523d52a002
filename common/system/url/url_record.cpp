#include "common/system/url/url_record.h"

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <sstream>

namespace ryx {

namespace {

constexpr size_t npos = std::string::npos;

// Bytes that may stand in a query key or value as they are. "%" stays, so percent-encoded texts are
// not encoded twice; "&", "=", "#" and blanks would change the query's structure.
bool keptInQuery(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    if (c >= '0' && c <= '9') {
        return true;
    }
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '%':
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case ':':
    case '@':
    case '/':
    case '?':
        return true;
    default:
        return false;
    }
}

std::string encodeQueryPart(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keptInQuery(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

}  // namespace

Url::Url(const std::string& text)
{
    parse(text, 0);
}

void Url::assign(const std::string& text)
{
    parse(text, 0);
}

void Url::parse(const std::string& text, uint16_t defaultPort)
{
    if (text.empty()) {
        return;
    }
    scheme.clear();
    host.clear();
    path.clear();
    query.clear();
    user.clear();
    password.clear();
    parameters.clear();
    port = defaultPort;

    // The scheme ends at the first "://" unless a path or query has begun before it.
    size_t authority = 0;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != npos && text.find_first_of("/?") >= schemeEnd) {
        scheme = kova::lowerCase(text.substr(0, schemeEnd));
        authority = schemeEnd + 3;
    }
    // The authority ends at the path or the query; "@" and ":" after it belong to them.
    size_t authorityEnd = text.find_first_of("/?", authority);
    if (authorityEnd == npos) {
        authorityEnd = text.size();
    }

    size_t hostStart = authority;
    const size_t at = text.find('@', authority);
    if (at != npos && at < authorityEnd) {
        const std::string userInfo = text.substr(authority, at - authority);
        const size_t colon = userInfo.find(':');
        user = userInfo.substr(0, colon);
        if (colon != npos) {
            password = userInfo.substr(colon + 1);
        }
        hostStart = at + 1;
    }

    size_t portColon = npos;
    const size_t bracket = text[hostStart] == '[' ? text.find(']', hostStart) : npos;
    if (bracket != npos && bracket < authorityEnd) {
        // IPv6 literal: its colons are not the port's.
        if (bracket + 1 < authorityEnd && text[bracket + 1] == ':') {
            portColon = bracket + 1;
        }
    } else {
        portColon = text.find(':', hostStart);
        if (portColon >= authorityEnd) {
            portColon = npos;
        }
    }
    if (portColon != npos) {
        host = text.substr(hostStart, portColon - hostStart);
        const std::string portText = text.substr(portColon + 1, authorityEnd - portColon - 1);
        const int value = kova::strToIntDef(portText, 0);
        if (value >= 1 && value <= 65535) {
            port = static_cast<uint16_t>(value);
        } else if (value == 0) {
            port = 0;  // not a number, or written as 0
        } else {
            port = defaultPort;
            vms_common::logger::Logger::instance().warningf("%s: port '%.16s' out of range, taken as no port",
                                                            "ryx::Url::parse", portText.c_str());
        }
    } else {
        host = text.substr(hostStart, authorityEnd - hostStart);
    }

    const size_t questionMark = text.find('?', authorityEnd);
    if (authorityEnd < text.size() && text[authorityEnd] == '/') {
        path = text.substr(authorityEnd, questionMark == npos ? npos : questionMark - authorityEnd);
    }
    if (questionMark != npos) {
        query = text.substr(questionMark + 1);
        parseQuery(query);
    }
}

void Url::parseQuery(const std::string& queryText)
{
    parameters.clear();
    for (const std::string& piece : kova::splitString(queryText, "&", true)) {
        const std::vector<std::string> parts = kova::splitString(piece, "=", true);
        if (parts.size() < 2) {
            continue;
        }
        parameters[parts[0]] = kova::stringReplace(parts[1], "%20", " ", true);
    }
}

void Url::rebuildQuery()
{
    if (parameters.empty()) {
        return;
    }
    std::string text;
    for (const auto& [key, value] : parameters) {
        if (!text.empty()) {
            text += '&';
        }
        text += encodeQueryPart(key);
        text += '=';
        text += encodeQueryPart(value);
    }
    query = std::move(text);
}

std::string Url::toString() const
{
    std::string text = scheme + "://";
    if (!user.empty() && !password.empty()) {
        text += user + ":" + password + "@";
    }
    text += host;
    if (port != 0) {
        text += ":" + std::to_string(port);
    }
    text += pathAndQuery();
    return text;
}

void Url::writePathAndQuery(std::ostream& out) const
{
    out << pathAndQuery();
}

std::string Url::pathAndQuery() const
{
    return query.empty() ? path : path + "?" + query;
}

}  // namespace ryx
