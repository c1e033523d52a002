#include "common/recorded_video/export/export_store_task.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/logger/logger.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vms_common::kova_core_client {

namespace {

constexpr int32_t exportStoreVideoVersion = 2;

// Records of a version of 2 or more carry a 12-byte frame header before their bytes; the player reads
// the audio's codec from the header's frame type.
std::string exportStoreAudioRecord(int32_t storageCode, const kova::TDateTime& time, const TRyxMemoryStream& audio)
{
    graphics::TVideoDataStream record;
    record.setFrameType(storageCode);
    record.setTimestamp(time.value());
    if (audio.size() > 0) {
        record.write(audio.memory(), static_cast<int>(audio.size()));
    }
    return std::string(record.rawData(), record.rawSize());
}

// "Export of camera "Gate" (device 11 of server 3) failed: write failure, data file error: 28; 4096 bytes
// free on /media/export/Device1/": which camera, what the store said, and the room left where it writes.
std::string exportStoreFailureText(const ExportStore& store, const std::string& reason)
{
    std::string camera = "device " + std::to_string(store.deviceId) + " of server " + std::to_string(store.serverId);
    if (!store.cameraName.empty()) {
        camera = "\"" + store.cameraName + "\" (" + camera + ")";
    }
    std::string text = "Export of camera " + camera + " failed: " + reason;
    const std::vector<std::string> folders = store.storage->directories();
    if (!folders.empty()) {
        vexor::platform::DiskSpace space;
        if (vexor::platform::diskSpace(folders.front(), space) == 0) {
            text += "; " + std::to_string(space.availableBytes) + " bytes free on " + folders.front();
        } else {
            text += "; the free space of " + folders.front() + " is unknown";
        }
    }
    return text;
}

}  // namespace

bool ProcessDataWriter::write(const std::string& typeName, int version, const kova::TDateTime& time, const char* data,
                              int32_t size)
{
    lastResult_ = storage_.save(typeName, version, time, data, size, recordFlags);
    if (lastResult_.code == -3 && typeName == "Blur" && !crypto::loadSecrets(crypto::KeySet::site)) {
        // A store that seals its mask records keeps none where the installation has no site keys (its
        // block list says so once); the bundle's mask file masks the pictures instead, so the export goes on.
        return true;
    }
    return lastResult_.succeeded();
}

ExportStoreTask::ExportStoreTask(std::shared_ptr<core::StrandExecutionContext> strand) : ViewerTask(std::move(strand))
{
}

ExportStoreTask::~ExportStoreTask() = default;

void ExportStoreTask::reset()
{
    std::vector<ExportStore> old;
    {
        kova::TWriteLocker writer(stores_.rwLock);
        old.swap(stores_.value);
        bytesWritten_.store(0);
    }
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        lastError_.clear();
        lastErrorNumber_ = 0;
    }
    // The stores close their files outside the lock.
    old.clear();
}

void ExportStoreTask::addStore(uint64_t serverId, int32_t deviceId,
                               std::unique_ptr<kova_storage::DeviceDataStorage> storage, std::string cameraName)
{
    if (!storage) {
        return;
    }
    kova::TWriteLocker writer(stores_.rwLock);
    stores_.value.push_back(ExportStore{serverId, deviceId, std::move(storage), std::move(cameraName)});
}

std::string ExportStoreTask::lastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

int ExportStoreTask::lastErrorNumber() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastErrorNumber_;
}

std::string ExportStoreTask::fail(ExportStore& store, const kova_storage::StorageResult& result)
{
    std::string text = result.text();
    if (text.empty()) {
        // A code outside the store's table still has to show as a failure.
        text = "storage result " + std::to_string(result.code);
    }
    store.failed = true;
    // The system's error of the file that failed; a store that stops short of the disk for want of room
    // (-6) or of a shorter path (-9) says so without one, and so does one that could not start a block
    // (-8, -2, -4) on a disk that has no room left.
    int errorNumber = result.dataFileError != 0 ? result.dataFileError : result.indexFileError;
    if (errorNumber == 0 && result.code == -6) {
        errorNumber = ENOSPC;
    } else if (errorNumber == 0 && result.code == -9) {
        errorNumber = ENAMETOOLONG;
    } else if (errorNumber == 0 && !store.storage->directories().empty()) {
        vexor::platform::DiskSpace space;
        if (vexor::platform::diskSpace(store.storage->directories().front(), space) == 0 &&
            space.availableBytes < diskFullBytes) {
            errorNumber = ENOSPC;
        }
    }
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = exportStoreFailureText(store, text);
    lastErrorNumber_ = errorNumber;
    return lastError_;
}

void ExportStoreTask::process(const std::shared_ptr<ViewerItem>& item)
{
    const std::string error = store(*item->resource);
    if (!error.empty() && onFailed) {
        onFailed(error);
    }
}

std::string ExportStoreTask::store(TProcessItemViewer& picture)
{
    kova::TReadLocker reader(stores_.rwLock);
    ExportStore* found = nullptr;
    for (ExportStore& store : stores_.value) {
        if (store.serverId == picture.serverId() && store.deviceId == picture.deviceId()) {
            found = &store;
            break;
        }
    }
    // A failed store takes nothing more: the export is over. A finished one neither (a late picture).
    if (found == nullptr || found->failed || found->finished) {
        return std::string();
    }
    ExportStore& store = *found;
    if (store.cameraName.empty()) {
        store.cameraName = picture.text();
        if (store.cameraName.empty() && picture.device() != nullptr) {
            store.cameraName = picture.device()->getDisplayName();
        }
    }
    kova_storage::DeviceDataStorage* storage = store.storage.get();
    const kova::TDateTime time = picture.frameTime();
    const bool withoutMask = withoutPrivacyMask.load();
    graphics::TVideoDataStream& frame = *picture.frameStream();
    if (frame.size() > 0) {
        if (withoutMask) {
            frame.setBlurRequired(false);
        }
        const uint64_t keyFlag = frame.isKeyFrame() ? 1 : 0;
        const uint64_t flags = ProcessDataWriter::recordFlags | keyFlag;
        const kova_storage::StorageResult video = storage->save("Video", exportStoreVideoVersion, time, frame.rawData(),
                                                                static_cast<int32_t>(frame.rawSize()), flags);
        if (!video.succeeded()) {
            return fail(store, video);
        }
        bytesWritten_.fetch_add(frame.rawSize());
        const TRyxMemoryStream& audio = picture.audioData();
        if (audio.size() > 0) {
            const int32_t code = kova_core::audioCode(static_cast<int>(picture.audioPayloadType()));
            kova_storage::StorageResult saved;
            if (code >= exportStoreVideoVersion) {
                const std::string record = exportStoreAudioRecord(code, time, audio);
                saved = storage->save("Audio", code, time, record.data(), static_cast<int32_t>(record.size()), flags);
            } else {
                // Without a storage code the record is the bare audio, as the store reads versions below 2.
                saved = storage->save("Audio", code, time, audio.memory(), static_cast<int32_t>(audio.size()), flags);
            }
            if (!saved.succeeded()) {
                return fail(store, saved);
            }
            bytesWritten_.fetch_add(audio.size());
        }
    }
    const bool withMessages = withOnScreenMessages.load();
    for (const std::shared_ptr<kova_core::TProcessData>& data : picture.processData()) {
        if (data->kind() == kova_core::kindOsmProcessData && !withMessages) {
            continue;
        }
        if (data->kind() == kova_core::kindBlurProcessData && withoutMask) {
            continue;
        }
        ProcessDataWriter writer(*storage);
        if (!data->saveTo(time, writer) && writer.lastResult().code != 0) {
            return fail(store, writer.lastResult());
        }
        bytesWritten_.fetch_add(static_cast<uint64_t>(data->size() > 0 ? data->size() : 0));
    }
    return std::string();
}

std::string ExportStoreTask::finishStores()
{
    kova::TWriteLocker writer(stores_.rwLock);
    std::string error;
    for (ExportStore& store : stores_.value) {
        if (store.finished) {
            continue;
        }
        store.finished = true;
        // A store that failed before has nothing to add; its error is the one reported.
        const kova_storage::StorageResult result = store.storage->finishOutputs();
        if (!store.failed && !result.succeeded()) {
            error = fail(store, result);
        }
    }
    bool anyFailed = false;
    for (const ExportStore& store : stores_.value) {
        anyFailed = anyFailed || store.failed;
    }
    if (!anyFailed) {
        return std::string();
    }
    // A part of the export is no export: nothing of it stays where a player would take it for whole.
    for (ExportStore& store : stores_.value) {
        if (!store.storage->discardRecording()) {
            logger::Logger::instance().errorf("Export: the files of device %d could not all be deleted",
                                              store.deviceId);
        }
    }
    return error.empty() ? lastError() : error;
}

}  // namespace vms_common::kova_core_client
