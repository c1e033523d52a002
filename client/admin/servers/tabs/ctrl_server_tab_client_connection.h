// The controller of the servers page's "Client settings" tab: places the view, registers it with the
// server info list, and turns the view's reports into the servers controller's callbacks. The servers
// controller applies the view's login record to the selected server and stores the transcoding settings
// when it saves.
//
//   CtrlServerTabClientConnection tab;                  // needs the widget application (makes the view)
//   tab.onSettingsChanged = [&](bool) { servers.settingsChanged(true); };
//   tab.onLoginChanged = [&] { servers.actions().applySelectedServerLogin(); };
//   tab.onAskSaveChanges = [&](const QString& text, const QFlags<QMessageBox::StandardButton>& b) { ... };
//   tab.setParentWidget(page->clientSettingsFrame());
//   tab.init(&servers.model().infos());
//
// UI thread only. The page that takes the view deletes it with itself; this object deletes it only while
// it has no parent. The info list must outlive this object or the view.
#pragma once

#include "client/admin/servers/tabs/server_tab_placement.h"

#include "client/admin/servers/tabs/server_tab_client_connection_view.h"

#include <QFlags>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace vms_common::kova_core {
class TKovaServerInfoList;
}

class CtrlServerTabClientConnection {
public:
    CtrlServerTabClientConnection();
    ~CtrlServerTabClientConnection();
    CtrlServerTabClientConnection(const CtrlServerTabClientConnection&) = delete;
    CtrlServerTabClientConnection& operator=(const CtrlServerTabClientConnection&) = delete;

    // Adds the view to the page's layout (one with no margins is made when the page has none).
    void setParentWidget(QWidget* page);
    // Registers the view with the list, shows it and installs its callbacks. Once, after setParentWidget.
    void init(vms_common::kova_core::TKovaServerInfoList* list);

    // Null once the page that took it is gone.
    ServerTabClientConnectionView* view() const { return view_.data(); }

    // The transcoding settings were edited and are not yet saved.
    bool modified = false;
    std::function<void(bool changed)> onSettingsChanged;
    std::function<void()> onLoginChanged;
    // Answers a QMessageBox::StandardButton; Cancel stops the login change. Unset: every change stops.
    ServerTabClientConnectionView::AskSaveChanges onAskSaveChanges;

private:
    ListedServerTabView<ServerTabClientConnectionView> view_;
};
