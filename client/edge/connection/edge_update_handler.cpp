#include "client/edge/connection/edge_update_handler.h"

#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

namespace edge_recording {

UpdateHandler::~UpdateHandler()
{
    stop();
}

void UpdateHandler::setCallback(Callback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = std::move(callback);
}

void UpdateHandler::setPause(std::chrono::milliseconds pause)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pause_ = pause;
}

std::string UpdateHandler::path() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void UpdateHandler::start(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = path;
    }
    if (running_.load()) {
        return;
    }
    if (thread_.joinable()) {
        thread_.join();  // a poller that ended on its own (no callback)
    }
    running_.store(true);
    thread_ = std::thread([this] { run(); });
}

void UpdateHandler::stop()
{
    {
        // Under the lock: a poller between its check and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        running_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void UpdateHandler::run()
{
    kova::setCurrentThreadName("EdgeUpdates");
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_.load()) {
        if (!callback_) {
            running_.store(false);  // nothing to poll with: the thread ends and a later start begins anew
            break;
        }
        // Each request uses the path and the callback as they were when its cycle began.
        const Callback callback = callback_;
        const std::string path = path_;
        lock.unlock();
        vms_common::logger::guardedCall("Edge recording update", [&] { callback(path); });
        lock.lock();
        wake_.wait_for(lock, pause_, [this] { return !running_.load(); });
    }
}

}  // namespace edge_recording
