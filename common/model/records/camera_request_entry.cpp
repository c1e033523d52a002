#include "common/model/records/camera_request_entry.h"

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

void CameraRequestEntry::addPair(int32_t first, int32_t second)
{
    pairs.emplace_back(first, second);
    pairsAdded = true;
}

void CameraRequestEntry::write(vms_common::network::TNVPacket& packet) const
{
    const auto add = [&packet](int32_t value) {
        packet.addField(kFieldId, &value, sizeof value, vms_common::network::NVKind::Field);
    };
    add(deviceId);
    add(static_cast<int32_t>(pairs.size()));
    for (const auto& [first, second] : pairs) {
        add(first);
        add(second);
    }
}

}  // namespace vms_common::kova_core
