// The controller of the servers page's "General" tab: places the view, registers it with the server info
// list, counts edits, and forwards what the servers controller reports about the selected server.
//
//   CtrlServerTabGeneral tab(&servers);                 // needs the widget application (makes the view)
//   tab.onSettingsChanged = [&](bool) { servers.settingsChanged(true); };
//   tab.setParentWidget(page->generalFrame());
//   tab.init(&servers.model().infos());
//   ...on save: if (tab.modified) { description = tab.view()->description(); ... }
//
// UI thread only. The page that takes the view deletes it with itself; this object deletes it only while
// it has no parent. The info list and the servers controller must outlive this object or the view.
#pragma once

#include "client/admin/servers/tabs/server_tab_placement.h"

#include "client/admin/servers/tabs/server_tab_general_view.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <string>

class IServerCtrl;
namespace vms_common::kova_core {
class TKovaServerInfoList;
}

class CtrlServerTabGeneral {
public:
    explicit CtrlServerTabGeneral(IServerCtrl* servers);
    ~CtrlServerTabGeneral();
    CtrlServerTabGeneral(const CtrlServerTabGeneral&) = delete;
    CtrlServerTabGeneral& operator=(const CtrlServerTabGeneral&) = delete;

    // Adds the view to the page's layout (one with no margins is made when the page has none).
    void setParentWidget(QWidget* page);
    // Registers the view with the list, shows it and installs its callback. Once, after setParentWidget.
    void init(vms_common::kova_core::TKovaServerInfoList* list);
    void setViewCallbacks();
    void settingsChanged();

    // Forwards to the view (nothing once the view is gone).
    void refreshClusterStatus();
    void databaseOptionsReceived(const vms_common::database::config::Options& options);
    void setDatabaseStatus(bool connected, const vms_common::database::config::Options& options);
    void showDatabaseNotification(const vms_common::database::config::Notification& notice);
    void setManagementConnectionStatus(const std::string& text);

    // Null once the page that took it is gone.
    ServerTabGeneralView* view() const { return view_.data(); }

    bool modified = false;
    std::function<void(bool changed)> onSettingsChanged;

private:
    ListedServerTabView<ServerTabGeneralView> view_;
};
