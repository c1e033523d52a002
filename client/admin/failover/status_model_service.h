// The failover states ("/failover/v1/states"), shown in no view: after every load and every created or
// updated state, the status label shows the "monitoring" message of the failover server's own state (the
// row whose "monitoredServerId" is "failoverserver"), and every state is handed to the monitored servers'
// service, which takes the watchdog code of its current server. Subscribed whenever the page is shown;
// errors are not shown.
#pragma once

#include "client/admin/failover/failover_service.h"

class MonitoredServerService;
class ValidatorLabel;

class StatusModelService : public FailoverService<vms_common::failover::Status> {
public:
    // The own state's "monitoredServerId".
    static constexpr const char* kFailoverServerId = "failoverserver";

    StatusModelService(vms_common::rest_collection::Client* client, QObject* target,
                       std::shared_ptr<MonitoredServerService> servers);
    ~StatusModelService() override;

    void init(ValidatorLabel* statusLabel);

    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError&, uint64_t) override {}
    void saveViewState() override {}
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>&) override {}

private:
    std::shared_ptr<MonitoredServerService> servers_;
    ValidatorLabel* statusLabel_ = nullptr;  // Not owned.
};
