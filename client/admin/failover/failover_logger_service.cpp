#include "client/admin/failover/failover_logger_service.h"

#include "common/marshalling/json/marshalling_json.h"
#include "common/system/datetime/date_time.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QListView>

#include <nlohmann/json.hpp>

FailoverLoggerModel::FailoverLoggerModel() : MarshallingTableModel("logger", FlagsFunction())
{
}

QString FailoverLoggerModel::localLine(const std::string& line)
{
    const size_t dot = line.find('.');
    const size_t dash = dot == std::string::npos ? std::string::npos : line.find('-', dot);
    // The stamp ends before the blank that precedes the dash; without such a dash there is no stamp.
    if (dash == std::string::npos || dash < 1) {
        return QString::fromStdString(line);
    }
    const size_t stampLength = dash - 1;
    const kova::TDateTime stamp(line.substr(0, stampLength));
    const std::string local = stamp.utcToLocal().dateTimeStringMs();
    return QString::fromStdString(local + line.substr(stampLength));
}

QVariant FailoverLoggerModel::data(const QModelIndex& index, int role) const
{
    QVariant value = MarshallingTableModel::data(index, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return value;
    }
    return localLine(value.toString().toStdString());
}

FailoverLoggerService::FailoverLoggerService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "logger", "", "logger", "", std::make_unique<FailoverLoggerModel>())
{
    proxy().setDynamicSortFilter(true);
    proxy().sort(model().columnIndex("logger"), Qt::DescendingOrder);
}

void FailoverLoggerService::init(QAbstractItemView* view, QAbstractButton* clearButton)
{
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setModel(&proxy());
        list->setModelColumn(std::max(0, model().columnIndex("logger")));
    }
    if (clearButton != nullptr) {
        std::weak_ptr<FailoverService> weak = shared_from_this();
        QObject::connect(clearButton, &QAbstractButton::clicked, clearButton, [weak] {
            if (auto service = weak.lock()) {
                static_cast<FailoverLoggerService*>(service.get())->clearLog();
            }
        });
    }
}

void FailoverLoggerService::subscribe()
{
    clear();
    FailoverService::subscribe();
}

void FailoverLoggerService::clearLog()
{
    clear();
    client_->post("/failover/v1/log/clear", nullptr, self(), 0);
}

void FailoverLoggerService::onCreated(const nlohmann::json& item, bool)
{
    model().appendRecord(vms_common::marshalling::json::deserialize<vms_common::failover::Logger>(item));
}
