// The idle threads of a pool that wakes its most recently active thread first (AsioThreadPool::WakeOrder),
// as its strands see them: a strand tells the gate when it queues work and when its work starts, so that a
// thread set aside is called in while no thread waits for the context.
#pragma once

namespace boost::asio {
class io_context;
}

namespace vms_common::core::details {

class AsioPoolGate;

// The gate of the pool running the context; null for a pool that wakes its threads as Asio does.
AsioPoolGate* asioPoolGate(boost::asio::io_context& context);
// Strand work was queued: an idle thread is called in when none waits for the context.
void asioPoolWorkQueued(AsioPoolGate& gate);
// Strand work starts on the calling thread: a thread that waited for the context no longer does, and
// another is called in when it was the last one.
void asioPoolWorkStarts(AsioPoolGate& gate);

}  // namespace vms_common::core::details
