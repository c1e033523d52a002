#include "common/recorded_video/export/export_store_task.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/functions/model_functions.h"

#include <cstring>
#include <utility>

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

}  // namespace

bool ProcessDataWriter::write(const std::string& typeName, int version, const kova::TDateTime& time, const char* data,
                              int32_t size)
{
    lastResult_ = storage_.save(typeName, version, time, data, size, recordFlags);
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
    }
    // The stores close their files outside the lock.
    old.clear();
}

void ExportStoreTask::addStore(uint64_t serverId, int32_t deviceId,
                               std::unique_ptr<kova_storage::DeviceDataStorage> storage)
{
    if (!storage) {
        return;
    }
    kova::TWriteLocker writer(stores_.rwLock);
    stores_.value.push_back(ExportStore{serverId, deviceId, std::move(storage)});
}

std::string ExportStoreTask::lastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

void ExportStoreTask::fail(const kova_storage::StorageResult& result)
{
    std::string text = result.text();
    if (text.empty()) {
        // A code outside the store's table still has to show as a failure.
        text = "storage result " + std::to_string(result.code);
    }
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = std::move(text);
}

void ExportStoreTask::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& picture = *item->resource;
    kova::TReadLocker reader(stores_.rwLock);
    kova_storage::DeviceDataStorage* storage = nullptr;
    for (const ExportStore& store : stores_.value) {
        if (store.serverId == picture.serverId() && store.deviceId == picture.deviceId()) {
            storage = store.storage.get();
            break;
        }
    }
    if (storage == nullptr) {
        return;
    }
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
            fail(video);
            return;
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
                fail(saved);
                return;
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
            fail(writer.lastResult());
            return;
        }
        bytesWritten_.fetch_add(static_cast<uint64_t>(data->size() > 0 ? data->size() : 0));
    }
}

}  // namespace vms_common::kova_core_client
