// The worker thread on which macros react to signals. Producers on any thread hand it signals; it keeps
// at most 1024 of them (the oldest is dropped) and offers each, one per run step, to every macro of the
// list its owner attaches. It also resumes macros that wait and runs queued actions in sequence groups.
//
//   TMacroThread thread(false);                          // viewer mode: waiting macros are skipped
//   thread.setThreadName("ViewerMacroThread");
//   thread.macroList = &viewerMacros;                    // owner's list; write-locked when it changes
//   thread.AddSignal(OwnedSignal(new TSignal("UserLoggedIn")));
//   ...
//   thread.Terminate();                                  // before the list and the thread go
//
// AddSignal and InternalAddSignal run on any thread; everything else on the macro thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/guarded/guarded_object.h"
#include "common/base/lists/typed_list.h"
#include "common/base/pools/typed_object_pool.h"
#include "common/base/threads/thread_locks.h"
#include "common/system/threads/named_thread.h"

namespace vms_common::kova_core {

class TAction;
class TMacro;
class TSignal;

// A queued signal with the function that destroys it.
class OwnedSignal {
public:
    using Deleter = std::function<void(TSignal*)>;

    OwnedSignal() = default;
    // Deleted with delete.
    explicit OwnedSignal(TSignal* signal);
    // Throws std::invalid_argument for a signal without deleter, so that no signal is held that cannot
    // be destroyed.
    OwnedSignal(TSignal* signal, Deleter deleter);
    OwnedSignal(OwnedSignal&& other) noexcept;
    OwnedSignal& operator=(OwnedSignal&& other) noexcept;
    OwnedSignal(const OwnedSignal&) = delete;
    OwnedSignal& operator=(const OwnedSignal&) = delete;
    ~OwnedSignal();

    TSignal* get() const { return signal_; }
    explicit operator bool() const { return signal_ != nullptr; }
    // Destroys the held signal, if any.
    void reset();

private:
    TSignal* signal_ = nullptr;
    Deleter deleter_;
};

// The PelmarVCA and Dorsk analytics signals name their line, zone or left-object area inside a longer
// value: the value becomes the first of "Line %i", "Zone %i", "Left Object %i" (i from 0 to 8) it contains.
void normaliseAnalyticsValue(TSignal& signal);

class TMacroThread : public kova::TThread {
public:
    static constexpr size_t kMaxQueuedSignals = 1024;
    // The most macros one chain of macros starting macros runs one after another.
    static constexpr size_t kMaxMacroChain = 16;
    static constexpr int kPollMs = 100;

    explicit TMacroThread(bool serverMode);
    // Terminates the thread before the queues go.
    ~TMacroThread() override;

    void setThreadName(const std::string& name) { setName(name); }

    // Any thread. Refused silently while signalsDisabled (the caller keeps the signal).
    void AddSignal(OwnedSignal&& signal);
    void InternalAddSignal(OwnedSignal&& signal);
    // Terminates the thread and detaches the macro list.
    void Stop();

    // The oldest queued signal, or an empty one. The caller holds threadMutex.
    OwnedSignal InputKovaSignal();
    void ProcessKovaSignalServer(OwnedSignal& signal);
    void ProcessKovaSignalViewer(OwnedSignal& signal);
    bool anyMacroWaiting();
    void resumeWaitingMacros();
    void runQueuedActions();
    size_t queuedSignalCount();

    // The owner's list; not owned. Null while none is attached.
    std::atomic<kova::TSharedSafeTypedList<TMacro*>*> macroList{nullptr};
    ProtectedObject<std::deque<OwnedSignal>> signalQueue;
    // Does not own its items; they go back to actionPool.
    const std::unique_ptr<kova::TSafeTypedList<TAction*>> actionQueue;
    const std::unique_ptr<kova::TObjectPool<TAction>> actionPool;
    const bool serverMode;
    // Guards the hand-over: queue a signal and wake, or take a signal and pause.
    kova::TMutex threadMutex;
    // Copied into every macro before it is offered a signal.
    std::function<void(TAction*)> actionSink;
    std::atomic<bool> signalsDisabled{false};
    bool skipWaitingMacros = false;
    bool allProfiles = false;
    int32_t activeProfileId = -1;
    // The pauses between polls and sequence groups; tests replace it.
    std::function<void(int milliseconds)> sleepMs;

protected:
    void Execute() override;

private:
    void offerSignal(OwnedSignal& signal, const char* what);
    // True (with one log line) when a signal of that chain ("MacroExecute", or one a macro's action raised)
    // must not start the macro: it already runs in the chain, or the chain is as long as a chain may be.
    static bool macroChainRefuses(const std::vector<std::string>& chain, const std::string& macro);
};

}  // namespace vms_common::kova_core
