#include "common/model/analytics/messages/event_search_request.h"

#include "common/base/strings/string_list.h"
#include "common/base/xml/xml_document.h"
#include "common/base/xml/xml_text.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

EventSearchRequest::EventSearchRequest(network::TNVPacket* packet) : packet(packet)
{
}

void EventSearchRequest::reset(network::TNVPacket* boundPacket)
{
    packet = boundPacket;
    start = kova::TDateTime();
    end = kova::TDateTime();
    eventText.clear();
    signalNames.clear();
    devices = nullptr;
}

std::string EventSearchRequest::documentText() const
{
    PugiXmlDocument document("getevents");
    pugi::xml_node root = document.currentRoot();

    pugi::xml_node timestamps = PugiXmlDocument::addElement(root, "timestamps");
    PugiXmlDocument::addString(timestamps, "start", start.dateTimeStringMs(), false);
    PugiXmlDocument::addString(timestamps, "end", end.dateTimeStringMs(), false);

    pugi::xml_node texts = PugiXmlDocument::addElement(root, "eventtext");
    kova::StringList lines;
    lines.setText(eventText);
    for (const std::string& line : lines.lines) {
        PugiXmlDocument::addString(texts, "value", xmlCharacterText(line), false);
    }

    pugi::xml_node names = PugiXmlDocument::addElement(root, "signals");
    for (const std::string& name : signalNames) {
        PugiXmlDocument::addString(PugiXmlDocument::addElement(names, "signal"), "name", xmlCharacterText(name), false);
    }

    if (devices != nullptr) {
        pugi::xml_node list = PugiXmlDocument::addElement(root, "devices");
        for (int32_t i = 0; i < devices->count(); ++i) {
            const TDeviceSettings* device = devices->get(i);
            if (device == nullptr) {
                continue;
            }
            pugi::xml_node entry = PugiXmlDocument::addElement(list, "device");
            PugiXmlDocument::addChild(entry, "id", static_cast<int32_t>(device->id->getInteger()), false);
            PugiXmlDocument::addChild(entry, "serverid", static_cast<uint64_t>(device->serverId), false);
        }
    }
    return document.toString();
}

void EventSearchRequest::build()
{
    if (packet == nullptr) {
        return;
    }
    const std::string text = documentText();
    packet->clear();
    packet->setCommand(kCmdEventSearch);
    network::NVPacketTextWriter(*packet).write(text);
}

}  // namespace vms_common::kova_core
