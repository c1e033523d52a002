// The lists and records of a recording-server session and their lookups.
#include "common/server_link/server/kova_server_lists.h"

#include <set>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/macros/macro/kova_macro.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/pos/pos_settings.h"
#include "common/model/server/kova_settings.h"

namespace vms_common::kova_core_client {

// Builds and owns the lists and records of a session and answers lookups on them from more than
// one thread. Lookups in the device list hold its shared lock, and those in the I/O module,
// intercom and profile lists hold a read lock; the plain records below them are returned by value
// under a mutex for their group. The device copies and names that ProcessDeviceList stores beside
// the device list are handed out only while the list's write count and size still match them, so a
// caller never gets entries from before a later write.
KovaServerLists::KovaServerLists()
    : settings(std::make_unique<kova_core::TKovaSettings>()), ftpSettings(std::make_unique<kova_core::TFtpSettings>()),
      devices(std::make_unique<TDeviceSettingsList>(true, true)),
      ioDevices(std::make_unique<kova_core::AdamIOSettingsList>(true, true)),
      profiles(std::make_shared<kova_core::TProfileList>(true)), calendar(std::make_unique<kova_core::TCalendar>()),
      serverImage(std::make_unique<kova_core::TtsDatabaseImage>()),
      mapImage(std::make_unique<kova_core::TtsDatabaseImage>()),
      intercoms(std::make_unique<kova_core::IntercomSettingsList>(true, true)),
      macros(std::make_unique<kova::TSharedSafeTypedList<kova_core::TMacro*>>(true)),
      matches(std::make_unique<kova::TSharedSafeTypedList<kova_core::TKovaMatch*>>(true)),
      discoveredDevices(std::make_unique<kova::TSharedSafeTypedList<kova_core::TDeviceDescription*>>(true)),
      textList(std::make_unique<kova::TSharedSafeTypedList<std::string*>>(true)),
      posSettings(std::make_unique<pos::TPOSSettings>())
{
    // Set without databaseMutex_, since no other thread can reach the object while it is being
    // constructed.
    databaseOptions_.host = "127.0.0.1";
    databaseOptions_.port = 5432;
}

// Defined here, where the includes make the owned types complete, as the smart pointers need in
// order to delete them.
KovaServerLists::~KovaServerLists() = default;

// Gives an empty string when no device has the id. The name is copied out under the shared lock,
// so the caller holds nothing that a new device list could delete.
std::string KovaServerLists::GetDeviceName(int deviceId) const
{
    std::string name;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        const kova_core::TDeviceSettings* device = devices->get(i);
        if (device->id->getInteger() == deviceId) {
            name = device->getDisplayName();
            // Leaves the loop rather than the method, so that unlockShared still runs; an early
            // return would keep the list locked against writers.
            break;
        }
    }
    devices->unlockShared();
    return name;
}

// The returned string is made before the reader goes out of scope, so the module list can't be
// replaced while its name is read.
std::string KovaServerLists::GetIoDeviceName(int moduleId) const
{
    kova::TReadLocker reader(*ioDevices->lock);
    return ioDevices->deviceNameById(moduleId);
}

bool KovaServerLists::HasDevice(int deviceId) const
{
    devices->lockShared();
    const bool found = devices->findById(deviceId) != nullptr;
    devices->unlockShared();
    return found;
}

// Gives 0 when no device has the id. The scan goes on after a match, so among duplicate ids the
// last one counts. The tasks of ProcessProcessSettingsCombined call this on other threads while
// the posting thread waits for them, so that thread must not hold the device list exclusively at
// that time.
uint32_t KovaServerLists::GetCameraBrand(int deviceId) const
{
    uint32_t brand = 0;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        const kova_core::TDeviceSettings* device = devices->get(i);
        if (device->id->getInteger() == deviceId) {
            brand = static_cast<uint32_t>(kova_core::getCameraBrandId(device->CameraType->getText()));
        }
    }
    devices->unlockShared();
    return brand;
}

void KovaServerLists::ApplyDeviceSettings(int deviceId, IDeviceSettingsTarget& viewer) const
{
    devices->lockShared();
    // The viewer is called even when the id is unknown and then gets null. The lock covers the
    // record only during the call.
    viewer.applyDeviceSettings(devices->findById(deviceId));
    devices->unlockShared();
    // Taken after the device list is unlocked, so the two locks are never held together here.
    // Without an active profile, or without settings for this device in it, the viewer hears only
    // of the device.
    kova::TReadLocker reader(*profiles->lock);
    if (kova_core::TProfile* profile = profiles->findProfile(profiles->activeProfileId())) {
        if (kova_core::TProcessSettings* processSettings = profile->findSettings(static_cast<uint32_t>(deviceId))) {
            viewer.applyProcessSettings(processSettings);
        }
    }
}

int KovaServerLists::GetIoDeviceCount() const
{
    kova::TReadLocker reader(*ioDevices->lock);
    return ioDevices->items->Count();
}

int KovaServerLists::GetIntercomCount() const
{
    kova::TReadLocker reader(*intercoms->lock);
    return intercoms->items->Count();
}

// The loop condition ends the scan at the first match, which leads to the single unlock below.
bool KovaServerLists::HasMivelDevice() const
{
    bool found = false;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count() && !found; ++i) {
        found = devices->get(i)->MivelActive->getBool();
    }
    devices->unlockShared();
    return found;
}

// Counts distinct address texts, not records: three devices with addresses A, A and B give 2.
// Devices with an empty address count together as one.
int KovaServerLists::GetCameraCount() const
{
    std::set<std::string> addresses;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        addresses.insert(devices->get(i)->CameraAddress->getText());
    }
    devices->unlockShared();
    return static_cast<int>(addresses.size());
}

void KovaServerLists::DropOldestDeviceImage(int deviceId)
{
    // The shared lock is enough as the list itself doesn't change; it keeps the device alive while
    // its own lock and then that of its images are taken for writing. Both writers end with the
    // inner block, before the list is let go.
    devices->lockShared();
    if (kova_core::TDeviceSettings* device = devices->findById(deviceId)) {
        kova::TWriteLocker deviceWriter(*device->lock);
        kova::TWriteLocker imagesWriter(*device->images->lock);
        if (device->images->Count() > 0) {
            device->images->Delete(0);
        }
    }
    devices->unlockShared();
}

// Hands the copies over once: a second call gets an empty result until ProcessDeviceList stores
// new ones.
KovaServerLists::DeviceCopies KovaServerLists::TakeDeviceCopies()
{
    // ProcessDeviceList takes this mutex while it holds the device list's lock, so locking the
    // list under this guard would reverse that order and could deadlock.
    const std::lock_guard<std::mutex> guard(deviceCopiesMutex_);
    DeviceCopies taken = std::move(deviceCopies_);
    deviceCopies_ = DeviceCopies();
    // If the copies were stored at write count 7 and the list now reports 8, they no longer
    // describe it, even with an equal number of devices.
    if (deviceCopiesWriteCount_ != devices->writeCount() ||
        taken.records.size() != static_cast<size_t>(devices->count()) ||
        taken.displayNames.size() != taken.records.size()) {
        // Dropped on this thread (the UI thread's merge) only when a writer came between.
        taken = DeviceCopies();
    }
    return taken;
}

// Unlike the two Take methods this leaves the names in place, so later callers share the same
// vector. A holder keeps it alive after a newer list has replaced it; null tells the caller that
// no matching names are held.
std::shared_ptr<const KovaServerLists::DeviceNames> KovaServerLists::ReceivedDeviceNames()
{
    const std::lock_guard<std::mutex> guard(deviceCopiesMutex_);
    if (deviceNames_ == nullptr || deviceCopiesWriteCount_ != devices->writeCount() ||
        deviceNames_->size() != static_cast<size_t>(devices->count())) {
        return nullptr;
    }
    return deviceNames_;
}

// Emptied separately from the record copies, so taking one leaves the other. An empty result can
// mean no devices, copies already taken or a list written since.
std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> KovaServerLists::TakeDeviceNameCopies()
{
    const std::lock_guard<std::mutex> guard(deviceCopiesMutex_);
    std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> taken = std::move(deviceNameCopies_);
    deviceNameCopies_.clear();
    if (deviceCopiesWriteCount_ != devices->writeCount() || taken.size() != static_cast<size_t>(devices->count())) {
        taken.clear();
    }
    return taken;
}

// Both ends are read under one lock, so they belong to the same update; no value is given until
// the range is marked valid.
std::optional<std::pair<kova::TDateTime, kova::TDateTime>> KovaServerLists::GetRecordingRange() const
{
    std::lock_guard<std::mutex> lock(rangeMutex_);
    if (!recordingRangeValid_) {
        return std::nullopt;
    }
    return std::make_pair(recordingRangeFirst_, recordingRangeLast_);
}

std::optional<kova_server::DeviceRange> KovaServerLists::GetDeviceRecordingRange(int deviceId) const
{
    std::lock_guard<std::mutex> lock(rangeMutex_);
    const auto found = deviceRanges_.find(deviceId);
    if (found == deviceRanges_.end()) {
        // An unknown device gives no value, which keeps it apart from a device with a stored
        // range.
        return std::nullopt;
    }
    return found->second;
}

// The copy is made before the lock is released, so host and port come from the same state.
database::config::Options KovaServerLists::GetDatabaseOptions() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseOptions_;
}

bool KovaServerLists::GetDatabaseStatus() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseStatus_.connected;
}

database::config::Notification KovaServerLists::GetDatabaseNotification() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseNotification_;
}

std::string KovaServerLists::GetSystemStatusText() const
{
    std::lock_guard<std::mutex> lock(systemStatusMutex_);
    return systemStatus_;
}

// This text and those below share textMutex_, but each call locks it anew: two calls in a row may
// see values from before and after an update.
std::string KovaServerLists::GetClientConnectionsText() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return clientConnectionsText_;
}

kova_server::ServerMessage KovaServerLists::GetServerMessage() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return serverMessage_;
}

std::string KovaServerLists::GetLastErrorText() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return lastErrorText_;
}

std::string KovaServerLists::GetServerVersion() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return serverVersion_;
}

std::string KovaServerLists::GetGreetingId() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return greetingId_;
}

kova::StringList KovaServerLists::GetTextItems() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return textItems_;
}

}  // namespace vms_common::kova_core_client
