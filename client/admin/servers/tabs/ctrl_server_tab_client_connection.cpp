#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"

#include "client/admin/servers/tabs/server_tab_placement.h"
#include "common/model/server/server_info_list.h"

#include <QWidget>

CtrlServerTabClientConnection::CtrlServerTabClientConnection() : view_(new ServerTabClientConnectionView())
{
    // The pointer is taken here: by the time the view reports its end, the guarded pointer reads null.
    ServerTabClientConnectionView* view = view_.data();
    viewGone_ = QObject::connect(view, &QObject::destroyed, [this, view] {
        if (list_ != nullptr) {
            list_->removeView(view);
        }
    });
}

CtrlServerTabClientConnection::~CtrlServerTabClientConnection()
{
    QObject::disconnect(viewGone_);
    if (view_) {
        if (list_ != nullptr) {
            list_->removeView(view_.data());
        }
        if (view_->parent() == nullptr) {
            delete view_.data();
        }
    }
}

void CtrlServerTabClientConnection::setParentWidget(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlServerTabClientConnection::init(vms_common::kova_core::TKovaServerInfoList* list)
{
    if (!view_) {
        return;
    }
    list_ = list;
    if (list_ != nullptr) {
        list_->addView(view_.data());
    }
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
