// Any bytes as a packet the user server pushes, handed to the user-server link's dispatcher (and, as an
// HTTP message, to its REST step) with every receiver, listener and a filter attached (not connected, so
// without a macro client):
// no field may take a handler past its item.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/userserver/user_server_connection.h"

namespace {

using vms_common::kova_core_client::TCtrlUserServerConnection;

class UserServerFuzzFilter : public vms_common::kova_core::rest::IRestDataFilter {
public:
    bool handle(vms_common::kova_core::rest::RestData& message) override
    {
        return message.nextPathSegment() == "server";
    }
};

struct UserServerFuzz {
    UserServerFuzz()
    {
        link.onMapImage = [](const std::string&, const uint8_t* data, int32_t size) {
            volatile uint8_t sum = 0;
            for (int32_t i = 0; i < size; ++i) {
                sum = static_cast<uint8_t>(sum + data[i]);
            }
        };
        link.onLayoutNameChecked = [](bool) {};
        link.onUserApplied = [] {};
        link.onLayoutsReceived = [] {};
        link.onText = [](const std::string&) {};
        link.onSignal = [](const vms_common::kova_core::TSignal&) {};
        link.onAction = [](const vms_common::kova_core::TAction&) {};
        link.onClientConnections = [](const vms_common::network::ClientConnections&) {};
        link.setMigrateTagsHandler([](const std::string&, uint64_t) {});
        for (int32_t slot = 0; slot < 14; ++slot) {
            link.setUserTextListener(slot, [](const std::string&) {});
        }
        link.addRestDataFilter(std::make_unique<UserServerFuzzFilter>());
    }
    TCtrlUserServerConnection link;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static UserServerFuzz* fuzz = new UserServerFuzz();
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    fuzz->link.handlePacket(packet);
    fuzz->link.handleRestData(packet);
    return 0;
}
