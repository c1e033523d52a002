/*
 * Lists failover clients and lets the user test their login or add one. The base class binds list
 * and fields, and on each row change calls connectButton, which ties the test button to that row's
 * record; answers return to the button through its request id.
 */
#include "client/admin/failover/failover_clients_service.h"

#include "client/admin/failover/setup_failover_clients_add.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/marshalling/json/marshalling_json.h"

#include <nlohmann/json.hpp>

FailoverClientsService::FailoverClientsService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverMasterDetailService(client, target, "failoverclient", "/failover/v1/failoverclients", "host",
                                  "FailoverClientService http")
{
}

void FailoverClientsService::init(const FailoverClientModelMaster& master, const FailoverClientModelDetail& detail)
{
    initMasterDetail(master, detail.fields);
}

QMetaObject::Connection FailoverClientsService::connectButton(ValidatorWidget* button, int, const std::string& id)
{
    // The id belongs to the row current now; the base drops the returned connection on the next
    // row change, so a click cannot test the previous client.
    std::weak_ptr<FailoverService> weak = shared_from_this();
    return button->onChanged([weak, button, id](const QVariant&) {
        if (auto service = weak.lock()) {
            static_cast<FailoverClientsService*>(service.get())->testLogin(button, id);
        }
    });
}

void FailoverClientsService::testLogin(ValidatorWidget* button, const std::string& id)
{
    const uint64_t requestId = nextRequest(button);
    client_->post(path() + "/" + id + "/test", nullptr, self(), requestId);
}

void FailoverClientsService::addItem()
{
    SetupFailoverClientsAdd dialog([this](const std::string& host, int port) { return uniqueHostPort(host, port); });
    if (modal_dialogs::runModal(dialog) != QDialog::Accepted) {
        return;
    }
    vms_common::failover::FailoverClient record;
    record.host = dialog.host();
    record.port = dialog.port();
    record.clusterName = dialog.clusterName();
    // Nothing is added to the model here, and with request id 0 no widget waits for the answer.
    client_->post(path(), vms_common::marshalling::json::serialize(record, vms_common::marshalling::kContextCreate),
                  self(), 0);
}
