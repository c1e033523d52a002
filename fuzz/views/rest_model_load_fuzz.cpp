// Bodies of REST collection loads and of created or updated items as a server might send them, into the
// role-item and foreign-user model services and a user table: nothing may crash, every element of an
// "items" array becomes one row, every cell reads, the proxy sorts, and an item with an id that is present
// never adds a second row.
#include <cstdint>
#include <string>

#include "client/views/rest/rest_model_service.h"
#include "common/marshalling/json/marshalling_json.h"
#include "fuzz/fuzz_check.h"

#include <QMimeData>

namespace {

// The rows a body gives: the elements of its "items" array; a body that is itself an array is read as
// the list of items.
size_t restLoadFuzzItems(const nlohmann::json& body)
{
    if (body.is_array()) {
        return body.size();
    }
    if (!body.is_object()) {
        return 0;
    }
    const auto items = body.find("items");
    return items != body.end() && items->is_array() ? items->size() : 0;
}

void restLoadFuzzReadAll(const QAbstractItemModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            model.data(index, Qt::DisplayRole).toString();
            model.data(index, 269);
        }
    }
}

template <typename T>
void restLoadFuzzService(VexorModelService<T>& service, const nlohmann::json& body)
{
    service.clear();
    service.onLoad(body);
    fuzzCheck(service.model().rowCount() == static_cast<int>(restLoadFuzzItems(body)));
    fuzzCheck(service.model().extraValues().size() == service.model().collection().items.size());
    service.onLoaded();
    fuzzCheck(service.proxy().rowCount() == service.model().rowCount());
    restLoadFuzzReadAll(service.proxy());

    // The same body as one created item: a row more unless its id is present already.
    const T record = vms_common::marshalling::json::deserialize<T>(body);
    const int before = service.model().rowCount();
    const bool present = service.model().rowOfId(record.id) >= 0;
    service.onCreated(body, false);
    fuzzCheck(service.model().rowCount() == before + (present ? 0 : 1));
    service.onUpdated(body, true);
    fuzzCheck(service.model().rowCount() == before + (present ? 0 : 1));
    vms_common::rest_collection::VexorResource gone;
    gone.id = record.id;
    service.onRemoved(gone);
    restLoadFuzzReadAll(service.model());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::user_management_client::ForeignUser;
    using vms_common::user_management_client::VexorRoleItem;
    using vms_common::user_management_client::VexorUser;
    static auto* roles = new VexorModelService<VexorRoleItem>(nullptr, nullptr, "layout", "name");
    static auto* foreign = new VexorModelService<ForeignUser>(nullptr, nullptr, "foreignuser", "username");
    static auto* users = new MarshallingTableModel<VexorUser>("user", {});

    const nlohmann::json body =
        vms_common::marshalling::json::parseText(std::string(reinterpret_cast<const char*>(data), size));
    restLoadFuzzService(*roles, body);
    restLoadFuzzService(*foreign, body);

    users->clear();
    users->loadCollection(
        vms_common::marshalling::json::deserialize<MarshallingTableModel<VexorUser>::Collection>(body));
    fuzzCheck(users->rowCount() == static_cast<int>(restLoadFuzzItems(body)));
    restLoadFuzzReadAll(*users);
    users->setMimeType("application/json");
    QModelIndexList rows;
    for (int row = 0; row < users->rowCount() && row < 8; ++row) {
        rows.append(users->index(row, 0));
    }
    delete users->mimeData(rows);
    return 0;
}
