// Random bytes as the answer of a recording server's authentication service to the second-user dialog: the
// first byte picks the status (200 most of the time), the rest is the body. Parsed without exceptions, each
// of the five members' types checked before it is read; an accepted answer must hold what a correct reader
// takes from the same body.
#include "client/login/dialogs/authenticator_answer.h"
#include "common/network/payload/payload_login_records.h"
#include "fuzz/fuzz_check.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int statuses[] = {200, 200, 200, 200, 201, 401, 403, 0};
    const int status = statuses[data[0] % 8];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto answer = parseAuthenticatorAnswer(status, body);
    if (!answer) {
        return 0;
    }
    fuzzCheck(status == 200);
    const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    fuzzCheck(reply.is_object());
    fuzzCheck(reply.at("success").is_boolean() && reply.at("success").get<bool>() == answer->success);
    fuzzCheck(reply.at("isAdmin").is_boolean() && reply.at("isAdmin").get<bool>() == answer->isAdmin);
    fuzzCheck(reply.at("userId").is_string() && reply.at("userId").get<std::string>() == answer->userId);
    fuzzCheck(reply.at("username").is_string() && reply.at("username").get<std::string>() == answer->username);
    fuzzCheck(reply.at("foreignKey").is_string() && reply.at("foreignKey").get<std::string>() == answer->foreignKey);
    return 0;
}
