// The operations the user-management handlers define with the class itself: each collection's name and
// REST path, and the operations that only empty the model or have no effect, one table for all of them.
#include "client/admin/usermanagement/device_group_model_service.h"
#include "client/admin/usermanagement/device_group_query_service.h"
#include "client/admin/usermanagement/identity_provider_service.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

struct UmHandlerRow {
    const char* handler;
    std::shared_ptr<vms_common::rest_collection::IModelHandler> instance;
    const char* name;
    const char* path;
    // A whole collection for onLoad, and how many rows it leaves; clear must leave none.
    std::function<int()> rows;
};

TEST(UmHandlerRows, NamesPathsAndWhatClearAndTheEmptyOperationsDo)
{
    adminTestApp();
    umtest::Receiver receiver;
    umtest::Owner owner(receiver);
    vms_common::rest_collection::Client client(owner);
    DeviceGroupQueryService::Settings settings;
    settings.connectionInfo = [] { return vms_common::rest_collection::ConnectionInfo(); };
    auto groups = std::make_shared<DeviceGroupModelService>(client, &receiver);
    auto query = std::make_shared<DeviceGroupQueryService>(settings);
    auto providers = std::make_shared<IdentityProviderService>(client, &receiver);
    auto types = std::make_shared<ProviderTypesModelHandler>(client);
    const std::vector<UmHandlerRow> rows = {
        {"DeviceGroupModelService", groups, "devicegroup", "/usermanagement/v1/devicegroups",
         [&] { return static_cast<int>(groups->model().count()); }},
        {"DeviceGroupQueryService", query, "devicegroup", "", [&] { return query->model().rowCount(); }},
        {"IdentityProviderService", providers, "provider", "/usermanagement/v1/providers",
         [&] { return providers->model().rowCount(); }},
        {"ProviderTypesModelHandler", types, "providertype", "/usermanagement/v1/providertypes",
         [&] { return static_cast<int>(types->types.size()); }},
    };
    const nlohmann::json loaded = nlohmann::json::parse(umtest::collection(
        "/x", {{{"id", "a"}, {"name", "A"}, {"types", {"vexor"}}}, {{"id", "b"}, {"name", "B"}, {"types", {"oidc"}}}}));
    for (const UmHandlerRow& row : rows) {
        SCOPED_TRACE(row.handler);
        EXPECT_EQ(row.instance->name(), row.name);
        EXPECT_EQ(row.instance->path(), row.path);
        // The view-state operations never change the rows.
        row.instance->onLoad(loaded);
        const int after = row.rows();
        row.instance->saveViewState();
        row.instance->restoreViewState(std::nullopt);
        row.instance->restoreViewState(std::string("a"));
        EXPECT_EQ(row.rows(), after);
        row.instance->clear();
        if (row.handler == std::string("ProviderTypesModelHandler")) {
            EXPECT_EQ(after, 0) << "loads and notifications never change the offered types";
            EXPECT_EQ(row.rows(), 0);
        } else {
            EXPECT_EQ(after, 2);
            EXPECT_EQ(row.rows(), 0) << "clear empties the model";
        }
    }
    // The query's connection reports change nothing; its request results neither.
    query->onLoad(loaded);
    query->onConnected();
    query->onDisconnected(false);
    query->onError(1, 1, "refused");
    query->requestFinished(1, "Successfully saved", 0);
    EXPECT_EQ(query->model().rowCount(), 2);
    EXPECT_FALSE(query->isQuerying());
}

}  // namespace
