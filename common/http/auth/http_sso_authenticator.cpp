#include "common/http/auth/http_sso_authenticator.h"

#include "common/http/auth/http_login_reply.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <nlohmann/json.hpp>

namespace vms_common::network {

namespace {

constexpr const char* kSsoLogin = "SsoAuthenticator";

}  // namespace

SsoAuthenticator::SsoAuthenticator(std::string userName, std::string credential, int connectionType,
                                   std::string_view scheme, uint16_t port)
    : userName_(std::move(userName)), credential_(std::move(credential)), connectionType_(connectionType),
      scheme_(scheme), port_(port)
{
}

SsoAuthenticator::SsoAuthenticator(const std::string& userName, const std::string& credential, int connectionType)
    : SsoAuthenticator(userName, credential, connectionType, httpScheme(), httpsPort())
{
}

SsoAuthenticator::~SsoAuthenticator()
{
    crypto::wipe(credential_);
}

std::optional<AuthenticationResponse> SsoAuthenticator::authenticate(const std::string& host)
{
    using namespace vms_common::http::client;
    const std::string url = UrlBuilder()
                                .setScheme(scheme_)
                                .setHost(host)
                                .setPort(static_cast<uint16_t>(port_))
                                .setPath("/authentication/v1/sso")
                                .str();

    // The server decrypts the body with the site key set; without one nothing is sent ("no site key"
    // is logged by the cipher).
    std::optional<std::string> body =
        crypto::encrypt(details::loginRequestBody("username", userName_), crypto::KeySet::site);
    if (!body) {
        return std::nullopt;
    }

    Request request(url, false);
    request.method = Request::Post;
    request.setContentType("application/json");
    request.setBody(*body);
    request.timeoutMs = 5000;
    request.authType = Request::Negotiate;
    request.addHeader("content-type", "application/vexor+enc");

    Response response;
    CurlClient client(false);
    client.execute(request, response);
    if (response.status / 100 != 2) {
        return std::nullopt;
    }

    nlohmann::json reply;
    if (!details::parseLoginReply(std::string(response.body.begin(), response.body.end()), reply)) {
        return std::nullopt;
    }
    AuthenticationResponse answer;
    if (!details::readLoginBool(reply, "success", kSsoLogin, answer.success) ||
        !details::readLoginString(reply, "userId", kSsoLogin, answer.userId) ||
        !details::readLoginString(reply, "foreignKey", kSsoLogin, answer.foreignKey) ||
        !details::readLoginString(reply, "username", kSsoLogin, answer.username) ||
        !details::readLoginBool(reply, "isAdmin", kSsoLogin, answer.isAdmin)) {
        return std::nullopt;
    }
    answer.password = credential_;
    answer.host = host;
    answer.port = static_cast<uint16_t>(port_);
    return answer;
}

}  // namespace vms_common::network
