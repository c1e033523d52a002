#include "client/admin/usermanagement/login_role_scheme.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace {

using vms_common::user_management_client::VexorCollection;
using vms_common::user_management_client::VexorRole;

LoginRoleScheme::Role loginRoleOf(const VexorRole& record)
{
    LoginRoleScheme::Role role;
    role.id = record.id;
    role.userScheme = record.userScheme;
    for (const auto& user : record.users) {
        role.userIds.push_back(user.id);
    }
    return role;
}

// One role of a notification; nothing when the item is no role with an id.
bool loginRoleFrom(const nlohmann::json& item, LoginRoleScheme::Role& role)
{
    if (!item.is_object()) {
        return false;
    }
    role = loginRoleOf(vms_common::marshalling::json::deserialize<VexorRole>(item));
    return !role.id.empty();
}

}  // namespace

// The roles collection on the owner's side: what the loads and the notifications bring, in the collection's
// order.
class LoginRoleScheme::Roles : public vms_common::rest_collection::IModelHandler,
                               public std::enable_shared_from_this<LoginRoleScheme::Roles> {
public:
    explicit Roles(LoginRoleScheme& owner) : owner_(owner) {}

    void onLoad(const nlohmann::json& reply) override
    {
        if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) {
            vms_common::logger::Logger::instance().errorf("%s: the reply of %s is no role collection",
                                                          "LoginRoleScheme", kRolesPath);
            return;
        }
        const auto collection = vms_common::marshalling::json::deserialize<VexorCollection<VexorRole>>(reply);
        roles.clear();
        for (const VexorRole& record : collection.items) {
            roles.push_back(loginRoleOf(record));
        }
        owner_.rolesChanged();
    }
    void onCreated(const nlohmann::json& item, bool) override { onUpdated(item, false); }
    void onUpdated(const nlohmann::json& item, bool) override
    {
        Role role;
        if (!loginRoleFrom(item, role)) {
            return;
        }
        const auto found = findRole(role.id);
        if (found == roles.end()) {
            roles.push_back(std::move(role));
        } else {
            *found = std::move(role);
        }
        owner_.rolesChanged();
    }
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override
    {
        const auto found = findRole(resource.id);
        if (found != roles.end()) {
            roles.erase(found);
            owner_.rolesChanged();
        }
    }
    void clear() override { roles.clear(); }
    void post(std::function<void()> function) override { owner_.post(std::move(function)); }
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError& error, uint64_t) override
    {
        vms_common::logger::Logger::instance().errorf("%s: %s failed: %s", "LoginRoleScheme", kRolesPath,
                                                      error.message.c_str());
    }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "role"; }
    std::string path() const override { return kRolesPath; }

    std::vector<Role> roles;

private:
    std::vector<Role>::iterator findRole(const std::string& id)
    {
        return std::find_if(roles.begin(), roles.end(), [&id](const Role& role) { return role.id == id; });
    }

    LoginRoleScheme& owner_;
};

LoginRoleScheme::LoginRoleScheme(QObject* parent) : FunctionEventReceiver(parent)
{
}

LoginRoleScheme::~LoginRoleScheme()
{
    // The client's last steps may still ask for the endpoints; nothing is reported any more.
    onChanged = nullptr;
    client_.reset();
}

void LoginRoleScheme::start(const std::string& userId)
{
    stop();
    if (userId.empty()) {
        return;
    }
    userId_ = userId;
    roles_ = std::make_shared<Roles>(*this);
    // One client for the follower's life: a stop only disconnects it, so that a logout never waits for a
    // server that does not answer.
    if (!client_) {
        client_ = std::make_unique<vms_common::rest_collection::Client>(*this);
    }
    client_->subscribe(roles_);
    client_->connect(kNotificationPath);
}

void LoginRoleScheme::stop()
{
    if (client_ && roles_) {
        client_->unsubscribe(roles_);
        client_->disconnect();
    }
    // What the client's worker still posts for this handler finds it gone.
    roles_.reset();
    userId_.clear();
    setSchemeId(std::string());
}

std::string LoginRoleScheme::schemeOf(const std::vector<Role>& roles, const std::string& userId)
{
    if (userId.empty()) {
        return std::string();
    }
    for (const Role& role : roles) {
        if (std::find(role.userIds.begin(), role.userIds.end(), userId) != role.userIds.end()) {
            return role.userScheme;
        }
    }
    return std::string();
}

void LoginRoleScheme::rolesChanged()
{
    if (roles_) {
        setSchemeId(schemeOf(roles_->roles, userId_));
    }
}

void LoginRoleScheme::setSchemeId(const std::string& id)
{
    if (id == schemeId_) {
        return;
    }
    schemeId_ = id;
    vms_common::logger::Logger::instance().debugf("The user scheme of the login: \"%s\"", schemeId_.c_str());
    if (onChanged) {
        onChanged(schemeId_);
    }
}

void LoginRoleScheme::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo LoginRoleScheme::connectionInfo()
{
    return currentConnectionSettings();
}

void LoginRoleScheme::onDisconnected(bool lost)
{
    if (lost) {
        vms_common::logger::Logger::instance().debugf("%s: the notifications were lost; they open again",
                                                      "LoginRoleScheme");
    }
}

void LoginRoleScheme::onError(int severity, int source, const std::string& text)
{
    if (severity == 1) {
        vms_common::logger::Logger::instance().errorf("%s: %s (source %d)", "LoginRoleScheme", text.c_str(), source);
    }
}
