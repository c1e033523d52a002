#include "client/login/dialogs/authenticator_answer.h"

#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_wipe.h"

#include <nlohmann/json.hpp>

namespace {

bool authenticatorString(const nlohmann::json& reply, const char* name, std::string& value)
{
    const auto found = reply.find(name);
    if (found == reply.end() || !found->is_string()) {
        return false;
    }
    value = found->get<std::string>();
    return true;
}

bool authenticatorBool(const nlohmann::json& reply, const char* name, bool& value)
{
    const auto found = reply.find(name);
    if (found == reply.end() || !found->is_boolean()) {
        return false;
    }
    value = found->get<bool>();
    return true;
}

}  // namespace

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
    if (status != 200) {
        return std::nullopt;
    }
    const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_object()) {
        return std::nullopt;
    }
    vms_common::network::AuthenticationResponse answer;
    if (!authenticatorBool(reply, "success", answer.success) || !authenticatorString(reply, "userId", answer.userId) ||
        !authenticatorString(reply, "foreignKey", answer.foreignKey) ||
        !authenticatorString(reply, "username", answer.username) ||
        !authenticatorBool(reply, "isAdmin", answer.isAdmin)) {
        return std::nullopt;
    }
    return answer;
}
