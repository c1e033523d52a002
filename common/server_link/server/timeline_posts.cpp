#include "common/server_link/server/timeline_posts.h"

#include "common/model/analytics/process/timeline_data.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

namespace vms_common::kova_core_client {

namespace {

// The identity of a timeline record: server, device, kind and day.
using TimelinePostKey = std::tuple<uint64_t, int32_t, std::string, double, double>;

TimelinePostKey timelinePostKey(const kova_core::TimelineData& data)
{
    return {data.serverId, data.deviceId, data.name, data.startDay, data.endDay};
}

}  // namespace

struct TimelinePosts::State : std::enable_shared_from_this<State> {
    struct Pending {
        // The record that goes out after the pending post; null when none came meanwhile.
        std::shared_ptr<kova_core::TimelineData> waiting;
    };

    // Posts the record and, right behind it, the function that frees its key. Without the lock.
    void send(const TimelinePostKey& key, std::shared_ptr<kova_core::TimelineData> data)
    {
        std::weak_ptr<State> weak = weak_from_this();
        auto delivered = std::make_shared<std::function<void()>>([weak, key] {
            if (std::shared_ptr<State> self = weak.lock()) {
                self->delivered(key);
            }
        });
        if (!postObject(timelineObject, data) || !postObject(runFunctionObject, delivered)) {
            // No poster (before start-up or after shutdown): nothing waits for a delivery that never comes.
            std::lock_guard<std::mutex> lock(mutex);
            pending.erase(key);
        }
    }

    // The UI thread has handled the key's post: the record that waited goes out, else the key is free.
    void delivered(const TimelinePostKey& key)
    {
        std::shared_ptr<kova_core::TimelineData> next;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto found = pending.find(key);
            if (found == pending.end()) {
                return;
            }
            next = std::move(found->second.waiting);
            if (!next) {
                pending.erase(found);
                return;
            }
        }
        send(key, std::move(next));
    }

    mutable std::mutex mutex;
    // Guarded by mutex: the keys with a post in the UI queue.
    std::map<TimelinePostKey, Pending> pending;
    // Guarded by mutex: the log line of a full queue is written once per filling.
    bool fullLogged = false;
};

TimelinePosts::TimelinePosts() : state_(std::make_shared<State>())
{
}

TimelinePosts::~TimelinePosts() = default;

void TimelinePosts::post(std::shared_ptr<kova_core::TimelineData> data)
{
    if (!data) {
        return;
    }
    const TimelinePostKey key = timelinePostKey(*data);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto found = state_->pending.find(key);
        if (found != state_->pending.end()) {
            found->second.waiting = std::move(data);
            return;
        }
        if (state_->pending.size() >= maxPendingKeys) {
            if (!state_->fullLogged) {
                state_->fullLogged = true;
                logger::Logger::instance().warningf("Timeline data of %zu devices and days waits for the UI thread: "
                                                    "data of device %d dropped",
                                                    state_->pending.size(), std::get<1>(key));
            }
            return;
        }
        state_->fullLogged = false;
        state_->pending.emplace(key, State::Pending{});
    }
    state_->send(key, std::move(data));
}

size_t TimelinePosts::pendingKeys() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->pending.size();
}

}  // namespace vms_common::kova_core_client
