// Any bytes as a packet received on a session's command connection, handed to the dispatch of the
// recording-server link: every handler must stay within the packet and its items whatever the lengths,
// counts and kinds say. The session has no connection; its message handlers and callbacks are attached
// so that every step runs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/link_records/messages/server_message_handler.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "tests/fakes/ignoring_server_message_handler.h"

namespace {

using DispatchFuzzSink = vexor::fakes::IgnoringServerMessageHandler;

struct DispatchFuzzSession {
    DispatchFuzzSession()
    {
        subscription = fanOut.subscribe(std::make_shared<DispatchFuzzSink>());
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
        session.Callbacks().onSignal = [](std::unique_ptr<vms_common::kova_core_client::SignalViewer>) {};
        session.Callbacks().onEventText = [](uint64_t, int32_t, const std::string&) {};
        session.Callbacks().onServerText = [](const std::string&) {};
        session.isMaster = true;
        session.versionOk = true;
    }
    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription;
    vms_common::kova_core_client::TKovaServer session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static DispatchFuzzSession* fuzz = new DispatchFuzzSession();
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    fuzz->session.isMaster = true;
    fuzz->session.Dispatch().DispatchPacket(packet);
    return 0;
}
