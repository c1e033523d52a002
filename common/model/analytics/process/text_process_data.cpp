/*
 * Holds one text per record and decides, by record type, when it is sent and when it is stored.
 * The base class does the work in addTextField and writeText, and the derived classes differ in
 * the conditions they put in front of these two. Packets carry the terminating zero while stored
 * data does not: "abc" is sent as 4 bytes and written as 3.
 */
#include "common/model/analytics/process/text_process_data.h"

#include <cstring>

#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace details {

// Only the pointer to the type name is kept, so it must outlive the record; the constructors below
// pass string literals.
TextProcessData::TextProcessData(int32_t kind, const char* typeName) : TProcessData(kind), typeName_(typeName)
{
}

void TextProcessData::setData(const char* bytes, int32_t length)
{
    if (!bytes || length <= 0) {
        text_.clear();
        return;
    }
    // The search stops at length, so bytes without a zero are taken whole. Five bytes holding
    // "abc" and two zeros give "abc".
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(length));
    text_.assign(bytes, zero ? static_cast<const char*>(zero) : bytes + length);
}

void TextProcessData::addTextField(network::TNVPacket& packet) const
{
    packet.addField(static_cast<uint32_t>(kind()), text_.c_str(), static_cast<int32_t>(text_.size() + 1),
                    processDataItemKind);
}

bool TextProcessData::writeText(IProcessDataWriter& writer)
{
    return writer.write(typeName_, 1, time(), data(), size());
}

bool TextProcessData::saveTo(const kova::TDateTime&, IProcessDataWriter& writer)
{
    // A valid record counts as stored without being written (the kind's own rule; the loader never sets
    // valid on these records).
    if (isValid()) {
        return true;
    }
    return writeText(writer);
}

void TextProcessData::reset()
{
    // A reused record has to be forced again before a VCA blob is added to a packet.
    forced_ = false;
    TProcessData::reset();
}

}  // namespace details

SvgProcessData::SvgProcessData() : SvgProcessData(kindSvgProcessData, "Svg")
{
}

SvgProcessData::SvgProcessData(int32_t kind, const char* typeName) : TextProcessData(kind, typeName)
{
}

void SvgProcessData::toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings&, int)
{
    if (device.VcaShowAlarms->getValue() || isForced()) {
        addTextField(packet);
    }
}

OSMProcessData::OSMProcessData() : SvgProcessData(kindOsmProcessData, "OSM")
{
}

// Overridden to bypass the valid check of the base class; sending still follows the inherited
// alarm setting or forced flag.
bool OSMProcessData::saveTo(const kova::TDateTime&, IProcessDataWriter& writer)
{
    return writeText(writer);
}

BlurProcessData::BlurProcessData() : SvgProcessData(kindBlurProcessData, "Blur")
{
}

void BlurProcessData::toPacket(network::TNVPacket& packet, TDeviceSettings&, TProcessSettings&, int)
{
    addTextField(packet);
}

bool BlurProcessData::saveTo(const kova::TDateTime&, IProcessDataWriter& writer)
{
    return writeText(writer);
}

VcaBlobProcessData::VcaBlobProcessData() : TextProcessData(kindVcaBlobProcessData, "VcaBlob")
{
}

// Storing is not overridden, so the base rule for valid records applies here.
void VcaBlobProcessData::toPacket(network::TNVPacket& packet, TDeviceSettings&, TProcessSettings&, int)
{
    if (isForced()) {
        addTextField(packet);
    }
}

}  // namespace vms_common::kova_core
