// The users and roles page of the setup mode: the role tree with its nine rights lists, the users with their
// detail form, the eight rights source lists from which items are dragged onto a role, the identity-provider
// switch and the password-reuse settings. The page owns its REST collection client of the user server and
// one collection service per list; it only builds, wires, starts and stops them and shows the connection:
//
//   TfoUserGroup page;     // built once, without parent
//   page.show();           // disabled, subscribes its services, connects; enabled on the connection
//   page.hide();           // unsubscribes and disconnects
//
// Status strip: "Connected to: <host>" / "Disconnected from: <host>", and the client's reports for 10 s.
// The Delete key deletes the selected roles or rights entries (after a confirmation). A saved user scheme of
// a role tells that it applies after the user's next login.
// UI thread only; the client's threads reach the page only through post (FunctionEvent).
#pragma once

#include "client/admin/usermanagement/um_status_strip.h"
#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/translator/translator.h"

#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IdentityProviderService;
class PasswordHistoryService;
class Ui_foUserGroup;
class UserGroupService;
class UserSchemeModelService;
class UserService;
template <typename T>
class VexorModelService;
namespace vms_common::user_management_client {
class VexorRoleItem;
}

class TfoUserGroup : public FunctionEventReceiver<QWidget>, public vms_common::rest_collection::IConnectionHandler {
public:
    using RightsService = VexorModelService<vms_common::user_management_client::VexorRoleItem>;

    // The eight rights kinds in the order of their services.
    static const std::vector<std::string>& rightsKinds();

    // Built without parent; the argument is not used.
    explicit TfoUserGroup(QWidget* parent = nullptr);
    ~TfoUserGroup() override;
    TfoUserGroup(const TfoUserGroup&) = delete;
    TfoUserGroup& operator=(const TfoUserGroup&) = delete;

    // ---- IConnectionHandler
    // Any thread.
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    void onError(int level, int source, const std::string& message) override;
    int logLevel() const override { return 5; }

    Ui_foUserGroup& form() { return *ui; }
    vms_common::rest_collection::Client& client() { return client_; }
    UserService& users() { return *userService; }
    UserGroupService& roles() { return *roleService; }
    RightsService& rights(size_t index) { return *rightsServices.at(index); }
    UserSchemeModelService& schemes() { return *schemeService; }
    UmStatusStrip& statusStrip() { return *strip; }
    QMenu& addUserMenu() { return menu; }

    // Where the client connects: the current login's endpoints (tests point it elsewhere). Set before show.
    std::function<vms_common::rest_collection::ConnectionInfo()> connectionSource;
    // The notice after a saved user scheme (a modal box); tests replace it.
    std::function<void(const QString& text)> showNotice;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_foUserGroup> ui;
    ryx::Translator translator;
    // Declared before the services, so that it outlives them.
    vms_common::rest_collection::Client client_;
    std::shared_ptr<PasswordHistoryService> passwordHistory;
    std::shared_ptr<UserService> userService;
    std::shared_ptr<UserGroupService> roleService;
    std::vector<std::shared_ptr<RightsService>> rightsServices;
    std::shared_ptr<IdentityProviderService> providerService;
    std::shared_ptr<UserSchemeModelService> schemeService;
    ValidatorLineEdit roleName;
    ValidatorSpinBox rolePtzPriority;
    ValidatorComboBox roleDefaultMultiLayout;
    ValidatorComboBoxData roleUserScheme;
    ValidatorUserName userName;
    ValidatorUserName userLoginName;
    ValidatorLabel userId;
    ValidatorCheckBox userIsAdmin;
    ValidatorCheckBox userIsForeign;
    ValidatorPushButton userResetPassword;
    ValidatorPushButton identityProvider;
    ValidatorPushButton passwordHistorySettings;
    QMenu menu;
    std::unique_ptr<UmStatusStrip> strip;
};
