// The time source of the recorded-video synchronisers: the wall clock they pace by, and delayed work on
// their strand. A synchroniser never sleeps on an "Engine" thread (a pool of two threads would stall every
// live chain while a group paces): a release it must delay is handed to runAfter and continues when the
// delay has passed, while the strand serves other work.
//
//   auto clock = makeStrandClock(strand);
//   clock->runAfter(std::chrono::milliseconds(40), [weak] { if (auto self = weak.lock()) self->resume(); });
//
// Tests give the synchronisers a clock of their own that they advance by hand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "common/system/datetime/date_time.h"

namespace vms_common::core {
class StrandExecutionContext;
}

namespace vms_common::kova_core_client {

class SynchronizerClock {
public:
    virtual ~SynchronizerClock() = default;
    // The current UTC time.
    virtual kova::TDateTime nowUtc() = 0;
    // Runs the function on the synchroniser's strand once the delay has passed. Delayed work still pending
    // when the clock is destroyed never runs.
    virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> function) = 0;
};

// The system clock and steady timers on the strand's pool, whose handlers are posted to the strand. Without
// a strand (a chain that runs wherever its frames are) delayed work runs at once on the caller's thread.
std::shared_ptr<SynchronizerClock> makeStrandClock(std::shared_ptr<core::StrandExecutionContext> strand);

}  // namespace vms_common::kova_core_client
