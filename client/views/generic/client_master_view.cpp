#include "client/views/generic/client_master_view.h"

#include "client/views/generic/config_ctrl.h"
#include "common/system/logger/logger_check.h"
#include "common/system/logger/logger_exception.h"

#include <QWidget>

ClientMasterView::ClientMasterView(QWidget* parent) : ClientView(parent), nameColumn(QStringLiteral("Name"))
{
}

ClientMasterView::~ClientMasterView() = default;

void ClientMasterView::addCurrentUidCallback(CurrentUidCallback callback)
{
    VEXOR_CHECK(callback != nullptr);
    currentUidCallbacks.push_back(std::move(callback));
}

void ClientMasterView::setListDelegate(QAbstractItemDelegate* /*delegate*/)
{
}

bool ClientMasterView::hasCurrentItem() const
{
    return false;
}

QWidget* ClientMasterView::addButton() const
{
    return nullptr;
}

QWidget* ClientMasterView::copyButton() const
{
    return nullptr;
}

QWidget* ClientMasterView::removeButton() const
{
    return nullptr;
}

QWidget* ClientMasterView::buttonFrame() const
{
    return nullptr;
}

QWidget* ClientMasterView::searchFrame() const
{
    return nullptr;
}

void ClientMasterView::setItemsEnabled(bool /*enabled*/)
{
}

void ClientMasterView::updateActions()
{
    const int rows = proxyModel.rowCount();
    const bool hasCurrent = rows > 0 && hasCurrentItem();
    const bool addAllowed = !(filterByParent && parentUid() == QStringLiteral("-"));
    if (QWidget* add = addButton()) {
        add->setEnabled(addAllowed);
    }
    if (QWidget* copy = copyButton()) {
        copy->setEnabled(hasCurrent);
    }
    if (QWidget* remove = removeButton()) {
        remove->setEnabled(hasCurrent);
    }
    setItemsEnabled(rows > 0);
}

void ClientMasterView::currentUidChanged(const QString& previous, const QString& current)
{
    ClientView::currentUidChanged(previous, current);
    // A callback may register another one: walk by index over the list as it grows.
    for (size_t i = 0; i < currentUidCallbacks.size(); ++i) {
        const CurrentUidCallback callback = currentUidCallbacks[i];
        vms_common::logger::guardedCall("ClientMasterView current uid callback", [&] { callback(currentUid()); });
    }
}

void ClientMasterView::on_add_clicked()
{
    vms_common::logger::guardedCall("ClientMasterView::on_add_clicked", [this] {
        if (configCtrl != nullptr) {
            configCtrl->add(filterByParent ? parentUid() : QString());
        }
        setCurrentUid(lastUid());
    });
}

void ClientMasterView::on_remove_clicked()
{
    vms_common::logger::guardedCall("ClientMasterView::on_remove_clicked", [this] {
        const QString neighbour = neighbourUid();
        if (configCtrl != nullptr) {
            configCtrl->remove(currentUid(), true, true);
        }
        setCurrentUid(neighbour);
    });
}

void ClientMasterView::on_copy_clicked()
{
    vms_common::logger::guardedCall("ClientMasterView::on_copy_clicked", [this] {
        if (configCtrl != nullptr) {
            configCtrl->copy(currentUid(), QString(), true);
        }
        setCurrentUid(lastUid());
    });
}
