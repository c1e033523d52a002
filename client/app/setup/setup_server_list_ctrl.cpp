/*
 * Hands the list view's events on to the callbacks its owner has installed. attach registers the
 * view with a model, shows it and calls connectView, which gives the view lambdas that capture
 * this object. From then on an event in the view runs a small forwarding method here, which tests
 * the owner's callback before calling it. The owner's callbacks are looked up at event time, so
 * they may be installed or replaced before or after attach.
 */
#include "client/app/setup/setup_server_list_ctrl.h"

#include "common/base/models/generic_model.h"
#include "common/system/logger/logger.h"

#include <QLayout>
#include <QWidget>

ServerListCtrl::ServerListCtrl(std::unique_ptr<IServerListView> listView) : view(std::move(listView))
{
}

ServerListCtrl::~ServerListCtrl()
{
    onConfirmChange = nullptr;
    onCurrentServerChanged = nullptr;
    onDeleteKey = nullptr;
    onServerDoubleClicked = nullptr;
    onSearchTextChanged = nullptr;
    if (view) {
        // The view's callbacks point here: they must not run once this object goes.
        view->setSearchCallback(nullptr);
        view->setDoubleClickCallback(nullptr);
        view->setSelectCallback(nullptr);
        view->setDeleteCallback(nullptr);
        view->setConfirmCallback(nullptr);
    }
}

void ServerListCtrl::addTo(QWidget* container)
{
    if (!view || container == nullptr) {
        return;
    }
    if (QLayout* layout = container->layout()) {
        layout->addWidget(view->widget());
    } else {
        // Without a layout the view is not placed at all; the log entry is the only sign of it.
        vms_common::logger::Logger::instance().errorf("%s: the container has no layout", "ServerListCtrl::addTo");
    }
}

void ServerListCtrl::attach(GenericModel* model)
{
    if (!view) {
        return;
    }
    // A null model skips only the registration: the view is still shown and its callbacks bound.
    if (model) {
        model->addView(&view->genericView());
    }
    if (QWidget* widget = view->widget()) {
        widget->show();
    }
    connectView();
}

void ServerListCtrl::connectView()
{
    if (!view) {
        return;
    }
    view->setSearchCallback([this] { searchTextChanged(); });
    view->setDoubleClickCallback([this] { serverDoubleClicked(); });
    view->setSelectCallback([this] { currentServerChanged(); });
    view->setDeleteCallback([this] { deleteKeyPressed(); });
    view->setConfirmCallback([this] { return confirmChange(); });
}

void ServerListCtrl::searchTextChanged()
{
    if (onSearchTextChanged) {
        onSearchTextChanged();
    }
}

void ServerListCtrl::serverDoubleClicked()
{
    if (onServerDoubleClicked) {
        onServerDoubleClicked();
    }
}

void ServerListCtrl::deleteKeyPressed()
{
    if (onDeleteKey) {
        onDeleteKey();
    }
}

void ServerListCtrl::currentServerChanged()
{
    const int row = view ? view->currentRow() : -1;
    if (onCurrentServerChanged) {
        onCurrentServerChanged(row);
    }
}

// The 0 given without a handler is QMessageBox::NoButton, not Cancel, so the row change goes
// ahead.
int ServerListCtrl::confirmChange()
{
    return onConfirmChange ? onConfirmChange() : 0;
}
