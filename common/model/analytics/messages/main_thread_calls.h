// Running a function on the UI thread from any thread. The function is parked in one process-wide list
// of pending calls under a key of its own; only the key travels, as the first value of message 48
// through the installed MessagePoster. The UI thread's dispatcher hands the key back to runPendingCall,
// which runs the function if it is still parked. Keys are never reused, so a message that arrives after
// its call was cleared (at logout or shutdown) finds nothing, even when newer calls are pending.
//
//   initPendingCalls();                                   // dispatcher constructor, UI thread
//   invokeInMainThread([this] { refreshPanel(); });       // any thread
//   case 48: runPendingCall(event->value1());             // dispatcher, UI thread
//   clearPendingCalls();                                  // logout: parked calls never run
//   shutdownPendingCalls();                               // dispatcher destructor: later calls dropped
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vms_common::kova_core {

using SafeFunction = std::function<void()>;

// Message code of a pending call.
constexpr int kMainThreadCallMessage = 48;

// Opens the list: from now on calls are parked and posted.
void initPendingCalls();
// Parks a copy of the function and posts message 48 with its key and 0. Nothing happens while the list
// is not open (before initPendingCalls, after shutdownPendingCalls); a call whose message cannot be
// posted (no poster installed) is dropped at once. Any thread; a pending function may call it too.
void invokeInMainThread(SafeFunction function);
// Takes the call parked under the key out of the list and runs it, outside the list's lock. A key that
// is not parked does nothing. An exception of the function is caught and logged as "%s failed with
// exception: %s"; an empty function is skipped and logged. Returns 1: the message was handled.
int runPendingCall(uint64_t key);
// Drops every parked call without running it, the newest first.
void clearPendingCalls();
// Closes the list, then clears it. Once it returns no message 48 is posted any more.
void shutdownPendingCalls();
// Number of parked calls (for diagnostics and tests).
size_t pendingCallCount();

}  // namespace vms_common::kova_core
