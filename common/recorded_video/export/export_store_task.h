// The last step of a video export's chain: every picture of an exported camera is written into that
// camera's export store (its video frame as "Video", its audio as "Audio", its analytics process data
// under their own names). Pictures of cameras without a store pass untouched.
//
//   ExportStoreTask& store = engine.exportStoreTask();
//   store.reset();                                           // export controller, before an export
//   store.addStore(serverId, deviceId, std::move(storage));  // one per exported camera
//   store.withoutPrivacyMask = rightGranted && ticked;
//   ... the export runs; the controller reads bytesWritten() and lastError() ...
//
// Only a write the store reports as done (results 1 to 3) counts: any other result leaves the rest of
// that picture unwritten and keeps the result's text in lastError, so an export that lost frames is
// never reported as complete.
#pragma once

#include <atomic>
#include <cstdint>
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
    void addStore(uint64_t serverId, int32_t deviceId, std::unique_ptr<kova_storage::DeviceDataStorage> storage);
    // Video, audio and process-data bytes stored since the last reset.
    uint64_t bytesWritten() const { return bytesWritten_.load(); }
    // The text of the last failed write; empty when none failed.
    std::string lastError() const;

    // Set by the export controller before an export: clears the frames' privacy flag and stores no
    // privacy-mask records.
    std::atomic<bool> withoutPrivacyMask{false};
    // Stores on-screen-message records too.
    std::atomic<bool> withOnScreenMessages{false};

private:
    // Sets lastError from a failed result.
    void fail(const kova_storage::StorageResult& result);

    ProtectedSharedObject<std::vector<ExportStore>> stores_;
    std::atomic<uint64_t> bytesWritten_{0};
    mutable std::mutex errorMutex_;
    std::string lastError_;  // Guarded by errorMutex_.
};

}  // namespace vms_common::kova_core_client
