// What the login window makes of the enterprise login's result: {"id_token": text} starts the token login,
// {"error": text} shows "Enterprise authentication failed" with the text under it, and a result holding both
// does both. An "id_token" or "error" that is not text is a failure without detail (the flow's result comes
// from outside: it must never end the program). Anything else shows nothing.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

struct EnterpriseLoginOutcome {
    std::optional<std::string> idToken;  // secret
    bool failed = false;
    std::string detail;  // shown under the failure
};

EnterpriseLoginOutcome readEnterpriseLoginResult(const nlohmann::json& result);
