/*
 * Adds the editable flag to valid cells of one column, which the subclass names through
 * deviceColumn(), and leaves the other cells' flags unchanged.
 */
#include "client/views/devices/multi_device_model.h"

MultiDeviceModel::MultiDeviceModel(QObject* parent) : QAbstractTableModel(parent)
{
}

MultiDeviceModel::~MultiDeviceModel() = default;

Qt::ItemFlags MultiDeviceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == deviceColumn() && index.row() < rowCount(QModelIndex())) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}
