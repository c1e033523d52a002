// The failover server's timeouts on the Timeouts tab ("/failover/v1/timeouts", one record): five spin boxes
// limited to the ranges the record type declares, filled from row 0, each change PATCHing row 0's href with
// that one integer member. A typed value is sent when the edit is finished (an arrow step at once), so the
// server never holds the digits on the way; nothing is sent before a record is loaded.
#pragma once

#include "client/admin/failover/failover_service.h"

struct FailoverTimeoutsModelDetail {
    std::vector<ValidatorWidget*> fields;
};

class FailoverTimeoutsService : public FailoverService<vms_common::failover::FailoverTimeouts> {
public:
    FailoverTimeoutsService(vms_common::rest_collection::Client* client, QObject* target);

    void init(const FailoverTimeoutsModelDetail& detail);
    void patchField(ValidatorWidget* widget, const QVariant& value);

    void saveViewState() override {}
    // Fills the spin boxes from row 0 and enables them.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>&) override {}

private:
    std::vector<ValidatorWidget*> fields_;  // Not owned.
};
