// The failover clients of the Clients tab ("/failover/v1/failoverclients"): the list by host with its
// search, the detail fields of the current client (each finished edit PATCHes one member), the "Test Login
// Command" button (POST .../<id>/test without a body), adding through SetupFailoverClientsAdd and deleting
// after a question.
#pragma once

#include "client/admin/failover/failover_service.h"

using FailoverClientModelMaster = FailoverModelMaster;

struct FailoverClientModelDetail {
    // host, port, clusterName and the test button (a ValidatorPushButton).
    std::vector<ValidatorWidget*> fields;
};

class FailoverClientsService : public FailoverMasterDetailService<vms_common::failover::FailoverClient> {
public:
    FailoverClientsService(vms_common::rest_collection::Client* client, QObject* target);

    void init(const FailoverClientModelMaster& master, const FailoverClientModelDetail& detail);
    void addItem() override;
    void testLogin(ValidatorWidget* button, const std::string& id);

protected:
    QMetaObject::Connection connectButton(ValidatorWidget* button, int row, const std::string& id) override;
};
