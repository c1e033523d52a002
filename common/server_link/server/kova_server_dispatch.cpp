// The routing of received packets to their handlers, the stream step, subscriptions, signals, state
// notifications and the small replies of a recording-server session.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media/tags/video_tag.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/messages/server_response.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/server/timeline_posts.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

using details::firstItemOf;
using details::itemText;
using details::itemValue;
using details::lastItemOf;

namespace {

uint64_t dispatchSessionValue(const TKovaServer* session)
{
    return reinterpret_cast<uint64_t>(session);
}

// A reply that lacks the items its handler reads by position changes nothing.
void dispatchLogShortReply(const char* handler, const std::string& host, size_t items)
{
    logger::Logger::instance().debugf("%s: reply from %s with %zu items ignored", handler, host.c_str(), items);
}

int32_t dispatchRotation(uint32_t value)
{
    return static_cast<int32_t>(value % 360u);
}

float dispatchFloatBits(const network::NVItem& item)
{
    float value = 0;
    if (item.data != nullptr && item.size >= 4) {
        std::memcpy(&value, item.data, 4);
    }
    return value;
}

}  // namespace

// The received commands and their handlers, sorted by command for a binary search.
struct TKovaServer::Handlers {
    struct Entry {
        uint32_t command;
        Handler handler;
        const char* log;  // debug line "... from: %s" written before the handler, or null
    };

    static const Entry* find(uint32_t command)
    {
        static const Entry table[] = {
            {0x4001000E, &TKovaServer::ProcessCalendar, "Receiving calendar from: %s"},
            {0x4001000F, &TKovaServer::ProcessActiveProfile, nullptr},
            {0x40010010, &TKovaServer::ProcessExportDataSize, "Receiving export datasize from: %s"},
            {0x40010011, &TKovaServer::ProcessExportRange, "Receiving export date time range from: %s"},
            {0x40010012, &TKovaServer::ProcessServerSettings, "Receiving server settings from: %s"},
            {0x4001001D, &TKovaServer::ProcessNewMatch, nullptr},
            {0x40010028, &TKovaServer::ProcessDatabaseImage, nullptr},
            {0x4001002A, &TKovaServer::ProcessDiscoveredDevices, nullptr},
            {0x40010031, &TKovaServer::ProcessDeviceImageNumbers, nullptr},
            {0x4001003B, &TKovaServer::ProcessServerFlag, nullptr},
            {0x40010040, &TKovaServer::ProcessSignal, nullptr},
            {0x40010041, &TKovaServer::ProcessSignal, nullptr},
            {0x400100C9, &TKovaServer::ProcessServerValue, nullptr},
            {0x40010135, &TKovaServer::ProcessDeviceList, "Receiving device list from: %s"},
            {0x40010136, &TKovaServer::ProcessRecordingRange, nullptr},
            {0x40010138, &TKovaServer::ProcessProfileList, "Receiving profile list from: %s"},
            {0x4001013A, &TKovaServer::ProcessProcessSettings, nullptr},
            {0x4001013C, &TKovaServer::ProcessProcessSettingsDisplay, nullptr},
            {0x4001013D, &TKovaServer::ProcessIoDeviceList, "Receiving IODevice list from: %s"},
            {0x4001013E, &TKovaServer::ProcessDeviceRange, nullptr},
            {0x4001013F, &TKovaServer::ProcessProcessSettingsCombined, nullptr},
            {0x40010140, &TKovaServer::ProcessDeviceRanges, nullptr},
            {0x4001019F, &TKovaServer::ProcessMacroList, nullptr},
            {0x400101A1, &TKovaServer::ProcessMacro, nullptr},
            {0x40010226, &TKovaServer::ProcessProcessStatistics, nullptr},
            {0x40010259, &TKovaServer::ProcessTextList, nullptr},
            {0x4001028C, &TKovaServer::ProcessStandaloneImage, nullptr},
            {0x4001028D, &TKovaServer::ProcessMatchList, nullptr},
            {0x40010290, &TKovaServer::ProcessMapImage, nullptr},
            {0x4001029E, &TKovaServer::ProcessPosSettings, nullptr},
            {0x4001029F, &TKovaServer::ProcessFtpSettings, nullptr},
            {0x400102A2, &TKovaServer::ProcessDeviceUpdate, nullptr},
            {0x400102AD, &TKovaServer::ProcessClientHandlerReady, nullptr},
            {0x400102B4, &TKovaServer::ProcessTextObject, nullptr},
            {0x400102BF, &TKovaServer::ProcessVideoTag, nullptr},
            {0x400102C0, &TKovaServer::ProcessVideoTagProgress, nullptr},
            {0x400102C4, &TKovaServer::ProcessIntercomList, nullptr},
            {0x400102C6, &TKovaServer::ProcessEventText, nullptr},
            {0x400102CC, &TKovaServer::ProcessServerImage, nullptr},
            {0x400102D0, &TKovaServer::ProcessBinaryInfo, nullptr},
            {0x400102D1, &TKovaServer::ProcessBinaryInfo, nullptr},
            {0x400102DF, &TKovaServer::ProcessVideoTagReleased, nullptr},
            {0x400102E1, &TKovaServer::ProcessDateTimeRanges, nullptr},
            {0x40030119, &TKovaServer::ProcessImageReply, nullptr},
            {0x400302DA, &TKovaServer::ProcessDatabaseOptions, nullptr},
            {0x400302DB, &TKovaServer::ProcessDatabaseNotification, nullptr},
            {0x400302DC, &TKovaServer::ProcessDatabaseStatus, nullptr},
            {0x40040008, &TKovaServer::ProcessNotice, nullptr},
            {0x4004000F, &TKovaServer::ProcessServerResponse, nullptr},
            {0x40040011, &TKovaServer::ProcessServerFeatures, nullptr},
            {0x400E0004, &TKovaServer::ProcessClientConnections, nullptr},
            {0x40110073, &TKovaServer::ProcessSubscriptionOnly, nullptr},
            {0x40110132, &TKovaServer::ProcessSystemStatus, nullptr},
            {0x40110136, &TKovaServer::ProcessServerTexts, nullptr},
            {0x40110156, &TKovaServer::ProcessTimeline, nullptr},
            {0x4011015A, &TKovaServer::ProcessPtzPosition, nullptr},
            {0x4011015E, &TKovaServer::ProcessServerMessage, nullptr},
            {0x4011016C, &TKovaServer::ProcessDataBlocks, nullptr},
            {0x40110170, &TKovaServer::ProcessSubscriptionOnly, nullptr},
            {0x4011017B, &TKovaServer::ProcessPtzPositionText, nullptr},
        };
        const Entry* end = std::end(table);
        const Entry* found = std::lower_bound(std::begin(table), end, command,
                                              [](const Entry& entry, uint32_t id) { return entry.command < id; });
        return found != end && found->command == command ? found : nullptr;
    }
};

void TKovaServer::DispatchPacket(network::TNVPacket& packet)
{
    const uint32_t command = packet.commandId();
    const int32_t type = packet.commandType();
    const int32_t group = packet.commandGroup();
    const int32_t number = packet.commandNumber();
    switch (group) {
    case 1:
    case 3:
    case 0xE:
    case 0x11:
        if (const Handlers::Entry* entry = Handlers::find(command)) {
            if (entry->log != nullptr) {
                logger::Logger::instance().debugf(entry->log, hostForLog().c_str());
            }
            (this->*entry->handler)(packet);
        }
        break;
    case 4:
        if (command >= 0x40040008 && command <= 0x40040015) {
            if (const Handlers::Entry* entry = Handlers::find(command)) {
                (this->*entry->handler)(packet);
            } else {
                DispatchSubscription(packet);
            }
        }
        break;
    case network::kHttpCommandGroup:
        ProcessHttpReply(packet);
        break;
    default:
        break;
    }
    if (type == 1 || (type == 4 && number >= 100 && number <= 199)) {
        ProcessSignalPacket(packet);
    }
    if (command == 0x400200CF) {
        ProcessServerNames(packet);
    }
}

void TKovaServer::ProcessStreamPacket(network::TNVPacket& packet)
{
    switch (packet.commandId()) {
    case 0x400200E0:
        NotifyState(28);
        break;
    case 0x400D012D:
        forEachHandler(
            [this, &packet](IKovaServerPtrMessageHandler& handler) { handler.handleImage(this, packet, 1); });
        break;
    case 0x40010137:
        forEachHandler(
            [this, &packet](IKovaServerPtrMessageHandler& handler) { handler.handleImage(this, packet, 2); });
        break;
    default:
        break;
    }
}

void TKovaServer::NotifyState(unsigned kind)
{
    static const std::pair<unsigned, int> codes[] = {
        {0, 3},   {1, 41},  {2, 4},   {3, 5},   {4, 24},  {5, 7},   {6, 12},  {7, 27},  {8, 26},
        {10, 29}, {11, 30}, {12, 32}, {14, 62}, {21, 66}, {23, 42}, {24, 43}, {25, 81},
    };
    for (const auto& [stateKind, code] : codes) {
        if (stateKind != kind) {
            continue;
        }
        uint64_t first = dispatchSessionValue(this);
        uint64_t second = 0;
        if (kind == 6) {
            kova::TReadLocker reader(*profiles->lock);
            second = static_cast<uint64_t>(static_cast<int64_t>(profiles->activeProfileId()));
        } else if (kind == 23 || kind == 24) {
            first = 0;
        }
        postMessage(code, first, second);
        break;
    }
    if (onStateChanged) {
        onStateChanged(this, static_cast<int>(kind));
    }
}

// ---- subscriptions and signals

void TKovaServer::Subscribe(uint32_t commandId, SubscriptionFunction function)
{
    std::lock_guard<std::mutex> lock(subscriptionsMutex_);
    subscriptions_[commandId] = std::move(function);
}

void TKovaServer::Unsubscribe(uint32_t commandId)
{
    SubscriptionFunction removed;
    {
        std::lock_guard<std::mutex> lock(subscriptionsMutex_);
        const auto found = subscriptions_.find(commandId);
        if (found == subscriptions_.end()) {
            return;
        }
        removed = std::move(found->second);
        subscriptions_.erase(found);
    }
}

void TKovaServer::DispatchSubscription(const network::TNVPacket& packet)
{
    std::lock_guard<std::mutex> lock(subscriptionsMutex_);
    const auto found = subscriptions_.find(packet.commandId());
    if (found != subscriptions_.end() && found->second) {
        found->second(packet);
    }
}

void TKovaServer::ProcessSignalPacket(const network::TNVPacket& packet)
{
    auto signal = std::make_unique<SignalViewer>();
    signal->readFrom(packet);
    if (onSignal) {
        onSignal(std::move(signal));
    }
}

// ---- small replies

void TKovaServer::ProcessCalendar(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessCalendar", hostForLog(), 0);
        return;
    }
    calendar->setCalendarIniText(itemText(packet.items()[0]));
    NotifyState(5);
}

void TKovaServer::ProcessActiveProfile(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessActiveProfile", hostForLog(), 0);
        return;
    }
    const auto id = static_cast<int32_t>(itemValue(packet.items()[0]));
    logger::Logger::instance().debugf("Receiving active profile id %d from: %s", id, hostForLog().c_str());
    {
        kova::TWriteLocker writer(*profiles->lock);
        profiles->setActiveProfileId(id);
    }
    NotifyState(6);
}

void TKovaServer::ProcessExportDataSize(network::TNVPacket& packet)
{
    uint64_t size = 0;
    if (packet.items().empty() || !details::itemEightBytes(packet.items()[0], size)) {
        dispatchLogShortReply("ProcessExportDataSize", hostForLog(), packet.items().size());
    } else {
        exportDataSize = size;
        postMessage(kPostExportDataSize, dispatchSessionValue(this), 0);
    }
    DispatchSubscription(packet);
}

void TKovaServer::ProcessExportRange(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    if (items.size() == 2) {
        double value = 0;
        if (items[0].id == 0x40010002 && details::itemEightBytes(items[0], value)) {
            exportRangeStart = value;
        }
        if (items[1].id == 0x40010002 && details::itemEightBytes(items[1], value)) {
            exportRangeEnd = value;
        }
    }
    postMessage(kPostExportRange, dispatchSessionValue(this), 0);
}

void TKovaServer::ProcessDeviceImageNumbers(network::TNVPacket& packet)
{
    uint32_t deviceId = 0;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x00110003) {
            deviceId = itemValue(item);
        } else if (item.id == 0x40010029) {
            postMessage(kPostDeviceImageNumber, dispatchSessionValue(this), deviceId);
        }
    }
}

void TKovaServer::ProcessServerFlag(network::TNVPacket& packet)
{
    uint8_t flag = 0;
    if (packet.items().empty() || !details::itemFirstByte(packet.items()[0], flag)) {
        dispatchLogShortReply("ProcessServerFlag", hostForLog(), packet.items().size());
        return;
    }
    serverFlag = flag;
    postMessage(kPostServerFlag, dispatchSessionValue(this), 0);
}

void TKovaServer::ProcessServerValue(network::TNVPacket& packet)
{
    if (const network::NVItem* item = firstItemOf(packet, 0x40110005)) {
        postMessage(kPostServerValue, serverId.load(), itemValue(*item));
    }
}

void TKovaServer::ProcessRecordingRange(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    double first = 0;
    double last = 0;
    if (items.size() != 2) {
        std::lock_guard<std::mutex> lock(rangeMutex_);
        recordingRangeValid_ = false;
    } else if (items[0].id == 0x40010002 && items[1].id == 0x40010002 && details::itemEightBytes(items[0], first) &&
               details::itemEightBytes(items[1], last)) {
        std::lock_guard<std::mutex> lock(rangeMutex_);
        recordingRangeFirst_ = kova::TDateTime(first);
        recordingRangeLast_ = kova::TDateTime(last);
        recordingRangeValid_ = true;
    }
    NotifyState(23);
}

void TKovaServer::ProcessStandaloneImage(network::TNVPacket& packet)
{
    auto image = std::make_shared<kova_core::TDatabaseImage>();
    for (const network::NVItem& item : packet.items()) {
        switch (item.id) {
        case 0x00090001:
            image->setJpegData(item.data, item.size);
            break;
        case 0x40010037:
            image->rotation = dispatchRotation(itemValue(item));
            break;
        case 0x40010038:
            image->numberA = static_cast<int32_t>(itemValue(item));
            break;
        case 0x40010258:
            image->secondNumber = static_cast<int32_t>(itemValue(item));
            break;
        default:
            break;
        }
    }
    postObject(kObjectImage, image);
}

void TKovaServer::ProcessMapImage(network::TNVPacket& packet)
{
    bool dataCame = false;
    {
        kova::TWriteLocker writer(mapImage->lock());
        for (const network::NVItem& item : packet.items()) {
            uint8_t flag = 0;
            switch (item.id) {
            case 0x00090001:
                mapImage->setJpegData(item.data, item.size);
                dataCame = true;
                break;
            case 0x4001001C:
                mapImage->rotation = dispatchRotation(itemValue(item));
                break;
            case 0x40010048:
                if (details::itemFirstByte(item, flag)) {
                    mapImage->flagA = flag != 0;
                }
                break;
            case 0x400102A5:
                if (details::itemFirstByte(item, flag)) {
                    mapImage->flagB = flag != 0;
                }
                break;
            default:
                break;
            }
        }
    }
    if (dataCame) {
        NotifyState(11);
    }
}

void TKovaServer::ProcessServerImage(network::TNVPacket& packet)
{
    kova::TWriteLocker writer(serverImage->lock());
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x00090001) {
            serverImage->setJpegData(item.data, item.size);
            postMessage(kPostServerImage, dispatchSessionValue(this), 0);
        } else if (item.id == 0x00110003) {
            serverImage->id = static_cast<int32_t>(itemValue(item));
        }
    }
}

void TKovaServer::ProcessFtpSettings(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessFtpSettings", hostForLog(), 0);
        return;
    }
    if (ftpSettings->loadFromText(itemText(packet.items()[0]))) {
        postMessage(kPostFtpSettings, dispatchSessionValue(this), 0);
    }
}

void TKovaServer::ProcessDeviceUpdate(network::TNVPacket& packet)
{
    const network::NVItem* idItem = lastItemOf(packet, 0x00110003);
    const network::NVItem* textItem = lastItemOf(packet, 0x40110014);
    if (idItem == nullptr || textItem == nullptr) {
        dispatchLogShortReply("ProcessDeviceUpdate", hostForLog(), packet.items().size());
        return;
    }
    const auto deviceId = static_cast<int32_t>(itemValue(*idItem));
    const std::optional<std::string> update = kova_core::decipherFromPeer(itemText(*textItem), "ProcessDeviceUpdate");
    if (!update) {
        return;
    }
    std::shared_ptr<kova_core::TDeviceSettings> copy;
    // Exclusively: the name accessors and the merged list's copies read the records under the shared lock.
    devices->lock();
    if (kova_core::TDeviceSettings* device = devices->findById(deviceId)) {
        device->fromColonList(*update);
        copy = std::make_shared<kova_core::TDeviceSettings>(*device);
    }
    devices->unlock();
    if (!copy) {
        return;
    }
    forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handleDeviceSettings(this, deviceId, copy.get()); });
    postObject(kObjectDeviceUpdate, copy);
}

void TKovaServer::ProcessTextObject(network::TNVPacket& packet)
{
    auto object = std::make_shared<ServerTextObject>();
    object->server = this;
    if (const network::NVItem* item = lastItemOf(packet, 0x40110014)) {
        object->text = itemText(*item);
    }
    postObject(kObjectText, object);
}

void TKovaServer::ProcessVideoTag(network::TNVPacket& packet)
{
    kova_storage::VideoTag tag;
    int32_t setAside = 0;
    for (const network::NVItem& item : packet.items()) {
        double time = 0;
        uint64_t wide = 0;
        switch (item.id) {
        case 0x40030183:
            if (details::itemEightBytes(item, wide)) {
                tag.id = wide;
            }
            break;
        case 0x40110005:
            tag.status = static_cast<int32_t>(itemValue(item));
            break;
        case network::kNVTextFieldId:
            tag.comment = itemText(item);
            break;
        case 0x4011000F:
            // The tag's title, as the lists show it; the record's second text keeps it for its log form.
            tag.title = itemText(item);
            tag.secondText = tag.title;
            break;
        case 0x401100F4:
            if (details::itemEightBytes(item, wide)) {
                tag.serverId = wide;
            }
            break;
        case 0x40110151:
            tag.deviceId = static_cast<int32_t>(itemValue(item));
            break;
        case 0x00110005:
            setAside = static_cast<int32_t>(itemValue(item));
            break;
        case 0x00110004:
            if (!details::itemEightBytes(item, time)) {
                break;
            }
            // Each date fills the first of start and end still empty, then the tagged moment: a date of 0
            // leaves its slot empty for the next one.
            if (tag.startTime.value() == 0) {
                tag.setStartTime(kova::TDateTime(time));
            } else if (tag.endTime.value() == 0) {
                tag.setEndTime(kova::TDateTime(time));
            } else {
                tag.setEventTime(kova::TDateTime(time));
            }
            break;
        default:
            break;
        }
    }
    forEachHandler([&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTag(this, tag, setAside); });
}

void TKovaServer::ProcessVideoTagProgress(network::TNVPacket& packet)
{
    if (!packet.items().empty() && packet.items()[0].id == 0x40110005) {
        const auto progress = static_cast<int32_t>(itemValue(packet.items()[0]));
        forEachHandler([&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTagProgress(this, progress); });
    }
}

void TKovaServer::ProcessVideoTagReleased(network::TNVPacket& packet)
{
    uint64_t tagId = 0;
    if (!packet.items().empty() && packet.items()[0].id == 0x40030183 &&
        details::itemEightBytes(packet.items()[0], tagId)) {
        forEachHandler([&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTagReleased(this, tagId); });
    }
}

void TKovaServer::ProcessEventText(network::TNVPacket& packet)
{
    if (!onEventText) {
        return;
    }
    const network::NVItem* valueItem = firstItemOf(packet, 0x40110151);
    const network::NVItem* textItem = firstItemOf(packet, network::kNVTextFieldId);
    onEventText(serverId.load(), valueItem ? static_cast<int32_t>(itemValue(*valueItem)) : 0,
                textItem ? itemText(*textItem) : std::string());
}

void TKovaServer::ProcessServerNames(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            kova::StringList names;
            names.setDelimitedText(itemText(item), ",");
            std::lock_guard<std::mutex> lock(textMutex_);
            textItems_ = std::move(names);
        }
    }
}

void TKovaServer::ProcessClientConnections(network::TNVPacket& packet)
{
    if (!isMaster.load()) {
        return;
    }
    network::ClientConnections list;
    network::nv::readPayload(list, packet);
    {
        std::lock_guard<std::mutex> lock(textMutex_);
        clientConnectionsText_ = list.connections;
    }
    NotifyState(22);
}

void TKovaServer::ProcessSystemStatus(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            std::string text = itemText(item);
            std::lock_guard<std::mutex> lock(systemStatusMutex_);
            systemStatus_ = std::move(text);
        }
    }
    NotifyState(14);
}

void TKovaServer::ProcessServerTexts(network::TNVPacket& packet)
{
    if (onServerText) {
        for (const network::NVItem& item : packet.items()) {
            if (item.id == 0x4011000F) {
                onServerText(itemText(item));
            }
        }
    }
    DispatchSubscription(packet);
}

void TKovaServer::ProcessSubscriptionOnly(network::TNVPacket& packet)
{
    DispatchSubscription(packet);
}

void TKovaServer::ProcessTimeline(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    if (items.size() < 8) {
        dispatchLogShortReply("ProcessTimeline", hostForLog(), items.size());
        return;
    }
    auto timeline = std::make_shared<kova_core::TimelineData>();
    uint64_t wide = 0;
    double day = 0;
    int64_t value = 0;
    if (details::itemEightBytes(items[0], wide)) {
        timeline->serverId = wide;
    }
    timeline->deviceId = static_cast<int32_t>(itemValue(items[1]));
    timeline->name = itemText(items[2]);
    if (details::itemEightBytes(items[3], day)) {
        timeline->startDay = day;
    }
    if (details::itemEightBytes(items[4], day)) {
        timeline->endDay = day;
    }
    if (details::itemEightBytes(items[5], value)) {
        timeline->value = value;
    }
    // The block is never longer than its own item, whatever length the reply claims.
    const uint32_t claimed = itemValue(items[6]);
    const network::NVItem& block = items[7];
    const auto available = static_cast<uint32_t>(block.data != nullptr && block.size > 0 ? block.size : 0);
    const uint32_t length = std::min(claimed, available);
    if (length < claimed) {
        logger::Logger::instance().debugf("ProcessTimeline: block of %u bytes announced, %u present", claimed,
                                          available);
    }
    if (length > 0) {
        timeline->data.write(block.data, static_cast<int>(length));
    }
    timelinePosts_->post(std::move(timeline));
}

void TKovaServer::ProcessPtzPosition(network::TNVPacket& packet)
{
    int32_t deviceId = 0;
    PtzPosition position;
    for (const network::NVItem& item : packet.items()) {
        switch (item.id) {
        case 0x00110003:
            deviceId = static_cast<int32_t>(itemValue(item));
            break;
        case 0x400D000F:
            position.pan = dispatchFloatBits(item);
            break;
        case 0x400D0010:
            position.tilt = dispatchFloatBits(item);
            break;
        case 0x400D0011:
            position.zoom = dispatchFloatBits(item);
            break;
        default:
            break;
        }
    }
    forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handlePtzPosition(this, deviceId, &position); });
}

void TKovaServer::ProcessPtzPositionText(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        kova::StringList pairs;
        pairs.setDelimitedText(itemText(item), ";");
        const auto number = [&pairs](const char* name) {
            std::string text;
            if (!pairs.getValue(name, text)) {
                return 0.0f;
            }
            const float value = kova::strToFloat(text);
            return std::isfinite(value) ? value : 0.0f;
        };
        int32_t deviceId = 0;
        if (!pairs.getInteger("id", deviceId)) {
            deviceId = 0;
        }
        PtzPosition position;
        position.pan = number("pan");
        position.tilt = number("tilt");
        position.zoom = number("zoom");
        forEachHandler(
            [&](IKovaServerPtrMessageHandler& handler) { handler.handlePtzPosition(this, deviceId, &position); });
    }
}

void TKovaServer::ProcessServerMessage(network::TNVPacket& packet)
{
    const std::string description = GetDescription();
    const network::NVItem* valueItem = firstItemOf(packet, 0x4011000B);
    const network::NVItem* codeItem = firstItemOf(packet, 0x40110005);
    {
        std::lock_guard<std::mutex> lock(textMutex_);
        serverMessage_.serverId = serverId.load();
        serverMessage_.description = description;
        if (valueItem != nullptr) {
            serverMessage_.value = static_cast<int32_t>(itemValue(*valueItem));
        }
        if (codeItem != nullptr) {
            serverMessage_.code = static_cast<int32_t>(itemValue(*codeItem));
        }
    }
    NotifyState(25);
}

void TKovaServer::ProcessNotice(network::TNVPacket& /*packet*/)
{
    postMessage(kPostNotice, 0, 0);
}

void TKovaServer::ProcessServerResponse(network::TNVPacket& packet)
{
    auto response = std::make_shared<kova_core::ServerResponse>();
    response->readFrom(packet);
    postObject(kObjectServerResponse, response);
}

void TKovaServer::ProcessServerFeatures(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            serverFeatures.insert(itemText(item));
        }
    }
}

void TKovaServer::ProcessHttpReply(network::TNVPacket& packet)
{
    auto reply = std::make_shared<network::HttpRequestPayload>();
    reply->readFrom(packet);
    DispatchSubscription(packet);
    auto object = std::make_shared<RestPacketObject>();
    object->server = this;
    object->payload = std::move(reply);
    postObject(kObjectHttpReply, object);
}

void TKovaServer::ApplyPrivacyMaskSettings(network::HttpRequestPayload& message)
{
    const uint64_t start = message.readIndex();
    const bool matches = message.nextPathSegment() == "devices";
    const std::string idText = matches ? message.nextPathSegment() : std::string();
    uint32_t deviceId = 0;
    bool idOk = !idText.empty() && idText.size() <= 9 &&
                std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (idOk) {
        deviceId = static_cast<uint32_t>(kova::strToUInt64(idText));
        idOk = deviceId > 0;
    }
    const bool pathOk = matches && idOk && message.nextPathSegment() == "privacymask" &&
                        message.nextPathSegment() == "object" && message.nextPathSegment() == "settings";
    message.setReadIndex(start);
    if (!pathOk) {
        return;
    }
    kova_core::TDeviceSettings* changed = nullptr;
    devices->lock();
    if (kova_core::TDeviceSettings* device = devices->findById(static_cast<int32_t>(deviceId))) {
        device->savePrivacyMask(message.getBody());
        changed = device;
        forEachHandler([&](IKovaServerPtrMessageHandler& handler) {
            handler.handleDeviceSettings(this, static_cast<int>(deviceId), changed);
        });
    }
    devices->unlock();
}

}  // namespace vms_common::kova_core_client
