#include "common/system/threads/watchdog_thread.h"

#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <chrono>
#include <cstdlib>

namespace {

std::atomic<TWatchdogThread*> g_processWatchdog{nullptr};

}  // namespace

TWatchdogThread* processWatchdog()
{
    return g_processWatchdog.load();
}

void setProcessWatchdog(TWatchdogThread* watchdog)
{
    g_processWatchdog.store(watchdog);
}

TWatchdogThread::TWatchdogThread()
{
    setName("WatchdogThread");
    // The watchdog never watches itself.
    setWatchdogParticipation(false);
}

TWatchdogThread::~TWatchdogThread()
{
    Terminate();
}

void TWatchdogThread::addItem(WatchdogItem* item)
{
    kova::TWriteLocker locker(*items_.lock);
    if (items_.IndexOf(item) < 0) {
        items_.Add(item);
    }
}

void TWatchdogThread::removeItem(WatchdogItem* item)
{
    kova::TWriteLocker locker(*items_.lock);
    items_.Remove(item);
}

int32_t TWatchdogThread::status()
{
    kova::TMutexLocker locker(statusMutex_);
    return status_;
}

int32_t TWatchdogThread::statusText(std::string& text)
{
    kova::TMutexLocker locker(statusMutex_);
    if (status_ != 0) {
        text = statusText_;
    }
    return status_;
}

void TWatchdogThread::setStatusCallback(StatusCallback callback)
{
    kova::TMutexLocker locker(statusMutex_);
    statusCallback_ = std::move(callback);
}

void TWatchdogThread::check()
{
    check(kova::tickCount());
}

void TWatchdogThread::check(uint32_t now)
{
    std::string report;
    {
        kova::TReadLocker reader(*items_.lock);
        for (const WatchdogItem* item : items_) {
            // The tick count wraps; a signed 32-bit difference keeps the distance right across the wrap.
            const int32_t age = static_cast<int32_t>(now - item->lastBeat());
            if (std::llabs(static_cast<long long>(age)) <= 2LL * item->timeout()) {
                continue;
            }
            const std::string extra = item->watchdogText();
            if (extra.empty()) {
                report += vms_common::logger::formatString(" %s(%x)", item->watchdogName().c_str(), item->watchdogId());
            } else {
                report += vms_common::logger::formatString(" %s(%x, %s)", item->watchdogName().c_str(),
                                                           item->watchdogId(), extra.c_str());
            }
        }
    }
    kova::TMutexLocker locker(statusMutex_);
    if (report.empty()) {
        status_ = 0;
        statusText_.clear();
        return;
    }
    status_ = -1;
    statusText_ = vms_common::logger::formatString("Thread(s)%s not running", report.c_str());
    if (statusCallback_) {
        statusCallback_(status_, statusText_.c_str());
    }
}

void TWatchdogThread::Execute()
{
    check();
    std::unique_lock<std::mutex> lock(pauseMutex_);
    pauseWake_.wait_for(lock, std::chrono::milliseconds(checkIntervalMs_.load()), [this] { return stopping_; });
}

void TWatchdogThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        stopping_ = true;
    }
    pauseWake_.notify_all();
    TThread::Terminate();
}
