#include "client/admin/usermanagement/record_href.h"

#include "common/base/text/text_conversions.h"
#include "common/http/client/http_request.h"

#include <QString>
#include <QUrl>

namespace {

int recordHrefDefaultPort(const std::string& scheme)
{
    if (kova::sameText(scheme, "https") || kova::sameText(scheme, "wss")) {
        return 443;
    }
    if (kova::sameText(scheme, "http") || kova::sameText(scheme, "ws")) {
        return 80;
    }
    return -1;
}

}  // namespace

std::optional<std::string> recordRequestPath(const std::string& href,
                                             const vms_common::rest_collection::Endpoint& endpoint)
{
    if (href.empty() || href.find_first_of(std::string("\r\n\t\0", 4)) != std::string::npos) {
        return std::nullopt;
    }
    // "//host/path" is a URL without a scheme: it names a host.
    if (href[0] == '/') {
        if (href.size() > 1 && (href[1] == '/' || href[1] == '\\')) {
            return std::nullopt;
        }
        return href;
    }
    const QUrl url(QString::fromStdString(href), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    const std::string scheme = url.scheme().toStdString();
    const int port = url.port(recordHrefDefaultPort(scheme));
    const int expected = endpoint.port != 0 ? endpoint.port : recordHrefDefaultPort(endpoint.scheme);
    if (!kova::sameText(scheme, endpoint.scheme) || endpoint.host.empty() ||
        !kova::sameText(url.host().toStdString(), endpoint.host) || port != expected || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (path.empty()) {
        path = "/";
    }
    if (url.hasQuery()) {
        path += "?" + url.query(QUrl::FullyEncoded).toStdString();
    }
    return path;
}

std::string encodedPathPart(const std::string& text)
{
    return vms_common::http::client::urlEncode(text);
}
