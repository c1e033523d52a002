// The lists and records a recording server reports to its session: devices, I/O modules, intercoms,
// profiles with their analytics settings, the server-wide settings, macros, matches and more, each under
// its own lock. The session's reply handlers fill them and post the change; the UI thread reads a list
// under its lock after the post.
//
//   KovaServerLists& lists = session.Lists();
//   lists.devices->lockShared();
//   ... lists.devices->findById(4) ...
//   lists.devices->unlockShared();
//   const std::string name = lists.GetDeviceName(4);   // takes the lock itself
//
// Locks: each list has its own lock, taken one at a time (the server-wide settings have theirs); the
// accessors take the locks they need and release them before they return.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/strings/string_list.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/features/feature_name_set.h"
#include "common/server_link/server/kova_server_records.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {
class TDeviceSettings;
class TKovaSettings;
class TCalendar;
class TProfileList;
class TtsDatabaseImage;
class TFtpSettings;
class AdamIOSettingsList;
class IntercomSettingsList;
class TMacro;
class TKovaMatch;
class TDeviceDescription;
class TProcessStatistics;
}  // namespace vms_common::kova_core
namespace vms_common::pos {
class TPOSSettings;
}

namespace vms_common::kova_core_client {

class IDeviceSettingsTarget;
class TDeviceSettingsList;

class KovaServerLists {
public:
    // Copies of the device list's records in its order, with each record's display name, for the merged
    // list of all servers.
    struct DeviceCopies {
        std::vector<std::unique_ptr<kova_core::TDeviceSettings>> records;
        std::vector<std::string> displayNames;
    };
    // The names of the device list's records in its order, as ServerSessionList's name lists hold them
    // (the server's id left to the reader).
    using DeviceNames = std::vector<kova_core_types::TDeviceNameLookup>;

    KovaServerLists();
    ~KovaServerLists();
    KovaServerLists(const KovaServerLists&) = delete;
    KovaServerLists& operator=(const KovaServerLists&) = delete;

    // ---- lookups (each under the list's lock)

    std::string GetDeviceName(int deviceId) const;
    std::string GetIoDeviceName(int moduleId) const;
    bool HasDevice(int deviceId) const;
    uint32_t GetCameraBrand(int deviceId) const;
    // The device's settings, then those of its analytics process in the active profile.
    void ApplyDeviceSettings(int deviceId, IDeviceSettingsTarget& viewer) const;
    int GetIoDeviceCount() const;
    int GetIntercomCount() const;
    bool HasMivelDevice() const;
    // Distinct "CameraAddress" texts.
    int GetCameraCount() const;
    void DropOldestDeviceImage(int deviceId);

    // ---- the server's texts, status and ranges (each under its lock)

    std::optional<std::pair<kova::TDateTime, kova::TDateTime>> GetRecordingRange() const;
    std::optional<kova_server::DeviceRange> GetDeviceRecordingRange(int deviceId) const;
    database::config::Options GetDatabaseOptions() const;
    bool GetDatabaseStatus() const;
    database::config::Notification GetDatabaseNotification() const;
    std::string GetSystemStatusText() const;
    std::string GetClientConnectionsText() const;
    kova_server::ServerMessage GetServerMessage() const;
    std::string GetLastErrorText() const;
    std::string GetServerVersion() const;
    std::string GetGreetingId() const;
    kova::StringList GetTextItems() const;

    // Copies of `devices`' records in its order, made beside them when the list arrived, for the merged
    // list of all servers; empty when a writer took the list's lock since (they may differ then) or when
    // taken already. Call it under the list's shared lock.
    DeviceCopies TakeDeviceCopies();
    // The names of `devices`' records, read beside them when the list arrived; null when a writer took the
    // list's lock since (they may differ then). Call it under the list's shared lock.
    std::shared_ptr<const DeviceNames> ReceivedDeviceNames();
    // ReceivedDeviceNames' names once more, each made on its own beside the records for the first name
    // list filled from them; empty when a writer took the list's lock since or when taken already. Call it
    // under the list's shared lock.
    std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> TakeDeviceNameCopies();

    // ---- the lists and records

    const std::unique_ptr<kova_core::TKovaSettings> settings;
    const std::unique_ptr<kova_core::TFtpSettings> ftpSettings;
    const std::unique_ptr<TDeviceSettingsList> devices;
    const std::unique_ptr<kova_core::AdamIOSettingsList> ioDevices;
    const std::shared_ptr<kova_core::TProfileList> profiles;
    const std::unique_ptr<kova_core::TCalendar> calendar;
    const std::unique_ptr<kova_core::TtsDatabaseImage> serverImage;
    const std::unique_ptr<kova_core::TtsDatabaseImage> mapImage;
    const std::unique_ptr<kova_core::IntercomSettingsList> intercoms;
    // Features the server announced (message 0x40040011).
    kova::TSafeStringSet serverFeatures;
    // The server's macros (owning), rebuilt by 0x4001019F and changed one by one by 0x400101A1.
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TMacro*>> macros;
    // Licence-plate matches, newest first (owning); at most 1000 after each single insertion.
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TKovaMatch*>> matches;
    // Devices the server's discovery found (owning).
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TDeviceDescription*>> discoveredDevices;
    // Texts of 0x40010259 (deciphered), under their own lock.
    const std::unique_ptr<kova::TSharedSafeTypedList<std::string*>> textList;
    // The POS link and fuel pumps (0x4001029E), replaced whole per reply under the record's write lock.
    const std::unique_ptr<pos::TPOSSettings> posSettings;
    // Process statistics, under processStatisticsMutex; the records belong to processStatisticsPool.
    std::mutex processStatisticsMutex;
    std::vector<kova_core::TProcessStatistics*> processStatistics;

private:
    // The reply handlers and the connection's steps write the records.
    friend class KovaServerConnection;
    friend class KovaServerDispatch;

    // Texts of the connection and the server. Guarded by textMutex_.
    mutable std::mutex textMutex_;
    std::string lastErrorText_;
    std::string serverVersion_;
    std::string greetingId_;
    kova::StringList textItems_;
    std::string clientConnectionsText_;
    kova_server::ServerMessage serverMessage_;

    mutable std::mutex systemStatusMutex_;
    std::string systemStatus_;  // Guarded by systemStatusMutex_.

    mutable std::mutex rangeMutex_;
    // Guarded by rangeMutex_.
    kova::TDateTime recordingRangeFirst_;
    kova::TDateTime recordingRangeLast_;
    bool recordingRangeValid_ = false;
    std::map<int32_t, kova_server::DeviceRange> deviceRanges_;

    mutable std::mutex databaseMutex_;
    // Guarded by databaseMutex_.
    database::config::Options databaseOptions_;
    database::config::Status databaseStatus_;
    database::config::Notification databaseNotification_;

    // TakeDeviceCopies' copies, ReceivedDeviceNames' names, TakeDeviceNameCopies' entries and the list's
    // write count they were made under; guarded by deviceCopiesMutex_ (the list's shared lock lets several
    // readers in at once).
    DeviceCopies deviceCopies_;
    std::shared_ptr<const DeviceNames> deviceNames_;
    std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> deviceNameCopies_;
    uint64_t deviceCopiesWriteCount_ = 0;
    std::mutex deviceCopiesMutex_;

    // Every statistics record ever made (guarded by processStatisticsMutex) and the free ones among them.
    std::vector<std::unique_ptr<kova_core::TProcessStatistics>> processStatisticsPool;
    std::vector<kova_core::TProcessStatistics*> processStatisticsFree_;
};

}  // namespace vms_common::kova_core_client
