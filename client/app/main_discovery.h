// MainDiscovery: how this client finds recording servers and other clients on the network, and answers
// their searches. With the video-wall option the response thread answers other clients' searches; without
// it the discovery task searches, run by a task thread of its own, for servers and for monitors.
//
//   MainDiscovery discovery(main, videoWall);
//   discovery.init();                  // the task's product, version and callbacks; its first servers search
//   discovery.searchServers();         // the servers page asks again
//   discovery.stop();                  // the task's run ends before its thread goes
//
// UI thread only; the task runs on the task thread and tells its end by a posted message (49).
#pragma once

#include <memory>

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
    // The response thread answers, naming the live mode's monitors; nothing without the thread.
    void startResponder();
    // The task's run is cancelled and the task thread ends.
    void stop();

    vms_common::kova_core::TTaskKovaDiscover* task() const { return task_.get(); }
    vms_common::kova_core_client::DiscoveryResponseThread* responseThread() const { return responder_.get(); }

private:
    TCtrlMain& main_;
    std::unique_ptr<vms_common::KovaTask::TaskThread> taskThread_;
    std::unique_ptr<vms_common::kova_core::TTaskKovaDiscover> task_;
    std::unique_ptr<vms_common::kova_core_client::DiscoveryResponseThread> responder_;
};
