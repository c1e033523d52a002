#include "client/app/setup/setup_user_management_pages.h"

#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_profile_dialog.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_rows.h"
#include "client/macros/pages/user_schemes_ctrl.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr char kSetupUserSchemesTab[] = "User Schemes";
constexpr char kSetupDeviceGroupsTab[] = "Device Groups";

void setupUserSchemesShow(SettingsBarCtrl& bar)
{
    setupPageShow<kSetupUserSchemesTab, kSetupUserSchemesTab, false, SetupPageEnabled::ForAdministratorWhileConnected,
                  SetupPageButtons::Unchanged>(bar);
}

void setupDeviceGroupsShow(SettingsBarCtrl& bar)
{
    setupPageShow<setupKey<ITfoDeviceGroup>, kSetupDeviceGroupsTab, false,
                  SetupPageEnabled::ForAdministratorWhileConnected, SetupPageButtons::None>(bar);
}

void setupUserGroupsShow(SettingsBarCtrl& bar)
{
    if (bar.pages.get<ITfoUserGroup>()) {
        bar.pages.get<ITfoUserGroup>()->showPage(true);
    } else {
        setupPageMissing("User Management");
    }
}

void setupUserGroupsPlace(const SettingsBarPages& pages, QWidget* area)
{
    if (pages.get<ITfoUserGroup>() && area && area->layout() &&
        area->layout()->indexOf(pages.get<ITfoUserGroup>()->pageWidget()) < 0) {
        placeUserGroupPage(pages.get<ITfoUserGroup>(), area);
    }
}

void setupDeviceGroupsPlace(const SettingsBarPages& pages, QWidget* area)
{
    if (pages.get<ITfoDeviceGroup>() && area && area->layout() &&
        area->layout()->indexOf(pages.get<ITfoDeviceGroup>()->pageWidget()) < 0) {
        placeDeviceGroupPage(pages.get<ITfoDeviceGroup>(), area);
    }
}

class SetupUserProfileDlg : public IUserProfileDlg {
public:
    SetupUserProfileDlg(const MenuRights& rights, std::function<void()> logout, QWidget* parent)
        : dialog(rights, std::move(logout), parent)
    {
    }
    int exec() override { return dialog.exec(); }

private:
    UserProfileDlg dialog;
};

}  // namespace

SetupUserGroupPage::SetupUserGroupPage() : frame_(std::make_unique<QWidget>())
{
    frame_->setObjectName(QStringLiteral("UserGroupPageFrame"));
    auto* layout = new QVBoxLayout(frame_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    frame_->hide();
}

SetupUserGroupPage::~SetupUserGroupPage() = default;

TfoUserGroup& SetupUserGroupPage::page()
{
    if (page_ == nullptr) {
        page_ = new TfoUserGroup(frame_.get());
        frame_->layout()->addWidget(page_);
    }
    return *page_;
}

QWidget* SetupUserGroupPage::pageWidget()
{
    return frame_.get();
}

void SetupUserGroupPage::showPage(bool show)
{
    if (show) {
        page();
    }
    frame_->setVisible(show);
}

void SetupUserGroupPage::setPageReadOnly(bool)
{
}

void SetupUserGroupPage::setPageEnabled(bool enabled)
{
    // The page made later takes the frame's state.
    frame_->setEnabled(enabled);
}

SetupDeviceGroupPage::SetupDeviceGroupPage() : page_(std::make_unique<TfoDeviceGroup>())
{
    page_->hide();
}

SetupDeviceGroupPage::~SetupDeviceGroupPage() = default;

QWidget* SetupDeviceGroupPage::pageWidget()
{
    return page_.get();
}

void SetupDeviceGroupPage::showPage(bool show)
{
    page_->setVisible(show);
}

void SetupDeviceGroupPage::setPageReadOnly(bool)
{
}

void SetupDeviceGroupPage::setPageEnabled(bool enabled)
{
    page_->setEnabled(enabled);
}

void SetupDeviceGroupPage::setCameraNames(DeviceNameList* names)
{
    page_->loadDevices(names);
}

SetupPageRow setupUserManagementPageRow()
{
    return setupPage<ITfoUserGroup>("User Management", SetupPageRight::Administrator)
        .hooks(setupUserGroupsPlace, setupUserGroupsShow)
        .withoutSettingsBar();
}

SetupPageRow setupDeviceGroupsPageRow()
{
    return setupPage<ITfoDeviceGroup, ITfoDeviceGroup>(kSetupDeviceGroupsTab, SetupPageRight::Administrator)
        .hooks(setupDeviceGroupsPlace, setupDeviceGroupsShow);
}

SetupPageRow setupUserSchemesPageRow()
{
    return setupTabPage<kSetupUserSchemesTab, SetupUserSchemesPage>(SetupPageRight::Administrator)
        .hooks(setupUserSchemesShow)
        .withoutSettingsBar();
}

SetupUserSchemesPage::SetupUserSchemesPage()
    : schemes_(std::make_unique<client_macros::UserSchemesCtrl>([] { return new UserSchemesView(); }))
{
}

SetupUserSchemesPage::~SetupUserSchemesPage() = default;

QWidget* SetupUserSchemesPage::pageWidget()
{
    return schemes_->view.data();
}

UserSchemesView* SetupUserSchemesPage::page()
{
    return static_cast<UserSchemesView*>(schemes_->view.data());
}

void SetupUserSchemesPage::showPage(bool show)
{
    schemes_->setVisible(show);
}

void SetupUserSchemesPage::setPageReadOnly(bool)
{
}

void SetupUserSchemesPage::setPageEnabled(bool enabled)
{
    schemes_->setEnabled(enabled);
}

std::unique_ptr<IUserProfileDlg> makeSetupUserProfileDlg(const MenuRights& rights, std::function<void()> logout,
                                                         QWidget* parent)
{
    return std::make_unique<SetupUserProfileDlg>(rights, std::move(logout), parent);
}
