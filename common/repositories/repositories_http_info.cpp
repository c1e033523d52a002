#include "common/repositories/repositories_http_info.h"

#include "common/http/client/http_url_builder.h"

namespace vms_common::unit_of_work {

std::string toUrl(const HttpInfo& info, const std::string& path)
{
    return http::client::UrlBuilder().setScheme(info.scheme).setHost(info.host).setPort(info.port).setPath(path).str();
}

HttpInfo HttpInfoMap::get(const std::string& key) const
{
    const auto found = records_.find(key);
    return found == records_.end() ? HttpInfo() : found->second;
}

void HttpInfoMap::set(const std::string& key, const HttpInfo& record)
{
    records_[key] = record;
}

void HttpInfoMap::remove(const std::string& key)
{
    records_.erase(key);
}

void HttpInfoMap::clear()
{
    records_.clear();
}

}  // namespace vms_common::unit_of_work
