#include "client/admin/usermanagement/tfo_user_group.h"

#include "client/admin/usermanagement/identity_provider_service.h"
#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/um_resources.h"
#include "client/admin/usermanagement/user_group_service.h"
#include "client/admin/usermanagement/user_scheme_model_service.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/views/rest/rest_model_service.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"

#include "ui_fo_user_group.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

constexpr const char* kUserGroupContext = "TfoUserGroup";
constexpr const char* kUserGroupNotifications = "/usermanagement/v1/notifications";

void userGroupNotice(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.setObjectName(QStringLiteral("userGroupNotice"));
    box.exec();
}

std::string userGroupLoginHost()
{
    return CurrentLogin::instance().get().host;
}

}  // namespace

const std::vector<std::string>& TfoUserGroup::rightsKinds()
{
    static const std::vector<std::string> kinds{"devicegroup", "server",  "multilayout", "layout",
                                                "fixedlayout", "monitor", "viewermacro", "function"};
    return kinds;
}

TfoUserGroup::TfoUserGroup(QWidget*)
    : FunctionEventReceiver(nullptr), ui(std::make_unique<Ui_foUserGroup>()), client_(*this),
      passwordHistory(std::make_shared<PasswordHistoryService>(client_, this)),
      userService(std::make_shared<UserService>(client_, passwordHistory, this)),
      roleService(std::make_shared<UserGroupService>(client_, this, *userService)),
      providerService(std::make_shared<IdentityProviderService>(client_, this)),
      schemeService(std::make_shared<UserSchemeModelService>(client_, this, "userscheme"))
{
    for (const std::string& kind : rightsKinds()) {
        rightsServices.push_back(std::make_shared<RightsService>(&client_, this, kind, "name"));
    }
    connectionSource = [] { return currentConnectionSettings(); };
    showNotice = userGroupNotice;

    umEnsureResources();
    ui->setupUi(this);
    for (QLineEdit* search :
         {ui->userSearch, ui->userGroupSearch, ui->deviceGroupSearch, ui->serverSearch, ui->multiLayoutSearch,
          ui->layoutSearch, ui->fixedLayoutSearch, ui->monitorSearch, ui->macroSearch, ui->functionSearch}) {
        addClearSearchAction(search);
    }
    ui->isForeignUser->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->isForeignUser->setFocusPolicy(Qt::NoFocus);

    roleName = ValidatorLineEdit(
        ui->userGroupName, ui->laUserGroupNameError, ui->userGroupNameOk, true,
        [this](const std::string& text) { return roleService->isUnique(text); }, 1);
    roleName.setNameRule(QCoreApplication::translate("TfoUserGroup", "Role name"));
    rolePtzPriority = ValidatorSpinBox(ui->userGroupPtzPrio, ui->laUserGroupPtzPrioError, ui->userGroupPtzPrioOk);
    roleDefaultMultiLayout =
        ValidatorComboBox(ui->userGroupDefMultilayout, ui->userGroupDefMultiLayoutError, ui->userGroupDefMultiLayoutOk);
    roleUserScheme =
        ValidatorComboBoxData(ui->cbUserGroupUserScheme, ui->laUserGroupUserSchemeError, ui->laUserGroupUserSchemeOk);
    // A name is another user's also with blanks around it (the name rule asks with the trimmed name).
    userName = ValidatorUserName(
        ui->userName, ui->userNameError, ui->userNameOkay, true,
        [this](const std::string& text) { return userService->isUnique("name", text, false); }, 1);
    userName.setNameRule(QCoreApplication::translate("TfoUserGroup", "Name"));
    userLoginName = ValidatorUserName(
        ui->userUsername, ui->userUsernameError, ui->userUsernameOkay, true,
        [this](const std::string& text) { return userService->isUnique("username", text, false); }, 1);
    userId = ValidatorLabel(ui->UserId, ui->userIdError, ui->userIdOkay);
    userIsAdmin = ValidatorCheckBox(ui->userIsAdmin, ui->userIsAdminError, ui->userIsAdminOkay);
    userIsForeign = ValidatorCheckBox(ui->isForeignUser, nullptr, nullptr);
    userResetPassword =
        ValidatorPushButton(ui->userResetPassword, ui->userResetPasswordError, ui->userResetPasswordOkay);
    identityProvider = ValidatorPushButton(ui->identityProvider, nullptr, nullptr);
    passwordHistorySettings = ValidatorPushButton(ui->pbSettings, nullptr, nullptr);

    schemeService->init({nullptr, nullptr, ui->cbUserGroupUserScheme});
    userService->init({ui->users, ui->userAdd, ui->userRemove, ui->userSearch, &menu},
                      {{&userName, &userLoginName, &userIsAdmin, &userId}, &userResetPassword, &userIsForeign});
    roleService->init({ui->userGroups, ui->userGroupAdd, ui->userGroupRemove, ui->userGroupSearch},
                      {{&roleName, &rolePtzPriority, &roleDefaultMultiLayout, &roleUserScheme}});
    const std::vector<std::pair<QAbstractItemView*, QLineEdit*>> lists{{ui->deviceGroups, ui->deviceGroupSearch},
                                                                       {ui->servers, ui->serverSearch},
                                                                       {ui->multiLayouts, ui->multiLayoutSearch},
                                                                       {ui->layouts, ui->layoutSearch},
                                                                       {ui->fixedLayouts, ui->fixedLayoutSearch},
                                                                       {ui->monitors, ui->monitorSearch},
                                                                       {ui->macros, ui->macroSearch},
                                                                       {ui->functions, ui->functionSearch}};
    for (size_t i = 0; i < rightsServices.size(); ++i) {
        rightsServices[i]->setViews(lists[i].first, lists[i].second, nullptr);
    }
    providerService->init({&identityProvider, ui->userAdd, &menu});
    passwordHistory->init(&passwordHistorySettings);
    roleUserScheme.stateCallback = [this](bool okay) {
        if (okay && showNotice) {
            showNotice(QCoreApplication::translate(kUserGroupContext, "Userscheme change applies after user relogin"));
        }
    };
    strip = std::make_unique<UmStatusStrip>(ui->connectionStatus, ui->logEntry, this, kUserGroupContext);
}

TfoUserGroup::~TfoUserGroup()
{
    // The client's reports must find the page whole: it stops before anything else goes.
    client_.disconnect();
}

void TfoUserGroup::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo TfoUserGroup::connectionInfo()
{
    return connectionSource ? connectionSource() : currentConnectionSettings();
}

void TfoUserGroup::onConnected()
{
    setEnabled(true);
    strip->connected(userGroupLoginHost());
}

void TfoUserGroup::onDisconnected(bool)
{
    strip->disconnected(userGroupLoginHost());
    setEnabled(false);
}

void TfoUserGroup::onError(int level, int source, const std::string& message)
{
    strip->report(level, source, message);
}

void TfoUserGroup::showEvent(QShowEvent* event)
{
    setEnabled(false);
    userService->subscribe();
    rightsServices[0]->subscribe();  // device groups
    roleService->subscribe();
    rightsServices[1]->subscribe();  // servers
    rightsServices[3]->subscribe();  // layouts
    rightsServices[2]->subscribe();  // multi-layouts
    for (size_t i = 4; i < rightsServices.size(); ++i) {
        rightsServices[i]->subscribe();
    }
    providerService->start();
    schemeService->subscribe();
    passwordHistory->subscribe();
    strip->connecting(userGroupLoginHost());
    client_.connect(kUserGroupNotifications);
    QWidget::showEvent(event);
}

void TfoUserGroup::hideEvent(QHideEvent* event)
{
    userService->unsubscribe();
    rightsServices[0]->unsubscribe();
    roleService->unsubscribe();
    rightsServices[1]->unsubscribe();
    rightsServices[3]->unsubscribe();
    rightsServices[2]->unsubscribe();
    for (size_t i = 4; i < rightsServices.size(); ++i) {
        rightsServices[i]->unsubscribe();
    }
    providerService->stop();
    schemeService->unsubscribe();
    passwordHistory->unsubscribe();
    client_.disconnect();
    QWidget::hideEvent(event);
}

void TfoUserGroup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        roleService->removeSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfoUserGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
