// Replies of the user-management service into the users and user schemes services and the small readers
// beside them: a collection load, a created, updated and removed item as the notifications bring them, the
// answer of a password reset and the provider types of the enterprise question. Nothing may crash; every
// row reads in every cell; the services hold one row per record; an unknown scheme id is the row count; a
// reply that is no JSON gives neither a password nor an enterprise offer.
#include <cstdint>
#include <string>

#include "client/admin/usermanagement/enterprise_provider_requester.h"
#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/admin/usermanagement/user_service.h"
#include "common/marshalling/json/marshalling_json.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <memory>

namespace {

// The connection's owner of the services' client; the client never connects here.
class UsFuzzOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

void usFuzzReadAll(const QAbstractItemModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            fuzzCheck(index.isValid());
            model.data(index, Qt::DisplayRole).toString();
            model.data(index, Qt::ForegroundRole);
            model.data(index, Qt::FontRole);
        }
    }
}

template <typename Service>
void usFuzzNotifications(Service& service, const nlohmann::json& body)
{
    service.clear();
    service.onLoad(body);
    service.onLoaded();
    fuzzCheck(service.model().rowCount() == static_cast<int>(service.model().collection().items.size()));
    usFuzzReadAll(service.proxy());
    service.onCreated(body, false);
    service.onUpdated(body, false);
    usFuzzReadAll(service.model());
    if (body.is_object()) {
        const auto resource =
            vms_common::marshalling::json::deserialize<vms_common::rest_collection::VexorResource>(body);
        service.onRemoved(resource);
    }
    fuzzCheck(service.model().rowCount() == static_cast<int>(service.model().collection().items.size()));
    usFuzzReadAll(service.proxy());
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
    static auto* owner = new UsFuzzOwner();
    static auto* client = new vms_common::rest_collection::Client(*owner);
    static auto users = std::make_shared<UserService>(*client, nullptr, nullptr);
    static auto schemes = std::make_shared<UserSchemeService>(*client, nullptr);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json body = vms_common::marshalling::json::parseText(text);

    usFuzzNotifications(*users, body);
    usFuzzNotifications(*schemes, body);
    const IUserSchemeService& reader = *schemes;
    fuzzCheck(reader.getUserSchemeIndex("\x01no such id") == reader.rowCount());
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = -1; column <= static_cast<int>(reader.columnNames().size()); ++column) {
            reader.displayData(row, column);
        }
    }

    const std::string password = UserService::resetPasswordOf(text);
    const bool offered = EnterpriseRequester::offersOidc(text);
    if (body.is_discarded()) {
        fuzzCheck(password.empty());
        fuzzCheck(!offered);
    }
    return 0;
}
