#include "client/app/player/vexor_player_ctrl.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/mainwindow/bar/player_bar_view.h"
#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/platform/platform_files.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

using vms_common::kova_core_client::LocalStorageCtrl;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

// The live mode reloads its playback range (the dispatcher's code 42).
constexpr int kPlayerReloadMessage = 42;
// The configuration kinds an export replaces.
constexpr int kPlayerLayoutConfigs = 1;
constexpr int kPlayerDeviceConfigs = 3;
// An export's on-screen-message document holds a few messages.
constexpr size_t kPlayerOsmFileLimit = 16 * 1024 * 1024;

// The rights of the player's operator: each a section holding the one key "id" with an empty value.
constexpr const char* kPlayerRightSections[] = {"Live",
                                                "Close",
                                                "PTZControl",
                                                "ExportImageControl",
                                                "ExportControl",
                                                "TreeviewLayouts",
                                                "TreeviewCameras",
                                                "AudioControl",
                                                "PlaybackControl",
                                                "ExportPathSelection"};

// Holds a device list's shared lock for a scope.
class PlayerSharedListLock {
public:
    explicit PlayerSharedListLock(TDeviceSettingsList& list) : list_(list) { list_.lockShared(); }
    ~PlayerSharedListLock() { list_.unlockShared(); }
    PlayerSharedListLock(const PlayerSharedListLock&) = delete;
    PlayerSharedListLock& operator=(const PlayerSharedListLock&) = delete;

private:
    TDeviceSettingsList& list_;
};

std::string playerText(const vms_common::param::TKVParam* param)
{
    return param != nullptr ? param->getText() : std::string();
}

}  // namespace

struct VexorPlayerCtrl::PlayerReadExport {
    uint64_t serial = 0;  // of its opening
    std::string location;
    LocalStorageCtrl::LoadOutcome outcome = LocalStorageCtrl::LoadOutcome::failed;
    std::map<int32_t, std::unique_ptr<vms_common::graphics::TVideoDataStream>> thumbnails;
    std::string osm;  // decrypted
};

std::string findPlayerExportFolder(const std::string& dataFolder)
{
    const QDir data(QString::fromStdString(dataFolder));
    if (!data.exists()) {
        return {};
    }
    const QStringList found =
        data.entryList(QStringList{QStringLiteral("Export_*_*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return found.isEmpty() ? std::string() : found.front().toStdString();
}

VexorPlayerCtrl::VexorPlayerCtrl()
    : bar_(std::make_unique<PlayerBarView>()), store_(std::make_unique<LocalStorageCtrl>()),
      readSignal_(std::make_unique<PlayerExportReadSignal>())
{
    QObject::connect(
        readSignal_.get(), &PlayerExportReadSignal::read, readSignal_.get(), [this] { takeReadExport(); },
        Qt::QueuedConnection);
}

VexorPlayerCtrl::~VexorPlayerCtrl()
{
    onOsmSettings = nullptr;
    onDevices = nullptr;
    onOpenEnded = nullptr;
    onReload = nullptr;
    onPlaybackTime = nullptr;
    if (bar_) {
        bar_->onPlaybackLocationChanged = nullptr;
    }
    rights_.reset();
    store_.reset();
    bar_.reset();
}

ConfigCtrlRegistry& VexorPlayerCtrl::configRegistry()
{
    return registry != nullptr ? *registry : ConfigCtrlRegistry::instance();
}

std::vector<std::string> VexorPlayerCtrl::programArguments() const
{
    if (!arguments.empty()) {
        return arguments;
    }
    std::vector<std::string> given;
    for (const QString& argument : QCoreApplication::arguments()) {
        given.push_back(argument.toStdString());
    }
    return given;
}

void VexorPlayerCtrl::setPlayerUser()
{
    kova::TIniFile ini(nullptr, false);
    for (const char* section : kPlayerRightSections) {
        ini.writeString(section, "id", "");
    }
    rightsText_ = ini.getText();
    rights_ = std::make_unique<OperatorRights>(rightsText_, "", 1);
    const std::string emptyCredential = crypto::encrypt("").value_or("");
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host.clear();
        record.port = 0;
        record.userId.clear();
        record.userName = kPlayerUserName;
        record.credential = emptyCredential;
        record.loginKind = 0;
        record.isAdmin = false;
        record.foreignKey.clear();
        record.oldPasswords.clear();
        record.token.clear();
    });
}

void VexorPlayerCtrl::init()
{
    setPlayerUser();
    bar_->onPlaybackLocationChanged = [this] { openExport(); };
    const std::vector<std::string> given = programArguments();
    const std::string prefix = kExportPathArgument;
    for (size_t index = 1; index < given.size(); ++index) {
        if (given[index].compare(0, prefix.size(), prefix) == 0) {
            bar_->setPlaybackLocation(QString::fromStdString(given[index].substr(prefix.size())));
            openExport();
        }
    }
    if (!bar_->playbackLocation().isEmpty() || given.empty()) {
        return;
    }
    // The program's own path as it was started: a bundle's "Program/VexorPlayer" may be a link to the
    // installed client, whose real folder has no "Data/" beside it.
    const QString programFolder = QFileInfo(QString::fromStdString(given.front())).absolutePath();
    const QString parent = QFileInfo(programFolder).absolutePath();
    const std::string data = (parent + QStringLiteral("/Data/")).toStdString();
    const std::string found = findPlayerExportFolder(data);
    if (found.empty()) {
        vms_common::logger::Logger::instance().infof("%s: no export folder in %s", "VexorPlayerCtrl::init",
                                                     data.c_str());
        return;
    }
    bar_->setPlaybackLocation(QString::fromStdString(data + found));
    openExport();
}

void VexorPlayerCtrl::openExport()
{
    const std::string location = bar_->playbackLocation().toStdString();
    if (location.empty()) {
        return;
    }
    if (onReload) {
        onReload();
    }
    ConfigCtrlRegistry& configs = configRegistry();
    configs.clear(kPlayerDeviceConfigs);
    configs.clear(kPlayerLayoutConfigs);
    bar_->setStatusText(QString());
    // The export is outside input of any size: it is read on the store's worker, and the UI thread only
    // takes over what was read. A later opening supersedes one still being read.
    const uint64_t serial = ++openSerial_;
    LocalStorageCtrl* store = store_.get();
    PlayerExportReadSignal* readSignal = readSignal_.get();
    store->loadStoreLater(location + "/Settings/Devices/", location + "/Store/",
                          [this, store, readSignal, serial, location](LocalStorageCtrl::LoadOutcome outcome) {
                              auto read = std::make_shared<PlayerReadExport>();
                              read->serial = serial;
                              read->location = location;
                              read->outcome = outcome;
                              if (outcome == LocalStorageCtrl::LoadOutcome::loaded) {
                                  readExportExtras(*store, location, *read);
                              }
                              {
                                  const std::lock_guard<std::mutex> lock(readMutex_);
                                  readExport_ = std::move(read);
                              }
                              // Queued to the UI thread; the signal's object goes only after the worker ended.
                              emit readSignal->read();
                          });
}

void VexorPlayerCtrl::takeReadExport()
{
    std::shared_ptr<PlayerReadExport> read;
    {
        const std::lock_guard<std::mutex> lock(readMutex_);
        read = std::move(readExport_);
    }
    if (read) {
        finishOpenExport(*read);
    }
}

void VexorPlayerCtrl::readExportExtras(LocalStorageCtrl& store, const std::string& location, PlayerReadExport& read)
{
    std::vector<int32_t> ids;
    {
        PlayerSharedListLock reader(store.deviceList());
        for (int32_t index = 0; index < store.deviceList().count(); ++index) {
            const vms_common::kova_core::TDeviceSettings* device = store.deviceList().get(index);
            if (device != nullptr && device->id != nullptr) {
                ids.push_back(device->id->getInteger());
            }
        }
    }
    // The snapshots read the store; taken outside the list's lock.
    for (const int32_t id : ids) {
        if (std::unique_ptr<vms_common::graphics::TVideoDataStream> jpeg = store.deviceSnapshot(id)) {
            read.thumbnails[id] = std::move(jpeg);
        }
    }
    // The export writes its settings with the site's key set, so that another installation reads them. The
    // bundle is outside input: only a regular file of a plausible size is read.
    std::string osm;
    const std::string osmFile = location + "/Settings/osm.xml";
    if (kova::FileExists(osmFile)) {
        if (const int error = vexor::platform::readReceivedFile(osmFile, kPlayerOsmFileLimit, osm)) {
            vms_common::logger::Logger::instance().errorf("%s: %s is refused: %s", "VexorPlayerCtrl::openExport",
                                                          osmFile.c_str(),
                                                          vexor::platform::receivedFileRefusal(error).c_str());
        }
    }
    read.osm = osm.empty() ? std::string() : crypto::decrypt(osm, crypto::KeySet::site);
}

void VexorPlayerCtrl::finishOpenExport(PlayerReadExport& read)
{
    if (read.serial != openSerial_) {
        return;
    }
    const std::string& location = read.location;
    if (read.outcome == LocalStorageCtrl::LoadOutcome::failed) {
        // The store logged why; nothing of the export is shown.
        notifyOpenEnded();
        return;
    }
    if (read.outcome == LocalStorageCtrl::LoadOutcome::tooManyDevices) {
        bar_->setStatusText(QCoreApplication::translate("VexorPlayerCtrl",
                                                        "Not opened: the folder holds more than %1 cameras, more "
                                                        "than an export holds")
                                .arg(LocalStorageCtrl::kMaxDevices));
        vms_common::logger::Logger::instance().errorf("%s: the export %s is refused: more than %d devices",
                                                      "VexorPlayerCtrl::openExport", location.c_str(),
                                                      LocalStorageCtrl::kMaxDevices);
        notifyOpenEnded();
        return;
    }
    if (store_->deviceCount() <= 0) {
        vms_common::logger::Logger::instance().infof("%s: no devices in the export %s", "VexorPlayerCtrl::openExport",
                                                     location.c_str());
        notifyOpenEnded();
        return;
    }
    TDeviceSettingsList& devices = store_->deviceList();
    std::vector<QBaseConfigCtrl::Record> records;
    {
        PlayerSharedListLock reader(devices);
        for (int32_t index = 0; index < devices.count(); ++index) {
            const vms_common::kova_core::TDeviceSettings* device = devices.get(index);
            if (device == nullptr) {
                continue;
            }
            auto record = std::make_shared<vms_common::config::DeviceConfig>();
            record->uid.value = playerText(device->CameraUid);
            record->name.value = device->getDisplayName();
            record->serverId.value = device->serverId;
            record->deviceId.value = device->id != nullptr ? device->id->getInteger() : 0;
            record->ipAddress.value = playerText(device->CameraAddress);
            record->locationName.value = playerText(device->LocationName);
            record->driver.value = playerText(device->CameraType);
            const auto thumbnail = read.thumbnails.find(record->deviceId.value);
            if (thumbnail != read.thumbnails.end()) {
                record->thumbnail.value.write(thumbnail->second->memory(), static_cast<int>(thumbnail->second->size()));
            }
            records.push_back(record);
        }
    }
    configRegistry().setConfigs(kPlayerDeviceConfigs, records);
    postMessage(kPlayerReloadMessage, 0, 0);
    if (onOsmSettings) {
        onOsmSettings(read.osm);
    }
    if (onDevices) {
        onDevices(devices);
    }
    if (onPlaybackTime) {
        onPlaybackTime(store_->earliestStart());
    }
    notifyOpenEnded();
}

void VexorPlayerCtrl::notifyOpenEnded()
{
    if (onOpenEnded) {
        onOpenEnded();
    }
}

void VexorPlayerCtrl::stop()
{
    if (bar_) {
        bar_->setParent(nullptr);
    }
}
