// TFlashbackSynchronizer replays the last moments of a live camera: from 10 s before the chosen moment,
// at 2.25 times the recorded pace, until the replay has caught up with the moment plus the time gone by
// since the start, for at most 20 s. It is the first step of its flashback viewer's chain and asks the
// camera's server for one recorded picture at a time.
//
//   auto flashback = std::make_shared<TFlashbackSynchronizer>(strand);
//   flashback->addFlashbackDevice(viewer, requests);
//   flashback->flashbackFinished = [](const std::shared_ptr<ViewerItem>& last) { ... };
//   flashback->startFlashback(serverId, deviceId, moment);   // runs on the synchroniser's strand
//
// The replay ends at the first empty picture, on catching up, or 20 s after its start; when no picture
// comes within 3 s of the start (no recording of the moment, a server that does not answer) it ends then
// (timers on the strand). flashbackFinished is then called once, with the picture that ended it (not
// shown) or with none when the time ran out without a picture. Pictures answering an
// earlier run, or arriving after the end, are dropped.
//
// Threads: process, the start and the timers run on the synchroniser's strand; pacing is a timer there,
// never a sleep, and pictures arriving meanwhile wait in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/media_engine/flashback_task.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class IServerRequestService;
class SynchronizerClock;
class TDeviceViewer;

class TFlashbackSynchronizer : public FlashbackTask, public std::enable_shared_from_this<TFlashbackSynchronizer> {
public:
    // The stream type the replay asks for.
    static constexpr int32_t flashbackStreamType = 2;

    explicit TFlashbackSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand,
                                    std::shared_ptr<SynchronizerClock> clock = {});
    ~TFlashbackSynchronizer() override;

    const char* taskName() const override { return "TFlashbackSynchronizer"; }
    void process(const std::shared_ptr<ViewerItem>& item) override;

    // Replaces the entry by one for the viewer's camera. UI thread, before the first start.
    void addFlashbackDevice(TDeviceViewer* viewer, IServerRequestService& requestService);
    // Starts (or restarts) the replay of the moment (UTC); the ids only go into the audit line. Posted onto
    // the strand.
    void startFlashback(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment);
    // The same, with flashbackFinished replaced on the strand first (so a running replay never sees it
    // change under it).
    void startFlashback(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment,
                        std::function<void(const std::shared_ptr<ViewerItem>&)> finished) override;
    // Set before startFlashback; called on the strand.
    std::function<void(const std::shared_ptr<ViewerItem>&)> flashbackFinished;
    // The operator named in the audit line; any thread (the engine renames its replays at a login).
    void setUserName(const std::string& name);
    std::string userName() const;

private:
    void start(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment);
    // inChain: the item is being run by its chain; false for a picture that waited during a pacing delay.
    void handleImage(const std::shared_ptr<ViewerItem>& item, bool inChain);
    void finish(const std::shared_ptr<ViewerItem>& item, int32_t deviceId);
    void requestNext(const kova::TDateTime& from);
    void finishDelay(uint64_t run, std::shared_ptr<ViewerItem> item, kova::TDateTime nextRequest);
    void drainWaiting();

    std::shared_ptr<SynchronizerClock> clock_;
    mutable std::mutex userNameMutex_;
    std::string userName_;  // Guarded by userNameMutex_.

    // The synchroniser's strand only (addFlashbackDevice before any start).
    std::unique_ptr<DeviceSynchronization> entry_;
    int64_t requestCounter_ = 0;
    kova::TDateTime flashbackStartTime_;
    double flashbackOffset_ = 0;
    // Counts the starts: timers and delays of an earlier run see a newer number and do nothing.
    uint64_t run_ = 0;
    bool running_ = false;
    // A picture of the present run arrived.
    bool answered_ = false;
    bool delayPending_ = false;
    std::deque<std::shared_ptr<ViewerItem>> waiting_;
};

}  // namespace vms_common::kova_core_client
