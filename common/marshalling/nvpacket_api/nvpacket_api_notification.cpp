#include "common/marshalling/nvpacket_api/nvpacket_api_notification.h"

namespace vms_common::ryx_notification {

namespace {
const char kElement[] = "notification";
}

void Notification::fields(ryx_object::IArchive& archive, uint32_t& number)
{
    archive.text("sender", sender);
    archive.text("type", type);
    archive.text("message", message);
    archive.text("color", color);
    archive.text("dateTime", dateTime);
    archive.number("value", number);
}

bool Notification::read(ryx_object::IArchive& archive)
{
    if (!archive.begin(kElement)) {
        return false;
    }
    fields(archive, value);
    archive.end(kElement);
    return true;
}

bool Notification::write(ryx_object::IArchive& archive)
{
    if (!archive.begin(kElement)) {
        return false;
    }
    uint32_t copy = value;  // written by value
    fields(archive, copy);
    archive.end(kElement);
    return true;
}

bool Notification::writeAll(ryx_object::IArchive& archive)
{
    archive.begin(kElement);
    uint32_t copy = value;
    fields(archive, copy);
    return archive.end(kElement);
}

}  // namespace vms_common::ryx_notification
