// Reading the JSON answers of the login service: parsed without exceptions, every member's type checked
// before it is read. Shared by the single sign-on and token logins.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace vms_common::network::details {

// The body as a JSON object; false for anything else (not JSON, another JSON type).
bool parseLoginReply(const std::string& body, nlohmann::json& reply);

// The member as a string or a boolean; false (and one log line naming the login and the member, never
// the value) when it is missing or of another type.
bool readLoginString(const nlohmann::json& reply, const char* member, const char* login, std::string& value);
bool readLoginBool(const nlohmann::json& reply, const char* member, const char* login, bool& value);

// The request body {"name": value}, indented by 2; invalid UTF-8 is replaced, never thrown.
std::string loginRequestBody(const char* name, const std::string& value);

}  // namespace vms_common::network::details
