#include "client/views/rest/rest_user_proxy_model.h"

#include "common/base/text/text_conversions.h"

namespace {

QString restProxyShownText(const QAbstractItemModel* model, int row, int column, const QModelIndex& parent)
{
    if (model == nullptr) {
        return QString();
    }
    return model->data(model->index(row, column, parent), Qt::DisplayRole).toString();
}

}  // namespace

UserProxyModel::UserProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

UserProxyModel::~UserProxyModel() = default;

void UserProxyModel::setFilterText(const std::string& text)
{
    filterText_ = text;
    foldedFilter_ = QString::fromStdString(text).toLower();
    invalidateFilter();
}

bool UserProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (filterText_.empty()) {
        return true;
    }
    const QAbstractItemModel* source = sourceModel();
    for (const uint32_t column : filterColumns) {
        const QString shown = restProxyShownText(source, sourceRow, static_cast<int>(column), sourceParent);
        if (shown.toLower().contains(foldedFilter_, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

bool UserProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const std::string leftText = left.data(Qt::DisplayRole).toString().toStdString();
    const std::string rightText = right.data(Qt::DisplayRole).toString().toStdString();
    return kova::naturalCompare(leftText, rightText) < 0;
}
