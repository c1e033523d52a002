#include "client/login/dialogs/authenticator_answer.h"

#include "common/base/text/text_json_bounds.h"
#include "common/http/auth/http_login_reply.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_wipe.h"

#include <nlohmann/json.hpp>

std::string authenticatorRequestBody(const std::string& userName, const std::string& password)
{
    nlohmann::json body = nlohmann::json::object();
    body["username"] = userName;
    body["password"] = password;
    std::string text = body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    crypto::wipe(body["password"].get_ref<std::string&>());
    return text;
}

std::optional<vms_common::network::AuthenticationResponse> parseAuthenticatorAnswer(int status, std::string_view body)
{
    if (status != 200 || !vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)) {
        return std::nullopt;
    }
    const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_object()) {
        return std::nullopt;
    }
    using vms_common::network::details::readLoginBool;
    using vms_common::network::details::readLoginString;
    constexpr const char* kLogin = "AuthenticatorDialog";
    vms_common::network::AuthenticationResponse answer;
    if (!readLoginBool(reply, "success", kLogin, answer.success) ||
        !readLoginString(reply, "userId", kLogin, answer.userId) ||
        !readLoginString(reply, "foreignKey", kLogin, answer.foreignKey) ||
        !readLoginString(reply, "username", kLogin, answer.username) ||
        !readLoginBool(reply, "isAdmin", kLogin, answer.isAdmin)) {
        return std::nullopt;
    }
    return answer;
}
