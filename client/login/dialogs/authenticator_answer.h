// The check of a user account's name and password by a recording server's authentication service, as the
// second-user dialog makes it: the request body and the reading of the answer.
//
//   std::string body = authenticatorRequestBody(userName, password);   // secret: wipe it after sending
//   std::optional<AuthenticationResponse> answer = parseAuthenticatorAnswer(response.status, responseBody);
//   bool accepted = answer && answer->success;
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vms_common::network {
class AuthenticationResponse;
}

// {"password": ..., "username": ...} indented by two blanks, members in key order; text that is not UTF-8
// is replaced, never thrown. The result holds the password: the caller wipes it.
std::string authenticatorRequestBody(const std::string& userName, const std::string& password);

// The answer when the status is exactly 200 and the body is a JSON object with "success" and "isAdmin" as
// booleans and "userId", "foreignKey" and "username" as texts (further members are ignored), whatever
// "success" says; nothing otherwise. Never throws.
std::optional<vms_common::network::AuthenticationResponse> parseAuthenticatorAnswer(int status, std::string_view body);
