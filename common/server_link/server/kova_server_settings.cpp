// The server-wide settings reply, the external-database replies, the analytics display settings and the
// client-handler-ready reply of a recording-server session.
#include <exception>

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/kova_settings.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

using details::itemText;
using details::itemValue;

namespace {

// The parameter each field of the server settings reply sets.
param::TKVParam* settingsParameterOf(kova_core::TKovaSettings& settings, uint32_t field)
{
    switch (field) {
    case 0x40010013:
        return settings.KovaDescription;
    case 0x40010014:
        return settings.KovaTitle;
    case 0x40010015:
        return settings.KovaVersion;
    case 0x4001001F:
        return settings.DaysToStoreMatches;
    case 0x40010027:
        return settings.TranscodingQuality;
    case 0x4001004C:
        return settings.PlavikAvailableCountries;
    case 0x40010030:
        return settings.PlavikInstalledCountries;
    case 0x40010032:
        return settings.ManagementServerAddress;
    case 0x400102DA:
        return settings.ManagementServerPort;
    case 0x400102DB:
        return settings.ManagementServerUsername;
    case 0x400102DC:
        return settings.ManagementServerPassword;
    case 0x4001003E:
        return settings.DaysToStorePOSMessages;
    case 0x4011000B:
        return settings.UniqueId;
    case 0x400102AB:
        return settings.PersonExpirationDate;
    case 0x400102B8:
        return settings.PlaybackLimit;
    case 0x400102BA:
        return settings.MinimumStorageEnabled;
    case 0x400102BB:
        return settings.MinimumStorage;
    case 0x400102BC:
        return settings.MinimumStorageThreshold;
    case 0x400102C1:
        return settings.VideoTagStartOffset;
    case 0x400102DD:
        return settings.PostEventVideoTag;
    case 0x400102DE:
        return settings.VideoTagMaxStorage;
    case 0x400102D2:
        return settings.ClipsRetentionSize;
    case 0x400102D1:
        return settings.ClipsRetentionTime;
    case 0x400102D4:
        return settings.FailoverStorePath;
    case 0x400102D5:
        return settings.FailoverOsUsername;
    case 0x400102D6:
        return settings.FailoverOsPassword;
    case 0x400102D7:
        return settings.ExternalDBRetentionTime;
    case 0x400102D8:
        return settings.DorskSupport;
    case 0x400102D9:
        return settings.EdgeTempPath;
    default:
        return nullptr;
    }
}

template <typename Record>
Record settingsReadRecord(const network::TNVPacket& packet, Record record)
{
    marshalling::nvpacket::Deserializer reader(packet);
    marshalling::ObjectWrapper<Record> wrapper(record);
    reader.visit(wrapper);
    return record;
}

}  // namespace

void KovaServerDispatch::ProcessServerSettings(network::TNVPacket& packet)
{
    session_.serverSettingsFlag = false;
    session_.Lists().settings->lockWrite();
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x400102C8) {
            uint8_t flag = 0;
            if (details::itemFirstByte(item, flag)) {
                session_.serverSettingsFlag = flag != 0;
            }
        } else if (param::TKVParam* parameter = settingsParameterOf(*session_.Lists().settings, item.id)) {
            parameter->setText(itemText(item));
        }
    }
    session_.Lists().settings->unlockWrite();

    session_.Lists().settings->lockRead();
    const std::string managementAddress = session_.Lists().settings->ManagementServerAddress->getText();
    const uint64_t newId = kova::strToUInt64Def(session_.Lists().settings->UniqueId->getText(), 0);
    const std::string version = session_.Lists().settings->KovaVersion->getText();
    session_.Lists().settings->unlockRead();

    // The first settings announce the server, once its id and its devices' ids are stored: whoever takes
    // the announcement may look the session up by that id.
    const bool firstSettings = session_.serverId.load() == 0;
    session_.serverId = newId;

    const std::string host = session_.Host();
    const bool master = network::isOwnHost(managementAddress) || managementAddress == host;
    session_.isMaster = master;
    logger::Logger::instance().debugf("Server '%s' with management-address '%s' isMaster '%s'", host.c_str(),
                                      managementAddress.c_str(), master ? "true" : "false");

    // A change of the records: readers take the list's lock shared.
    session_.Lists().devices->lock();
    for (int32_t i = 0; i < session_.Lists().devices->count(); ++i) {
        session_.Lists().devices->get(i)->serverId = newId;
    }
    session_.Lists().devices->unlock();
    if (firstSettings) {
        postObject(kObjectServerOk, std::make_shared<status::Status>(std::to_string(newId), status::kStatusServerOk,
                                                                     status::kServerConnectionStatusType));
    }

    logger::Logger::instance().debugf("%s server version %s", "ProcessServerSettings", version.c_str());
    const std::string major = version.substr(0, version.find('.'));
    if (kova::strToIntDef(major, 0) > 1) {
        session_.versionOk = true;
    } else {
        session_.versionOk = false;
        session_.connection_->RefuseForVersion();
        session_.Lists().devices->lock();
        session_.Lists().devices->clear();
        session_.Lists().devices->unlock();
        {
            kova::TWriteLocker writer(*session_.Lists().profiles->lock);
            session_.Lists().profiles->Clear();
        }
        {
            std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
            session_.Lists().lastErrorText_.clear();
        }
        postMessage(kPostLoginRefused, reinterpret_cast<uint64_t>(&session_), static_cast<uint64_t>(int64_t{-3}));
    }
    session_.NotifyState(4);
}

void KovaServerDispatch::ProcessDatabaseOptions(network::TNVPacket& packet)
{
    database::config::Options defaults;
    defaults.host = "127.0.0.1";
    defaults.port = 5432;
    const database::config::Options options = settingsReadRecord(packet, defaults);
    {
        std::lock_guard<std::mutex> lock(session_.Lists().databaseMutex_);
        session_.Lists().databaseOptions_ = options;
    }
    if (session_.Callbacks().onStateChanged) {
        session_.Callbacks().onStateChanged(&session_, 29);
    } else {
        postMessage(kPostDatabaseOptions, reinterpret_cast<uint64_t>(&session_), 0);
    }
}

void KovaServerDispatch::ProcessDatabaseNotification(network::TNVPacket& packet)
{
    const database::config::Notification notification = settingsReadRecord(packet, database::config::Notification());
    {
        std::lock_guard<std::mutex> lock(session_.Lists().databaseMutex_);
        session_.Lists().databaseNotification_ = notification;
    }
    if (session_.Callbacks().onStateChanged) {
        session_.Callbacks().onStateChanged(&session_, 31);
    } else {
        postMessage(kPostDatabaseNotification, reinterpret_cast<uint64_t>(&session_), 0);
    }
}

void KovaServerDispatch::ProcessDatabaseStatus(network::TNVPacket& packet)
{
    const database::config::Status status = settingsReadRecord(packet, database::config::Status());
    {
        std::lock_guard<std::mutex> lock(session_.Lists().databaseMutex_);
        session_.Lists().databaseStatus_ = status;
    }
    if (session_.Callbacks().onStateChanged) {
        session_.Callbacks().onStateChanged(&session_, 30);
    } else {
        postMessage(kPostDatabaseStatus, reinterpret_cast<uint64_t>(&session_), 0);
    }
}

void KovaServerDispatch::ProcessProcessSettingsDisplay(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    // An unreadable reply changes no profile and reaches no handler; the page that asked is told.
    const auto unreadable = [this](const char* why, size_t count) {
        logger::Logger::instance().warningf("%s: reply from %s with %zu items ignored: %s",
                                            "ProcessProcessSettingsDisplay", session_.Host().c_str(), count, why);
        auto display = std::make_shared<ProcessSettingsDisplayObject>();
        display->server = &session_;
        postObject(kObjectProcessSettingsDisplay, display);
    };
    if (items.size() < 2) {
        unreadable("a device and its settings text expected", items.size());
        return;
    }
    try {
        const auto deviceId = static_cast<int32_t>(itemValue(items[0]));
        auto display = std::make_shared<ProcessSettingsDisplayObject>();
        display->server = &session_;
        display->settings = std::make_shared<kova_core::TProcessSettings>();
        kova_core::TProcessSettings& received = *display->settings;
        received.setProcessId(static_cast<uint32_t>(deviceId));
        received.setCameraType(session_.Lists().GetCameraBrand(deviceId));
        if (received.readText(itemText(items[1])) == 0) {
            unreadable("its text names no setting", items.size());
            return;
        }
        const network::NVItem* profileItem = details::firstItemOf(packet, 0x40110001);
        const auto profileId = static_cast<int32_t>(profileItem ? itemValue(*profileItem) : 0);
        received.setProfileId(static_cast<uint32_t>(profileId));
        {
            kova::TWriteLocker writer(*session_.Lists().profiles->lock);
            if (kova_core::TProfile* profile = session_.Lists().profiles->findProfile(profileId)) {
                if (kova_core::TProcessSettings* existing = profile->findSettings(static_cast<uint32_t>(deviceId))) {
                    existing->assign(received);
                } else {
                    profile->addSettings(received);
                }
            }
        }
        session_.forEachHandler([&](IKovaServerPtrMessageHandler& handler) {
            handler.handleProcessSettings(&session_, deviceId, display->settings.get());
        });
        postObject(kObjectProcessSettingsDisplay, display);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("ProcessProcessSettingsDisplay",
                                               vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void KovaServerDispatch::ProcessClientHandlerReady(network::TNVPacket& /*packet*/)
{
    session_.clientHandlerReady = true;
    session_.clientHandlerPending_ = false;
    session_.NotifyState(27);
    {
        Info entry(0);
        entry.cmd("ProcessClientHandlerReady").add("serverId", session_.serverId.load()).add("host", session_.Host());
    }
    session_.forEachHandler(
        [this](IKovaServerPtrMessageHandler& handler) { handler.handleServerConnectionReady(&session_); });
    if (session_.Callbacks().onClientHandlerReady) {
        session_.Callbacks().onClientHandlerReady(&session_);
    }
}

}  // namespace vms_common::kova_core_client
