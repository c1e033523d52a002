// The walk of a role updater over the service's reply to its GET: which roles list the server, each with
// the entry as listed (the first one whose id equals the server's byte for byte). The reply is outside
// input: it is parsed without exceptions and its members' kinds are checked before they are read.
#pragma once

#include "common/http/user_management/user_management_records.h"

#include <string>
#include <vector>

namespace vms_common::user_management_client::details {

struct RoleWalkStep {
    std::string roleId;
    // The role's entry of the server, as the role lists it.
    VexorRoleItem listed;
};

struct RoleWalk {
    enum class Outcome {
        notJson,  // not JSON at all
        notRoles,  // JSON, but not a role collection (problem says how)
        roles,
    };
    Outcome outcome = Outcome::notJson;
    std::string problem;
    // In the order the roles came.
    std::vector<RoleWalkStep> steps;
};

RoleWalk walkRoles(const std::string& body, const std::string& serverId);

}  // namespace vms_common::user_management_client::details
