// Ready packets from two pools, so that a connection builds its messages without allocating once warm.
//
//   NVPacketFactory factory(64);
//   NVPacketHandle packet = factory.create(0x4003011E);   // header and command item written
//   packet->addField(0x40110005, &value, 4, NVKind::Field);
//   client.send(std::move(packet));                        // back to the pool when the handle goes
//
// A packet comes back reset (command id 0, no items, empty stream keeping its capacity) and is handed out
// again most recently returned first. A packet whose stream was taken away for sending gets a pooled
// stream on its next use. Both pools are unbounded and guarded by their own mutex (the packet pool's is
// taken before the stream pool's), so create may be called from any thread.
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/network/nvpacket/nvpacket.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vms_common::network {

using NVStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;

// Makes each new pooled packet on a stream of the stream pool, which goes back there emptied when the
// packet lets it go. The packet holds no stream when the stream pool is exhausted.
class NVPacketInitPolicy {
public:
    NVPacketInitPolicy() = default;
    explicit NVPacketInitPolicy(NVStreamPool* streamPool) : streamPool_(streamPool) {}

    TNVPacket* create();

private:
    NVStreamPool* streamPool_ = nullptr;  // Not owned.
};

// Clears a returning packet for reuse.
class NVPacketResetPolicy {
public:
    void reset(TNVPacket* packet) const
    {
        if (packet) {
            packet->clear();
        }
    }
};

using NVPacketPool = ryx::Pool<TNVPacket, NVPacketInitPolicy, ryx::DefaultPoolDeleter<TNVPacket>, NVPacketResetPolicy,
                               ryx::MutexLockPolicy>;
using NVPacketHandle = NVPacketPool::Pointer;

class NVPacketFactory {
public:
    // Makes count packets at once.
    explicit NVPacketFactory(size_t count);
    NVPacketFactory(const NVPacketFactory&) = delete;
    NVPacketFactory& operator=(const NVPacketFactory&) = delete;

    // A pooled packet with its header and command item written.
    NVPacketHandle create(uint32_t command);
    // A pooled packet with an empty stream, no header and command id 0.
    NVPacketHandle create();

    NVPacketPool& packetPool() { return packetPool_; }
    NVStreamPool& streamPool() { return streamPool_; }

private:
    // Declared first: the packets made by the packet pool draw their streams from it, and give them
    // back when the packet pool deletes them.
    NVStreamPool streamPool_;
    NVPacketPool packetPool_;
};

}  // namespace vms_common::network
