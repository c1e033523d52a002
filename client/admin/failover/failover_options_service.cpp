/*
 * Ties one settings record to a form: loading fills the fields from row 0, and a finished edit
 * sends a PATCH to that row's href. Each request is registered for its widget first, so that the
 * answer can be shown there. The model is not changed by an edit, so the form follows what the
 * server reports.
 */
#include "client/admin/failover/failover_options_service.h"

#include "client/widgets/fields/validator_kinds.h"

#include <nlohmann/json.hpp>

#include <utility>

FailoverOptionsService::FailoverOptionsService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "options", "/failover/v1/options", "", "FailoverOptionsService http")
{
}

void FailoverOptionsService::init(const FailoverOptionsModelDetail& detail)
{
    detail_ = detail;
    // Calling init again would otherwise leave the old watches in place, and one edit would send
    // several requests.
    unwatchFields();
    for (ValidatorWidget* field : detail_.fields) {
        watchField(field, [field](FailoverService& service, const QVariant& value) {
            static_cast<FailoverOptionsService&>(service).patchField(field, value);
        });
    }
    if (detail_.databaseButton != nullptr) {
        watchField(detail_.databaseButton, [](FailoverService& service, const QVariant&) {
            static_cast<FailoverOptionsService&>(service).editDatabaseConnection();
        });
    }
}

void FailoverOptionsService::patchField(ValidatorWidget* widget, const QVariant& value)
{
    const uint64_t requestId = nextRequest(widget);
    // The address comes from the loaded record, so without row 0 there is nowhere to send the
    // change.
    if (model().rowCount() == 0) {
        return;
    }
    nlohmann::json body = failoverFieldBody(*widget, value);
    // A null body means that the value has a type failoverFieldBody does not handle.
    if (body.is_null()) {
        return;
    }
    client_->patch(model().collection().items[0].href, body, self(), requestId);
}

void FailoverOptionsService::editDatabaseConnection()
{
    const uint64_t requestId = nextRequest(detail_.databaseButton);
    if (model().rowCount() == 0) {
        return;
    }
    // Only the request: the stored record changes with the server's update notification, so a refused
    // change never shows as stored.
    nlohmann::json connection =
        failoverEditedDatabaseConnection(model().collection().items[0].databaseConnection, false);
    // Null here means that the dialog was not accepted.
    if (connection.is_null()) {
        return;
    }
    const std::string field = detail_.databaseButton != nullptr ? detail_.databaseButton->field() : std::string();
    nlohmann::json body;
    // The button's field name is the member's name; an unnamed or absent button falls back to
    // "databaseConnection".
    body[field.empty() ? std::string("databaseConnection") : field] = std::move(connection);
    client_->patch(model().collection().items[0].href, body, self(), requestId);
}

void FailoverOptionsService::onLoaded()
{
    const bool loaded = model().rowCount() > 0;
    for (ValidatorWidget* field : detail_.fields) {
        const int column = model().columnIndex(field->field());
        // A missing record or unknown column empties the field, so no value of an earlier load
        // stays in the form.
        field->setValue(loaded && column >= 0 ? model().data(model().index(0, column), Qt::DisplayRole) : QVariant());
        field->setEnabled(true);
    }
}
