#include "common/model/analytics/settings/process_settings_message.h"

#include <cstring>

#include "common/model/analytics/settings/process_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"

namespace vms_common::kova_core {

using network::NVItem;
using network::NVKind;

bool readProcessSettingsFields(const network::TNVPacket& packet, ProcessSettingsFields& fields)
{
    const NVItem* process = packet.findItem(fieldProcessId);
    const NVItem* text = packet.findItem(network::kNVTextFieldId);
    if (!process || !text) {
        return false;
    }
    fields.processId = network::nvItemUInt(*process);
    const NVItem* profile = packet.findItem(fieldProfileId);
    fields.profileId = profile ? network::nvItemUInt(*profile) : 0;
    const auto* begin = reinterpret_cast<const char*>(text->data);
    const size_t size = text->data ? static_cast<size_t>(text->size) : 0;
    const void* zero = size > 0 ? std::memchr(begin, 0, size) : nullptr;
    fields.text.assign(begin, zero ? static_cast<const char*>(zero) : begin + size);
    return true;
}

bool addProcessSettingsCommand(network::TNVPacket& packet, const TProcessSettings& settings)
{
    const std::optional<std::string> encrypted = crypto::encrypt(settings.toText("", false), crypto::KeySet::site);
    if (!encrypted) {
        return false;
    }
    packet.setCommand(commandSendProcessSettings);
    const uint32_t profileId = settings.profileId();
    const uint32_t processId = settings.processId();
    packet.addField(fieldProfileId, &profileId, 4, NVKind::Field);
    packet.addField(fieldProcessId, &processId, 4, NVKind::Field);
    // A length-prefixed text: the byte count, then the bytes.
    std::string payload(4, '\0');
    const auto length = static_cast<uint32_t>(encrypted->size());
    std::memcpy(payload.data(), &length, 4);
    payload += *encrypted;
    packet.addField(fieldEncryptedProcessSettings, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    return true;
}

}  // namespace vms_common::kova_core
