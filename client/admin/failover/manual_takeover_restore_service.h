// The "Take over" and "Restore" buttons of the selected monitored server: each click POSTs
// "/failover/v1/takeover" {"serverId": "<id>"} or "/failover/v1/restore" {"serverId": ""} (the failover
// server restores whatever it has taken over) and marks its button with the answer. Bound to no collection:
// never subscribed, name and path empty.
#pragma once

#include "client/admin/failover/failover_service.h"

class ValidatorPushButton;

struct ManualTakeoverRestoreDetail {
    ValidatorPushButton* takeoverButton = nullptr;
    ValidatorPushButton* restoreButton = nullptr;
};

class ManualTakeoverRestoreService : public FailoverService<vms_common::failover::Status> {
public:
    ManualTakeoverRestoreService(vms_common::rest_collection::Client* client, QObject* target);

    void init(const ManualTakeoverRestoreDetail& detail);
    // Enables both buttons for a non-empty id.
    void selectServer(const std::string& serverId);
    // Disables both buttons; the id is kept.
    void deselectServer();
    void takeover();
    void restore();
    const std::string& serverId() const { return serverId_; }

    // Shows the message under the pending button; logs nothing.
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override {}
    void restoreViewState(const std::optional<std::string>&) override {}

private:
    void send(ValidatorPushButton* button, const std::string& path, const std::string& serverId);

    ManualTakeoverRestoreDetail detail_;
    std::string serverId_;
};
