// SetupSystemEvents: the system events of the recording servers that no operator has closed yet (a server
// not closed gracefully, one that does not record, a storage path that is gone). The newest shows on the
// main monitor bar; clicking it asks whether to close the event and, on yes, tells its server.
//
//   SetupSystemEvents events([&] { return servers.serverList(); });
//   events.monitorBar = primaryBar;
//   events.init();                       // the bar's click asks about its event
//   events.signalReceived(signal);       // from the dispatcher: kept, or dropped when handled
//
// UI thread only; the server list is read under its lock.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class MonitorBarView;

namespace vms_common::kova_core {
class TSignal;
}
namespace vms_common::kova_core_client {
class SignalViewer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class SetupSystemEvents {
public:
    using ServerListSource = std::function<vms_common::kova_core_client::TKovaServerList*()>;
    using Events = std::vector<std::unique_ptr<vms_common::kova_core_client::SignalViewer>>;

    // `serverList` names the list the events' servers are looked up in (read afresh at each use; may give null).
    explicit SetupSystemEvents(ServerListSource serverList);
    ~SetupSystemEvents();
    SetupSystemEvents(const SetupSystemEvents&) = delete;
    SetupSystemEvents& operator=(const SetupSystemEvents&) = delete;

    // The bar's click shows the question about its event; without a bar the first miss is logged.
    void init();
    // An event kept (once) or, when handled elsewhere, dropped; other signals are ignored.
    void signalReceived(const vms_common::kova_core::TSignal& signal);
    // The question about the event; on yes, its server is told that it is handled.
    void showSystemEvent(vms_common::kova_core_client::SignalViewer* event);
    // Newest last.
    const Events& unhandledEvents() const { return events_; }

    // The main monitor window's bar; null: events are kept but not shown. Not owned; set before init.
    MonitorBarView* monitorBar = nullptr;
    // The current UTC time as a day count (TDateTime::nowUtc unless replaced).
    std::function<double()> nowUtc;

private:
    ServerListSource serverList_;
    Events events_;
};
