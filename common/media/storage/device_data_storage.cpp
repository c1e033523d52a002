// The device data storage: set-up, state, writing, locks, questions and signal images. Reading by time is
// in device_data_storage_reading.cpp.
#include "common/media/storage/device_data_storage.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/streams/memory_stream.h"
#include "common/media/storage/signal_image_store.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_export.h"
#include "common/media/tags/video_tag.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <exception>
#include <filesystem>

namespace vms_common::kova_storage {

namespace {

const char kStorageVideo[] = "Video";
// 30 seconds: with pre-event recording a block holds at most this much before the next key frame.
constexpr double kStoragePreEventBlockDays = 0.00034722222222222224;

}  // namespace

DeviceDataStorage::DeviceDataStorage() : DeviceDataStorage(std::string())
{
}

DeviceDataStorage::DeviceDataStorage(std::string imageRoot)
    : blockList_(std::make_unique<DeviceDataBlockList>()), imageRoot_(std::move(imageRoot))
{
}

DeviceDataStorage::~DeviceDataStorage() = default;

// ---- Set-up ----------------------------------------------------------------------------------------------------

void DeviceDataStorage::setReadOnly(bool on)
{
    blockList_->setReadOnly(on);
}

bool DeviceDataStorage::readOnly() const
{
    return blockList_->readOnly();
}

void DeviceDataStorage::addDirectory(const std::string& path)
{
    const std::string directory = kova::IncludeTrailingPathDelimiter(path);
    if (!readOnly()) {
        kova::ForceDirectories(directory);
    }
    blockList_->addDirectory(directory);
    openImageStore();
}

void DeviceDataStorage::registerDirectory(const std::string& path)
{
    blockList_->addDirectory(kova::IncludeTrailingPathDelimiter(path));
    openImageStore();
}

void DeviceDataStorage::scanDirectories(bool forceLegacyScan)
{
    blockList_->scanDirectories(forceLegacyScan, true);
}

void DeviceDataStorage::start(int32_t deviceId)
{
    deviceId_ = deviceId;
    started_ = true;
    imageStore_.reset();
    openImageStore();
}

void DeviceDataStorage::openImageStore()
{
    // The images lie with the recording they belong to, never in the working folder; a bundle that is only
    // played gets none.
    if (!started_ || imageStore_ || readOnly()) {
        return;
    }
    std::string base = imageRoot_;
    if (base.empty()) {
        const std::vector<std::string> directories = blockList_->getDirectories();
        if (directories.empty()) {
            return;
        }
        base = directories.front();
    }
    imageStore_ =
        std::make_unique<signal_image::SignalImageStore>(std::filesystem::path(base) / std::to_string(deviceId_));
}

void DeviceDataStorage::setName(const std::string& name, bool verbose)
{
    name_ = name;
    verbose_ = verbose;
    blockList_->setLogging(name, verbose);
}

void DeviceDataStorage::setVideoBufferMegabytes(uint64_t n)
{
    blockList_->setVideoBufferMegabytes(n);
}

void DeviceDataStorage::setOtherBufferKilobytes(uint64_t n)
{
    blockList_->setOtherBufferKilobytes(n);
}

void DeviceDataStorage::setPreEventTime(int32_t seconds)
{
    preEventSeconds_ = seconds;
    kova::TRelockableWriteLocker locker(blockList_->lock());
    blockList_->setPreEventTime(seconds, locker);
}

void DeviceDataStorage::setRetentionDays(double days)
{
    kova::TWriteLocker locker(blockList_->lock());
    retentionDays_ = days;
}

void DeviceDataStorage::setDeletedFramesCallback(std::function<void(int)> callback)
{
    blockList_->deletedFramesCallback = std::move(callback);
}

void DeviceDataStorage::setEncryptBlur(bool on)
{
    blockList_->setEncryptBlur(on);
}

bool DeviceDataStorage::importDirectory(const std::string& path)
{
    return blockList_->insertFromDirectory(path);
}

// ---- State ------------------------------------------------------------------------------------------------------

void DeviceDataStorage::setActive(bool on)
{
    kova::TWriteLocker locker(blockList_->lock());
    active_ = on;
    if (!on) {
        blockList_->closeOutputs();
    }
}

bool DeviceDataStorage::isActive()
{
    kova::TReadLocker locker(blockList_->lock());
    return active_;
}

void DeviceDataStorage::setDiskSpacePanic(bool on)
{
    kova::TWriteLocker locker(blockList_->lock());
    diskSpacePanic_ = on;
    if (on) {
        blockList_->closeOutputs();
    }
}

void DeviceDataStorage::closeOutputs()
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->closeOutputs();
}

StorageResult DeviceDataStorage::finishOutputs()
{
    kova::TWriteLocker locker(blockList_->lock());
    const StorageResult result = blockList_->finishOutputs();
    if (!result.succeeded()) {
        logSaveResult(result, "finishOutputs");
    }
    return result;
}

bool DeviceDataStorage::discardRecording()
{
    kova::TWriteLocker locker(blockList_->lock());
    const bool all = blockList_->discardRecording();
    // The signal-image index made when the storage started goes too while it lists no image.
    if (imageStore_ && imageStore_->records().empty()) {
        const std::filesystem::path root = imageStore_->root();
        imageStore_.reset();
        std::error_code error;
        std::filesystem::remove(root / "images.index", error);
        std::filesystem::remove(root, error);  // only when nothing else lies there
    }
    return all;
}

std::vector<std::string> DeviceDataStorage::directories() const
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->getDirectories();
}

void DeviceDataStorage::stop()
{
    setActive(false);
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->deleteIndexFiles();
}

// ---- Writing ------------------------------------------------------------------------------------------------------

StorageResult DeviceDataStorage::save(const std::string& stream, int32_t version, const kova::TDateTime& time,
                                      const void* data, int32_t length, uint64_t flags)
{
    DeviceDataBlockList& list = *blockList_;
    kova::TRelockableWriteLocker locker(list.lock());
    const bool video = stream == kStorageVideo;
    const bool keyFrame = (flags & 0xFF) != 0;
    StorageResult result;
    bool write = false;
    bool blockStarted = false;
    if (!active_ || readOnly()) {
        result = {-7, 0, 0};
    } else if (diskSpacePanic_) {
        result = {-6, 0, 0};
    } else if (list.currentBlockId() == 0) {
        if (!video) {
            result = {-4, 0, 0};
        } else if (time.value() == 0.0) {
            result = {-5, 0, 0};
        } else {
            write = true;
            blockStarted = keyFrame;
        }
    } else if (time.value() == 0.0) {
        result = {-5, 0, 0};
    } else {
        write = true;
        if (video && keyFrame) {
            const double d = time.value() - list.currentBlockStart().value();
            blockStarted = static_cast<int64_t>(maxBlockBytes) < list.currentBytes() || d >= 1.0 ||
                           (blockHours >= 1 && blockHours <= 8759 && d > blockHours / 24.0) ||
                           (blockMinutes > 0 && d > blockMinutes / 1440.0) ||
                           (preEventSeconds_ > 0 && d > kStoragePreEventBlockDays);
        }
    }
    if (blockStarted) {
        const DeviceDataBlockList::NewBlockResult block = list.addNewBlock(time, (flags >> 32) == 1);
        if (block.code == -8 || block.code == -9) {
            result = {block.code, 0, 0};
            write = false;
            blockStarted = false;
        }
    }
    if (write) {
        result = list.writeData(time, stream, version, data, length, flags, locker);
    }
    // Still under the lock: the repeat count and the last result belong to every writer.
    logSaveResult(result, stream);
    locker.unlock();
    if (blockStarted && blocksChanged) {
        blocksChanged(deviceId_);
    }
    return result;
}

void DeviceDataStorage::logSaveResult(const StorageResult& result, const std::string& stream)
{
    const bool video = stream == kStorageVideo;
    if (result.code == lastResult_.code) {
        if (video) {
            ++repeatCount_;
            if (repeatCount_ % 1500 == 0 && result.code == -5) {
                vms_common::logger::Logger::instance().debugf("%s save repeatedly failed with warning %s for type %s",
                                                              name_.c_str(), result.text().c_str(), stream.c_str());
            }
        }
    } else {
        if (video) {
            repeatCount_ = 0;
        }
        if (result.isSevere() || (verbose_ && !result.succeeded())) {
            vms_common::logger::Logger::instance().debugf("%s save failed with error %s for type %s", name_.c_str(),
                                                          result.text().c_str(), stream.c_str());
        }
    }
    lastResult_ = result;
}

bool DeviceDataStorage::deleteOldestBlock(kova::TDateTime& start, kova::TDateTime& end)
{
    kova::TRelockableWriteLocker locker(blockList_->lock());
    const bool deleted = blockList_->deleteOldestBlock(start, end, locker);
    locker.unlock();
    if (deleted && blocksChanged) {
        blocksChanged(deviceId_);
    }
    return deleted;
}

bool DeviceDataStorage::deleteBlock(DeviceDataBlockInfo& info)
{
    kova::TRelockableWriteLocker locker(blockList_->lock());
    return blockList_->deleteBlockByInfo(info, locker);
}

// ---- Video tags and exports ---------------------------------------------------------------------------------------

void DeviceDataStorage::videoLockRange(const VideoTag& tag)
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->videoLockRange(tag);
}

void DeviceDataStorage::videoUnlockRange(const VideoTag& tag)
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->videoUnlockRange(tag);
}

void DeviceDataStorage::addActiveVideoTag(uint64_t tagId, const kova::TDateTime& start)
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->addActiveVideoTag(tagId, start);
}

void DeviceDataStorage::removeActiveVideoTag(uint64_t tagId)
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->removeActiveVideoTag(tagId);
}

std::unique_ptr<TDeviceDataExport> DeviceDataStorage::lockBlocksForExport(const kova::TDateTime& from,
                                                                          const kova::TDateTime& to)
{
    kova::TWriteLocker locker(blockList_->lock());
    std::unique_ptr<TDeviceDataExport> exported = blockList_->lockBlocksForExport(from, to);
    exported->setDeviceNumber(deviceId_);
    return exported;
}

void DeviceDataStorage::unlockExportBlock(uint64_t blockId)
{
    kova::TWriteLocker locker(blockList_->lock());
    blockList_->unlockExportBlock(blockId);
}

// ---- Questions ----------------------------------------------------------------------------------------------------

int64_t DeviceDataStorage::totalBytes()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->totalBytes();
}

int32_t DeviceDataStorage::blockCount()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->blockCount();
}

const std::string& DeviceDataStorage::refusal() const
{
    // Written only while the directories are added and scanned, before the storage is shared.
    return blockList_->refusal();
}

kova::TDateTime DeviceDataStorage::firstBlockStart()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->firstBlockStart();
}

kova::TDateTime DeviceDataStorage::firstUnlockedBlockStart()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->firstUnlockedBlockStart();
}

kova::TDateTime DeviceDataStorage::lastRecordedTime()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->lastRecordedTime();
}

double DeviceDataStorage::lastWrittenVideoTime()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->lastWrittenTime(kStorageVideo);
}

kova::TDateTime DeviceDataStorage::lastRecordedImageTime()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->lastRecordedImageTime();
}

uint64_t DeviceDataStorage::currentBlockId()
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->currentBlockId();
}

void DeviceDataStorage::getBlockInfos(std::vector<DeviceDataBlockInfo>& infos, bool withEnd)
{
    kova::TReadLocker locker(blockList_->lock());
    flushStreamForRead(kStorageVideo, locker);
    blockList_->getBlockInfos(infos, withEnd);
}

bool DeviceDataStorage::flushStreamForRead(const std::string& stream, kova::TReadLocker& locker)
{
    locker.unlock();
    bool wrote = false;
    {
        kova::TWriteLocker writer(blockList_->lock());
        wrote = blockList_->flushForRead(stream).code == 2;
    }
    locker.lock();
    return wrote;
}

bool DeviceDataStorage::getNextBlock(DeviceDataBlockInfo& info)
{
    kova::TReadLocker locker(blockList_->lock());
    return blockList_->getNextBlock(info);
}

double DeviceDataStorage::GetStorageSpaceUseHours()
{
    double start = 0.0;
    double end = 0.0;
    const char* fn = "TDeviceDataStorage::GetStorageSpaceUseHours()";
    try {
        start = firstUnlockedBlockStart().value();
        end = lastRecordedTime().value();
        if (start > 0.0 && end > start) {
            return (end - start) * 24.0;
        }
        return 0.0;
    } catch (...) {
        vms_common::logger::Logger::instance().debugf("%s failed with exception: %s, Hours %.8f, Start %.8f, End %.8f",
                                                      fn, vms_common::logger::caughtExceptionText().c_str(), 0.0, start,
                                                      end);
    }
    return 0.0;
}

float DeviceDataStorage::lockedPercentage()
{
    kova::TReadLocker locker(blockList_->lock());
    if (taggedCapacityBytes == 0) {
        return 0.0f;
    }
    int64_t locked = 0;
    for (int i = 0; i < blockList_->blockCount(); ++i) {
        const DeviceDataBlock* block = blockList_->block(i);
        if (block->locks > 0) {
            locked += block->bytes;
        }
    }
    return static_cast<float>(static_cast<double>(locked) * 100.0 / static_cast<double>(taggedCapacityBytes));
}

bool DeviceDataStorage::hasExpiredData()
{
    const kova::TDateTime first = firstUnlockedBlockStart();
    if (first.value() == 0.0) {
        return false;
    }
    double days = 0.0;
    {
        kova::TReadLocker locker(blockList_->lock());
        days = retentionDays_;
    }
    return first.value() < kova::TDateTime::nowUtc().value() - days;
}

// ---- Signal images ------------------------------------------------------------------------------------------------

signal_image::SignalImageResult DeviceDataStorage::storeImage(const signal_image::SignalImageRequest& request)
{
    const double t = kova::unixMsToDateTime(request.time);
    const double first = firstBlockStart().value();
    if (first > t || t > kova::TDateTime::nowUtc().value()) {
        return {std::string(), request.tag, -1};
    }
    if (!imageStore_) {
        return {std::string(), request.tag, -2};
    }
    return imageStore_->add(request);
}

bool DeviceDataStorage::getImage(const signal_image::SignalImageResult& reference, std::vector<uint8_t>& bytes)
{
    return imageStore_ && imageStore_->find(reference.id, bytes);
}

int32_t DeviceDataStorage::readImage(int32_t unused, const std::string& id, TRyxMemoryStream& out)
{
    std::vector<uint8_t> bytes;
    if (!imageStore_ || !imageStore_->find(id, bytes)) {
        return 3;
    }
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    return 0;
}

void DeviceDataStorage::removeImages(const kova::TDateTime& from, const kova::TDateTime& to)
{
    if (imageStore_) {
        imageStore_->removeRange(from, to);
    }
}

void DeviceDataStorage::removeImage(const std::string& id)
{
    if (imageStore_) {
        imageStore_->remove(id);
    }
}

}  // namespace vms_common::kova_storage
