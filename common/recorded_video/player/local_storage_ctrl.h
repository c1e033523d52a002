// The recording store of the player mode: an export's folders turned into a device list and one local
// recording store per device, answering the player's request service. An export leaves below its data
// folder "Settings/Devices/<n>[.anything]/Device.ini" per device and "Store/KovaStore_%03i/" per device
// store; everything in them is outside input.
//
//   LocalStorageCtrl store;
//   store.setMediaService(mediaService);                         // weak: jobs give up once it is gone
//   store.loadStore(data + "/Settings/Devices/", data + "/Store/");
//   store.requestImage(2, 17, 1, when, 1, nullptr);             // the picture reaches device 1's viewer
//
// Pictures are read on the store's own "LocalStorage" worker thread and handed to the media engine as
// work items of the device's viewer (through IPlayerMediaSource), which decodes and shows them as it does
// recorded pictures of a server. A picture that must be masked carries its "Blur" record (sealed with the
// site's keys by the export) or, where that does not open, the mask document of its device's settings as
// the viewer holds them (the whole picture when the bundle has no readable mask file).
//
// Threads: loadStore and loadDevice on one thread at a time (the player loads on the worker through
// loadStoreLater, so that a large export never holds the UI thread); picture jobs on the worker; the other questions on
// any thread. The store lock (shared for reads, exclusive while a device is added) guards the storage
// list; each device's read cache has a lock of its own, since the worker and a caller's thread may read
// one device at the same time.
#pragma once

#include "common/system/datetime/date_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TRyxMemoryStream;

namespace kova {
class TReadWriteLock;
}

namespace vms_common::core {
class AsioWorker;
}

namespace vms_common::graphics {
class TVideoDataStream;
}

namespace vms_common::kova_storage {
class DeviceDataStorage;
class DeviceDataReaderCache;
}  // namespace vms_common::kova_storage

namespace vms_common::kova_core_client {

class IDeviceSettingsTarget;
class TDeviceSettingsList;
class TProcessItemViewer;

// One frame's work item of a viewer, as the player store fills it.
class IPlayerWorkItem {
public:
    virtual ~IPlayerWorkItem() = default;
    // The viewer's process item this work item carries.
    virtual TProcessItemViewer& resource() = 0;
    // Marks the item ready and runs it along its viewer's task chain (decode, display, output). An item
    // released without start goes back to its viewer unused.
    virtual void start() = 0;
};

// What the player store needs of the media service: a new work item from the viewer that matches.
class IPlayerMediaSource {
public:
    virtual ~IPlayerMediaSource() = default;
    // Null when no viewer matches or its factory has no item.
    virtual std::shared_ptr<IPlayerWorkItem> engineItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                        int32_t playbackGroup, int32_t displayType) = 0;
};

class LocalStorageCtrl {
public:
    // Stream type of an image request -> display type: 1->2, 2->12, 3->13, 4->14, 6->17, else 0.
    static int32_t displayTypeOfStreamType(int32_t streamType);
    // The device store's folder: storeFolder + "KovaStore_" + the number padded to 3 digits + "/".
    static std::string deviceStoreFolder(const std::string& storeFolder, int32_t deviceNumber);
    // The device number of a settings folder name: the digits before the first "." as an unsigned
    // decimal that fits a device id (1..2147483647 and 0); false for anything else.
    static bool parseDeviceFolderName(const std::string& name, int32_t& deviceNumber);
    // The smallest volume size handed to a storage, in units of 10,000 bytes.
    static constexpr int64_t kMinimumVolumeUnits = 10485760;

    LocalStorageCtrl();
    // Stops the worker after the queued jobs (which find the media service gone or go on without effect).
    ~LocalStorageCtrl();
    LocalStorageCtrl(const LocalStorageCtrl&) = delete;
    LocalStorageCtrl& operator=(const LocalStorageCtrl&) = delete;

    void setMediaService(std::weak_ptr<IPlayerMediaSource> service);
    std::weak_ptr<IPlayerMediaSource> mediaService();

    // The most devices an export holds: it numbers them with three digits ("Devices/%.3d.Device/"), so a
    // folder with more is not one the client made, and loading it would take memory and time without end.
    static constexpr int32_t kMaxDevices = 999;

    // Empties the store, then loads the devices found below settingsFolder (one sub-folder each, with
    // "Device.ini"), their stores below storeFolder. A folder of more than kMaxDevices devices is refused
    // whole before any of them is read: false, with a line in the log, and the store stays empty. Throws
    // std::system_error when the system random source fails while a device gets a new identifier.
    bool loadStore(const std::string& settingsFolder, const std::string& storeFolder);
    // How a load on the worker ended.
    enum class LoadOutcome {
        loaded,
        tooManyDevices,  // refused: more than kMaxDevices
        failed,  // it threw (logged); what was loaded before the failure stays
    };
    // loadStore on the store's worker, after the jobs queued before; then `done` runs there with its
    // outcome. Picture jobs queued after run on the new store.
    void loadStoreLater(const std::string& settingsFolder, const std::string& storeFolder,
                        std::function<void(LoadOutcome outcome)> done);
    // Loads one device with the mask settings beside its ini file ("blur/settings.xml", read only); false
    // (nothing added) when its ini file cannot be read or is too large.
    bool loadDevice(const std::string& iniPath, const std::string& storeFolder, int32_t deviceNumber);

    int32_t deviceCount();
    // Owned by the store; thread-safe (its users take its lock).
    TDeviceSettingsList& deviceList() { return *devices_; }
    bool hasDevice(int32_t deviceId);
    // Hands the viewer the settings of the device; nothing when the device is not known.
    void applyDeviceSettings(int32_t deviceId, IDeviceSettingsTarget& viewer);
    // The earliest recording start over the storages that hold blocks; the largest day count when none.
    kova::TDateTime earliestStart();
    // The latest recording end over the storages that hold blocks; 0 when none.
    kova::TDateTime latestEnd();
    // Bytes of video of the listed devices between the two times; posts message 15 with the sum.
    uint64_t exportDataSize(const kova::TDateTime& from, const kova::TDateTime& to,
                            const std::vector<int32_t>& deviceIds);
    // Queues the picture job on the worker, also when called on the worker (from a picture's chain): it
    // runs after the job in progress. location: 0 the picture before the time, 1 after, 2 at or before,
    // 3 at or after. block is not used.
    void requestImage(int32_t location, int64_t requestNumber, int32_t deviceId, const kova::TDateTime& dateTime,
                      int32_t streamType, const void* block);
    // The device's first picture as a JPEG (quality 75) in a new stream; null when there is none or it
    // does not decode.
    std::unique_ptr<graphics::TVideoDataStream> deviceSnapshot(int32_t deviceNumber);

    // The volume size last handed to the storages, in units of 10,000 bytes.
    int64_t volumeUnits() const { return volumeUnits_.load(); }
    // Returns once every job queued before has run (tests and shutdown).
    void sync();

private:
    struct ReadCache;
    struct MaskDocuments;
    struct StoredDevice {
        int32_t deviceId = 0;
        std::unique_ptr<kova_storage::DeviceDataStorage> storage;
    };

    void pictureJob(int32_t location, int64_t requestNumber, int32_t deviceId, const kova::TDateTime& dateTime,
                    int32_t streamType);
    // Under the store lock (shared at least).
    kova_storage::DeviceDataStorage* findStorage(int32_t deviceId) const;
    // The device's read cache, made on first use; under the store lock (shared at least).
    ReadCache& readCache(int32_t deviceId);
    // Reads each analytics stream at the picture's time into the item; true when "Blur" data was found.
    bool readAnalytics(kova_storage::DeviceDataStorage& storage, ReadCache& cache, TProcessItemViewer& item,
                       const kova::TDateTime& time);
    void readAudio(kova_storage::DeviceDataStorage& storage, ReadCache& cache, TProcessItemViewer& item,
                   const kova::TDateTime& time);
    void postStatus(int32_t deviceId, bool corrupted);

    std::unique_ptr<TDeviceSettingsList> devices_;
    std::unique_ptr<kova::TReadWriteLock> storeLock_;
    // Guarded by storeLock_.
    std::vector<StoredDevice> storages_;
    std::mutex cachesMutex_;
    // Entries are never removed while the storages exist, so a reference stays valid under storeLock_.
    // Guarded by cachesMutex_ (the map) and each entry's own mutex (its cache).
    std::map<int32_t, std::unique_ptr<ReadCache>> caches_;
    std::atomic<int64_t> volumeUnits_{kMinimumVolumeUnits};  // Written under storeLock_ held exclusively.
    std::mutex mediaMutex_;
    std::weak_ptr<IPlayerMediaSource> media_;  // Guarded by mediaMutex_.
    // Used only on the worker thread.
    std::unique_ptr<graphics::TVideoDataStream> data_;
    std::unique_ptr<graphics::TVideoDataStream> audio_;
    std::unique_ptr<MaskDocuments> masks_;
    // Declared last, so destroyed first: no job runs while the members above go.
    std::unique_ptr<core::AsioWorker> worker_;
};

}  // namespace vms_common::kova_core_client
