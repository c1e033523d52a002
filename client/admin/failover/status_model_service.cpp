#include "client/admin/failover/status_model_service.h"

#include "client/admin/failover/monitored_server_service.h"
#include "client/widgets/fields/validator_kinds.h"

#include <utility>

StatusModelService::StatusModelService(vms_common::rest_collection::Client* client, QObject* target,
                                       std::shared_ptr<MonitoredServerService> servers)
    : FailoverService(client, target, "state", "/failover/v1/states", "", ""), servers_(std::move(servers))
{
}

StatusModelService::~StatusModelService() = default;

void StatusModelService::init(ValidatorLabel* statusLabel)
{
    statusLabel_ = statusLabel;
}

void StatusModelService::onLoaded()
{
    const auto& items = model().collection().items;
    for (const auto& status : items) {
        if (status.monitoredServerId == kFailoverServerId) {
            if (statusLabel_ != nullptr) {
                statusLabel_->setValue(QString::fromStdString(status.monitoring.message));
            }
            break;
        }
    }
    if (!servers_) {
        return;
    }
    // A copy: a status code handed over may select backups, whose load must not meet this loop.
    const std::vector<vms_common::failover::Status> states = items;
    for (const auto& status : states) {
        servers_->updateStatusCode(status);
    }
}
