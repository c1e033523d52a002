// Random bytes as the user-management service's answer to a role updater's GET: parsed without
// exceptions, the members' kinds checked before they are read. Every role the walk names must list the
// server (its first entry of that id, byte for byte), in the order of the reply.
#include "common/http/user_management/details/role_walk.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    using vms_common::user_management_client::details::RoleWalk;
    const RoleWalk walk = vms_common::user_management_client::details::walkRoles(body, "S1");
    if (walk.outcome != RoleWalk::Outcome::roles) {
        if (!walk.steps.empty()) {
            std::abort();
        }
        return 0;
    }
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) {
        std::abort();
    }
    size_t next = 0;
    for (const nlohmann::json& role : reply["items"]) {
        if (!role.contains("servers")) {
            continue;
        }
        for (const nlohmann::json& server : role["servers"]) {
            if (server.contains("id") && server["id"] == "S1") {
                // This role must be the walk's next step, with this entry.
                if (next >= walk.steps.size() || walk.steps[next].roleId != role.value("id", std::string()) ||
                    walk.steps[next].listed.name != server.value("name", std::string())) {
                    std::abort();
                }
                ++next;
                break;
            }
        }
    }
    if (next != walk.steps.size()) {
        std::abort();
    }
    return 0;
}
