// Once the event pool is warm, taking in an event costs no allocation of the event list's own: no event
// object, no shared handle, no queue growth. What remains is the copy of the signal's own parameters into
// the pooled object, counted here against the same copy made into a cleared signal by hand. The counting
// replaces the program's operator new (tests/common/counting_new.h); this thread's calls are counted.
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

    // The reference: each signal copied into a cleared signal, as the pool hands one out (a new signal
    // holds the default parameters; cleared once it is what the pool holds).
    std::vector<uint64_t> copyAllocations;
    SignalViewer copy;
    SignalViewer::clearSignal(&copy);
    for (const SignalViewer& signal : measured) {
        vexor::test::AllocationCounter counter;
        copy = signal;
        SignalViewer::clearSignal(&copy);
        copyAllocations.push_back(counter.count());
    }
    EXPECT_EQ(listAllocations, copyAllocations);
    uint64_t total = 0;
    for (uint64_t count : listAllocations) {
        total += count;
    }
    RecordProperty("allocations_per_event", std::to_string(total / static_cast<double>(measured.size())));
    EXPECT_EQ(events.pendingEvents().size(), TCtrlEventList::kMaxEvents);
    EXPECT_EQ(events.pendingEvents().back()->getValue(), "Door 9");
}

}  // namespace
