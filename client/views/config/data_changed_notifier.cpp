#include "client/views/config/data_changed_notifier.h"

#include "client/views/config/abstract_base_model.h"
#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QAbstractItemModel>
#include <QItemSelection>

BaseDataChangedNotifier::BaseDataChangedNotifier() = default;

BaseDataChangedNotifier::~BaseDataChangedNotifier() = default;

void BaseDataChangedNotifier::connectConfigCtrl(int configType)
{
    const ConfigModels models = configModels(configType);
    if (models.records != nullptr) {
        connect(models.records, &QAbstractItemModel::dataChanged, this, &BaseDataChangedNotifier::settingsChanged);
        connect(models.records, &QAbstractItemModel::rowsInserted, this, &BaseDataChangedNotifier::rowsChanged);
        connect(models.records, &QAbstractItemModel::rowsRemoved, this, &BaseDataChangedNotifier::rowsChanged);
    }
    if (models.statuses != nullptr) {
        connect(models.statuses, &QAbstractItemModel::dataChanged, this, &BaseDataChangedNotifier::statusesChanged);
    }
}

bool BaseDataChangedNotifier::isColumn(const QModelIndex& index, const QString& columnName)
{
    return index.column() == columnIndex(index.model(), columnName);
}

template <typename Hook>
void BaseDataChangedNotifier::forEachChangedCell(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                 const char* what, Hook hook)
{
    const auto* model = qobject_cast<const AbstractBaseModel*>(topLeft.model());
    const QString typeName = model != nullptr ? model->typeName() : QString();
    if (typeName.isEmpty()) {
        return;
    }
    // Row by row, and within a row column by column; only selectable and enabled cells.
    const QModelIndexList cells = QItemSelection(topLeft, bottomRight).indexes();
    for (const QModelIndex& cell : cells) {
        if (cell.isValid()) {
            widgets::details::guardedCall(what, [&] { hook(cell, typeName); });
        }
    }
}

void BaseDataChangedNotifier::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    forEachChangedCell(topLeft, bottomRight, "BaseDataChangedNotifier::settingsChanged",
                       [this](const QModelIndex& cell, const QString& type) { onSettingChanged(cell, type); });
}

void BaseDataChangedNotifier::rowsChanged(const QModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    widgets::details::guardedCall("BaseDataChangedNotifier::rowsChanged", [this] { onRowsChanged(); });
}

void BaseDataChangedNotifier::statusesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    forEachChangedCell(topLeft, bottomRight, "BaseDataChangedNotifier::statusesChanged",
                       [this](const QModelIndex& cell, const QString& type) { onStatusChanged(cell, type); });
}

void BaseDataChangedNotifier::onSettingChanged(const QModelIndex& /*index*/, const QString& /*typeName*/)
{
}

void BaseDataChangedNotifier::onStatusChanged(const QModelIndex& /*index*/, const QString& /*typeName*/)
{
}

void BaseDataChangedNotifier::onRowsChanged()
{
}
