#include "client/views/devices/multi_device_model.h"

#include "common/system/logger/logger.h"

MultiDeviceModel::MultiDeviceModel(QObject* parent) : QAbstractTableModel(parent), devices_(true, false)
{
}

MultiDeviceModel::~MultiDeviceModel() = default;

void MultiDeviceModel::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* source)
{
    if (source == nullptr) {
        devices_.clear();
        return;
    }
    if (!source->isThreadSafe()) {
        vms_common::logger::Logger::instance().warningf(
            "MultiDeviceModel::setDeviceList: the camera list has no lock; copied without it");
        devices_.copyFrom(*source);
        return;
    }
    source->lockShared();
    try {
        devices_.copyFrom(*source);
    } catch (...) {
        source->unlockShared();
        throw;
    }
    source->unlockShared();
}

Qt::ItemFlags MultiDeviceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == deviceColumn() && index.row() < rowCount(QModelIndex())) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}
