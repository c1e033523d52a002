#include "common/model/analytics/messages/pos_search_request.h"

#include <cstring>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace {

template <typename T>
T posRequestValueAt(const unsigned char* bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

}  // namespace

void PosSearchRequest::toPacket(network::TNVPacket& packet)
{
    stream_.clear();
    stream_.writeDouble(start.value());
    stream_.writeDouble(end.value());
    stream_.writeInt32(pump);
    stream_.writeInt32(eventGroup);
    stream_.writeInt32(spareA);
    stream_.writeInt32(eventCode);
    stream_.writeInt32(spareB);
    stream_.writeInt32(spareC);
    stream_.writeInt32(fillingToken);
    stream_.writeInt64(ticket);
    stream_.writeInt32(spareD);
    packet.addField(kPosSearchRequestField, stream_.memory(), static_cast<int32_t>(stream_.size()),
                    network::NVKind::Field);
}

bool PosSearchRequest::fromBytes(const void* bytes, int32_t length)
{
    if (!bytes || length < kPosSearchRequestSize) {
        return false;
    }
    stream_.clear();
    stream_.write(bytes, length);
    const auto* data = static_cast<const unsigned char*>(bytes);
    start.setValue(posRequestValueAt<double>(data, 0));
    end.setValue(posRequestValueAt<double>(data, 8));
    pump = posRequestValueAt<int32_t>(data, 16);
    eventGroup = posRequestValueAt<int32_t>(data, 20);
    spareA = posRequestValueAt<int32_t>(data, 24);
    eventCode = posRequestValueAt<int32_t>(data, 28);
    spareB = posRequestValueAt<int32_t>(data, 32);
    spareC = posRequestValueAt<int32_t>(data, 36);
    fillingToken = posRequestValueAt<int32_t>(data, 40);
    ticket = posRequestValueAt<int64_t>(data, 44);
    spareD = posRequestValueAt<int32_t>(data, 52);
    return true;
}

}  // namespace vms_common::kova_core
