// Random bytes as a received NVPacket stream: cut into chunks of sizes derived from the bytes themselves,
// framed, parsed, and every packet read by every payload record and item accessor. The same bytes are
// also parsed as one whole packet, as they are and with a length word that matches them.
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/payload/payload_login_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace vms_common::network;

namespace {

volatile size_t gSink = 0;

void readItems(const std::vector<NVItem>& items, int depth)
{
    for (const NVItem& item : items) {
        gSink += nvItemUInt(item) + nvItemText(item).size();
        if (item.data != nullptr && item.size > 0) {
            gSink += item.data[item.size - 1];  // the last data byte must lie inside the packet
        }
        readItems(item.children, depth + 1);
    }
}

template <typename Record>
void readRecord(const TNVPacket& packet)
{
    Record record;
    nv::readPayload(record, packet);
    nv::MemberList members;
    record.describeMembers(members);
    for (const auto& member : members) {
        gSink += member->toString().size();
    }
}

void readPacket(TNVPacket& packet)
{
    readItems(packet.topLevelItems(), 0);
    readRecord<AuthenticationRequest>(packet);
    readRecord<AuthenticationResponse>(packet);
    readRecord<AuthorizationRequest>(packet);
    readRecord<AuthorizationResponse>(packet);
    readRecord<ClientInformation>(packet);
    readRecord<ClientConnections>(packet);
    readRecord<LoginCommand>(packet);
    readRecord<LogoutCommand>(packet);
    readRecord<WatchdogMessage>(packet);

    std::string text;
    TRyxMemoryStream data;
    int32_t value = 0;
    for (uint32_t id : {kNVTextFieldId, 0x4011000Fu, 0x40110005u, 0x40110014u, 0x400E0006u}) {
        packet.getString(id, text, 1);
        packet.getData(id, data, 0, 5);
        packet.getValue(id, value, 0);
        int32_t index = 0;
        packet.findNextItem(id, index);
        packet.itemAt(id, 2);
    }
    gSink += text.size() + data.size() + static_cast<size_t>(value);
    TNVPacket copy(packet);
    gSink += copy.items().size();
}

// The packet as it is, and with its length word set to match.
void parseWhole(const uint8_t* data, size_t size)
{
    for (int pass = 0; pass < 2; ++pass) {
        NVStreamHandle stream = makeOwnedNVStream();
        stream->write(data, static_cast<int>(size));
        if (pass == 1) {
            if (size < 4) {
                return;
            }
            const uint32_t length = static_cast<uint32_t>(size - 4);
            stream->seek(0);
            stream->write(&length, 4);
        }
        TNVPacket packet{NVStreamHandle()};
        if (packet.setStream(std::move(stream))) {
            readPacket(packet);
        }
    }
}

// True when the framing of these bytes would gather a packet above 64 KiB, which inputs of the usual
// sizes never complete. The parser sizes its buffer from the length word at once; under the address
// sanitizer each large buffer costs a shadow update that would slow the search many times over without
// reaching any other code.
bool announcesLargePacket(const uint8_t* data, size_t size)
{
    size_t offset = 0;
    while (size - offset >= 4) {
        uint32_t length = 0;
        std::memcpy(&length, data + offset, 4);
        if (length > kMaxNVPacketSize - 4) {
            return false;  // a framing error: nothing is allocated
        }
        if (length + 4u > (64u << 10)) {
            return true;
        }
        offset += length + 4u;
        if (offset > size) {
            return false;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    parseWhole(data, size);
    if (announcesLargePacket(data, size)) {
        return 0;
    }

    // Chunk sizes from a hash of the input, so the whole input is the stream.
    uint32_t state = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        state = (state ^ data[i]) * 16777619u;
    }
    for (uint32_t threshold : {64u, TNVPacketParser::kDefaultReuseThreshold}) {
        TNVPacketParser parser([](TNVPacket* packet) { readPacket(*packet); }, threshold);
        parser.OnFramingError = [] { ++gSink; };
        size_t offset = 0;
        while (offset < size) {
            state = state * 1103515245u + 12345u;
            const size_t chunk = std::min<size_t>(size - offset, 1 + (state >> 16) % 97);
            parser.feed(data + offset, static_cast<uint32_t>(chunk));
            offset += chunk;
        }
    }
    return 0;
}
