// The failover server's log on the Status tab: the lines the server pushes over the notification channel
// ({"logger": "2024-03-05 13:07:42.123 - started"}), newest first, each line's UTC stamp shown in local
// time. Collected only while subscribed (subscribing empties the list); "Clear" empties it and POSTs
// "/failover/v1/log/clear".
#pragma once

#include "client/admin/failover/failover_service.h"

#include <vector>

class QAbstractButton;

// One column "logger"; its display text carries the stamp in local time. A line without a "." followed
// later by a " -", or one whose dash opens it, is shown as it came.
class FailoverLoggerModel : public MarshallingTableModel<vms_common::failover::Logger> {
public:
    FailoverLoggerModel();
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The line as shown: the stamp before the dash read as UTC and written in local time.
    static QString localLine(const std::string& line);

private:
    // A row's shown line beside the cell text it was made from: the sorting proxy asks for both rows' texts at
    // every comparison, and reading the stamp and writing it in local time each time cost more than comparing.
    // An entry whose source is no longer the row's text is made again.
    struct ShownLine {
        QString source;
        QString shown;
        bool made = false;
    };
    mutable std::vector<ShownLine> shown_;
};

class FailoverLoggerService : public FailoverService<vms_common::failover::Logger> {
public:
    FailoverLoggerService(vms_common::rest_collection::Client* client, QObject* target);

    void init(QAbstractItemView* view, QAbstractButton* clearButton);
    // Empties the list, then subscribes.
    void subscribe();
    // Empties the list and asks the server to clear its log.
    void clearLog();

    void onLoad(const nlohmann::json&) override {}
    // Every line is a new row (log lines have no id).
    void onCreated(const nlohmann::json& item, bool own) override;
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError&, uint64_t) override {}
    void saveViewState() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
};
