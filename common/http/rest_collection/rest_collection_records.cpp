#include "common/http/rest_collection/rest_collection_records.h"

#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <limits>

namespace vms_common::rest_collection {

using marshalling::Attributes;

namespace {

constexpr uint32_t kRestReadOnly = 2;
constexpr uint32_t kRestCommand = 6;

}  // namespace

void VexorResource::accept(marshalling::IVisitor& visitor)
{
    const Attributes<std::string> required(kRestReadOnly, marshalling::kCheckRequired);
    visitor.beginObject("VexorResource");
    visitor.visitString("id", id, required);
    visitor.visitString("type", type, required);
    visitor.visitString("href", href, required);
    visitor.endObject("VexorResource");
}

void VexorNotification::accept(marshalling::IVisitor& visitor)
{
    const Attributes<std::string> required(kRestReadOnly, marshalling::kCheckRequired);
    visitor.beginObject("VexorNotification");
    visitor.visitString("method", method, required);
    visitor.visitString("originId", originId, required);
    marshalling::visitNested(visitor, "resource", resource, required);
    visitor.endObject("VexorNotification");
}

void VexorError::accept(marshalling::IVisitor& visitor)
{
    const Attributes<std::string> required(kRestReadOnly, marshalling::kCheckRequired);
    visitor.beginObject("VexorError");
    visitor.visitInt32("status", status, Attributes<int32_t>(kRestReadOnly, 0, 0, std::numeric_limits<int32_t>::max()));
    visitor.visitString("statusMsg", statusMsg, required);
    visitor.visitString("type", type, required);
    visitor.visitString("message", message, required);
    visitor.endObject("VexorError");
}

void VexorSubscription::accept(marshalling::IVisitor& visitor)
{
    const Attributes<std::string> command(kRestCommand, marshalling::kCheckRequired | marshalling::kCheckNonEmpty);
    visitor.beginObject("VexorSubscription");
    visitor.visitString("action", action, command);
    marshalling::visitVector(visitor, "topics", topics, command);
    visitor.endObject("VexorSubscription");
}

}  // namespace vms_common::rest_collection
