#include "client/admin/servers/tabs/ctrl_server_tab_general.h"

#include "client/admin/servers/tabs/server_tab_placement.h"
#include "common/model/server/server_info_list.h"

CtrlServerTabGeneral::CtrlServerTabGeneral(IServerCtrl* servers) : view_(new ServerTabGeneralView(servers))
{
}

CtrlServerTabGeneral::~CtrlServerTabGeneral() = default;

void CtrlServerTabGeneral::setParentWidget(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlServerTabGeneral::init(vms_common::kova_core::TKovaServerInfoList* list)
{
    if (!view_) {
        return;
    }
    view_.attach(list);
    view_->show();
    setViewCallbacks();
}

void CtrlServerTabGeneral::setViewCallbacks()
{
    if (view_) {
        view_->settingsChangedCallback = [this] { settingsChanged(); };
    }
}

void CtrlServerTabGeneral::settingsChanged()
{
    modified = !view_ || view_->differsFromServer();
    if (onSettingsChanged) {
        onSettingsChanged(modified);
    }
}

void CtrlServerTabGeneral::refreshClusterStatus()
{
    if (view_) {
        view_->refreshClusterStatus();
    }
}

void CtrlServerTabGeneral::databaseOptionsReceived(const vms_common::database::config::Options& options)
{
    if (view_) {
        view_->databaseOptionsReceived(options);
    }
}

void CtrlServerTabGeneral::setDatabaseStatus(bool connected, const vms_common::database::config::Options& options)
{
    if (view_) {
        view_->setDatabaseStatus(connected, options);
    }
}

void CtrlServerTabGeneral::showDatabaseNotification(const vms_common::database::config::Notification& notice)
{
    if (view_) {
        view_->showDatabaseNotification(notice);
    }
}

void CtrlServerTabGeneral::setManagementConnectionStatus(const std::string& text)
{
    if (view_) {
        view_->setManagementConnectionStatus(text);
    }
}
