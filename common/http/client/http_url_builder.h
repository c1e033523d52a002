// Composes the URL texts of REST calls: an absolute URL from scheme, host, port and path, or only a query
// of paging, ordering, filters and expanded relations. Query names and values are percent-encoded; path
// parts are taken as given.
//
//   UrlBuilder().setScheme("https").setHost(host).setPort(443).setPath("/authentication/v1/basic").str();
//       // "https://host:443/authentication/v1/basic"
//   UrlBuilder url;
//   url.page(0, 10000).filter("name", "jo", UrlBuilder::Contains).expand("roles");
//   url.str();   // "?offset=0&limit=10000&name=%2Ajo%2A&expand=roles"
//
// A builder lives on the stack for one composition.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace vms_common::http::client {

class UrlBuilder {
public:
    enum FilterMatch : int32_t { Exact = 0, EndsWith = 1, StartsWith = 2, Contains = 3 };

    UrlBuilder() = default;
    UrlBuilder(const UrlBuilder&) = delete;
    UrlBuilder& operator=(const UrlBuilder&) = delete;

    // Empty texts keep the earlier value. A url replaces scheme, user, host, port, service and path.
    UrlBuilder& setUrl(const std::string& text);
    UrlBuilder& setScheme(std::string_view text);
    UrlBuilder& setUser(const std::string& text);
    UrlBuilder& setPassword(const std::string& text);
    UrlBuilder& setHost(const std::string& text);
    // 0 writes no port.
    UrlBuilder& setPort(uint16_t value);
    // "/" + name + "/v" + version.
    UrlBuilder& setService(uint16_t version, const std::string& name);
    // With a leading "/" and without one trailing "/" ("/" itself stays); empty clears the path.
    UrlBuilder& setPath(const std::string& text);
    // "/" + text when not empty; neither trimmed nor escaped (a resource may hold several segments).
    UrlBuilder& setResource(const std::string& text);
    // "/" + the percent-encoded text when not empty: one segment.
    UrlBuilder& setId(const std::string& text);
    // "offset=...&limit=..." replacing an earlier paging; a limit of 0 changes nothing.
    UrlBuilder& page(int32_t offset, int32_t limit);
    // Adds a field to "orderBy="; a descending field is sent as "name%20desc".
    UrlBuilder& orderBy(const std::string& field, bool descending);
    // Adds name=value to the filters, the value wildcarded by the match ("*" sent as %2A).
    UrlBuilder& filter(const std::string& name, const std::string& value, FilterMatch match);
    // Adds a name to "expand=".
    UrlBuilder& expand(const std::string& name);

    std::string str() const;

private:
    std::string url_;
    std::string scheme_;
    std::string user_;
    std::string password_;
    std::string host_;
    uint16_t port_ = 0;
    std::string service_;
    std::string path_;
    std::string resource_;
    std::string id_;
    std::ostringstream paging_;
    std::ostringstream ordering_;
    std::ostringstream filters_;
    std::ostringstream expansions_;
};

}  // namespace vms_common::http::client
