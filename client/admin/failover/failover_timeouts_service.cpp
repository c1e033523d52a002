/*
 * Ties a set of form fields to the single record of a collection. init sets the limits and the
 * change hooks, onLoaded copies the loaded record into the fields, and patchField sends an edit
 * back. All three work on the fields handed to init, so init has to run before the first load.
 */
#include "client/admin/failover/failover_timeouts_service.h"

#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/visitors/marshalling_range_visitor.h"

#include <QSpinBox>

#include <nlohmann/json.hpp>

FailoverTimeoutsService::FailoverTimeoutsService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "timeouts", "/failover/v1/timeouts", "", "FailoverTimeoutsService http")
{
}

void FailoverTimeoutsService::init(const FailoverTimeoutsModelDetail& detail)
{
    fields_ = detail.fields;
    vms_common::failover::FailoverTimeouts defaults;
    vms_common::marshalling::RangeVisitor ranges;
    // A default-constructed record is visited only for its declared ranges; its values are not
    // used.
    defaults.accept(ranges);
    // The ranges come before the change hooks, so the values the new limits clamp send nothing.
    for (ValidatorWidget* field : fields_) {
        auto* spinBox = dynamic_cast<ValidatorSpinBox*>(field);
        if (spinBox == nullptr) {
            continue;
        }
        // A field without a declared range gets 0 to 0, so its box accepts nothing but 0.
        const auto range = ranges.range(spinBox->field()).value_or(std::make_pair(int64_t{0}, int64_t{0}));
        spinBox->setRange({static_cast<int32_t>(range.first), static_cast<int32_t>(range.second)});
        if (spinBox->widget() != nullptr) {
            // With tracking on, typing 120 would report 1, 12 and 120, each a PATCH of its own.
            spinBox->widget()->setKeyboardTracking(false);
        }
    }
    // A second init would otherwise leave the earlier watches in place.
    unwatchFields();
    for (ValidatorWidget* field : fields_) {
        watchField(field, [field](FailoverService& service, const QVariant& value) {
            static_cast<FailoverTimeoutsService&>(service).patchField(field, value);
        });
    }
}

void FailoverTimeoutsService::patchField(ValidatorWidget* widget, const QVariant& value)
{
    const uint64_t requestId = nextRequest(widget);
    // The record shown is row 0, and it is the one saved to; without one there is no record to save to.
    if (model().rowCount() == 0) {
        return;
    }
    nlohmann::json body = failoverFieldBody(*widget, value);
    if (body.is_null()) {
        return;
    }
    client_->patch(model().collection().items[0].href, body, self(), requestId);
}

void FailoverTimeoutsService::onLoaded()
{
    const bool loaded = model().rowCount() > 0;
    for (ValidatorWidget* field : fields_) {
        const int column = model().columnIndex(field->field());
        field->setValue(loaded && column >= 0 ? model().data(model().index(0, column), Qt::DisplayRole) : QVariant());
        // Enabled even when nothing was loaded; an edit then ends at patchField's row check.
        field->setEnabled(true);
    }
}
