// Helpers shared by the analytics record tests: hex bytes, packets read back, a recording writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/analytics/process/process_data.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vexor::test::analytics {

// "01 0a ff" or "010aff" as bytes.
inline std::string hexBytes(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ' && c != '\n') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

inline std::string bytesOf(const char* data, int32_t size)
{
    return std::string(data, data + size);
}

// The fields a packet carries, read back from its finished bytes.
struct PacketField {
    uint32_t id;
    std::string bytes;
};

inline std::vector<PacketField> fieldsOf(vms_common::network::TNVPacket& packet)
{
    using namespace vms_common::network;
    packet.finish();
    TNVPacket received{NVStreamHandle()};
    std::vector<PacketField> fields;
    if (!received.setStream(packet.takeStream())) {
        return fields;
    }
    for (const NVItem& item : received.items()) {
        fields.push_back(
            {item.id, std::string(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size))});
    }
    return fields;
}

struct WrittenRecord {
    std::string typeName;
    int version;
    double day;
    std::string bytes;
};

class RecordingWriter : public vms_common::kova_core::IProcessDataWriter {
public:
    bool write(const std::string& typeName, int version, const kova::TDateTime& time, const char* data,
               int32_t size) override
    {
        records.push_back({typeName, version, time.value(), data && size > 0 ? std::string(data, data + size) : ""});
        return result;
    }
    std::vector<WrittenRecord> records;
    bool result = true;
};

}  // namespace vexor::test::analytics
