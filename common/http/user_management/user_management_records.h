// The records of the user-management REST service ("/usermanagement/v1/"): users, passwords, roles with
// their rights lists, device groups, servers, identity providers with their foreign users, and the
// password-reuse policy. Each presents its members to a marshalling visitor in a fixed order; a create
// (POST) body is json::serialize(record, kContextCreate), an update (PATCH) body kContextUpdate.
//
//   VexorUser user = json::deserialize<VexorUser>(item);
//   nlohmann::json patch = json::serialize(user, kContextUpdate);   // email, isAdmin, name, username
//
// Credentials (passwords, the password digest, old passwords, client secrets) are marked secret, so they
// stay out of drag data and log texts, and are overwritten when a record releases them.
#pragma once

#include "common/http/oidc/oidc_provider.h"
#include "common/http/rest_collection/rest_collection_records.h"
#include "common/marshalling/visitors/marshalling_visitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::user_management_client {

// The notification, resource and error records of this service are those of the collection client.
using VexorResource = rest_collection::VexorResource;
using VexorNotification = rest_collection::VexorNotification;
using VexorError = rest_collection::VexorError;

class VexorUser {
public:
    VexorUser() = default;
    VexorUser(const VexorUser&) = default;
    VexorUser(VexorUser&&) = default;
    VexorUser& operator=(const VexorUser&) = default;
    VexorUser& operator=(VexorUser&&) = default;
    ~VexorUser();

    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    std::string foreignKey;
    std::string username;
    std::string password;  // only in a create body
    std::string digest;
    std::string name;
    std::string email;
    bool isAdmin = false;
    // A new user changes the password at the first login.
    bool firstLogin = true;
    std::vector<std::string> oldPasswords;
};

// The body that changes a password.
class VexorPassword {
public:
    VexorPassword() = default;
    VexorPassword(const VexorPassword&) = default;
    VexorPassword(VexorPassword&&) = default;
    VexorPassword& operator=(const VexorPassword&) = default;
    VexorPassword& operator=(VexorPassword&&) = default;
    ~VexorPassword();

    void accept(marshalling::IVisitor& visitor);

    std::string password;
};

// One entry of a role's rights list.
class VexorRoleItem {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string name;
};

// A role (user group); its nine lists are read only and never sent.
class VexorRole {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    std::string name;
    int32_t ptzPriority = 0;
    std::string defaultMultiLayout;
    std::string userScheme;
    std::vector<VexorRoleItem> users;
    std::vector<VexorRoleItem> servers;
    std::vector<VexorRoleItem> deviceGroups;
    std::vector<VexorRoleItem> monitors;
    std::vector<VexorRoleItem> multiLayouts;
    std::vector<VexorRoleItem> layouts;
    std::vector<VexorRoleItem> fixedLayouts;
    std::vector<VexorRoleItem> viewerMacros;
    std::vector<VexorRoleItem> functions;
};

// One camera of a device group.
class DeviceGroupItem {
public:
    // id, name, serverId, deviceId (1 and up).
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string serverId;
    int32_t deviceId = 0;
    std::string name;
};

// A named group of cameras that can be shown in sequence, interval seconds each (1 to 3600).
class VexorDeviceGroup {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    std::string name;
    bool sequence = false;
    // A new group starts within its range.
    int32_t interval = 1;
    std::vector<DeviceGroupItem> devices;
};

// A server entry of the service; "port" within 1024 to 65536, as the service itself checks it.
class VexorServer {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string host;
    int32_t port = 0;
    std::string name;
    bool loginAs = false;
    std::string username;
    std::string userId;
};

// A user known to an identity provider.
class ForeignUser {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string username;
    std::string name;
    std::string email;
};

// The password-reuse policy (type name "ReUsePassword"); never created by the client.
class PasswordHistory {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string href;
    std::string type;
    bool enabled = false;
    int32_t count = 2;  // 1 and up
};

// Which kinds of identity provider are switched on.
class EnabledProvider {
public:
    void accept(marshalling::IVisitor& visitor);

    bool vexor = true;  // the service's own login, until another kind is switched on
    bool keycloak = false;
    bool oidc = false;
};

class IdentityProvider {
public:
    IdentityProvider() = default;
    IdentityProvider(const IdentityProvider&) = default;
    IdentityProvider(IdentityProvider&&) = default;
    IdentityProvider& operator=(const IdentityProvider&) = default;
    IdentityProvider& operator=(IdentityProvider&&) = default;
    ~IdentityProvider();

    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    EnabledProvider enabled;
    std::string tokenUri;
    std::string queryUri;
    std::string clientId;
    std::string clientSecret;
    oidc::Provider oidc;
};

// The kinds of identity provider the service offers.
class IdentityProviderTypes {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    std::vector<std::string> types;
};

}  // namespace vms_common::user_management_client
