#include "common/server_link/discovery/discovery_response_thread.h"

#include "common/server_link/discovery/kova_discover_task.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

DiscoveryResponseThread::DiscoveryResponseThread()
    : DiscoveryResponseThread(std::make_unique<kova_core::TTaskKovaDiscover>(2, true))
{
}

DiscoveryResponseThread::DiscoveryResponseThread(std::unique_ptr<kova_core::TTaskKovaDiscover> task)
    : discover(std::move(task))
{
    configure();
    setName("DiscoveryResponseThread");
    logger::Logger::instance().debugf("DiscoveryResponseThread created");
}

DiscoveryResponseThread::~DiscoveryResponseThread()
{
    Terminate();
}

void DiscoveryResponseThread::configure()
{
    discover->onDisposed = [](KovaTask::Task*) {};
    discover->product = "Vexor Videowall";
    discover->version = "2.2";
    discover->setPassive(true);
    discover->installCallbacks();
}

void DiscoveryResponseThread::setMonitors(const kova::StringList& monitors)
{
    discover->setAnnouncedNames(monitors);
}

void DiscoveryResponseThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        terminating_ = true;
    }
    wake_.notify_all();
    discover->cancel();
    kova::TThread::Terminate();
}

int DiscoveryResponseThread::failedStarts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failedStarts_;
}

void DiscoveryResponseThread::Execute()
{
    {
        // Between this class's end and the base's, the loop may still call in: nothing more to try.
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminating_) {
            return;
        }
    }
    if (discover->enable(true)) {
        // Listens in rounds that wait on the sockets and pause between them, so the loop never spins.
        discover->run();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ++failedStarts_;
    wake_.wait_for(lock, kRetryWait, [this] { return terminating_; });
}

}  // namespace vms_common::kova_core_client
