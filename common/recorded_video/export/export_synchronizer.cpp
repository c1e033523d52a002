#include "common/recorded_video/export/export_synchronizer.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/single_image_walk.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/steady_timer.hpp>

#include <utility>

namespace vms_common::kova_core_client {

namespace {

constexpr const char* exportSyncDateTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";
constexpr int32_t exportSyncAfter = 1;
constexpr int32_t exportSyncBefore = 0;
constexpr int32_t exportSyncRequestKind = 3;

std::string exportSyncTime(const kova::TDateTime& time, const char* format = exportSyncDateTimeFormat)
{
    return time.format(format);
}

}  // namespace

struct TExportSynchronizer::Entry {
    std::unique_ptr<DeviceSynchronization> sync;
    // Names the entry in posted retries, which may outlive it.
    uint64_t serial = 0;
};

TExportSynchronizer::TExportSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand)
    : ViewerTask(std::move(strand))
{
}

TExportSynchronizer::~TExportSynchronizer() = default;

void TExportSynchronizer::setExportStarted(std::function<void()> callback)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    exportStarted_ = std::move(callback);
}

void TExportSynchronizer::setExportFinished(std::function<void()> callback)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    exportFinished_ = std::move(callback);
}

void TExportSynchronizer::setExportFailed(std::function<void(const std::string&)> callback)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    exportFailed_ = std::move(callback);
}

void TExportSynchronizer::setStoreStep(std::weak_ptr<ExportStoreTask> store)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    storeStep_ = std::move(store);
}

void TExportSynchronizer::setSingleImageReady(std::function<void(TProcessItemViewer*)> callback)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    singleImageReady_ = std::move(callback);
}

void TExportSynchronizer::setRetrySchedule(RetrySchedule schedule)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    retrySchedule_ = std::move(schedule);
}

void TExportSynchronizer::addExportDevice(TDeviceViewer& viewer, int32_t streamType,
                                          IServerRequestService& requestService)
{
    if (!viewer.engine()) {
        return;
    }
    addExportDevice(viewer.serverId, viewer.deviceId(), viewer.viewerNumber(), viewer.playbackGroup(),
                    viewer.engine()->processFactory(), streamType, requestService);
}

void TExportSynchronizer::addExportDevice(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                          int32_t playbackGroup, TProcessFactoryViewer& factory, int32_t streamType,
                                          IServerRequestService& requestService)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    if (findEntry(serverId, deviceId, streamType) != nullptr) {
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->sync = std::make_unique<DeviceSynchronization>(&factory, &requestService);
    entry->sync->serverId = serverId;
    entry->sync->deviceId = deviceId;
    entry->sync->streamType = streamType;
    entry->sync->viewerNumber = viewerNumber;
    entry->sync->playbackGroup = playbackGroup;
    entry->serial = nextSerial_++;
    entries_.push_back(std::move(entry));
}

void TExportSynchronizer::ClearDeviceSynchronizers()
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    logger::Logger::instance().debugf("%s clearing DeviceSynchronizationList for export", "ClearDeviceSynchronizers");
    entries_.clear();
}

void TExportSynchronizer::startExport(const kova::TDateTime& from, const kova::TDateTime& to)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    exportStart_ = from;
    exportEnd_ = to;
    finishReported_ = false;
    ++exportRun_;
    logger::Logger::instance().debugf("Starting export from: %s, to: %s", exportSyncTime(from).c_str(),
                                      exportSyncTime(to).c_str());
    for (const std::unique_ptr<Entry>& entry : entries_) {
        entry->sync->reset();
        entry->sync->setActive(true);
        entry->sync->requestImageFrom(requestCounter_, from, exportSyncAfter);
    }
    if (exportStarted_) {
        exportStarted_();
    }
}

void TExportSynchronizer::RequestImages(const kova::TDateTime& reference, int32_t before, int32_t after)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    imagesAfter_ = after;
    imagesBefore_ = before;
    referenceDateTime_ = reference;
    beforeCount_ = 0;
    afterCount_ = 0;
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->sync->streamType != imageExportStream) {
            continue;
        }
        entry->sync->reset();
        entry->sync->setActive(true);
        entry->sync->targetDateTime = reference;
        entry->sync->requestImageAt(requestCounter_, std::string(), reference, exportSyncRequestKind);
    }
    logger::Logger::instance().debugf("%s DateTime %s", "RequestImages",
                                      exportSyncTime(reference, "hh:nn:ss.zzz").c_str());
}

std::map<uint64_t, std::vector<int32_t>> TExportSynchronizer::unfinishedDevices()
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    std::map<uint64_t, std::vector<int32_t>> devices;
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (!entry->sync->finished) {
            devices[entry->sync->serverId].push_back(entry->sync->deviceId);
        }
    }
    return devices;
}

DeviceSynchronization* TExportSynchronizer::markFinished(uint64_t serverId, int32_t deviceId, int32_t streamType)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    Entry* entry = findEntry(serverId, deviceId, streamType);
    if (entry == nullptr) {
        return nullptr;
    }
    entry->sync->finished = true;
    return entry->sync.get();
}

TExportSynchronizer::Entry* TExportSynchronizer::findEntry(uint64_t serverId, int32_t deviceId, int32_t streamType)
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->sync->serverId == serverId && entry->sync->deviceId == deviceId &&
            entry->sync->streamType == streamType) {
            return entry.get();
        }
    }
    return nullptr;
}

TExportSynchronizer::Entry* TExportSynchronizer::findSerial(uint64_t serial)
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->serial == serial) {
            return entry.get();
        }
    }
    return nullptr;
}

bool TExportSynchronizer::allFinished() const
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (!entry->sync->finished) {
            return false;
        }
    }
    return true;
}

void TExportSynchronizer::finishExport(const kova::TDateTime& last)
{
    if (finishReported_) {
        return;
    }
    finishReported_ = true;
    logger::Logger::instance().debugf("Export finished, last date time is: %s", exportSyncTime(last).c_str());
    finishAfterStore(exportRun_, std::string());
}

void TExportSynchronizer::abortExport(const std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->sync->streamType == videoExportStream) {
            entry->sync->finished = true;
        }
    }
    if (finishReported_) {
        return;
    }
    finishReported_ = true;
    logger::Logger::instance().errorf("Export stopped: %s", error.c_str());
    finishAfterStore(exportRun_, error);
}

void TExportSynchronizer::finishAfterStore(uint64_t run, const std::string& abortError)
{
    if (storeStep_.expired()) {
        reportEnd(run, abortError);
        return;
    }
    // The picture being handled now, and every one before it, goes on to the store step's strand when this
    // step's pass ends: a job queued on this strand runs after that, and one it queues on the store step's
    // strand runs after those pictures are written.
    std::weak_ptr<TExportSynchronizer> weak = weak_from_this();
    std::weak_ptr<ExportStoreTask> weakStore = storeStep_;
    auto atStore = [weak, weakStore, run, abortError] {
        std::shared_ptr<ExportStoreTask> store = weakStore.lock();
        std::shared_ptr<TExportSynchronizer> self = weak.lock();
        if (!self) {
            return;
        }
        std::string error = store ? store->finishStores() : std::string();
        if (error.empty()) {
            error = abortError;
        }
        self->reportEnd(run, error);
    };
    auto afterThisPass = [weakStore, atStore] {
        std::shared_ptr<ExportStoreTask> store = weakStore.lock();
        if (store && store->strand()) {
            store->strand()->post([atStore] { logger::guardedCall("ExportStoreTask finish", atStore); });
        } else {
            atStore();
        }
    };
    if (strand_) {
        strand_->post([afterThisPass] { logger::guardedCall("TExportSynchronizer finish", afterThisPass); });
    } else {
        // Without strands the steps run on the caller's thread, which hands the store step its pictures itself.
        afterThisPass();
    }
}

void TExportSynchronizer::reportEnd(uint64_t run, const std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    if (run != exportRun_) {
        return;  // a later export has started meanwhile
    }
    if (error.empty()) {
        if (exportFinished_) {
            exportFinished_();
        }
    } else if (exportFailed_) {
        exportFailed_(error);
    }
}

void TExportSynchronizer::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& picture = *item->resource;
    std::lock_guard<std::recursive_mutex> lock(listLock_);
    Entry* entry = findEntry(picture.serverId(), picture.deviceId(), picture.streamType());
    if (entry == nullptr) {
        return;
    }
    if (picture.frameStream()->size() == 0) {
        handleEmptyImage(*entry);
        item->result = -1;
        return;
    }
    if (entry->sync->streamType == videoExportStream) {
        handleVideoImage(*entry, picture);
    } else if (entry->sync->streamType == imageExportStream) {
        handleSingleImage(*entry, picture);
        // Single images never reach the store step.
        item->result = -1;
    }
}

void TExportSynchronizer::handleVideoImage(Entry& entry, TProcessItemViewer& picture)
{
    DeviceSynchronization& sync = *entry.sync;
    const kova::TDateTime time = picture.frameTime();
    sync.currentFrameTime = time;
    if (time < exportStart_) {
        logger::Logger::instance().debugf("Export warning for server %llu device %d: received frame with date time "
                                          "%s, which is before export start date time",
                                          static_cast<unsigned long long>(sync.serverId), sync.deviceId,
                                          exportSyncTime(time).c_str());
    }
    if (time >= exportEnd_) {
        logger::Logger::instance().debugf("Export finished for server %llu device %d, last date time is: %s",
                                          static_cast<unsigned long long>(sync.serverId), sync.deviceId,
                                          exportSyncTime(time).c_str());
        sync.finished = true;
        if (allFinished()) {
            finishExport(time);
        }
        return;
    }
    if (allFinished()) {
        finishExport(time);
        return;
    }
    if (sync.finished) {
        return;
    }
    requestNextWhenFree(entry.serial, time);
}

void TExportSynchronizer::requestNextWhenFree(uint64_t serial, const kova::TDateTime& after)
{
    Entry* entry = findSerial(serial);
    // Gone, finished or reset meanwhile: the wait ends with the entry's run.
    if (entry == nullptr || entry->sync->finished || !entry->sync->isActive()) {
        return;
    }
    TProcessFactoryViewer* factory = entry->sync->processFactory();
    if (factory != nullptr && factory->isExhausted()) {
        scheduleRetry(serial, after);
        return;
    }
    entry->sync->requestImageFrom(requestCounter_, after, exportSyncAfter);
}

void TExportSynchronizer::scheduleRetry(uint64_t serial, const kova::TDateTime& after)
{
    std::weak_ptr<TExportSynchronizer> weak = weak_from_this();
    auto retry = [weak, serial, after] {
        if (std::shared_ptr<TExportSynchronizer> self = weak.lock()) {
            std::lock_guard<std::recursive_mutex> lock(self->listLock_);
            self->requestNextWhenFree(serial, after);
        }
    };
    if (retrySchedule_) {
        retrySchedule_(freeItemPollInterval, std::move(retry));
        return;
    }
    if (!strand_) {
        logger::Logger::instance().warning("TExportSynchronizer: no strand to wait for a free item on");
        return;
    }
    auto timer = std::make_shared<boost::asio::steady_timer>(strand_->ioContext(), freeItemPollInterval);
    std::shared_ptr<core::StrandExecutionContext> strand = strand_;
    timer->async_wait([timer, strand, retry = std::move(retry)](const boost::system::error_code& error) {
        if (error) {
            return;
        }
        logger::guardedCall("TExportSynchronizer retry", [&] { strand->post(retry); });
    });
}

void TExportSynchronizer::handleEmptyImage(Entry& entry)
{
    DeviceSynchronization& sync = *entry.sync;
    logger::Logger::instance().debugf("%s Empty export image received for server %llu device %d with date time %s",
                                      "HandleEmptyExportImage", static_cast<unsigned long long>(sync.serverId),
                                      sync.deviceId, exportSyncTime(sync.lastRequestedDateTime).c_str());
    if (sync.streamType == imageExportStream) {
        continueSequence(nullptr, entry);
        return;
    }
    sync.finished = true;
    if (allFinished()) {
        finishExport(sync.currentFrameTime);
    }
}

void TExportSynchronizer::handleSingleImage(Entry& entry, TProcessItemViewer& picture)
{
    if (!walkToSingleImage(*entry.sync, picture, requestCounter_, "HandleSingleImage")) {
        return;
    }
    const uint64_t serial = entry.serial;
    if (singleImageReady_) {
        singleImageReady_(&picture);
    }
    // The callback may have cleared the entries (the lock is recursive).
    Entry* still = findSerial(serial);
    if (still != nullptr && imagesAfter_ != 0) {
        continueSequence(&picture, *still);
    }
}

void TExportSynchronizer::continueSequence(const TProcessItemViewer* picture, Entry& entry)
{
    // An empty answer has no next frame: the sequence goes on with the pictures before the reference.
    const bool hasNext = picture != nullptr && picture->nextFrameTime().value() != 0.0;
    if (afterCount_ < imagesAfter_ && hasNext) {
        ++afterCount_;
        requestImageAfter(entry.sync->nextFrameTime);
    } else if (beforeCount_ < imagesBefore_) {
        const kova::TDateTime before = beforeCount_ == 0 ? referenceDateTime_ : entry.sync->previousFrameTime;
        ++beforeCount_;
        requestImageBefore(before);
    }
}

void TExportSynchronizer::requestImageAfter(const kova::TDateTime& time)
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->sync->streamType != imageExportStream) {
            continue;
        }
        entry->sync->reset();
        entry->sync->setActive(true);
        entry->sync->targetDateTime = time;
        entry->sync->requestImageFrom(requestCounter_, time, exportSyncAfter);
    }
    logger::Logger::instance().debugf("%s DateTime %s", "RequestImageAfterDateTime",
                                      exportSyncTime(time, "hh.nn.ss.zzz").c_str());
}

void TExportSynchronizer::requestImageBefore(const kova::TDateTime& time)
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->sync->streamType != imageExportStream) {
            continue;
        }
        // The reset clears the target: the walk stays on the intra frame it finds.
        entry->sync->reset();
        entry->sync->setActive(true);
        entry->sync->requestImageFrom(requestCounter_, time, exportSyncBefore);
    }
    logger::Logger::instance().debugf("%s DateTime %s", "RequestImageBeforeDateTime",
                                      exportSyncTime(time, "hh.nn.ss.zzz").c_str());
}

}  // namespace vms_common::kova_core_client
