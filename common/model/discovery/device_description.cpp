#include "common/model/discovery/device_description.h"

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core {

TDeviceDescription::TDeviceDescription() : children(std::make_unique<TDeviceDescriptionList>(true))
{
}

TDeviceDescription::TDeviceDescription(std::string name, std::string ipAddress)
    : name(std::move(name)), ipAddress(std::move(ipAddress)), children(std::make_unique<TDeviceDescriptionList>(true))
{
}

TDeviceDescription::TDeviceDescription(const TDeviceDescription& other)
    : name(other.name), kind(other.kind), type(other.type), driver(other.driver), ipAddress(other.ipAddress),
      macAddress(other.macAddress), version(other.version), displayText(other.displayText),
      deviceBrand(other.deviceBrand), peerInfo(other.peerInfo),
      children(std::make_unique<TDeviceDescriptionList>(true)), peerFlag(other.peerFlag)
{
    for (const TDeviceDescription* child : *other.children) {
        if (child != nullptr) {
            children->Add(new TDeviceDescription(*child));
        }
    }
}

TDeviceDescription::~TDeviceDescription() = default;

std::string TDeviceDescription::getDisplayText()
{
    displayText = "Ip " + ipAddress + ", Mac: " + macAddress;
    return displayText;
}

std::string TDeviceDescription::getChildAddresses() const
{
    std::string text;
    for (int i = 0; i < children->Count(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += (*children)[static_cast<size_t>(i)]->ipAddress;
    }
    return text;
}

bool TDeviceDescription::hasChild(const TDeviceDescription& description) const
{
    for (const TDeviceDescription* child : *children) {
        if (kova::sameText(child->ipAddress, description.ipAddress)) {
            return true;
        }
    }
    return false;
}

void TDeviceDescription::addChild(const TDeviceDescription& description)
{
    if (!hasChild(description)) {
        children->Add(new TDeviceDescription(description.name, description.ipAddress));
    }
}

void TDeviceDescription::addChildrenFromText(const std::string& text)
{
    kova::StringList lines;
    lines.setText(text);
    for (const std::string& line : lines.lines) {
        children->Add(new TDeviceDescription(std::string(), line));
    }
}

}  // namespace vms_common::kova_core
