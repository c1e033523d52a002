#include "common/http/auth/http_jwt_authenticator.h"

#include "common/http/auth/http_login_reply.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_wipe.h"

#include <nlohmann/json.hpp>

namespace vms_common::network {

namespace {

constexpr const char* kTokenLogin = "JwtAuthenticator";

}  // namespace

JwtAuthenticator::JwtAuthenticator(std::string token, std::string_view scheme, uint16_t port)
    : token_(std::move(token)), scheme_(scheme), port_(port)
{
}

JwtAuthenticator::JwtAuthenticator(const std::string& token) : JwtAuthenticator(token, httpScheme(), httpsPort())
{
}

JwtAuthenticator::~JwtAuthenticator()
{
    crypto::wipe(token_);
}

std::optional<AuthenticationResponse> JwtAuthenticator::authenticate(const std::string& host)
{
    using namespace vms_common::http::client;
    const std::string url = UrlBuilder()
                                .setScheme(scheme_)
                                .setHost(host)
                                .setPort(static_cast<uint16_t>(port_))
                                .setPath("/authentication/v1/token")
                                .str();
    Request request(url, false);
    request.method = Request::Post;
    request.setContentType("application/json");
    std::string body = details::loginRequestBody("token", token_);
    request.setBody(body);
    crypto::wipe(body);
    request.timeoutMs = 5000;

    Response response;
    CurlClient client(false);
    client.execute(request, response);
    if (response.status / 100 != 2) {
        return AuthenticationResponse();
    }

    std::string text(response.body.begin(), response.body.end());
    nlohmann::json reply;
    const bool parsed = details::parseLoginReply(text, reply);
    crypto::wipe(text);
    if (!parsed) {
        return AuthenticationResponse();
    }
    AuthenticationResponse answer;
    answer.host = host;
    answer.port = static_cast<uint16_t>(port_);
    if (!details::readLoginBool(reply, "success", kTokenLogin, answer.success) ||
        !details::readLoginString(reply, "userId", kTokenLogin, answer.userId) ||
        !details::readLoginString(reply, "foreignKey", kTokenLogin, answer.foreignKey) ||
        !details::readLoginString(reply, "username", kTokenLogin, answer.username) ||
        !details::readLoginBool(reply, "isAdmin", kTokenLogin, answer.isAdmin) ||
        !details::readLoginBool(reply, "firstLogin", kTokenLogin, answer.firstLogin) ||
        !details::readLoginString(reply, "token", kTokenLogin, answer.token)) {
        return AuthenticationResponse();
    }
    return answer;
}

}  // namespace vms_common::network
