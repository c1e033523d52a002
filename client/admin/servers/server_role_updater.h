// The roles that name servers follow their edits and deletions: the servers controller tells them through
// this interface, and the role administration of the user server logged in to implements it.
#pragma once

#include "common/http/user_management/role_updater.h"

#include <string>

class IServerRoleUpdater {
public:
    virtual ~IServerRoleUpdater() = default;
    virtual void update(const std::string& uniqueId, const std::string& newAddress) = 0;
    virtual void remove(const std::string& uniqueId) = 0;
};

// The role administration of the user server logged in to: each call starts its own worker and returns.
class ServerRoleUpdater : public IServerRoleUpdater {
public:
    void update(const std::string& uniqueId, const std::string& newAddress) override
    {
        vms_common::user_management_client::RoleUpdater::update(uniqueId, newAddress);
    }
    void remove(const std::string& uniqueId) override
    {
        vms_common::user_management_client::RoleUpdater::remove(uniqueId);
    }
};
