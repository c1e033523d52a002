// The hand-over of timeline data (reply 0x40110156) from a recording-server session to the UI thread, as
// posted object 102. Each record holds two per-second arrays of a whole day (about 256 KB), and a server
// may send many small replies while the UI thread is busy: posting each one queued hundreds of MB. So one
// post is pending per device, kind and day: data for that key arriving meanwhile replaces the record that
// waits, and goes out once the pending post has been delivered (the UI thread runs a posted function right
// behind the record, code 112, which frees the key). At most maxPendingKeys keys wait; data of a further
// key is dropped with a log line (its timeline asks again when it is drawn).
//
//   TimelinePosts posts;
//   posts.post(record);   // any thread; never blocks on the UI thread
//
// Threads: post may be called from any thread; the posted functions run on the UI thread and keep the
// shared state alive, so the object may go while posts are queued.
#pragma once

#include <cstddef>
#include <memory>

namespace vms_common::kova_core {
class TimelineData;
}

namespace vms_common::kova_core_client {

class TimelinePosts {
public:
    static constexpr int timelineObject = 102;
    static constexpr int runFunctionObject = 112;
    static constexpr size_t maxPendingKeys = 64;

    TimelinePosts();
    ~TimelinePosts();
    TimelinePosts(const TimelinePosts&) = delete;
    TimelinePosts& operator=(const TimelinePosts&) = delete;

    // Posts the record, or keeps it (in place of an older one of its key) until its key's pending post
    // has been delivered. Nothing is kept while no poster is installed.
    void post(std::shared_ptr<kova_core::TimelineData> data);
    // Keys with a post pending (tests and logs).
    size_t pendingKeys() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vms_common::kova_core_client
