/*
 * Opens an exported bundle and plays it back: loadStore reads the numbered device folders into a
 * settings list and one read-only storage per device. Picture requests are queued on the worker,
 * where pictureJob fills an item of the media engine with the picture, its analytics and its audio
 * and starts it. Range, size and snapshot calls run on the caller's thread. The store lock is
 * taken first, then a device's cache mutex or the device list lock; a reload takes the store lock
 * for writing and so waits for running reads.
 */
#include "common/recorded_video/player/local_storage_ctrl.h"

#include "common/base/files/file_functions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/link_records/status/status_list.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/privacy_mask_frame.h"
#include "common/model/analytics/process/process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_files.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace vms_common::kova_core_client {

namespace {

using kova_storage::DeviceDataFrameInfo;
using kova_storage::DeviceDataStorage;

// An export's "Device.ini" is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kPlayerIniLimit = 4 * 1024 * 1024;
// The largest day count a TDateTime holds: the start value of the earliest-start search.
constexpr double kPlayerLargestDayCount = std::numeric_limits<double>::max();
constexpr int kPlayerPostExportSize = 15;
constexpr int kPlayerPostFunction = 112;
// One second, in the unit of the item's lastUse, with which readAudio compares it.
constexpr int64_t kPlayerAudioHoldNanoseconds = 1'000'000'000;

// One analytics stream of a picture and how its bytes become a viewer of the item.
struct PlayerAnalyticsStream {
    // Name of the stream in the device's storage, as getDataForDateTime looks it up.
    const char* name;
    uint32_t typeId;
    // The result matters for the "Blur" entry alone, where it tells readAnalytics that the picture
    // has its mask data.
    bool (*attach)(TProcessItemViewer& item, const network::NVItem& field);
};

const PlayerAnalyticsStream kPlayerAnalytics[] = {
    {"GPS", static_cast<uint32_t>(kova_core::kindGpsData),
     [](TProcessItemViewer& item, const network::NVItem& f) { return item.attachGpsData(f); }},
    {"Quiro", 0x40060002, [](TProcessItemViewer& item, const network::NVItem& f) { return item.attachQuiroData(f); }},
    {"QuiroEvent", 0x40060069,
     [](TProcessItemViewer& item, const network::NVItem& f) { return item.attachQuiroEventData(f); }},
    {"Svg", static_cast<uint32_t>(kova_core::kindSvgProcessData),
     [](TProcessItemViewer& item, const network::NVItem& f) {
         item.attachSvgData(f);
         return true;
     }},
    {"VcaBlob", static_cast<uint32_t>(kova_core::kindVcaBlobProcessData),
     [](TProcessItemViewer& item, const network::NVItem& f) {
         item.attachVcaBlobData(f);
         return true;
     }},
    {"Blur", static_cast<uint32_t>(kova_core::kindBlurProcessData),
     [](TProcessItemViewer& item, const network::NVItem& f) {
         item.attachBlurData(f);
         return true;
     }},
    {"OSM", static_cast<uint32_t>(kova_core::kindOsmProcessData),
     [](TProcessItemViewer& item, const network::NVItem& f) {
         item.attachOsmData(f);
         return true;
     }},
};

// The whole file, when it is a regular file of a plausible size.
// A regular file within the bound only: the bundle may hold a named pipe or a link in its place.
bool playerReadIni(const std::string& path, std::string& text)
{
    return vexor::platform::readReceivedFile(path, kPlayerIniLimit, text) == 0;
}

}  // namespace

// One device's reader state. It is shared by the picture jobs, the size sums and the snapshots of
// that device, so the mutex is held for the whole of a read, not just while the cache is looked
// up.
struct LocalStorageCtrl::ReadCache {
    // An export seals its "Blur" records with the site's keys.
    ReadCache() { cache.decryptBlur = true; }
    std::mutex mutex;
    kova_storage::DeviceDataReaderCache cache;  // Guarded by mutex.
    bool used = false;  // Guarded by mutex.
};

// Pool for the mask data that pictureJob builds from the device's settings when a picture has no
// usable mask record of its own.
struct LocalStorageCtrl::MaskDocuments {
    kova_core::BlurProcessDataPool pool{0, SIZE_MAX};
};

int32_t LocalStorageCtrl::displayTypeOfStreamType(int32_t streamType)
{
    // Stream types 1 to 4 and 6 have a display type, for example 3 gives 13. Any other value, 5
    // included, gives 0.
    switch (streamType) {
    case 1:
        return 2;
    case 2:
        return 12;
    case 3:
        return 13;
    case 4:
        return 14;
    case 6:
        return 17;
    default:
        return 0;
    }
}

std::string LocalStorageCtrl::deviceStoreFolder(const std::string& storeFolder, int32_t deviceNumber)
{
    char number[16] = {};
    std::snprintf(number, sizeof(number), "%03d", deviceNumber);
    // Device 7 gives "KovaStore_007/" and device 1234 gives "KovaStore_1234/", as the width is a
    // minimum. No separator is put after storeFolder, so it must already end with a slash.
    return storeFolder + "KovaStore_" + number + "/";
}

bool LocalStorageCtrl::parseDeviceFolderName(const std::string& name, int32_t& deviceNumber)
{
    // The number is what stands before the first dot: "012.Gate" and "12" both give 12, while
    // ".Gate" has no number and is refused.
    const std::size_t dot = name.find('.');
    const std::size_t end = dot == std::string::npos ? name.size() : dot;
    if (end == 0) {
        return false;
    }
    // Digits only: from_chars of an unsigned type takes no sign, and stops (and reports overflow) instead
    // of wrapping, so "4294967297" never becomes device 1.
    uint32_t value = 0;
    const char* first = name.data();
    const auto [ptr, error] = std::from_chars(first, first + end, value);
    // The parse must reach the end of the number part, so "12a.Gate" is refused although it starts
    // with digits. On refusal deviceNumber keeps its old value.
    if (error != std::errc() || ptr != first + end || value > static_cast<uint32_t>(INT32_MAX)) {
        return false;
    }
    deviceNumber = static_cast<int32_t>(value);
    return true;
}

LocalStorageCtrl::LocalStorageCtrl()
    : devices_(std::make_unique<TDeviceSettingsList>(true, true)), storeLock_(std::make_unique<kova::TReadWriteLock>()),
      data_(std::make_unique<graphics::TVideoDataStream>()), audio_(std::make_unique<graphics::TVideoDataStream>()),
      masks_(std::make_unique<MaskDocuments>()), worker_(std::make_unique<core::AsioWorker>("LocalStorage"))
{
}

LocalStorageCtrl::~LocalStorageCtrl()
{
    // Goes first, while the other members still exist: the jobs capture this and use the buffers,
    // the storages and the device list.
    worker_.reset();
}

void LocalStorageCtrl::setMediaService(std::weak_ptr<IPlayerMediaSource> service)
{
    std::lock_guard<std::mutex> lock(mediaMutex_);
    // Held weakly, so the store does not keep the media service alive; pictureJob takes a strong
    // reference for the length of one job.
    media_ = std::move(service);
}

std::weak_ptr<IPlayerMediaSource> LocalStorageCtrl::mediaService()
{
    const std::lock_guard<std::mutex> lock(mediaMutex_);
    return media_;
}

void LocalStorageCtrl::sync()
{
    worker_->sync();
}

bool LocalStorageCtrl::loadStore(const std::string& settingsFolder, const std::string& storeFolder)
{
    {
        // The write lock waits for every running read, so no reader still holds a storage or cache
        // when they are deleted. The caches go together with the storages, because a cache filled
        // from the old bundle must not be used for a device with the same number in the new one.
        kova::TWriteLocker writer(*storeLock_);
        devices_->lock();
        devices_->clear();
        devices_->unlock();
        std::lock_guard<std::mutex> caches(cachesMutex_);
        caches_.clear();
        storages_.clear();
    }
    std::string folder = settingsFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    // The device folders first, counted before anything is read: a folder of thousands is refused at once
    // instead of after it filled the memory.
    std::vector<std::pair<std::string, int32_t>> found;
    std::error_code error;
    std::filesystem::directory_iterator it(settingsFolder, error);
    const std::filesystem::directory_iterator end;
    // The error_code forms do not throw. A folder that cannot be opened or read further ends the
    // loop, and the devices found up to then are loaded.
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_directory(statusError)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        int32_t number = 0;
        if (!parseDeviceFolderName(name, number)) {
            continue;
        }
        const std::string ini = folder + name + "/Device.ini";
        if (!kova::FileExists(ini)) {
            continue;
        }
        // Tested before adding, so exactly kMaxDevices folders are accepted and the next one is
        // refused. The old contents are already cleared by then, so a refusal leaves the store
        // empty.
        if (found.size() == static_cast<size_t>(kMaxDevices)) {
            logger::Logger::instance().errorf("LocalStorageCtrl: %s holds more than %d devices; it is not an export "
                                              "and nothing of it is loaded",
                                              settingsFolder.c_str(), kMaxDevices);
            return false;
        }
        found.emplace_back(ini, number);
    }
    for (const auto& [ini, number] : found) {
        // The result is not looked at: a device whose settings cannot be read is logged and left
        // out, and the others still load.
        loadDevice(ini, storeFolder, number);
    }
    return true;
}

void LocalStorageCtrl::loadStoreLater(const std::string& settingsFolder, const std::string& storeFolder,
                                      std::function<void(LoadOutcome outcome)> done)
{
    boost::asio::post(worker_->ioContext(), [this, settingsFolder, storeFolder, done = std::move(done)] {
        // Stays failed unless loadStore returns, so an exception is told apart from a bundle with
        // too many devices.
        LoadOutcome outcome = LoadOutcome::failed;
        logger::guardedCall("LocalStorageCtrl load", [&] {
            outcome = loadStore(settingsFolder, storeFolder) ? LoadOutcome::loaded : LoadOutcome::tooManyDevices;
        });
        if (done) {
            // Guarded separately from the load, and called on the worker: a callback that touches
            // the user interface has to hand over to its thread itself.
            logger::guardedCall("LocalStorageCtrl load done", [&] { done(outcome); });
        }
    });
}

bool LocalStorageCtrl::loadDevice(const std::string& iniPath, const std::string& storeFolder, int32_t deviceNumber)
{
    std::string text;
    if (!playerReadIni(iniPath, text)) {
        logger::Logger::instance().errorf("LocalStorageCtrl: device settings '%s' cannot be read", iniPath.c_str());
        return false;
    }
    auto settings = std::make_unique<kova_core::TDeviceSettings>();
    settings->fromIniText(text);
    // The folder's number replaces whatever id the settings text holds, since the storages, the
    // caches and the picture requests all go by this number. The modified marks are cleared after
    // it, so that neither the text nor this change counts as an edit.
    settings->id->setInteger(deviceNumber);
    settings->setAllModified(false);
    // The same server id that pictureJob passes to engineItem.
    settings->serverId = 1;
    // The device's mask as the export wrote it, read where it lies and nothing made beside it: the bundle
    // may be on a read-only medium, and a bundle without the file keeps the device masked whole.
    settings->deviceFolder = std::filesystem::path(iniPath).parent_path().string() + "/";
    std::string maskText;
    settings->loadPrivacyMaskReadOnly(maskText);
    // Throws when the random source fails; nothing has been added yet.
    settings->createUidIfEmpty();
    devices_->lock();
    // The list takes over the raw pointer. From here on the settings are reached through the list
    // and under its lock.
    devices_->add(settings.release());
    devices_->unlock();

    auto storage = std::make_unique<DeviceDataStorage>();
    // Set before any directory is registered, so that it holds during the scan and the start as
    // well.
    storage->setReadOnly(true);
    storage->registerDirectory(deviceStoreFolder(storeFolder, deviceNumber));
    storage->scanDirectories(false);
    storage->start(deviceNumber);
    storage->setActive(true);
    // A bundle whose files were refused (a named pipe, a link, a file far too large in a recording's place)
    // and that has nothing left to play says so, on its panel too.
    const bool refused = !storage->refusal().empty() && storage->blockCount() == 0;
    if (refused) {
        logger::Logger::instance().errorf("LocalStorageCtrl: no recording of device %d can be read: %s", deviceNumber,
                                          storage->refusal().c_str());
    }

    // Taken only now: the scan above can be slow, and until this point other devices' pictures can
    // still be read.
    kova::TWriteLocker writer(*storeLock_);
    vexor::platform::DiskSpace space;
    if (vexor::platform::diskSpace(storeFolder, space) == 0) {
        // Units of 10,000 bytes: a volume of 500,000,000,000 bytes gives 50,000,000. When the
        // volume cannot be measured the earlier value stays, raised to the minimum below if it is
        // smaller.
        volumeUnits_ = static_cast<int64_t>(space.totalBytes / 10000);
    }
    if (volumeUnits_ < kMinimumVolumeUnits) {
        volumeUnits_ = kMinimumVolumeUnits;
    }
    // A device with no readable recording is added too, so it is still listed and its requests
    // still find a storage.
    storages_.push_back(StoredDevice{deviceNumber, std::move(storage)});
    if (refused) {
        postStatus(deviceNumber, true);
    }
    return true;
}

int32_t LocalStorageCtrl::deviceCount()
{
    devices_->lockShared();
    const int32_t count = devices_->count();
    devices_->unlockShared();
    return count;
}

bool LocalStorageCtrl::hasDevice(int32_t deviceId)
{
    devices_->lockShared();
    const bool found = devices_->findById(deviceId) != nullptr;
    devices_->unlockShared();
    return found;
}

void LocalStorageCtrl::applyDeviceSettings(int32_t deviceId, IDeviceSettingsTarget& viewer)
{
    devices_->lockShared();
    if (const kova_core::TDeviceSettings* settings = devices_->findById(deviceId)) {
        kova::TReadLocker reader(*settings->lock);
        // Called with the list and the device both locked for reading: the viewer must not keep
        // the pointer after the call, nor ask for either lock for writing.
        viewer.applyDeviceSettings(settings);
    }
    devices_->unlockShared();
}

DeviceDataStorage* LocalStorageCtrl::findStorage(int32_t deviceId) const
{
    // Takes no lock itself. The caller holds storeLock_ and keeps it for as long as it uses the
    // result, because a reload deletes the storages. Null means that the export has no such
    // device.
    for (const auto& device : storages_) {
        if (device.deviceId == deviceId) {
            return device.storage.get();
        }
    }
    return nullptr;
}

LocalStorageCtrl::ReadCache& LocalStorageCtrl::readCache(int32_t deviceId)
{
    // This mutex guards the map alone; the entry has its own. Entries are held by pointer, so the
    // reference stays valid when other devices are added, and the caller's store lock keeps
    // loadStore from clearing the map meanwhile.
    std::lock_guard<std::mutex> lock(cachesMutex_);
    std::unique_ptr<ReadCache>& entry = caches_[deviceId];
    if (!entry) {
        entry = std::make_unique<ReadCache>();
    }
    return *entry;
}

kova::TDateTime LocalStorageCtrl::earliestStart()
{
    kova::TReadLocker reader(*storeLock_);
    double earliest = kPlayerLargestDayCount;
    for (const auto& device : storages_) {
        // A storage without blocks has no start to compare. If no device has a block, the result
        // stays at the largest day count, which lies after the 0 that latestEnd returns in that
        // case.
        if (device.storage->blockCount() == 0) {
            continue;
        }
        const double start = device.storage->firstBlockStart().value();
        if (start < earliest || earliest == 0.0) {
            earliest = start;
        }
    }
    return kova::TDateTime(earliest);
}

kova::TDateTime LocalStorageCtrl::latestEnd()
{
    kova::TReadLocker reader(*storeLock_);
    double latest = 0.0;
    for (const auto& device : storages_) {
        if (device.storage->blockCount() == 0) {
            continue;
        }
        latest = std::max(latest, device.storage->lastRecordedTime().value());
    }
    return kova::TDateTime(latest);
}

uint64_t LocalStorageCtrl::exportDataSize(const kova::TDateTime& from, const kova::TDateTime& to,
                                          const std::vector<int32_t>& deviceIds)
{
    uint64_t total = 0;
    {
        kova::TReadLocker reader(*storeLock_);
        // An id without a storage adds nothing, and an id listed twice is counted twice. Each
        // device's cache is locked only for its own turn, so pictures of the other devices are not
        // held up by it.
        for (int32_t deviceId : deviceIds) {
            DeviceDataStorage* storage = findStorage(deviceId);
            if (!storage) {
                continue;
            }
            ReadCache& cache = readCache(deviceId);
            std::lock_guard<std::mutex> lock(cache.mutex);
            cache.used = true;
            const int64_t bytes = storage->dataSizeBetween(cache.cache, from, to);
            // Zero and negative results are left out; a negative one would turn into a huge value
            // in the unsigned sum.
            if (bytes > 0) {
                total += static_cast<uint64_t>(bytes);
            }
        }
    }
    // Posted after the store lock is released, and also when the sum is 0, so a waiting screen
    // gets its answer either way.
    postMessage(kPlayerPostExportSize, total, 0);
    return total;
}

void LocalStorageCtrl::requestImage(int32_t location, int64_t requestNumber, int32_t deviceId,
                                    const kova::TDateTime& dateTime, int32_t streamType, const void* /*block*/)
{
    const kova::TDateTime when = dateTime;
    // Always queued, also from the worker itself: a picture's chain asks for the next picture while its job
    // still holds the device's read cache and the shared buffers, and a job run inside it would wait for
    // that cache for ever and overwrite the buffers of the picture being handed over.
    boost::asio::post(worker_->ioContext(), [this, location, requestNumber, deviceId, when, streamType] {
        logger::guardedCall("LocalStorageCtrl picture job",
                            [&] { pictureJob(location, requestNumber, deviceId, when, streamType); });
    });
}

void LocalStorageCtrl::pictureJob(int32_t location, int64_t requestNumber, int32_t deviceId,
                                  const kova::TDateTime& dateTime, int32_t streamType)
{
    // These buffers belong to the worker's jobs and have no lock of their own; code on another
    // thread must use its own streams, as deviceSnapshot does.
    data_->reset();
    audio_->reset();
    // Held to the end of the job, so that the storage and its cache outlive the reads and the
    // start of the item.
    kova::TReadLocker reader(*storeLock_);
    DeviceDataStorage* storage = findStorage(deviceId);
    std::shared_ptr<IPlayerMediaSource> media;
    {
        std::lock_guard<std::mutex> lock(mediaMutex_);
        media = media_.lock();
    }
    if (!media) {
        return;
    }
    const int32_t displayType = displayTypeOfStreamType(streamType);
    std::shared_ptr<IPlayerWorkItem> work = media->engineItem(1, deviceId, 0, 0, displayType);
    if (!work) {
        return;
    }
    TProcessItemViewer& item = work->resource();
    // Set before anything can fail, as the number is what lets the requester match the answer to
    // its request.
    item.setRequestNumber(requestNumber);
    if (!storage) {
        // Released unstarted: the requester gets no picture for a device the export does not hold.
        return;
    }

    ReadCache& cache = readCache(deviceId);
    std::lock_guard<std::mutex> cacheLock(cache.mutex);
    cache.used = true;
    DeviceDataFrameInfo info;
    const int32_t result = storage->getData(cache.cache, "Video", dateTime, info, *data_, location, kova::TDateTime());
    // The times are filled in whatever the result, and the item is started below even without a
    // picture, so a failed read still reaches the requester as an answer.
    item.setFrameTime(info.current);
    item.setNextFrameTime(info.next);
    item.setPreviousFrameTime(info.previous);

    bool blurFound = false;
    if (result == 0) {
        item.setDisplayType(static_cast<uint32_t>(displayType));
        item.setStreamType(streamType);
        // Has to come before readAnalytics, which empties data_ and reuses it for each analytics
        // record.
        item.setFrameData(*data_);
        bool vca = false;
        devices_->lockShared();
        if (const kova_core::TDeviceSettings* settings = devices_->findById(deviceId)) {
            kova::TReadLocker settingsReader(*settings->lock);
            vca = settings->VcaActive->getBool();
        }
        devices_->unlockShared();
        item.setDisplayOptionByteB(vca ? 1 : 0);
        // The time of the picture found, not the time asked for: a request for 12:00:00.000 may
        // find the picture of 12:00:00.040, and the analytics and audio must belong to that one.
        const kova::TDateTime pictureTime = info.current;
        blurFound = readAnalytics(*storage, cache, item, pictureTime);
        if (!blurFound && item.frameStream()->isBlurRequired()) {
            // The per-frame records did not open (no site keys here, or none were kept): the device's mask
            // settings, which hide the whole picture when they could not be read.
            const size_t before = item.processData().size();
            kova_core::createBlurProcessData(masks_->pool, item);
            // The call's success is seen from the growth of the list: from 2 entries to 3 means
            // that a mask was added, still 2 means that there is none.
            blurFound = item.processData().size() > before;
        }
        readAudio(*storage, cache, item, pictureTime);
    }
    if (item.frameStream()->size() > 0) {
        // Corrupted means that the picture needs a mask and neither its records nor the device's
        // settings gave one. Without picture data no status is posted and the last one stands.
        postStatus(deviceId, item.frameStream()->isBlurRequired() && !blurFound);
    }
    work->start();
}

bool LocalStorageCtrl::readAnalytics(DeviceDataStorage& storage, ReadCache& cache, TProcessItemViewer& item,
                                     const kova::TDateTime& time)
{
    bool blurFound = false;
    for (const PlayerAnalyticsStream& stream : kPlayerAnalytics) {
        DeviceDataFrameInfo info;
        // One buffer serves all the streams in turn, so a record has to be attached before the
        // next turn empties it.
        data_->reset();
        const int32_t result = storage.getDataForDateTime(cache.cache, stream.name, time, info, *data_, true);
        // The stored record is a 12-byte header and the viewer's bytes.
        if (result != 0 || data_->size() == 0 || item.pools() == nullptr) {
            continue;
        }
        const network::NVItem field(2, stream.typeId, static_cast<int32_t>(data_->size()),
                                    reinterpret_cast<const uint8_t*>(data_->memory()));
        // The attach call must stay the first operand: with the type test in front, only the
        // "Blur" records would ever be attached.
        if (stream.attach(item, field) && stream.typeId == static_cast<uint32_t>(kova_core::kindBlurProcessData)) {
            blurFound = true;
        }
    }
    return blurFound;
}

void LocalStorageCtrl::readAudio(DeviceDataStorage& storage, ReadCache& cache, TProcessItemViewer& item,
                                 const kova::TDateTime& time)
{
    DeviceDataFrameInfo info;
    audio_->reset();
    // Looked up at the picture's own time; a result other than 0 means no audio for it, which is
    // handled below.
    const int32_t result = storage.getDataForDateTime(cache.cache, "Audio", time, info, *audio_, true);
    std::atomic<int64_t>* lastAudio = item.lastAudioTime();
    if (result == 0 && audio_->size() > 0) {
        item.setAudioPresent(true);
        item.audioData().clear();
        item.audioData().write(audio_->memory(), static_cast<int>(audio_->size()));
        // The stored audio record's frame type is its storage kind (codec index 2 to 35).
        item.setAudioPayloadType(static_cast<uint32_t>(audioFormatOfStorageCode(audio_->frameType())));
        // The pointer can be null, and then no hold is kept. The stored value is the item's use
        // time and not the recording's time, so the hold is measured in playback time.
        if (lastAudio) {
            lastAudio->store(item.lastUse());
        }
        return;
    }
    // Pictures between two audio blocks still count as having audio for a second, as live pictures do;
    // 0 means no audio came yet.
    if (lastAudio) {
        if (const int64_t last = lastAudio->load(); last != 0) {
            // With the last audio at 5.0 s, a picture at 5.8 s still counts as having audio. One
            // at 6.2 s is 1.2 s later: the time goes back to 0, and the pictures after it skip
            // this block until audio comes again.
            if (item.lastUse() - last <= kPlayerAudioHoldNanoseconds) {
                item.setAudioPresent(true);
            } else {
                lastAudio->store(0);
                item.setAudioPresent(false);
            }
        }
    }
}

void LocalStorageCtrl::postStatus(int32_t deviceId, bool corrupted)
{
    // Copied out under the locks, so the function posted below needs neither the device list nor
    // this object when it runs.
    std::string uid;
    devices_->lockShared();
    if (const kova_core::TDeviceSettings* settings = devices_->findById(deviceId)) {
        kova::TReadLocker reader(*settings->lock);
        uid = settings->CameraUid->getText();
    }
    devices_->unlockShared();
    const std::string text = corrupted ? "Corrupted video" : "CameraNormal";
    auto work = std::make_shared<std::function<void()>>([uid, text] {
        auto& list = status::StatusList::get(status::kDeviceStatusType);
        // pictureJob posts a status for every picture, so the list is written only when the text
        // changes; a run of good pictures sets it once.
        if (list.value(uid) != text) {
            list.set(uid, text, status::kDeviceStatusType);
        }
    });
    postObject(kPlayerPostFunction, work);
}

std::unique_ptr<graphics::TVideoDataStream> LocalStorageCtrl::deviceSnapshot(int32_t deviceNumber)
{
    // A stream of its own, since data_ may be in use by a picture job at the same time.
    graphics::TVideoDataStream picture;
    {
        // The locks cover the read only. They are released before decoding and encoding, which
        // work on the local copy and would otherwise hold up pictures and a reload.
        kova::TReadLocker reader(*storeLock_);
        DeviceDataStorage* storage = findStorage(deviceNumber);
        if (!storage) {
            return nullptr;
        }
        ReadCache& cache = readCache(deviceNumber);
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.used = true;
        DeviceDataFrameInfo info;
        if (storage->getData(cache.cache, "Video", kova::TDateTime(), info, picture, 3, kova::TDateTime()) != 0 ||
            picture.size() == 0) {
            return nullptr;
        }
    }
    graphics::VideoDecoderSet decoders("", 0);
    graphics::RyxBitmap bitmap;
    const int type = picture.frameType();
    int result = decoders.decode(&picture, type, bitmap, picture.rotation(), 1, picture.isHalfHeight(),
                                 picture.isInterlaced(), -1, nullptr);
    // A decoder may keep its first picture back while it waits for more input. No more comes here,
    // so flushing makes it hand that picture over.
    if (result == graphics::DecodeNoPicture) {
        result = decoders.flush(type, bitmap, picture.rotation(), picture.isHalfHeight(), picture.isInterlaced());
    }
    if (result != graphics::DecodeOk) {
        return nullptr;
    }
    auto jpeg = std::make_unique<graphics::TVideoDataStream>();
    graphics::JpegEncoder encoder;
    // This encoder reports success as 1, unlike the storage reads above, where 0 is success.
    if (encoder.encode(*jpeg, bitmap, 75) != 1) {
        return nullptr;
    }
    return jpeg;
}

}  // namespace vms_common::kova_core_client
