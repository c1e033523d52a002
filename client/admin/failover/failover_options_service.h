// The failover server's own settings on the Settings tab ("/failover/v1/options", one record): the form is
// filled from row 0 on every load and notification, each field's finished change PATCHes row 0's href with
// that one member, and the database button edits the connection (DatabaseConfigDlg without the test). The
// record changes only with the server's notification. Errors show under the field that sent the change.
#pragma once

#include "client/admin/failover/failover_service.h"

class ValidatorPushButton;

struct FailoverOptionsModelDetail {
    std::vector<ValidatorWidget*> fields;
    ValidatorPushButton* databaseButton = nullptr;
};

class FailoverOptionsService : public FailoverService<vms_common::failover::FailoverOptions> {
public:
    FailoverOptionsService(vms_common::rest_collection::Client* client, QObject* target);

    void init(const FailoverOptionsModelDetail& detail);
    void patchField(ValidatorWidget* widget, const QVariant& value);
    void editDatabaseConnection();

    void saveViewState() override {}
    // Fills the form from row 0 and enables it.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>&) override {}

private:
    FailoverOptionsModelDetail detail_;
};
