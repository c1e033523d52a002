// The base of every long-lived named worker thread that is not an asio pool.
//
// A subclass supplies one run step, Execute(); the base owns the OS thread and runs that step again and
// again while the thread is active, parks the thread while it is paused, beats for the process-wide
// watchdog (when one is installed), can bind itself to a CPU mask, and on termination wakes, joins and
// logs the thread.
//
//   class Receiver : public kova::TThread {
//   public:
//       Receiver() { setName("Receiver"); }
//       ~Receiver() override { Terminate(); }   // first, so no run step touches the members below
//   protected:
//       void Execute() override { ...one step...; if (nothingLeft) SetActive(false); }
//   };
//   receiver.SetActive(true);   // the first activation starts the OS thread
//
// Lock order: an owner that calls SetActive while holding a lock of its own (a queue lock) takes that
// lock first; the thread's own mutex is taken inside SetActive and never held while subclass code runs.
// Terminate() must not be called on the thread itself: it joins the OS thread.
//
// An exception that escapes Execute() or a hook is caught on the thread and logged
// ("%s failed with exception: %s"); the thread goes on with its next loop pass.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What the watchdog reads of a thread: its heartbeat, its time-out, its name and its OS thread id.
class WatchdogItem {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 60000;

    WatchdogItem() = default;
    virtual ~WatchdogItem();
    WatchdogItem(const WatchdogItem&) = delete;
    WatchdogItem& operator=(const WatchdogItem&) = delete;

    // An extra status text for watchdog reports; empty by default.
    virtual std::string watchdogText() const;

    // Tick count (kova::tickCount) of the last heartbeat. Written and read without a lock.
    uint32_t lastBeat() const { return lastBeat_.load(); }
    void setLastBeat(uint32_t tick) { lastBeat_.exchange(tick); }
    // Milliseconds; the item counts as stale after twice this time without a beat.
    uint32_t timeout() const { return timeout_.load(); }
    void setTimeout(uint32_t milliseconds) { timeout_.exchange(milliseconds); }

    // Name and id as the watchdog reports them. Set before the item is registered with the watchdog.
    const std::string& watchdogName() const { return watchdogName_; }
    uint32_t watchdogId() const { return watchdogId_; }

protected:
    void setWatchdogIdentity(const std::string& name, uint32_t id)
    {
        watchdogName_ = name;
        watchdogId_ = id;
    }

private:
    std::atomic<uint32_t> lastBeat_{0};
    std::atomic<uint32_t> timeout_{kDefaultTimeoutMs};
    std::string watchdogName_;
    uint32_t watchdogId_ = 0;
};

namespace kova {

class TThread : public WatchdogItem {
public:
    static constexpr uint32_t kDefaultPauseWaitMs = 60000;

    // Calls the base Terminate (not an override), so the OS thread has ended before the members go.
    ~TThread() override;

    // Requests run steps (true) or a pause (false). The first call with true starts the OS thread.
    // Does nothing when the value is unchanged or the thread is terminated; otherwise calls
    // onActiveChanged on the caller's thread after the thread's mutex was released.
    void SetActive(bool active);
    bool isActive() const;
    bool isTerminated() const;
    // How many times a pause was requested. A pause and a resume that both come during one run step are
    // never seen by the loop (no onPause); a run step can tell by this count.
    uint64_t pauseCount() const;

    // Ends the thread for good: sets the terminated flag, wakes a paused thread, waits for the run step in
    // progress and joins. A thread never started just gets the flag. An override adds its own steps
    // around TThread::Terminate().
    virtual void Terminate();
    // The first half of Terminate, without waiting: sets the terminated flag and wakes a paused thread, so
    // no run step starts after it (one in progress goes on). For an owner that must stop the thread from
    // taking more work before it interrupts the work in progress; Terminate() still joins.
    void markTerminated();

    const std::string& name() const { return name_; }
    const std::string& cpuMask() const { return cpuMask_; }
    // OS thread id of the running thread; 0 before it started.
    uint32_t threadId() const { return threadId_.load(); }

protected:
    TThread();

    // One run step, on the thread, while active; never under the thread's mutex.
    virtual void Execute() = 0;
    // After SetActive changed the active flag, on the caller's thread.
    virtual void onActiveChanged() {}
    // On the thread, once each time it stops running run steps: when it enters a pause, and when it ends
    // while its last loop pass was a run step.
    virtual void onPause() {}
    // On the thread, before its first loop pass and each time it leaves a pause because it was activated.
    virtual void onResume() {}

    // Settings a subclass makes in its constructor, before the first SetActive.
    void setName(std::string name) { name_ = std::move(name); }
    // CPU set in hwloc bitmap text form; empty means no binding.
    void setCpuMask(std::string mask) { cpuMask_ = std::move(mask); }
    void setWatchdogParticipation(bool participate) { watchdogParticipation_ = participate; }
    void setLifecycleLogging(bool log) { lifecycleLogging_ = log; }
    // Longest single wait of a paused thread, so that it beats at least that often.
    void setPauseWait(uint32_t milliseconds) { pauseWaitMs_.store(milliseconds); }
    // For a run step with nothing to do for a while: waits on the thread, without waking in between, until
    // the time has passed (true) or the thread was paused or terminated meanwhile (false at once).
    bool waitWhileActive(std::chrono::milliseconds time);

private:
    void threadLoop();
    void beat();
    // Runs a subclass step; an exception is logged with the step's name.
    template <typename Step>
    void guarded(const char* what, Step&& step);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    bool active_ = false;
    bool terminated_ = false;
    uint64_t pauseCount_ = 0;  // guarded by mutex_
    std::unique_ptr<std::thread> thread_;

    std::atomic<uint32_t> pauseWaitMs_{kDefaultPauseWaitMs};
    std::string name_ = "Thread";
    std::string cpuMask_;
    bool watchdogParticipation_ = true;
    bool lifecycleLogging_ = true;
    std::atomic<uint32_t> threadId_{0};
};

}  // namespace kova
