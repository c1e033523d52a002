// Random bytes as the answer of the password login: parsed without exceptions, each of the six members'
// types checked before it is read. An accepted answer must hold what a correct reader could take.
#include "common/http/auth/details/http_basic_login_reply.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vms_common::network::AuthenticationResponse answer;
    if (!vms_common::network::details::readBasicLoginReply(data, size, answer)) {
        return 0;
    }
    // Accepted: the body is a JSON object whose "username" is the text taken.
    const nlohmann::json reply = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!reply.is_object() || reply.at("username").get<std::string>() != answer.username ||
        reply.at("success").get<bool>() != answer.success) {
        std::abort();
    }
    return 0;
}
