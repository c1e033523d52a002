// The user scheme of the logged-in user: every role of the user-management service names one
// ("userScheme"), and the user's is the one of the first role that lists the user among its "users". The
// follower keeps the roles collection ("/usermanagement/v1/roles") over a REST collection client of its
// own, loaded when the client connects and kept current by the service's notifications, and tells its
// owner whenever the user's scheme id changes (a role edited, the user moved, a role removed):
//
//   LoginRoleScheme scheme;
//   scheme.onChanged = [&](const std::string& id) { viewer.setUserSchemeId(id); };
//   scheme.start(login.userId);           // after the login was applied
//   scheme.stop();                        // at logout: the id becomes empty, onChanged is told
//
// Its endpoints and credentials are those of the current login (currentConnectionSettings). A reply that
// is not a role collection leaves the id as it was (logged). UI thread only; the client's worker reaches it
// through posted functions, which a follower destroyed meanwhile never runs.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LoginRoleScheme : public FunctionEventReceiver<QObject>, public vms_common::rest_collection::IConnectionHandler {
public:
    static constexpr const char* kRolesPath = "/usermanagement/v1/roles";
    static constexpr const char* kNotificationPath = "/usermanagement/v1/notifications";

    // What the follower keeps of a role.
    struct Role {
        std::string id;
        std::string userScheme;
        std::vector<std::string> userIds;
    };

    explicit LoginRoleScheme(QObject* parent = nullptr);
    ~LoginRoleScheme() override;
    LoginRoleScheme(const LoginRoleScheme&) = delete;
    LoginRoleScheme& operator=(const LoginRoleScheme&) = delete;

    // Follows the roles for the user of that id; an empty id follows nothing.
    virtual void start(const std::string& userId);
    // Stops following; an id that was not empty becomes empty and onChanged is told.
    virtual void stop();
    const std::string& schemeId() const { return schemeId_; }

    // The scheme of the first of the roles (in the collection's order) that lists the user; empty when none
    // does.
    static std::string schemeOf(const std::vector<Role>& roles, const std::string& userId);

    // Called with the new id whenever it changes.
    std::function<void(const std::string& schemeId)> onChanged;

    // ---- IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool lost) override;
    void onError(int severity, int source, const std::string& text) override;

protected:
    // The new id to onChanged, when it differs from the one before.
    void setSchemeId(const std::string& id);

private:
    class Roles;

    // The roles changed: the id follows.
    void rolesChanged();

    std::string userId_;
    std::string schemeId_;
    std::shared_ptr<Roles> roles_;
    // After roles_: the client goes first, and its worker no longer reaches the handler.
    std::unique_ptr<vms_common::rest_collection::Client> client_;
};
