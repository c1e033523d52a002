#include "client/views/plugins/notification_model.h"

NotificationModel::NotificationModel(std::map<std::string, QIcon>&& icons) : icons_(std::move(icons))
{
    icons.clear();
}

NotificationModel::~NotificationModel() = default;

void NotificationModel::addNotification(const reflect::Notification& notification)
{
    while (rowCount() > kMaxNotifications - 1) {
        const int last = rowCount() - 1;
        beginRemoveRows(QModelIndex(), last, last);
        notifications_.pop_back();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    notifications_.insert(notifications_.begin(), notification);
    endInsertRows();
}

void NotificationModel::clear()
{
    beginResetModel();
    notifications_.clear();
    endResetModel();
}

int NotificationModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : static_cast<int>(notifications_.size());
}

int NotificationModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : 1;
}

QVariant NotificationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const reflect::Notification& notification = notifications_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return QStringLiteral("%1: %2").arg(QString::fromStdString(notification.dateTime),
                                            QString::fromStdString(notification.message));
    }
    if (role == Qt::DecorationRole) {
        auto icon = icons_.find(notification.type);
        if (icon == icons_.end()) {
            icon = icons_.find("info");
        }
        return icon == icons_.end() ? QVariant() : QVariant(icon->second);
    }
    return QVariant();
}
