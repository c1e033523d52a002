// The video-wall station's answerer of LAN discovery: a thread that keeps a passive discovery task on
// port 51411 listening and answering, so that other clients find this station with its wall monitors.
//
//   auto responder = std::make_unique<DiscoveryResponseThread>();
//   responder->setMonitors(wallMonitorNames);   // before it starts
//   responder->SetActive(true);
//   ...
//   responder.reset();                          // ends at once, also during the retry wait
//
// While the port cannot be opened (another program holds it) it tries again every 3 seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/base/strings/string_list.h"
#include "common/system/threads/named_thread.h"

namespace vms_common::kova_core {
class TTaskKovaDiscover;
}

namespace vms_common::kova_core_client {

class DiscoveryResponseThread : public kova::TThread {
public:
    static constexpr std::chrono::milliseconds kRetryWait{3000};

    DiscoveryResponseThread();
    // For tests: the task made by the caller and configured here as the constructor above does.
    explicit DiscoveryResponseThread(std::unique_ptr<kova_core::TTaskKovaDiscover> task);
    // Terminates and joins the thread, then deletes the task.
    ~DiscoveryResponseThread() override;

    // The names of the local monitors that belong to the video wall, announced in every answer. Called
    // before the thread starts.
    void setMonitors(const kova::StringList& monitors);
    // Ends the retry wait and the task's listening at once, then joins.
    void Terminate() override;

    kova_core::TTaskKovaDiscover& task() { return *discover; }
    // How many times the port could not be opened.
    int failedStarts() const;

protected:
    void Execute() override;

private:
    void configure();

    std::unique_ptr<kova_core::TTaskKovaDiscover> discover;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    bool terminating_ = false;
    int failedStarts_ = 0;
};

}  // namespace vms_common::kova_core_client
