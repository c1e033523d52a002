// The user-management pages as the setup mode and the about page see them: the users and roles page
// ("User Management"), the device groups page ("Device Groups") behind their narrow page interfaces, the
// user schemes page ("User Schemes") behind the setup page interface, known to the setup mode by its tab's
// name alone (its row of the setup page table, setupUserSchemesPageRow, makes it), and the operator's
// profile dialog behind the about page's:
//
//   parts.userGroups = [] { return std::make_unique<SetupUserGroupPage>(); };
//   parts.setup.set<ITfoDeviceGroup>([](const SetupPageContext&) { return std::make_unique<SetupDeviceGroupPage>(); });
//   parts.setup.setTab("User Schemes", setupUserSchemesPageRow().maker);
//   setUserProfileDlgFactory(makeSetupUserProfileDlg);
//
// Each holder makes its page once, without parent, hidden; the users and roles page is made inside its
// holder's frame when first shown (or asked for), so that a start and a login that never open it do not
// build it. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_page_table.h"
#include "client/mainwindow/about/user_profile_dialog.h"

#include <functional>
#include <memory>

class QWidget;
class TfoDeviceGroup;
class TfoUserGroup;
class UserSchemesView;
namespace client_macros {
class UserSchemesCtrl;
}

class SetupUserGroupPage : public ITfoUserGroup {
public:
    SetupUserGroupPage();
    ~SetupUserGroupPage() override;
    QWidget* pageWidget() override;
    void showPage(bool show) override;
    // Every edit is saved at once: there is no read-only state of its own.
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;

    // Made now when not made yet.
    TfoUserGroup& page();
    bool pageMade() const { return page_ != nullptr; }

private:
    // What the page area holds; the page goes into it when made.
    std::unique_ptr<QWidget> frame_;
    TfoUserGroup* page_ = nullptr;  // Owned by the frame.
};

class SetupDeviceGroupPage : public ITfoDeviceGroup {
public:
    SetupDeviceGroupPage();
    ~SetupDeviceGroupPage() override;
    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    // The setup mode's device list after each rebuild: the page's device tree (read under its lock).
    void setCameraNames(DeviceNameList* names) override;

    TfoDeviceGroup& page() { return *page_; }

private:
    std::unique_ptr<TfoDeviceGroup> page_;
};

class SetupUserSchemesPage : public ISetupPage {
public:
    SetupUserSchemesPage();
    ~SetupUserSchemesPage() override;
    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;

    // The page widget; null once the page container that held it has deleted it.
    UserSchemesView* page();

private:
    // Holds the widget weakly: once placed, the page container deletes it too.
    std::unique_ptr<client_macros::UserSchemesCtrl> schemes_;
};

// The "User Management" tab: for an administrator, without the settings bar; the page placed hidden.
SetupPageRow setupUserManagementPageRow();
// The "Device Groups" tab: for an administrator, enabled while the chosen server is connected.
SetupPageRow setupDeviceGroupsPageRow();
// The "User Schemes" tab: for an administrator, between "Device Groups" and "Plugins"; its page (a
// SetupUserSchemesPage) is enabled for an administrator while the chosen server is connected, without
// buttons or the settings bar.
SetupPageRow setupUserSchemesPageRow();

// The profile dialog for the about page's factory.
std::unique_ptr<IUserProfileDlg> makeSetupUserProfileDlg(const MenuRights& rights, std::function<void()> logout,
                                                         QWidget* parent);
