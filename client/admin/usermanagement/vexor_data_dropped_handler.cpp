#include "client/admin/usermanagement/vexor_data_dropped_handler.h"

#include "client/admin/usermanagement/record_href.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger_check.h"

#include <QMimeData>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace {

namespace um = vms_common::user_management_client;

// Every field under its key, no type name.
template <typename T>
nlohmann::json dropRecordBody(T& record)
{
    nlohmann::json body;
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    vms_common::marshalling::json::Serializer serializer(body);
    serializer.visit(wrapper);
    return body;
}

// The bodies of the dropped records of one kind, one per record, in the collection's order.
template <typename T>
std::vector<nlohmann::json> postDroppedItems(const nlohmann::json& dropped)
{
    auto collection = vms_common::marshalling::json::deserialize<um::VexorCollection<T>>(dropped);
    std::vector<nlohmann::json> bodies;
    for (T& record : collection.items) {
        if constexpr (std::is_same_v<T, um::VexorUser>) {
            // A role's users are named by their user names.
            bodies.push_back(nlohmann::json{{"id", record.id}, {"name", record.username}});
        } else {
            bodies.push_back(dropRecordBody(record));
        }
    }
    return bodies;
}

struct DropKind {
    const char* marker;
    const char* list;
    std::vector<nlohmann::json> (*bodies)(const nlohmann::json&);
};

const DropKind kDropKinds[] = {
    {"vexor/user", "users", &postDroppedItems<um::VexorUser>},
    {"vexor/device", "devices", &postDroppedItems<um::DeviceGroupItem>},
    {"vexor/devicegroup", "deviceGroups", &postDroppedItems<um::VexorDeviceGroup>},
    {"vexor/server", "servers", &postDroppedItems<um::VexorServer>},
    {"vexor/layout", "layouts", &postDroppedItems<um::VexorRoleItem>},
    {"vexor/multilayout", "multilayouts", &postDroppedItems<um::VexorRoleItem>},
    {"vexor/fixedlayout", "fixedlayouts", &postDroppedItems<um::VexorRoleItem>},
    {"vexor/monitor", "monitors", &postDroppedItems<um::VexorRoleItem>},
    {"vexor/viewermacro", "viewermacros", &postDroppedItems<um::VexorRoleItem>},
    {"vexor/function", "functions", &postDroppedItems<um::VexorRoleItem>},
};

}  // namespace

VexorDataDroppedHandler::VexorDataDroppedHandler(Callback callback) : callback(std::move(callback))
{
}

VexorDataDroppedHandler::~VexorDataDroppedHandler() = default;

void VexorDataDroppedHandler::dataDropped(const QMimeData& data, const std::string& collectionHref,
                                          const std::string& recordId)
{
    for (const DropKind& kind : kDropKinds) {
        if (!data.hasFormat(QString::fromLatin1(kind.marker))) {
            continue;
        }
        const QByteArray bytes = data.data(QStringLiteral("application/json"));
        const nlohmann::json dropped =
            vms_common::marshalling::json::parseText(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (dropped.is_discarded() || !dropped.is_object()) {
            return;
        }
        VEXOR_CHECK(static_cast<bool>(callback));
        // The record id is the server's; as a path segment it never adds one.
        const std::string path = collectionHref + "/" + encodedPathPart(recordId) + "/" + kind.list;
        for (const nlohmann::json& body : kind.bodies(dropped)) {
            callback(path, body);
        }
        return;
    }
}
