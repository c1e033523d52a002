// The controller of the servers page's "Server Status" tab: turns a server's status document into the
// tab's display texts and opens the connected-clients list on request. It does not poll: the servers
// controller hands it each status of the selected server and clears it when none is at hand.
//
//   CtrlServerTabServerStatus tab;                      // needs the widget application (makes the view)
//   tab.onShowOpenConnections = [&] { connections.showDialog(); };
//   tab.setParentWidget(page->serverStatusFrame());
//   tab.init();
//   tab.setSystemStatus(document);                      // "10.00 Mb/s", "12 %", ...
//
// UI thread only. The page that takes the view deletes it with itself; this object deletes it only while
// it has no parent.
#pragma once

#include "client/admin/servers/tabs/server_tab_server_status_view.h"
#include "client/views/setup/setup_record_models.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <string>

namespace vms_common::kova_core {
class SystemStatusDocument;
}

class CtrlServerTabServerStatus {
public:
    CtrlServerTabServerStatus();
    ~CtrlServerTabServerStatus();
    CtrlServerTabServerStatus(const CtrlServerTabServerStatus&) = delete;
    CtrlServerTabServerStatus& operator=(const CtrlServerTabServerStatus&) = delete;

    void setParentWidget(QWidget* page);
    // Binds the view's button, registers the view with the model and shows it.
    void init();
    void showOpenConnections();
    // Every figure "...".
    void clear();
    // Every figure from the document (a missing one as its empty text with the unit); one notification.
    void setSystemStatus(const vms_common::kova_core::SystemStatusDocument& status);

    // A bandwidth text in bytes per second as megabits per second, "%.02f Mb/s" in the C locale; a text
    // without a leading finite number reads as 0.
    static std::string bandwidthText(const std::string& bytesPerSecond);

    ServerTabServerStatusView* view() const { return view_.data(); }

    ServerTabServerStatusModel model;
    std::function<void()> onShowOpenConnections;

private:
    QPointer<ServerTabServerStatusView> view_;
    QMetaObject::Connection viewGone_;
};
