// The watchdog: a named thread that checks every 100 ms whether the registered threads still beat, and
// reports those that stopped ("Thread(s) LogThread(1a2b) not running").
//
// Every kova::TThread with watchdog participation registers itself when it starts and removes itself when
// it ends, through the process-wide watchdog pointer, and only when one is installed. The client installs
// none, so the heartbeats are then only stored in each thread's own WatchdogItem part.
//
//   TWatchdogThread watchdog;
//   watchdog.setStatusCallback([](int32_t status, const char* text) { ... });
//   setProcessWatchdog(&watchdog);   // before any named thread starts
//   watchdog.SetActive(true);
//   ...
//   setProcessWatchdog(nullptr);     // after every named thread has ended
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/system/threads/named_thread.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TWatchdogThread : public kova::TThread {
public:
    static constexpr uint32_t kDefaultCheckIntervalMs = 100;
    using StatusCallback = std::function<void(int32_t status, const char* text)>;

    TWatchdogThread();
    ~TWatchdogThread() override;

    // Watches the item from now on; an item already watched is not added twice.
    void addItem(WatchdogItem* item);
    // Stops watching the item (its first occurrence); the item itself is untouched.
    void removeItem(WatchdogItem* item);

    // 0 when the last check found every item alive, -1 when at least one was stale.
    int32_t status();
    // Copies the status text into text when the status is not 0; returns the status.
    int32_t statusText(std::string& text);

    // Called by each check that finds a stale item, with the status and the text, under the status lock.
    void setStatusCallback(StatusCallback callback);
    // Time between two checks of the running watchdog.
    void setCheckInterval(uint32_t milliseconds) { checkIntervalMs_.store(milliseconds); }

    // One check against the current tick count.
    void check();
    // One check as if the tick count were now.
    void check(uint32_t now);

    void Terminate() override;

protected:
    void Execute() override;

private:
    // The watched threads, read under the shared lock and changed under the exclusive one; owns none.
    kova::TSharedSafeTypedList<WatchdogItem*> items_{false};

    int32_t status_ = 0;  // Guarded by statusMutex_.
    kova::TMutex statusMutex_;
    std::string statusText_;  // Guarded by statusMutex_.
    StatusCallback statusCallback_;  // Guarded by statusMutex_.

    std::atomic<uint32_t> checkIntervalMs_{kDefaultCheckIntervalMs};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    bool stopping_ = false;  // Guarded by pauseMutex_.
};

// The process-wide watchdog that named threads register with; null when none is installed. Install it
// before any named thread starts and remove it after every one has ended.
TWatchdogThread* processWatchdog();
void setProcessWatchdog(TWatchdogThread* watchdog);
