// Any bytes as a packet of a session's stream connection: the picture step hands it to the message
// handlers and through the fan-out to a subscriber that reads the picture's items.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/client/messages/server_message_handler.h"
#include "common/client/messages/server_ptr_message_handler.h"
#include "common/client/server/kova_server.h"
#include "common/network/nvpacket/nvpacket.h"

namespace {

// Touches every data byte of the picture's items, as a decoder would.
class StreamFuzzReader : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket& picture, int kind) override
    {
        for (const vms_common::network::NVItem& item : picture.items()) {
            // An item of size zero adds nothing; the sum is unsigned, so it wraps around
            // harmlessly on long pictures.
            for (int32_t i = 0; i < item.size; ++i) {
                checksum += item.data[i];
            }
        }
        checksum += static_cast<uint32_t>(kind);
    }
    void handlePtzPosition(uint64_t, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(uint64_t) override {}
    void handleServerConnectionChange(uint64_t, bool) override {}
    void handleVideoTag(uint64_t, vms_common::kova_storage::VideoTag&, int) override {}
    void handleVideoTagProgress(uint64_t, int) override {}
    void handleVideoTagReleased(uint64_t, uint64_t) override {}
    uint32_t checksum = 0;
};

// Wires one path: session, then the adapter it owns, then the fan-out, then the subscribed reader.
struct StreamFuzzSession {
    StreamFuzzSession()
    {
        subscription = fanOut.subscribe(std::make_shared<StreamFuzzReader>());
        // The session owns the adapter, but the adapter gets only a raw pointer to the fan-out,
        // which therefore has to outlive the session. Members are destroyed in reverse order, so
        // declaring the fan-out first ensures that.
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
    }
    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription;
    vms_common::kova_core_client::TKovaServer session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    // Built on the first input and never deleted, so the handlers are registered once and no
    // destructor runs at exit. State the session gathers carries over to later inputs, so a result
    // can depend on the inputs before it.
    static StreamFuzzSession* fuzz = new StreamFuzzSession();
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    // An empty input gets this far too, as a write of zero bytes; whatever setStream refuses ends
    // here and never reaches the session.
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    fuzz->session.ProcessStreamPacket(packet);
    return 0;
}
