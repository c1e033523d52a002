// The first step of an export's chain, shared by every export viewer: it asks the recording servers for
// one recorded picture after another per exported camera and decides when the export is done.
//
// A video export (stream type 3) walks each camera from the start to the end date-time; every picture
// goes on to the store step. An image export (stream type 4) fetches single pictures at and around a
// reference date-time, decodes each wanted one at once and hands it to singleImageReady; those pictures
// never reach the store step.
//
//   sync.addExportDevice(viewer, 3, requests);      // by the engine, when the viewer's chain is built
//   sync.setStoreStep(storeTask);                   // by the engine: the step that writes the pictures
//   sync.setExportFinished([&] { ... });            // by the export controller
//   sync.setExportFailed([&](const std::string& error) { ... });
//   sync.startExport(from, to);
//
// With a store step, a video export is finished only once every picture is on disk: when the last camera
// reaches its end the step waits for the pictures still on their way to the store step (through its own
// strand, then the store step's), has the store step write and close its stores (finishStores) and then
// calls exportFinished, or exportFailed with the store's error. A store step's failed write ends the
// export at once (abortExport): no camera is asked for more, and exportFailed follows the same way.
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
#include <string>
#include <vector>

#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class ExportStoreTask;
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

    // Ends the running video export as failed: every camera is finished (nothing more is asked for) and,
    // once the store step has what was on its way, exportFailed hears the error. The store step calls it
    // when a write fails.
    void abortExport(const std::string& error);

    // The step behind this one that writes the pictures; set by the engine before an export. Not owned.
    void setStoreStep(std::weak_ptr<ExportStoreTask> store);
    void setExportStarted(std::function<void()> callback);
    void setExportFinished(std::function<void()> callback);
    // An export that ended with pictures lost: the store's error, naming the camera and the free space.
    void setExportFailed(std::function<void(const std::string&)> callback);
    void setSingleImageReady(std::function<void(TProcessItemViewer*)> callback);
    // Tests replace the 100 ms timer; the default posts to the strand from a steady timer of its pool.
    void setRetrySchedule(RetrySchedule schedule);

private:
    struct Entry;

    Entry* findEntry(uint64_t serverId, int32_t deviceId, int32_t streamType);
    Entry* findSerial(uint64_t serial);
    bool allFinished() const;
    void finishExport(const kova::TDateTime& last);
    // After the pictures on their way: the store step finishes its stores, then the callbacks (step's run
    // only).
    void finishAfterStore(uint64_t run, const std::string& abortError);
    void reportEnd(uint64_t run, const std::string& error);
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
    // Set when the running export's end was reported (or is on its way), so a late picture never reports
    // it again.
    bool finishReported_ = false;
    // Counts startExport calls: an end still on its way belongs to the run it was started for.
    uint64_t exportRun_ = 0;
    std::weak_ptr<ExportStoreTask> storeStep_;
    std::function<void()> exportStarted_;
    std::function<void()> exportFinished_;
    std::function<void(const std::string&)> exportFailed_;
    std::function<void(TProcessItemViewer*)> singleImageReady_;
    int32_t imagesAfter_ = 0;
    int32_t imagesBefore_ = 0;
    kova::TDateTime referenceDateTime_;
    int32_t beforeCount_ = 0;
    int32_t afterCount_ = 0;
    RetrySchedule retrySchedule_;
};

}  // namespace vms_common::kova_core_client
