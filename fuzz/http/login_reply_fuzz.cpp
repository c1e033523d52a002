// Random bytes as the JSON answer of the login service, read as the token and single sign-on logins read
// it: parsed without exceptions, each member's type checked before it is read.
#include "common/http/auth/http_login_reply.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vms_common::network::details;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nlohmann::json reply;
    if (!parseLoginReply(std::string(reinterpret_cast<const char*>(data), size), reply)) {
        return 0;
    }
    std::string text;
    bool flag = false;
    for (const char* member : {"userId", "foreignKey", "username", "token"}) {
        readLoginString(reply, member, "fuzz", text);
    }
    for (const char* member : {"success", "isAdmin", "firstLogin"}) {
        readLoginBool(reply, member, "fuzz", flag);
    }
    loginRequestBody("username", text);
    return 0;
}
