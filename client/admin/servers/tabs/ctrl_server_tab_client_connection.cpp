#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"

#include "client/admin/servers/tabs/server_tab_placement.h"
#include "common/model/server/server_info_list.h"

#include <QWidget>

CtrlServerTabClientConnection::CtrlServerTabClientConnection() : view_(new ServerTabClientConnectionView())
{
}

CtrlServerTabClientConnection::~CtrlServerTabClientConnection() = default;

void CtrlServerTabClientConnection::setParentWidget(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlServerTabClientConnection::init(vms_common::kova_core::TKovaServerInfoList* list)
{
    if (!view_) {
        return;
    }
    view_.attach(list);
    view_->show();
    ServerTabClientConnectionView& view = *view_;
    view.modifiedCallback = [this] {
        modified = true;
        if (onSettingsChanged) {
            onSettingsChanged(true);
        }
    };
    view.loginChangedCallback = [this] {
        if (onLoginChanged) {
            onLoginChanged();
        }
    };
    view.askSaveChangesCallback = [this](const QString& text, const QFlags<QMessageBox::StandardButton>& buttons) {
        return onAskSaveChanges ? onAskSaveChanges(text, buttons) : static_cast<int>(QMessageBox::Cancel);
    };
}
