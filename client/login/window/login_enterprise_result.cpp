#include "client/login/window/login_enterprise_result.h"

#include <nlohmann/json.hpp>

EnterpriseLoginOutcome readEnterpriseLoginResult(const nlohmann::json& result)
{
    EnterpriseLoginOutcome outcome;
    if (!result.is_object()) {
        return outcome;
    }
    const auto token = result.find("id_token");
    if (token != result.end()) {
        if (token->is_string()) {
            outcome.idToken = token->get<std::string>();
        } else {
            outcome.failed = true;
        }
    }
    const auto error = result.find("error");
    if (error != result.end()) {
        outcome.failed = true;
        outcome.detail = error->is_string() ? error->get<std::string>() : std::string();
    }
    return outcome;
}
