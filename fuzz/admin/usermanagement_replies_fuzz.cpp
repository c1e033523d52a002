// Replies of the user-management service as a server might send them, into the handlers that read them:
// the device groups' tree (a whole load and an updated group), the identity providers (a load, then the
// current provider), the provider types and the user search of the import dialog. Nothing may crash; the
// tree holds one group per record of the collection and reads in every cell; an update never adds a group;
// there is always a current provider after a load; the offered types never hold an empty name.
#include <cstdint>
#include <string>

#include "client/admin/usermanagement/device_group_model_service.h"
#include "client/admin/usermanagement/identity_provider_service.h"
#include "client/admin/usermanagement/identity_provider_user_add_dialog.h"
#include "common/marshalling/json/marshalling_json.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <algorithm>
#include <memory>

namespace {

// The connection's owner of the handlers' client; the client never connects here.
class UmFuzzOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

void umFuzzReadTree(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    if (depth > 4) {
        return;
    }
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            fuzzCheck(index.isValid());
            model.data(index, Qt::DisplayRole).toString();
        }
        umFuzzReadTree(model, model.index(row, 0, parent), depth + 1);
    }
}

}  // namespace

// Fontconfig keeps the caches of the first font lookup until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static auto* owner = new UmFuzzOwner();
    static auto* client = new vms_common::rest_collection::Client(*owner);
    static auto groups = std::make_shared<DeviceGroupModelService>(*client, nullptr);
    static auto providers = std::make_shared<IdentityProviderService>(*client, nullptr);
    static auto users = [] {
        auto provider = std::make_shared<vms_common::user_management_client::IdentityProvider>();
        provider->href = "/usermanagement/v1/providers/p1";
        return std::make_shared<IdentityProviderUserAddDlg>(*client, nullptr, provider);
    }();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json body = vms_common::marshalling::json::parseText(text);

    groups->deviceNames[{42, 5}] = "Gate";
    groups->clear();
    groups->onLoad(body);
    groups->onLoaded();
    fuzzCheck(groups->model().count() == groups->model().collection.items.size());
    umFuzzReadTree(groups->proxy(), QModelIndex(), 0);
    const size_t before = groups->model().count();
    groups->onUpdated(body, false);
    fuzzCheck(groups->model().count() == before);
    umFuzzReadTree(groups->model(), QModelIndex(), 0);

    providers->clear();
    providers->onLoad(body);
    providers->onLoaded();
    fuzzCheck(providers->current() != nullptr);
    fuzzCheck(providers->model().rowCount() == static_cast<int>(providers->model().collection().items.size()));

    std::vector<std::string> types = {"kept"};
    ProviderTypesModelHandler::readTypes(text, types);
    fuzzCheck(std::none_of(types.begin(), types.end(), [](const std::string& type) { return type.empty(); }));
    if (body.is_discarded()) {
        fuzzCheck(types == std::vector<std::string>({"vexor", "keycloak"}));
    }

    users->clear();
    users->onLoad(body);
    const QAbstractItemModel& hits = users->proxy();
    for (int row = 0; row < hits.rowCount(); ++row) {
        const QModelIndex index = hits.index(row, 0);
        hits.flags(index);
        hits.data(index, Qt::DisplayRole).toString();
    }
    fuzzCheck(users->model().rowCount() == static_cast<int>(users->model().collection().items.size()));
    return 0;
}
