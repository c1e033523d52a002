// The poller of the edge-recording screen: a thread of its own that repeats one request (the connection
// handler's update request of a path) while a search or a sync is followed, 500 ms after the previous
// request has returned, so the pace is measured from the end of each request, not at a fixed rate.
//
//   UpdateHandler poller;
//   poller.setCallback([this](const std::string& path) { requestUpdate(path); });
//   poller.start("edge/sync/recordings/update/7/5");   // the first request goes out at once
//   poller.start(otherPath);                           // running: the next request takes the new path
//   poller.stop();                                     // returns once the request under way has ended
//
// start and stop are called from one thread (the UI thread); the callback runs on the poller's thread. stop
// cuts a pause short, so it waits at most for the one request under way. An exception from the callback is
// logged and polling goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace edge_recording {

class UpdateHandler {
public:
    using Callback = std::function<void(const std::string& path)>;

    static constexpr std::chrono::milliseconds kPause{500};

    UpdateHandler() = default;
    // Stops the poller and joins its thread.
    ~UpdateHandler();
    UpdateHandler(const UpdateHandler&) = delete;
    UpdateHandler& operator=(const UpdateHandler&) = delete;

    // Replaces the callback; a running poller uses it from its next request on.
    void setCallback(Callback callback);
    // Makes path the polled path; starts the thread unless it runs (a thread left over is joined first).
    void start(const std::string& path);
    // Clears running, wakes a pause and joins the thread; at once when nothing runs.
    void stop();

    bool isRunning() const { return running_.load(); }
    // The pause after each request (kPause); tests lengthen it to show that stop cuts it short.
    void setPause(std::chrono::milliseconds pause);
    std::string path() const;

private:
    void run();

    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Callback callback_;  // Guarded by mutex_.
    std::chrono::milliseconds pause_ = kPause;  // Guarded by mutex_.
    std::string path_;  // Guarded by mutex_.
    std::thread thread_;
};

}  // namespace edge_recording
