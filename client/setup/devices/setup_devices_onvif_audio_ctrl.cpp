#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"

#include "common/system/logger/logger_exception.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QListView>
#include <QRegExp>

SetupDevicesOnvifAudioCtrl::SetupDevicesOnvifAudioCtrl(IOnvifAudioListView& list, AddView& addForm, EditView& editForm,
                                                       QWidget* parent)
    : ResourceView("onvifaudio", parent), list_(list), editForm_(editForm)
{
    addEditView(&editForm);
    setAddView(&addForm);
    setListView(list.itemView());
    list.setSearchCallback([this](const QString& text) { applySearch(text); });
}

SetupDevicesOnvifAudioCtrl::~SetupDevicesOnvifAudioCtrl()
{
    list_.setSearchCallback({});
    disconnectModel();
}

void SetupDevicesOnvifAudioCtrl::show(bool visible)
{
    active_ = visible;
    list_.setShown(visible);
    editForm_.setVisible(visible);
    if (visible) {
        init();
        list_.setShown(true);
        load();
    } else {
        disconnectModel();
    }
}

void SetupDevicesOnvifAudioCtrl::beforeInit()
{
    proxy_.setSourceModel(service.model());
    list_.itemView()->setModel(&proxy_);
    const int name = columnIndex(QStringLiteral("name"));
    if (name >= 0) {
        proxy_.sort(name, Qt::AscendingOrder);
    }
    for (const char* header : {"host", "name"}) {
        const int column = columnIndex(QString::fromLatin1(header));
        if (column >= 0) {
            proxy_.setBoolFilter(column, false);
        }
    }
    proxy_.invalidateFilter();
    list_.formatRows();
}

void SetupDevicesOnvifAudioCtrl::afterLoad()
{
    selectFirstIfNone();
}

void SetupDevicesOnvifAudioCtrl::applySearch(const QString& text)
{
    proxy_.setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::RegExp));
    proxy_.invalidateFilter();
}

int SetupDevicesOnvifAudioCtrl::rowCount() const
{
    return proxy_.rowCount();
}

int SetupDevicesOnvifAudioCtrl::collectionRowCount() const
{
    const QAbstractItemModel* model = service.model();
    return model != nullptr ? model->rowCount() : 0;
}

int SetupDevicesOnvifAudioCtrl::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString SetupDevicesOnvifAudioCtrl::currentName() const
{
    const QModelIndex current = currentIndex();
    const int name = columnIndex(QStringLiteral("name"));
    if (!current.isValid() || name < 0) {
        return QString();
    }
    return current.sibling(current.row(), name).data(Qt::DisplayRole).toString();
}

void SetupDevicesOnvifAudioCtrl::addDevice()
{
    const int before = rowCount();
    add();
    load();
    const int after = rowCount();
    changed(false);
    if (after > before) {
        selectRow(after - 1);
    }
}

void SetupDevicesOnvifAudioCtrl::deleteDevice()
{
    const int remembered = currentRow();
    remove();
    load();
    const int after = rowCount();
    changed(false);
    if (after == 0 || remembered < 0) {
        return;
    }
    // The last row went: its predecessor takes its place.
    selectRow(remembered >= after ? after - 1 : remembered);
}

void SetupDevicesOnvifAudioCtrl::selectRow(int row)
{
    QAbstractItemView* view = list_.itemView();
    if (view == nullptr || view->selectionModel() == nullptr) {
        return;
    }
    const auto* listView = qobject_cast<QListView*>(view);
    const QModelIndex index = proxy_.index(row, listView != nullptr ? listView->modelColumn() : 0);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void SetupDevicesOnvifAudioCtrl::changed(bool modified)
{
    if (onChanged) {
        vms_common::logger::guardedCall("SetupDevicesOnvifAudioCtrl::onChanged", [&] { onChanged(modified); });
    }
}
