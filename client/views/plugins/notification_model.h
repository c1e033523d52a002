// The notification list of a plug-in's settings form: the newest notifications of a server plug-in, newest
// first, each one line "<date and time>: <message>" with the icon of its type. At most 100 rows: adding
// to a full list drops the oldest.
//
//   NotificationModel model({{"error", criticalIcon}, {"warning", warningIcon}, {"info", infoIcon}});
//   model.addNotification(pushed);   // row 0
//
// UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <map>
#include <string>
#include <vector>

#include "client/views/plugins/plugin_notification.h"

class NotificationModel : public QAbstractTableModel {
public:
    // The most rows the list keeps.
    static constexpr int kMaxNotifications = 100;

    // Takes the icons by notification type; "info" is the fall-back of types without an icon.
    explicit NotificationModel(std::map<std::string, QIcon>&& icons);
    ~NotificationModel() override;

    // Drops the oldest rows (each removal announced) until 99 remain, then inserts a copy as row 0.
    void addNotification(const reflect::Notification& notification);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: "<dateTime>: <message>"; decoration: the type's icon, else the "info" icon, else nothing.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<reflect::Notification> notifications_;
    std::map<std::string, QIcon> icons_;
};
