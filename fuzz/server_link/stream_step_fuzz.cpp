// Any bytes as a packet of a session's stream connection: the picture step hands it to the message
// handlers and through the fan-out to a subscriber that reads the picture's items.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/link_records/messages/server_message_handler.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "tests/fakes/ignoring_server_message_handler.h"

namespace {

// Touches every data byte of the picture's items, as a decoder would.
class StreamFuzzReader : public vexor::fakes::IgnoringServerMessageHandler {
public:
    void handleImage(uint64_t, const vms_common::network::TNVPacket& picture, int kind) override
    {
        for (const vms_common::network::NVItem& item : picture.items()) {
            for (int32_t i = 0; i < item.size; ++i) {
                checksum += item.data[i];
            }
        }
        checksum += static_cast<uint32_t>(kind);
    }
    uint32_t checksum = 0;
};

struct StreamFuzzSession {
    StreamFuzzSession()
    {
        subscription = fanOut.subscribe(std::make_shared<StreamFuzzReader>());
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
    static StreamFuzzSession* fuzz = new StreamFuzzSession();
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    fuzz->session.Dispatch().ProcessStreamPacket(packet);
    return 0;
}
