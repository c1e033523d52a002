#include "common/model/analytics/messages/main_thread_calls.h"

#include <iterator>
#include <map>
#include <mutex>

#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core {

namespace {

struct PendingCallList {
    std::mutex mutex;
    // Guarded by mutex.
    bool open = false;
    uint64_t lastKey = 0;
    // Ordered by key, which is the order of parking.
    std::map<uint64_t, SafeFunction> calls;
};

// Never destroyed: a worker thread that posts while the program exits must not find it gone.
PendingCallList& pendingCallList()
{
    static auto* list = new PendingCallList;
    return *list;
}

// Destroys the functions outside the list's lock (their captures may post again), the newest first.
void dropPendingCalls(std::map<uint64_t, SafeFunction>& calls)
{
    while (!calls.empty()) {
        calls.erase(std::prev(calls.end()));
    }
}

}  // namespace

void initPendingCalls()
{
    PendingCallList& list = pendingCallList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.open = true;
}

void invokeInMainThread(SafeFunction function)
{
    PendingCallList& list = pendingCallList();
    SafeFunction unposted;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        if (!list.open) {
            return;
        }
        const uint64_t key = ++list.lastKey;
        auto parked = list.calls.emplace(key, std::move(function)).first;
        // Posted under the lock, so that nothing is posted once shutdownPendingCalls has returned.
        if (!postMessage(kMainThreadCallMessage, key, 0)) {
            unposted = std::move(parked->second);
            list.calls.erase(parked);
        }
    }
}

int runPendingCall(uint64_t key)
{
    PendingCallList& list = pendingCallList();
    SafeFunction function;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        auto parked = list.calls.find(key);
        if (parked == list.calls.end()) {
            return 1;
        }
        function = std::move(parked->second);
        list.calls.erase(parked);
    }
    if (!function) {
        logger::Logger::instance().warningf("%s: empty function skipped", "runPendingCall");
        return 1;
    }
    try {
        function();
    } catch (...) {
        vms_common::logger::logCaughtException("runPendingCall");
    }
    return 1;
}

void clearPendingCalls()
{
    PendingCallList& list = pendingCallList();
    std::map<uint64_t, SafeFunction> dropped;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        dropped.swap(list.calls);
    }
    dropPendingCalls(dropped);
}

void shutdownPendingCalls()
{
    PendingCallList& list = pendingCallList();
    std::map<uint64_t, SafeFunction> dropped;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        list.open = false;
        dropped.swap(list.calls);
    }
    dropPendingCalls(dropped);
}

size_t pendingCallCount()
{
    PendingCallList& list = pendingCallList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.calls.size();
}

}  // namespace vms_common::kova_core
