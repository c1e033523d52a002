// Once the event pool is warm, taking in an event costs no allocation at all: no event object, no shared
// handle, no queue growth, and the signal's parameters are copied into the storage the pooled event kept
// from the event it held before. A copy into a cleared signal, as a pool that clears its objects would
// hand one out, allocates for every parameter: that is what the kept storage saves. The counting replaces
// the program's operator new (tests/common/counting_new.h); this thread's calls are counted.
#include "client/viewer/controllers/event_list_controller.h"

#include "common/macros/signals/macro_signal.h"
#include "tests/common/counting_new.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::SignalViewer;

std::vector<SignalViewer> allocationTestSignals(int count, int first)
{
    std::vector<SignalViewer> made;
    for (int n = 0; n < count; ++n) {
        SignalViewer signal("Motion");
        signal.timestamp = 46000.0 + (first + n) / 86400.0;
        signal.setServerId(7);
        signal.setDeviceId(3);
        signal.setValue("Door " + std::to_string(n % 10));
        signal.serverName = "North";
        // As a signal read from a server's message holds them: its state among its parameters.
        signal.writeState();
        made.push_back(signal);
    }
    return made;
}

TEST(EventListAllocation, AWarmPoolTakesEventsWithoutAllocationsOfItsOwn)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    TCtrlEventList events;
    // Warm: the queue full, the pool and the handles' block cache as large as they get.
    for (const SignalViewer& signal : allocationTestSignals(1200, 0)) {
        events.addEvent(signal);
    }
    ASSERT_EQ(events.pendingEvents().size(), TCtrlEventList::kMaxEvents);
    const size_t pooled = events.pool().createdCount();
    const std::vector<SignalViewer> measured = allocationTestSignals(1000, 5000);

    // Counted event by event: what taking in each event costs against what copying it costs.
    std::vector<uint64_t> listAllocations;
    for (const SignalViewer& signal : measured) {
        vexor::test::AllocationCounter counter;
        events.addEvent(signal);
        listAllocations.push_back(counter.count());
    }
    EXPECT_EQ(events.pool().createdCount(), pooled) << "no event object was made";

    // The reference: each signal copied into a cleared signal (a new signal holds the default parameters;
    // cleared once it is what a clearing pool would hold).
    std::vector<uint64_t> copyAllocations;
    SignalViewer copy;
    SignalViewer::clearSignal(&copy);
    for (const SignalViewer& signal : measured) {
        vexor::test::AllocationCounter counter;
        copy = signal;
        SignalViewer::clearSignal(&copy);
        copyAllocations.push_back(counter.count());
    }
    uint64_t total = 0;
    uint64_t copied = 0;
    for (size_t n = 0; n < listAllocations.size(); ++n) {
        EXPECT_EQ(listAllocations[n], 0u) << "event " << n;
        total += listAllocations[n];
        copied += copyAllocations[n];
    }
    // The reference must allocate, or the counting saw nothing.
    EXPECT_GT(copied, 0u);
    RecordProperty("allocations_per_event", std::to_string(total / static_cast<double>(measured.size())));
    RecordProperty("allocations_per_copy_into_a_cleared_signal",
                   std::to_string(copied / static_cast<double>(measured.size())));
    EXPECT_EQ(events.pendingEvents().size(), TCtrlEventList::kMaxEvents);
    EXPECT_EQ(events.pendingEvents().back()->getValue(), "Door 9");
}

}  // namespace
