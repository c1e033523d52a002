#include "common/http/client/http_url_builder.h"

#include "common/http/client/http_request.h"

namespace vms_common::http::client {

namespace {

bool urlBuilderHasText(const std::ostringstream& stream)
{
    return !stream.str().empty();
}

}  // namespace

UrlBuilder& UrlBuilder::setUrl(const std::string& text)
{
    if (!text.empty()) {
        url_ = text;
    }
    return *this;
}

UrlBuilder& UrlBuilder::setScheme(std::string_view text)
{
    if (!text.empty()) {
        scheme_ = std::string(text);
    }
    return *this;
}

UrlBuilder& UrlBuilder::setUser(const std::string& text)
{
    if (!text.empty()) {
        user_ = text;
    }
    return *this;
}

UrlBuilder& UrlBuilder::setPassword(const std::string& text)
{
    if (!text.empty()) {
        password_ = text;
    }
    return *this;
}

UrlBuilder& UrlBuilder::setHost(const std::string& text)
{
    if (!text.empty()) {
        host_ = text;
    }
    return *this;
}

UrlBuilder& UrlBuilder::setPort(uint16_t value)
{
    port_ = value;
    return *this;
}

UrlBuilder& UrlBuilder::setService(uint16_t version, const std::string& name)
{
    service_ = "/" + name + "/v" + std::to_string(version);
    return *this;
}

UrlBuilder& UrlBuilder::setPath(const std::string& text)
{
    path_.clear();
    if (text.empty()) {
        return *this;
    }
    if (text.front() != '/') {
        path_ = "/";
    }
    path_ += text;
    if (path_.size() > 1 && path_.back() == '/') {
        path_.pop_back();
    }
    return *this;
}

UrlBuilder& UrlBuilder::setResource(const std::string& text)
{
    if (!text.empty()) {
        resource_ = "/" + text;
    }
    return *this;
}

UrlBuilder& UrlBuilder::setId(const std::string& text)
{
    // An id often comes from a peer: as one encoded segment it can never add segments or a query.
    if (!text.empty()) {
        id_ = "/" + urlEncode(text);
    }
    return *this;
}

UrlBuilder& UrlBuilder::page(int32_t offset, int32_t limit)
{
    if (limit != 0) {
        paging_.str(std::string());
        paging_ << "offset=" << std::to_string(offset) << "&limit=" << std::to_string(limit);
    }
    return *this;
}

UrlBuilder& UrlBuilder::orderBy(const std::string& field, bool descending)
{
    if (field.empty()) {
        return *this;
    }
    ordering_ << (urlBuilderHasText(ordering_) ? "," : "orderBy=") << urlEncode(field);
    if (descending) {
        ordering_ << urlEncode(" desc");
    }
    return *this;
}

UrlBuilder& UrlBuilder::filter(const std::string& name, const std::string& value, FilterMatch match)
{
    if (name.empty() || value.empty()) {
        return *this;
    }
    std::string decorated;
    switch (match) {
    case EndsWith:
        decorated = "*" + value;
        break;
    case StartsWith:
        decorated = value + "*";
        break;
    case Contains:
        decorated = "*" + value + "*";
        break;
    default:
        decorated = value;
        break;
    }
    if (urlBuilderHasText(filters_)) {
        filters_ << "&";
    }
    filters_ << urlEncode(name) << "=" << urlEncode(decorated);
    return *this;
}

UrlBuilder& UrlBuilder::expand(const std::string& name)
{
    if (!name.empty()) {
        expansions_ << (urlBuilderHasText(expansions_) ? "," : "expand=") << urlEncode(name);
    }
    return *this;
}

std::string UrlBuilder::str() const
{
    std::string text;
    if (!url_.empty()) {
        text = url_;
    } else {
        if (!scheme_.empty()) {
            text += scheme_ + "://";
        }
        if (!user_.empty() && !password_.empty()) {
            text += user_ + ":" + password_ + "@";
        }
        text += host_;
        if (port_ != 0) {
            text += ":" + std::to_string(port_);
        }
        text += service_;
        text += path_;
    }
    text += resource_;
    text += id_;
    if (!text.empty() && path_.empty() && resource_.empty()) {
        text += "/";
    }

    bool first = true;
    for (const std::ostringstream* part : {&paging_, &ordering_, &filters_, &expansions_}) {
        if (!urlBuilderHasText(*part)) {
            continue;
        }
        text += first ? "?" : "&";
        text += part->str();
        first = false;
    }
    return text;
}

}  // namespace vms_common::http::client
