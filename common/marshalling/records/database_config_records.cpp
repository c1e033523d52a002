#include "common/marshalling/records/database_config_records.h"

namespace vms_common::database::config {

using marshalling::Attributes;
using marshalling::kCheckNonEmpty;
using marshalling::kCheckRequired;
using marshalling::kContextCreate;
using marshalling::kContextIdentity;
using marshalling::kSecret;

namespace {
// 2, 4, 8 and 16.
constexpr uint32_t kOptionContexts = 0x1E;
}  // namespace

void Options::accept(marshalling::IVisitor& visitor)
{
    visitor.beginObject("options");
    visitor.visitString("host", host, Attributes<std::string>(kOptionContexts, 0));
    visitor.visitUInt16("port", port, Attributes<uint16_t>(kOptionContexts, 0, 1, 65535));
    visitor.visitString("username", username, Attributes<std::string>(kOptionContexts, kSecret));
    visitor.visitString(
        "password", password,
        Attributes<std::string>(kContextIdentity | kContextCreate, kCheckRequired | kCheckNonEmpty | kSecret));
    visitor.endObject("options");
}

bool Options::isValid() const
{
    return !host.empty() && port != 0 && !username.empty() && !password.empty();
}

void Status::accept(marshalling::IVisitor& visitor)
{
    visitor.beginObject("Status");
    visitor.visitBool("connected", connected, Attributes<bool>(0, 0));
    visitor.endObject("Status");
}

void Notification::accept(marshalling::IVisitor& visitor)
{
    visitor.beginObject("Notification");
    visitor.visitInt32("code", code, Attributes<int32_t>(0, 0, 0, 0));
    visitor.visitString("message", title, Attributes<std::string>(0, 0));
    visitor.visitString("message", message, Attributes<std::string>(0, 0));
    visitor.endObject("Notification");
}

}  // namespace vms_common::database::config
