// Feeds arbitrary bodies of a recording server's device status notification ("status/devices", object
// event 100) to the main controller's reading of it. Besides memory errors it checks that a body is given
// to the status lists exactly when it parses as XML, and that every camera entry it names with a status
// name holds a value afterwards.
#include "client/app/ctrl_main_object_events.h"
#include "common/base/xml/xml_document.h"
#include "common/link_records/status/status_list.h"
#include "common/server_link/http/http_request_payload.h"
#include "fuzz/fuzz_check.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace status = vms_common::kova_core_client::status;
    vms_common::network::HttpRequestPayload notification;
    notification.setPathSegments("status", "devices");
    notification.setBodyBytes(data, static_cast<int32_t>(size));
    // The object event has read the first segment already.
    fuzzCheck(notification.nextPathSegment() == "status");
    const std::string body = notification.getBody();
    const bool applied = applyDeviceStatusNotification(notification);

    PugiXmlDocument document;
    const bool parses = static_cast<bool>(document.loadString(body));
    fuzzCheck(applied == parses);
    if (!parses) {
        return 0;
    }
    const pugi::xml_node root = document.child("status");
    for (pugi::xml_node device = root.child("device"); device; device = device.next_sibling()) {
        const std::string uid = device.child("uniqueid").text().get();
        const pugi::xml_node item = device.child("status");
        const std::string name = item.child("name").text().get();
        if (device.type() == pugi::node_element && !uid.empty() && !name.empty() && item.next_sibling().empty() &&
            std::string(item.child("reference").text().get()).empty()) {
            // Only the last entry of a device counts; with one status the value is its name.
            fuzzCheck(!status::StatusList::get(status::kDeviceStatusType).value(uid).empty());
        }
    }
    return 0;
}
