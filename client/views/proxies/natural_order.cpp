/*
 * Converts Qt strings to UTF-8 for the shared natural comparison and builds a row order on it. A
 * caller can resolve header texts to column numbers first and pass those to the row comparison,
 * which reads the cells from the source on each call.
 */
#include "client/views/proxies/natural_order.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"

#include <QAbstractItemModel>
#include <QStringList>

namespace views::details {

bool naturalLessText(const QString& left, const QString& right)
{
    return kova::naturalLess(left.toStdString(), right.toStdString());
}

int naturalCompareText(const QString& left, const QString& right)
{
    return kova::naturalCompare(left.toStdString(), right.toStdString());
}

std::vector<int> sortColumnNumbers(const QAbstractItemModel* source, const QStringList& headers)
{
    std::vector<int> columns;
    columns.reserve(static_cast<size_t>(headers.size()));
    for (const QString& header : headers) {
        columns.push_back(columnIndex(source, header));
    }
    return columns;
}

bool naturalLessByColumns(const QAbstractItemModel* source, int leftRow, int rightRow, const std::vector<int>& columns)
{
    if (source == nullptr) {
        return false;
    }
    for (const int column : columns) {
        const QString left = source->index(leftRow, column, QModelIndex()).data(Qt::DisplayRole).toString();
        const QString right = source->index(rightRow, column, QModelIndex()).data(Qt::DisplayRole).toString();
        const int order = naturalCompareText(left, right);
        // With columns {2, 0}, rows with identical texts in column 2 are decided by column 0; an
        // empty list makes no row less than another.
        if (order != 0) {
            return order < 0;
        }
    }
    return false;
}

}  // namespace views::details
