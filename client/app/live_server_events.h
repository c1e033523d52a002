// LiveServerEvents: what the recording servers send the live mode's views: the signals (to the system
// warnings and the event list, a server's also to the search layout's tabs), a server's texts for the
// operator's viewer macros (to the button panels that run them) and the answers to the search layout's
// device searches.
//
//   viewer.serverEvents().serverSignalReceived(signal);
//   viewer.serverEvents().macroViewerTextReceived(serverId, macroId, text);
//
// UI thread only: the servers' threads post copies to it.
#pragma once

#include <cstdint>
#include <string>

class TCtrlMainViewer;

namespace vms_common::kova_core_client {
class SignalViewer;
class TKovaServer;
}  // namespace vms_common::kova_core_client
namespace vms_common::network {
class HttpRequestPayload;
}

class LiveServerEvents {
public:
    // The viewer outlives this part (it owns it).
    explicit LiveServerEvents(TCtrlMainViewer& viewer);

    void signalReceived(const vms_common::kova_core_client::SignalViewer& signal);
    // A recording server's signal: as signalReceived, and the search layout's tabs take it for their results
    // (the client's own signals are no search results).
    void serverSignalReceived(const vms_common::kova_core_client::SignalViewer& signal);
    // A recording server's text for one of the operator's viewer macros (its id): the button panels that
    // run that macro show it (TCtrlLayout::showMacroText). A macro the operator does not have takes nothing.
    void macroViewerTextReceived(uint64_t serverId, int32_t macroId, const std::string& text);
    // Only while the search layout's view shows, and only a "devices" reply.
    void searchDevicesReply(vms_common::kova_core_client::TKovaServer* server,
                            vms_common::network::HttpRequestPayload& reply);

private:
    TCtrlMainViewer& viewer_;
};
