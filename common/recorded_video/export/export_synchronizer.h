// The first step of an export's chain, shared by every export viewer: it asks the recording servers for
// one recorded picture after another per exported camera and decides when the export is done.
//
// A video export (stream type 3) walks each camera from the start to the end date-time; every picture
// goes on to the store step. An image export (stream type 4) fetches single pictures at and around a
// reference date-time, decodes each wanted one at once and hands it to singleImageReady; those pictures
// never reach the store step.
//
//   sync.addExportDevice(viewer, 3, requests);      // by the engine, when the viewer's chain is built
//   sync.setExportFinished([&] { ... });            // by the export controller
//   sync.startExport(from, to);
//
// Before asking for a camera's next picture the step waits until the viewer's item pool has room; it
// checks again every 100 ms by a timer on its own strand, never by sleeping on an engine thread.
//
// Threads: every operation takes the list lock, as does process (on the step's strand). The callbacks run
// under that lock; it is recursive, so a callback may read unfinishedDevices.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class IServerRequestService;
class TDeviceViewer;
class TProcessFactoryViewer;
class TProcessItemViewer;

class TExportSynchronizer : public ViewerTask, public std::enable_shared_from_this<TExportSynchronizer> {
public:
    static constexpr int32_t videoExportStream = 3;
    static constexpr int32_t imageExportStream = 4;
    static constexpr std::chrono::milliseconds freeItemPollInterval{100};

    // Runs the function on the step's strand after the delay.
    using RetrySchedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> function)>;

    // The engine gives the strand; without one, the retries run on a timer of their own thread-less
    // schedule (see setRetrySchedule).
    explicit TExportSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand = {});
    ~TExportSynchronizer() override;

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "TExportSynchronizer"; }

    // Adds an entry for the viewer's camera and stream type unless one exists. Neither is owned: the
    // request service outlives the step, the viewer's factory outlives the entry (the controller clears
    // the entries before the viewers go).
    void addExportDevice(TDeviceViewer& viewer, int32_t streamType, IServerRequestService& requestService);
    // The same for a camera given by its parts (the engine's form above uses it).
    void addExportDevice(uint64_t serverId, int32_t deviceId, int32_t viewerNumber, int32_t playbackGroup,
                         TProcessFactoryViewer& factory, int32_t streamType, IServerRequestService& requestService);
    void ClearDeviceSynchronizers();
    void startExport(const kova::TDateTime& from, const kova::TDateTime& to);
    void RequestImages(const kova::TDateTime& reference, int32_t before, int32_t after);
    // Server id to the devices whose video export has not reached its end, in entry order.
    std::map<uint64_t, std::vector<int32_t>> unfinishedDevices();
    // Marks the matching entry finished; null when there is none.
    DeviceSynchronization* markFinished(uint64_t serverId, int32_t deviceId, int32_t streamType);

    void setExportStarted(std::function<void()> callback);
    void setExportFinished(std::function<void()> callback);
    void setSingleImageReady(std::function<void(TProcessItemViewer*)> callback);
    // Tests replace the 100 ms timer; the default posts to the strand from a steady timer of its pool.
    void setRetrySchedule(RetrySchedule schedule);

private:
    struct Entry;

    Entry* findEntry(uint64_t serverId, int32_t deviceId, int32_t streamType);
    Entry* findSerial(uint64_t serial);
    bool allFinished() const;
    void finishExport(const kova::TDateTime& last);
    void handleVideoImage(Entry& entry, TProcessItemViewer& picture);
    void handleEmptyImage(Entry& entry);
    void handleSingleImage(Entry& entry, TProcessItemViewer& picture);
    void continueSequence(const TProcessItemViewer* picture, Entry& entry);
    void requestImageAfter(const kova::TDateTime& time);
    void requestImageBefore(const kova::TDateTime& time);
    // Asks for the entry's next picture once its viewer's pool has room, else checks again later.
    void requestNextWhenFree(uint64_t serial, const kova::TDateTime& after);
    void scheduleRetry(uint64_t serial, const kova::TDateTime& after);

    std::recursive_mutex listLock_;
    // Guarded by listLock_.
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextSerial_ = 1;
    kova::TDateTime exportStart_;
    kova::TDateTime exportEnd_;
    int64_t requestCounter_ = 0;
    // Set when exportFinished was called for the running export, so a late picture never calls it again.
    bool finishReported_ = false;
    std::function<void()> exportStarted_;
    std::function<void()> exportFinished_;
    std::function<void(TProcessItemViewer*)> singleImageReady_;
    int32_t imagesAfter_ = 0;
    int32_t imagesBefore_ = 0;
    kova::TDateTime referenceDateTime_;
    int32_t beforeCount_ = 0;
    int32_t afterCount_ = 0;
    RetrySchedule retrySchedule_;
};

}  // namespace vms_common::kova_core_client
