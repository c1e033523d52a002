// TProcessFactory: the bounded, self-trimming pool of process items of one device viewer. A receiving
// thread asks for an item per picture, the engine tasks pass it along, and its last holder gives it back
// through the item's release callback, which resets it and puts it on the free list.
//
//   TProcessItem* item = factory.NewProcessItem();   // null: stopped, or item limit reached
//   if (!item) { ...drop the picture... }
//   ...
//   item->release();                                  // from whatever thread holds it last
//
//   auto resume = factory.scopedStop(stopHook, startHook);   // waits until every item is back
//   ...change the pipeline...
//   resume();
//
// The factory bounds the items in existence (64 by default), hands out the most recently released item
// first, deletes items idle for more than 120 s (never the idle-keep most recent ones), copies the
// analytics settings into each item once per settings change, and keeps the device's last no-video state.
//
// Threads: every operation may be called from any thread. The lock guards the two item lists and the
// stopped flag; item creation, preparation, reset, deletion and the callbacks of scopedStop and
// stopAndWait run outside it. Item limit, no video and last purge are atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "common/base/lists/typed_list.h"
#include "common/model/analytics/process/picture_pool.h"
#include "common/model/analytics/process/process_item.h"

namespace vms_common::kova_core {

class TDeviceSettings;
class TProcessSettings;

class TProcessFactory {
public:
    using Clock = std::chrono::steady_clock;

    TProcessFactory();
    // Deletes every item, busy or not: the owner calls stopAndWait first.
    virtual ~TProcessFactory();
    TProcessFactory(const TProcessFactory&) = delete;
    TProcessFactory& operator=(const TProcessFactory&) = delete;

    // The item limit a factory starts with.
    static constexpr int32_t defaultItemLimit() { return 64; }
    // The decoded pictures that may exist at once with the default item limit: the frames being decoded,
    // rendered and presented, the one the output keeps, and room for two queued. Fewer made a cold process
    // drop frames less often (each is fresh memory until first used); fewer than this dropped frames of
    // a stream arriving a few frames at a time. Items above the default (the smoothing
    // buffer's frames, each holding its picture while it waits) raise it by as many.
    static constexpr int32_t defaultPictureLimit = 6;
    static constexpr int32_t pictureLimitFor(int32_t itemLimit)
    {
        const int32_t extra = itemLimit > defaultItemLimit() ? itemLimit - defaultItemLimit() : 0;
        const int32_t limit = extra > INT32_MAX - defaultPictureLimit ? INT32_MAX : extra + defaultPictureLimit;
        return itemLimit < limit ? itemLimit : limit;
    }
    // Items idle longer than this are deleted by purge (nanoseconds).
    static constexpr int64_t idleLifetime = 120'000'000'000;
    // Hand-outs purge at most this often (nanoseconds).
    static constexpr int64_t purgeInterval = 60'000'000'000;

    // A free item (the most recently released), else a new one while fewer than the item limit exist;
    // null when the factory is stopped (logged at debug level) or the limit is reached. The item is
    // prepared (prepareItem) before it is returned.
    TProcessItem* NewProcessItem();
    // A new item wired to this factory (callbacks, pools); the lists are not touched.
    TProcessItem* InternalCreate();
    // Creates count items outside the lock and adds them as free items; the item limit does not apply.
    void preCreate(int32_t count);
    // Resets the item outside the lock, puts it on the free list and wakes every waiter. An item given
    // back twice is refused (logged).
    void release(TProcessItem* item);
    // Deletes free items whose last use lies more than 120 s before now (steady-clock nanoseconds),
    // except the idle-keep most recently released ones and items never handed out.
    void purge(int64_t now);

    // The settings every item copies (not owned); every item copies them again when next handed out.
    void setSettings(TProcessSettings* settings);
    // Every item copies the settings again when next handed out.
    void invalidateSettings();
    // True when the item holds the factory's current settings.
    bool settingsAppliedTo(const TProcessItem& item) const;

    // Stopped: NewProcessItem hands out nothing and every item's stop-requested flag is set.
    void stop();
    // Running again; every item's stop-requested flag is cleared.
    virtual void start();
    bool isStopped();
    // stop, then first (when set), then waits until every item is back. The factory stays stopped until
    // the returned function is called, which calls second (when set) and then start.
    std::function<void()> scopedStop(std::function<void()> first, std::function<void()> second);
    // stop, then action (when set), then waits until every item is back; the factory stays stopped.
    void stopAndWait(std::function<void()> action);

    int32_t itemCount();
    int32_t freeCount();
    int32_t busyCount();
    bool allIdle();
    // True when no item is free and no new one may be made (the item count has reached the limit).
    bool isExhausted();
    // Waits while no item is free and the limit is reached, at most until the deadline.
    void waitUntilAvailable(Clock::time_point deadline);
    // Waits while more than count items are busy, at most until the deadline.
    void waitUntilBusyAtMost(int32_t count, Clock::time_point deadline);
    // "PrintFactoryState DisplayType %d" at debug level for every item, in creation order.
    void PrintFactoryState();

    // The last no-video state an item reported.
    void setNoVideo(bool noVideo) { noVideo_.store(noVideo); }
    bool noVideo() const { return noVideo_.load(); }
    int32_t itemLimit() const { return itemLimit_.load(); }
    // Also sets the picture limit (pictureLimitFor).
    void setItemLimit(int32_t limit);
    // The items' decoded pictures.
    PicturePool& pictures() { return pictures_; }
    int32_t idleKeep() const { return idleKeep_.load(); }
    void setIdleKeep(int32_t keep) { idleKeep_.store(keep); }
    // The device settings every item handed out from now on carries (its "id" parameter also names the
    // device in log lines). A record the caller keeps unchanged while items use it (not owned):
    void setDevice(TDeviceSettings* device);
    // or a snapshot that nobody changes once it is set; a change of the settings sets a new one, and items
    // on their way keep the one they were handed out with.
    void setDeviceSnapshot(std::shared_ptr<TDeviceSettings> device);
    std::shared_ptr<TDeviceSettings> deviceSnapshot() const;
    int64_t lastPurge() const { return lastPurge_.load(); }

    // Steady-clock nanoseconds.
    static int64_t steadyNanoseconds();

protected:
    // A new item of the subclass's type; never null (an allocation failure throws).
    virtual TProcessItem* createItem() = 0;
    // Stamps the item's last use and copies the settings into it when they changed since its last copy.
    virtual void prepareItem(TProcessItem* item);
    TProcessSettings* settings() const { return settings_.load(); }
    // Deletes every item; a subclass calls it first in its destructor, while the members its items use
    // still exist.
    void deleteAllItems();

private:
    int32_t deviceIdForLog() const;
    // Under lock_.
    void markItemsStopped(bool stopped);
    bool allBackLocked() const;

    // Frame streams of key frames and of every other picture; declared first, so they outlive the items.
    FrameStreamPool keyFramePool_;
    FrameStreamPool deltaFramePool_;
    PicturePool pictures_{pictureLimitFor(defaultItemLimit())};

    std::mutex lock_;
    // Guarded by lock_: every item in creation order, and the free ones as a stack (last released on
    // top). Neither owns its items; the factory deletes them.
    kova::TypedList<TProcessItem*> items_{false};
    kova::TypedList<TProcessItem*> freeItems_{false};
    bool stopped_ = false;
    // Items being made outside the lock for callers that found no free item.
    int32_t creating_ = 0;
    std::condition_variable itemReturned_;

    std::atomic<int32_t> itemLimit_{defaultItemLimit()};
    std::atomic<int32_t> idleKeep_{4};
    std::atomic<TProcessSettings*> settings_{nullptr};  // Not owned.
    // Raised by every settings change; an item whose settings version differs copies them again.
    std::atomic<uint64_t> settingsVersion_{1};
    mutable std::mutex deviceLock_;
    std::shared_ptr<TDeviceSettings> device_;  // Guarded by deviceLock_.
    std::atomic<bool> noVideo_{false};
    std::atomic<int64_t> lastPurge_{0};
};

}  // namespace vms_common::kova_core
