#include "common/system/threads/named_thread.h"

#include "common/system/asio/cpu_topology.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"
#include "common/system/threads/watchdog_thread.h"

#include <cassert>
#include <chrono>
#include <exception>

WatchdogItem::~WatchdogItem() = default;

std::string WatchdogItem::watchdogText() const
{
    return std::string();
}

namespace kova {

TThread::TThread() = default;

TThread::~TThread()
{
    TThread::Terminate();
}

void TThread::SetActive(bool active)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (active == active_ || terminated_) {
            return;
        }
        active_ = active;
        if (!active) {
            ++pauseCount_;
        }
        if (active && !thread_) {
            thread_ = std::make_unique<std::thread>(&TThread::threadLoop, this);
        } else if (thread_) {
            // A paused thread resumes; an active one waiting in waitWhileActive ends its wait.
            wake_.notify_one();
        }
    }
    onActiveChanged();
}

bool TThread::isActive() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

uint64_t TThread::pauseCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pauseCount_;
}

bool TThread::waitWhileActive(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, time, [this] { return !active_ || terminated_; });
}

bool TThread::isTerminated() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return terminated_;
}

void TThread::markTerminated()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_one();
}

void TThread::Terminate()
{
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        terminated_ = true;
        // A thread never started, or one another call is joining, is not joined here.
        if (!thread_) {
            return;
        }
        thread = std::move(thread_);
    }
    assert(thread->get_id() != std::this_thread::get_id() && "Terminate called on the thread itself");
    auto& logger = vms_common::logger::Logger::instance();
    if (lifecycleLogging_) {
        logger.debugf("Terminating thread: '%s' (id 0x%.04x)", name_.c_str(), threadId());
    }
    wake_.notify_one();
    thread->join();
    thread.reset();
    if (lifecycleLogging_) {
        logger.debugf("Thread terminated: '%s' (id 0x%.04x)", name_.c_str(), threadId());
    }
}

void TThread::beat()
{
    setLastBeat(kova::tickCount());
}

template <typename Step>
void TThread::guarded(const char* what, Step&& step)
{
    try {
        step();
    } catch (...) {
        const std::string where = name_ + "::" + what;
        vms_common::logger::logCaughtException(where.c_str());
    }
}

void TThread::threadLoop()
{
    threadId_.store(kova::currentThreadId());
    kova::setCurrentThreadName(name_);
    auto& logger = vms_common::logger::Logger::instance();
    if (lifecycleLogging_) {
        logger.debugf("Thread created: '%s'", name_.c_str());
    }
    if (watchdogParticipation_) {
        setWatchdogIdentity(name_, threadId());
        beat();
        if (TWatchdogThread* watchdog = processWatchdog()) {
            watchdog->addItem(this);
        }
    }
    if (!cpuMask_.empty()) {
        if (vms_common::core::bindThreadToCpuMask(cpuMask_)) {
            logger.debugf("Thread %s bound, cpumask: '%s'", name_.c_str(), cpuMask_.c_str());
        } else {
            logger.debugf("Thread %s bind failed, cpumask: '%s'", name_.c_str(), cpuMask_.c_str());
        }
    }

    guarded("onResume", [this] { onResume(); });
    bool pauseReported = false;

    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (;;) {
        if (watchdogParticipation_) {
            beat();
        }
        lock.lock();
        if (terminated_) {
            break;
        }
        if (active_) {
            lock.unlock();
            guarded("Execute", [this] { Execute(); });
            pauseReported = false;
            continue;
        }

        // Paused.
        lock.unlock();
        if (!pauseReported) {
            guarded("onPause", [this] { onPause(); });
        }
        lock.lock();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseWaitMs_.load());
        for (;;) {
            if (active_) {
                lock.unlock();
                guarded("onResume", [this] { onResume(); });
                lock.lock();
                break;
            }
            if (terminated_) {
                break;
            }
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (active_) {
                    lock.unlock();
                    guarded("onResume", [this] { onResume(); });
                    lock.lock();
                }
                break;
            }
        }
        pauseReported = true;
        lock.unlock();
    }
    lock.unlock();

    if (!pauseReported) {
        guarded("onPause", [this] { onPause(); });
    }
    if (watchdogParticipation_) {
        if (TWatchdogThread* watchdog = processWatchdog()) {
            watchdog->removeItem(this);
        }
    }
}

}  // namespace kova
