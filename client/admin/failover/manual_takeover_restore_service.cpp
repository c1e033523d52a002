/*
 * Turns clicks on two buttons into POST requests and shows a failure at the button that caused it.
 * The button hooks set in init lead through takeover or restore to send, which registers the
 * button under a new request id; onError later finds the button by that id. selectServer and
 * deselectServer decide whether the buttons can be clicked.
 */
#include "client/admin/failover/manual_takeover_restore_service.h"

#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/json/marshalling_json.h"

#include <nlohmann/json.hpp>

// The model gets a name of its own because the service's name, which it would otherwise take, is
// empty.
ManualTakeoverRestoreService::ManualTakeoverRestoreService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "", "", "", "", std::make_unique<Model>("status", Model::FlagsFunction()))
{
}

void ManualTakeoverRestoreService::init(const ManualTakeoverRestoreDetail& detail)
{
    detail_ = detail;
    // The hooks hold the service weakly, so a button does not keep it alive and a click after its
    // end does nothing. shared_from_this needs an owning shared_ptr, so this cannot move into the
    // constructor.
    std::weak_ptr<FailoverService> weak = shared_from_this();
    if (detail_.takeoverButton != nullptr) {
        detail_.takeoverButton->onChanged([weak](const QVariant&) {
            if (auto service = weak.lock()) {
                static_cast<ManualTakeoverRestoreService*>(service.get())->takeover();
            }
        });
    }
    if (detail_.restoreButton != nullptr) {
        detail_.restoreButton->onChanged([weak](const QVariant&) {
            if (auto service = weak.lock()) {
                static_cast<ManualTakeoverRestoreService*>(service.get())->restore();
            }
        });
    }
}

void ManualTakeoverRestoreService::selectServer(const std::string& serverId)
{
    // An empty id is stored too, but leaves the buttons as they are.
    serverId_ = serverId;
    if (serverId.empty()) {
        return;
    }
    for (ValidatorPushButton* button : {detail_.takeoverButton, detail_.restoreButton}) {
        if (button != nullptr) {
            button->setEnabled(true);
        }
    }
}

void ManualTakeoverRestoreService::deselectServer()
{
    for (ValidatorPushButton* button : {detail_.takeoverButton, detail_.restoreButton}) {
        if (button != nullptr) {
            button->setEnabled(false);
        }
    }
}

void ManualTakeoverRestoreService::takeover()
{
    send(detail_.takeoverButton, "/failover/v1/takeover", serverId_);
}

void ManualTakeoverRestoreService::restore()
{
    // The failover server's contract: restore names no server, it gives back what it has taken over.
    send(detail_.restoreButton, "/failover/v1/restore", std::string());
}

void ManualTakeoverRestoreService::send(ValidatorPushButton* button, const std::string& path,
                                        const std::string& serverId)
{
    // Taken before the POST, since the answer is matched to the button by this id.
    const uint64_t requestId = nextRequest(button);
    vms_common::failover::FailoverRpcRequest request;
    request.serverId = serverId;
    client_->post(path, vms_common::marshalling::json::serialize(request, vms_common::marshalling::kContextCreate),
                  self(), requestId);
}

void ManualTakeoverRestoreService::onError(int kind, const vms_common::rest_collection::VexorError& error,
                                           uint64_t requestId)
{
    // Any kind other than 1 returns before the pending requests are looked at.
    if (kind != 1) {
        return;
    }
    auto found = pendingRequests().find(requestId);
    if (found != pendingRequests().end()) {
        // Copied out first: forgetRequest erases the entry and makes the iterator invalid.
        ValidatorWidget* widget = found->second;
        forgetRequest(requestId);
        widget->showError(error.message);
    }
}
