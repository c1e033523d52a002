// A small, forgiving URL splitter for the URLs the system handles itself (webhooks, websockets, OpenID
// redirects, camera streams): scheme://[user[:password]@]host[:port][/path][?query]. It never fails and
// decodes nothing except "%20" (a blank) in query values.
//
//   ryx::Url url("https://host:8443/hook?id=7");
//   url.parameters["state"] = operatorText;   // outside text: rebuildQuery encodes it
//   url.rebuildQuery();
//   std::string text = url.toString();         // https://host:8443/hook?id=7&state=...
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace ryx {

class Url {
public:
    Url() = default;
    // parse(text, 0)
    explicit Url(const std::string& text);

    // parse(text, 0)
    void assign(const std::string& text);
    // Replaces every member by the parts of the text; an empty text changes nothing. A port that is not
    // a number gives 0; one outside 1..65535 is logged and taken as no port (the default port).
    void parse(const std::string& text, uint16_t defaultPort);
    // Replaces the parameters by the pieces of the query ("&"-separated "key=value"; "%20" in values
    // becomes a blank; pieces without "=" are ignored; a repeated key keeps the last value). The query
    // text is not touched.
    void parseQuery(const std::string& queryText);
    // Replaces the query by "key=value" of each parameter in key order, joined with "&"; nothing when
    // there are no parameters. Characters that would end or split a key or value ("&", "=", "#",
    // blanks, controls, non-ASCII...) are percent-encoded; "%" is kept, so encoded texts stay as they are.
    void rebuildQuery();

    // scheme "://" [user ":" password "@" when both are set] host [":" port when not 0] path ["?" query]
    std::string toString() const;
    // path, then "?" and the query when it is not empty.
    void writePathAndQuery(std::ostream& out) const;
    std::string pathAndQuery() const;

    std::string scheme;  // lower case, without "://"
    std::string host;  // as written ("[...]" kept for IPv6 literals)
    uint16_t port = 0;  // 0 when the text has none
    std::string path;  // from the first "/" of the path on
    std::string query;  // after the first "?", without it
    std::string user;
    std::string password;
    std::map<std::string, std::string> parameters;
};

}  // namespace ryx
