#include "client/widgets/controls/custom_combobox.h"

#include "client/widgets/helpers/ui_helpers.h"

#include <QAbstractItemModel>

namespace {

const QString kComboUidColumn = QStringLiteral("Uid");

}  // namespace

QCustomCombobox::QCustomCombobox(QWidget* parent) : QComboBox(parent)
{
}

QString QCustomCombobox::currentUid() const
{
    const QAbstractItemModel* itemModel = model();
    if (!itemModel || currentIndex() < 0) {
        return QString();
    }
    const int column = columnIndex(itemModel, kComboUidColumn);
    if (column < 0) {
        return QString();
    }
    return itemModel->index(currentIndex(), column, rootModelIndex()).data(Qt::DisplayRole).toString();
}

void QCustomCombobox::setCurrentUid(const QString& uid)
{
    const QAbstractItemModel* itemModel = model();
    if (!itemModel) {
        return;
    }
    const int column = columnIndex(itemModel, kComboUidColumn);
    if (column < 0) {
        return;
    }
    const int rows = itemModel->rowCount(rootModelIndex());
    for (int row = 0; row < rows; ++row) {
        if (itemModel->index(row, column, rootModelIndex()).data(Qt::DisplayRole).toString() == uid) {
            setCurrentIndex(row);
            return;
        }
    }
}

QVariant QCustomCombobox::currentData2() const
{
    return currentData(Qt::UserRole);
}

void QCustomCombobox::setCurrentData2(const QVariant& value)
{
    setCurrentIndex(findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
