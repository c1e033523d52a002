// The last step of a video export's chain: every picture of an exported camera is written into that
// camera's export store (its video frame as "Video", its audio as "Audio", its analytics process data
// under their own names). Pictures of cameras without a store pass untouched.
//
//   ExportStoreTask& store = engine.exportStoreTask();
//   store.reset();                                           // export controller, before an export
//   store.addStore(serverId, deviceId, std::move(storage));  // one per exported camera
//   store.withoutPrivacyMask = rightGranted && ticked;
//   ... the export runs; the controller reads bytesWritten() and lastError() ...
//   std::string error = store.finishStores();               // the synchroniser, once the last picture is in
//
// Only a write the store reports as done (results 1 to 3) counts: any other result leaves the rest of
// that picture unwritten and keeps the result's text in lastError, so an export that lost frames is
// never reported as complete. A buffered write is not on disk yet: finishStores writes what every store
// still buffers, each write checked. After a failure the camera's store takes no more pictures, the
// failure callback hears the error (the synchroniser ends the export with it), and finishStores deletes
// what the export wrote, so that no store of a failed export lies in the export folder under its final
// name. The error names the camera and the space left on its disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/guarded/guarded_object.h"
#include "common/media/storage/storage_result.h"
#include "common/media_engine/engine_resource.h"
#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_storage {
class DeviceDataStorage;
}

namespace vms_common::kova_core_client {

// One exported camera's store.
struct ExportStore {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::unique_ptr<kova_storage::DeviceDataStorage> storage;
    // For the error text; taken from the camera's pictures when not given.
    std::string cameraName;
    // A write failed: the store takes no more pictures.
    bool failed = false;
    // finishStores has written and closed it.
    bool finished = false;
};

// Saves the process data of one picture into one store; made on the stack for each picture.
class ProcessDataWriter : public kova_core::IProcessDataWriter {
public:
    // The save flags of every record it writes: normal recording (write mode 2), no key frame.
    static constexpr uint64_t recordFlags = uint64_t{2} << 32;

    // Not owned.
    explicit ProcessDataWriter(kova_storage::DeviceDataStorage& storage) : storage_(storage) {}

    // True when the store reports the record buffered, saved or its flush ignored (results 1 to 3).
    bool write(const std::string& typeName, int version, const kova::TDateTime& time, const char* data,
               int32_t size) override;
    // The result of the last write; code 0 before any.
    const kova_storage::StorageResult& lastResult() const { return lastResult_; }

private:
    kova_storage::DeviceDataStorage& storage_;
    kova_storage::StorageResult lastResult_;
};

class ExportStoreTask : public ViewerTask {
public:
    explicit ExportStoreTask(std::shared_ptr<core::StrandExecutionContext> strand = {});
    ~ExportStoreTask() override;

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "ExportStoreTask"; }

    // Deletes every store, sets bytesWritten to 0 and empties lastError.
    void reset();
    // Adds a camera's store (exclusive lock); a null storage is ignored.
    void addStore(uint64_t serverId, int32_t deviceId, std::unique_ptr<kova_storage::DeviceDataStorage> storage,
                  std::string cameraName = std::string());
    // The end of an export, on the task's strand after its last picture: writes what each store still
    // buffers and closes it, every write checked. When any store failed (now or before), every store's
    // recording is deleted and the error is returned (also in lastError); empty when all is on disk.
    std::string finishStores();
    // Video, audio and process-data bytes stored since the last reset.
    uint64_t bytesWritten() const { return bytesWritten_.load(); }
    // The text of the last failed write; empty when none failed.
    std::string lastError() const;
    // The system's error number (errno) of that failure, ENOSPC for a store that stopped for want of room
    // or failed without one where its disk had less than diskFullBytes left; 0 when none failed or the
    // failure has none.
    int lastErrorNumber() const;
    static constexpr uint64_t diskFullBytes = 1048576;
    // Called with the error text when a picture's write fails (on the task's strand, no lock held). Set
    // before pictures flow.
    std::function<void(const std::string&)> onFailed;

    // Set by the export controller before an export: clears the frames' privacy flag and stores no
    // privacy-mask records.
    std::atomic<bool> withoutPrivacyMask{false};
    // Stores on-screen-message records too.
    std::atomic<bool> withOnScreenMessages{false};

private:
    // Marks the store failed and sets lastError from the result; returns the error text.
    std::string fail(ExportStore& store, const kova_storage::StorageResult& result);
    // Writes the picture into its camera's store; the error text when a write failed.
    std::string store(TProcessItemViewer& picture);

    ProtectedSharedObject<std::vector<ExportStore>> stores_;
    std::atomic<uint64_t> bytesWritten_{0};
    mutable std::mutex errorMutex_;
    // Guarded by errorMutex_.
    std::string lastError_;
    int lastErrorNumber_ = 0;
};

}  // namespace vms_common::kova_core_client
