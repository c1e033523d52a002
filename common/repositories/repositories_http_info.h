// Named HTTP endpoints of the REST unit of work: which scheme, host and port a family of REST collections
// is reached at, and the URL of a path at such an endpoint.
//
//   HttpInfoMap endpoints;
//   endpoints.set("httpInfo", HttpInfo("https", "users.local", 443));
//   toUrl(endpoints.get("httpInfo"), "edge/requests");   // "https://users.local:443/edge/requests"
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vms_common::unit_of_work {

struct HttpInfo {
    HttpInfo() = default;
    HttpInfo(std::string schemeText, std::string hostText, uint16_t portNumber)
        : scheme(std::move(schemeText)), host(std::move(hostText)), port(portNumber)
    {
    }

    std::string scheme;
    std::string host;
    uint16_t port = 0;  // 0: not given
};

// The URL of path at the endpoint, composed by the REST URL builder: an empty scheme or host leaves the
// builder's own, a port of 0 writes none, the path gets its leading "/" and loses one trailing "/".
std::string toUrl(const HttpInfo& info, const std::string& path);

// Endpoint records by name, in byte-wise name order.
class HttpInfoMap {
public:
    // A copy of the record, or an empty one (empty texts, port 0) when none has that key.
    HttpInfo get(const std::string& key) const;
    // Replaces an earlier record of the key whole.
    void set(const std::string& key, const HttpInfo& record);
    void remove(const std::string& key);
    void clear();
    size_t size() const { return records_.size(); }

private:
    std::map<std::string, HttpInfo> records_;
};

}  // namespace vms_common::unit_of_work
