#include "common/model/analytics/process/process_factory.h"

#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

using vms_common::logger::Logger;

TProcessFactory::TProcessFactory() = default;

TProcessFactory::~TProcessFactory()
{
    deleteAllItems();
}

void TProcessFactory::deleteAllItems()
{
    std::vector<TProcessItem*> doomed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        doomed.assign(items_.begin(), items_.end());
        items_.Clear();
        freeItems_.Clear();
    }
    for (TProcessItem* item : doomed) {
        delete item;
    }
}

int64_t TProcessFactory::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void TProcessFactory::setDevice(TDeviceSettings* device)
{
    setDeviceSnapshot(std::shared_ptr<TDeviceSettings>(std::shared_ptr<void>(), device));
}

void TProcessFactory::setDeviceSnapshot(std::shared_ptr<TDeviceSettings> device)
{
    std::lock_guard<std::mutex> lock(deviceLock_);
    device_.swap(device);
    // The old snapshot goes (when no item holds it) outside the lock.
}

std::shared_ptr<TDeviceSettings> TProcessFactory::deviceSnapshot() const
{
    std::lock_guard<std::mutex> lock(deviceLock_);
    return device_;
}

int32_t TProcessFactory::deviceIdForLog() const
{
    const std::shared_ptr<TDeviceSettings> device = deviceSnapshot();
    if (!device || !device->id) {
        return 0;
    }
    kova::TReadLocker reader(*device->lock);
    return device->id->getValue();
}

TProcessItem* TProcessFactory::NewProcessItem()
{
    TProcessItem* item = nullptr;
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (stopped_) {
            guard.unlock();
            Logger::instance().debugf("%s, DeviceId %d, Factory shutdown", "NewProcessItem", deviceIdForLog());
            return nullptr;
        }
        if (!freeItems_.empty()) {
            item = freeItems_.back();
            freeItems_.pop_back();
        } else if (items_.Count() + creating_ >= itemLimit_.load()) {
            return nullptr;
        } else {
            // Holds the place of the item made outside the lock, so that concurrent callers keep the limit.
            ++creating_;
        }
    }
    if (!item) {
        try {
            item = InternalCreate();
        } catch (...) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                --creating_;
            }
            itemReturned_.notify_all();
            throw;
        }
        std::lock_guard<std::mutex> guard(lock_);
        --creating_;
        item->setStopRequested(stopped_);
        items_.Add(item);
    }
    prepareItem(item);
    if (item->lastUse() - lastPurge_.load() > purgeInterval) {
        purge(item->lastUse());
    }
    return item;
}

TProcessItem* TProcessFactory::InternalCreate()
{
    TProcessItem* item = createItem();
    item->setNoVideoCallback([this](bool noVideo) { setNoVideo(noVideo); });
    item->setReleaseCallback([this](TProcessItem* returned) { release(returned); });
    item->setFactory(this, &keyFramePool_, &deltaFramePool_);
    item->setPicturePool(&pictures_);
    return item;
}

void TProcessFactory::preCreate(int32_t count)
{
    std::vector<TProcessItem*> made;
    made.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    try {
        for (int32_t i = 0; i < count; ++i) {
            made.push_back(InternalCreate());
        }
    } catch (...) {
        for (TProcessItem* item : made) {
            delete item;
        }
        throw;
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (TProcessItem* item : made) {
        item->setStopRequested(stopped_);
        items_.Add(item);
        freeItems_.Add(item);
    }
}

void TProcessFactory::release(TProcessItem* item)
{
    if (!item) {
        return;
    }
    item->reset();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (freeItems_.IndexOf(item) >= 0 || items_.IndexOf(item) < 0) {
            Logger::instance().errorf("%s: item %p is not out of this factory", "TProcessFactory::release",
                                      static_cast<void*>(item));
            return;
        }
        freeItems_.Add(item);
        // Under the lock: a waiter that sees the last item back may destroy the factory at once, and must not
        // do so while this thread still signals the condition.
        itemReturned_.notify_all();
    }
}

void TProcessFactory::purge(int64_t now)
{
    std::vector<TProcessItem*> collected;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const int32_t candidates = freeItems_.Count() - idleKeep_.load();
        for (int32_t i = candidates - 1; i >= 0; --i) {
            TProcessItem* item = freeItems_[static_cast<size_t>(i)];
            if (item->lastUse() != 0 && now - item->lastUse() > idleLifetime) {
                freeItems_.Delete(i);
                items_.Remove(item);
                collected.push_back(item);
            }
        }
    }
    lastPurge_.store(now);
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        delete *it;
    }
}

void TProcessFactory::setItemLimit(int32_t limit)
{
    itemLimit_.store(limit);
    pictures_.setLimit(pictureLimitFor(limit));
}

void TProcessFactory::setSettings(TProcessSettings* settings)
{
    settings_.store(settings);
    invalidateSettings();
}

void TProcessFactory::invalidateSettings()
{
    settingsVersion_.fetch_add(1);
}

bool TProcessFactory::settingsAppliedTo(const TProcessItem& item) const
{
    return item.settingsVersion() == settingsVersion_.load();
}

void TProcessFactory::prepareItem(TProcessItem* item)
{
    item->setLastUse(steadyNanoseconds());
    item->setDeviceSnapshot(deviceSnapshot());
    const uint64_t version = settingsVersion_.load();
    TProcessSettings* settings = settings_.load();
    if (item->settingsVersion() == version || !settings) {
        return;
    }
    // A settings change after the version was read raises it again, so the item copies once more at its
    // next hand-out.
    settings->lockRead();
    try {
        item->setSettings(*settings);
    } catch (...) {
        settings->unlockRead();
        throw;
    }
    settings->unlockRead();
    item->setSettingsVersion(version);
}

bool TProcessFactory::allBackLocked() const
{
    // An item still being made for a caller that passed the stopped check before the stop counts as out.
    return creating_ == 0 && freeItems_.Count() == items_.Count();
}

void TProcessFactory::markItemsStopped(bool stopped)
{
    stopped_ = stopped;
    for (TProcessItem* item : items_) {
        item->setStopRequested(stopped);
    }
}

void TProcessFactory::stop()
{
    std::lock_guard<std::mutex> guard(lock_);
    markItemsStopped(true);
}

void TProcessFactory::start()
{
    std::lock_guard<std::mutex> guard(lock_);
    markItemsStopped(false);
}

bool TProcessFactory::isStopped()
{
    std::lock_guard<std::mutex> guard(lock_);
    return stopped_;
}

std::function<void()> TProcessFactory::scopedStop(std::function<void()> first, std::function<void()> second)
{
    stop();
    if (first) {
        first();
    }
    {
        std::unique_lock<std::mutex> guard(lock_);
        itemReturned_.wait(guard, [this] { return allBackLocked(); });
    }
    return [this, second = std::move(second)] {
        if (second) {
            second();
        }
        start();
    };
}

void TProcessFactory::stopAndWait(std::function<void()> action)
{
    stop();
    if (action) {
        action();
    }
    std::unique_lock<std::mutex> guard(lock_);
    itemReturned_.wait(guard, [this] { return allBackLocked(); });
}

int32_t TProcessFactory::itemCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return items_.Count();
}

int32_t TProcessFactory::freeCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return freeItems_.Count();
}

int32_t TProcessFactory::busyCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return items_.Count() - freeItems_.Count();
}

bool TProcessFactory::allIdle()
{
    std::lock_guard<std::mutex> guard(lock_);
    return items_.Count() == freeItems_.Count();
}

bool TProcessFactory::isExhausted()
{
    std::lock_guard<std::mutex> guard(lock_);
    return items_.Count() >= itemLimit_.load() && freeItems_.empty();
}

void TProcessFactory::waitUntilAvailable(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(lock_);
    itemReturned_.wait_until(guard, deadline,
                             [this] { return !(items_.Count() >= itemLimit_.load() && freeItems_.empty()); });
}

void TProcessFactory::waitUntilBusyAtMost(int32_t count, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(lock_);
    itemReturned_.wait_until(guard, deadline, [this, count] { return items_.Count() - freeItems_.Count() <= count; });
}

void TProcessFactory::PrintFactoryState()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (TProcessItem* item : items_) {
        Logger::instance().debugf("%s DisplayType %d", "PrintFactoryState", static_cast<int>(item->displayType()));
    }
}

}  // namespace vms_common::kova_core
