// MainDiscovery: how this client finds recording servers and other clients on the network, and answers
// their searches. With the video-wall option the response thread answers other clients' searches; without
// it the discovery task searches, run by a task thread of its own, for servers and for monitors.
//
//   MainDiscovery discovery(main, videoWall);
//   discovery.init();                  // the task's product, version and callbacks; its first servers search
//   discovery.searchServers();         // the servers page asks again
//   discovery.runEnded();              // the dispatcher has handed on what the run found (message 49)
//   discovery.stop();                  // the task's run ends before its thread goes
//
// UI thread only; the task runs on the task thread and tells its end by a posted message (49). One run at a
// time: the task's socket and mode belong to its thread while it runs, so a search asked for during a run
// waits for that run's end.
#pragma once

#include <memory>
#include <vector>

class TCtrlMain;

namespace vms_common::KovaTask {
class TaskThread;
}
namespace vms_common::kova_core {
class TTaskKovaDiscover;
}
namespace vms_common::kova_core_client {
class DiscoveryResponseThread;
}

class MainDiscovery {
public:
    // `main` outlives this object. `videoWall`: the response thread, otherwise the discovery task.
    MainDiscovery(TCtrlMain& main, bool videoWall);
    // Stops, then deletes the response thread, the task thread and the task, in that order.
    ~MainDiscovery();
    MainDiscovery(const MainDiscovery&) = delete;
    MainDiscovery& operator=(const MainDiscovery&) = delete;

    // The task's product, version and announcement, its end posted to the UI thread, the live mode's
    // monitors announced, and a first servers search. Nothing without the task.
    void init();
    // Another servers search; nothing without the task.
    void searchServers();
    // A search for the clients' monitors, or the decoders'; nothing without the task.
    void searchMonitors(bool decoders);
    // What the run found has been handed on: the searches asked for during the run go out, one run each.
    void runEnded();
    // Whether a run is underway (from its start to its runEnded).
    bool runUnderway() const { return underway_; }
    // The response thread answers, naming the live mode's monitors; nothing without the thread.
    void startResponder();
    // The task's run is cancelled and the task thread ends.
    void stop();

    vms_common::kova_core::TTaskKovaDiscover* task() const { return task_.get(); }
    vms_common::kova_core_client::DiscoveryResponseThread* responseThread() const { return responder_.get(); }

private:
    enum class Search { Servers, Clients, Decoders };
    // The search now, or after the run underway (each search waits once, in the order asked).
    void ask(Search search);
    void start(Search search);

    TCtrlMain& main_;
    std::unique_ptr<vms_common::KovaTask::TaskThread> taskThread_;
    std::unique_ptr<vms_common::kova_core::TTaskKovaDiscover> task_;
    std::unique_ptr<vms_common::kova_core_client::DiscoveryResponseThread> responder_;
    bool underway_ = false;
    std::vector<Search> waiting_;
};
