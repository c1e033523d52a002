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
#include "common/model/analytics/settings/process_settings.h"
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
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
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

// Posted messages carry the session as a plain 64-bit number. It is only the address: a message
// waiting in the queue does not keep the session alive.
uint64_t dispatchSessionValue(const TKovaServer* session)
{
    return reinterpret_cast<uint64_t>(session);
}

// A reply that lacks the items its handler reads by position changes nothing.
void dispatchLogShortReply(const char* handler, const std::string& host, size_t items)
{
    logger::Logger::instance().debugf("%s: reply from %s with %zu items ignored", handler, host.c_str(), items);
}

// The remainder is taken unsigned, so the result lies between 0 and 359 whatever the server sends:
// 90 stays 90, 360 gives 0 and 450 gives 90.
int32_t dispatchRotation(uint32_t value)
{
    return static_cast<int32_t>(value % 360u);
}

// The item holds the raw bits of a 32-bit float, so they are copied and not converted: the bits
// 0x3F800000 give 1.0. memcpy is used because the item's data need not be aligned for a float. An
// item without data or with fewer than four bytes gives 0.
float dispatchFloatBits(const network::NVItem& item)
{
    float value = 0;
    if (item.data != nullptr && item.size >= 4) {
        std::memcpy(&value, item.data, 4);
    }
    return value;
}

// Process-settings records kept for reuse between replies.
constexpr size_t dispatchProcessSettingsPoolSize = 4;

}  // namespace

KovaServerDispatch::KovaServerDispatch(TKovaServer& session) : session_(session)
{
    // Filled here, so the pool has its four records before the first packet can reach a handler.
    for (size_t i = 0; i < dispatchProcessSettingsPoolSize; ++i) {
        processSettingsPool_.push_back(std::make_unique<kova_core::TProcessSettings>());
    }
}

// Defined here, where TProcessSettings is a complete type, which the pool's unique_ptrs need to
// delete their records.
KovaServerDispatch::~KovaServerDispatch() = default;

// The received commands and their handlers, sorted by command for a binary search.
struct KovaServerDispatch::Handlers {
    struct Entry {
        uint32_t command;
        Handler handler;
        // Used as the format string of the debug line, so a text here must hold exactly one %s,
        // for the host.
        const char* log;  // debug line "... from: %s" written before the handler, or null
    };

    // Gives null for a command without a row. The entry found is part of a static table, so the
    // pointer stays good for the whole run.
    static const Entry* find(uint32_t command)
    {
        // The rows must stay in ascending order of command. The search halves the table, so a row
        // out of place may simply not be found, and its packets would then be dropped without a
        // word. Two commands may share a handler, as 0x40010040 and 0x40010041 do, but a command
        // needs a single row, as only the first of two equal ones is reached.
        static const Entry table[] = {
            {0x4001000E, &KovaServerDispatch::ProcessCalendar, "Receiving calendar from: %s"},
            {0x4001000F, &KovaServerDispatch::ProcessActiveProfile, nullptr},
            {0x40010010, &KovaServerDispatch::ProcessExportDataSize, "Receiving export datasize from: %s"},
            {0x40010011, &KovaServerDispatch::ProcessExportRange, "Receiving export date time range from: %s"},
            {0x40010012, &KovaServerDispatch::ProcessServerSettings, "Receiving server settings from: %s"},
            {0x4001001D, &KovaServerDispatch::ProcessNewMatch, nullptr},
            {0x40010028, &KovaServerDispatch::ProcessDatabaseImage, nullptr},
            {0x4001002A, &KovaServerDispatch::ProcessDiscoveredDevices, nullptr},
            {0x40010031, &KovaServerDispatch::ProcessDeviceImageNumbers, nullptr},
            {0x4001003B, &KovaServerDispatch::ProcessServerFlag, nullptr},
            {0x40010040, &KovaServerDispatch::ProcessSignal, nullptr},
            {0x40010041, &KovaServerDispatch::ProcessSignal, nullptr},
            {0x400100C9, &KovaServerDispatch::ProcessServerValue, nullptr},
            {0x40010135, &KovaServerDispatch::ProcessDeviceList, "Receiving device list from: %s"},
            {0x40010136, &KovaServerDispatch::ProcessRecordingRange, nullptr},
            {0x40010138, &KovaServerDispatch::ProcessProfileList, "Receiving profile list from: %s"},
            {0x4001013A, &KovaServerDispatch::ProcessProcessSettings, nullptr},
            {0x4001013C, &KovaServerDispatch::ProcessProcessSettingsDisplay, nullptr},
            {0x4001013D, &KovaServerDispatch::ProcessIoDeviceList, "Receiving IODevice list from: %s"},
            {0x4001013E, &KovaServerDispatch::ProcessDeviceRange, nullptr},
            {0x4001013F, &KovaServerDispatch::ProcessProcessSettingsCombined, nullptr},
            {0x40010140, &KovaServerDispatch::ProcessDeviceRanges, nullptr},
            {0x4001019F, &KovaServerDispatch::ProcessMacroList, nullptr},
            {0x400101A1, &KovaServerDispatch::ProcessMacro, nullptr},
            {0x40010226, &KovaServerDispatch::ProcessProcessStatistics, nullptr},
            {0x40010259, &KovaServerDispatch::ProcessTextList, nullptr},
            {0x4001028C, &KovaServerDispatch::ProcessStandaloneImage, nullptr},
            {0x4001028D, &KovaServerDispatch::ProcessMatchList, nullptr},
            {0x40010290, &KovaServerDispatch::ProcessMapImage, nullptr},
            {0x4001029E, &KovaServerDispatch::ProcessPosSettings, nullptr},
            {0x4001029F, &KovaServerDispatch::ProcessFtpSettings, nullptr},
            {0x400102A2, &KovaServerDispatch::ProcessDeviceUpdate, nullptr},
            {0x400102AD, &KovaServerDispatch::ProcessClientHandlerReady, nullptr},
            {0x400102B4, &KovaServerDispatch::ProcessTextObject, nullptr},
            {0x400102BF, &KovaServerDispatch::ProcessVideoTag, nullptr},
            {0x400102C0, &KovaServerDispatch::ProcessVideoTagProgress, nullptr},
            {0x400102C4, &KovaServerDispatch::ProcessIntercomList, nullptr},
            {0x400102C6, &KovaServerDispatch::ProcessEventText, nullptr},
            {0x400102CC, &KovaServerDispatch::ProcessServerImage, nullptr},
            {0x400102D0, &KovaServerDispatch::ProcessBinaryInfo, nullptr},
            {0x400102D1, &KovaServerDispatch::ProcessBinaryInfo, nullptr},
            {0x400102DF, &KovaServerDispatch::ProcessVideoTagReleased, nullptr},
            {0x400102E1, &KovaServerDispatch::ProcessDateTimeRanges, nullptr},
            {0x40030119, &KovaServerDispatch::ProcessImageReply, nullptr},
            {0x400302DA, &KovaServerDispatch::ProcessDatabaseOptions, nullptr},
            {0x400302DB, &KovaServerDispatch::ProcessDatabaseNotification, nullptr},
            {0x400302DC, &KovaServerDispatch::ProcessDatabaseStatus, nullptr},
            {0x40040008, &KovaServerDispatch::ProcessNotice, nullptr},
            {0x4004000F, &KovaServerDispatch::ProcessServerResponse, nullptr},
            {0x40040011, &KovaServerDispatch::ProcessServerFeatures, nullptr},
            {0x400E0004, &KovaServerDispatch::ProcessClientConnections, nullptr},
            {0x40110073, &KovaServerDispatch::ProcessSubscriptionOnly, nullptr},
            {0x40110132, &KovaServerDispatch::ProcessSystemStatus, nullptr},
            {0x40110136, &KovaServerDispatch::ProcessServerTexts, nullptr},
            {0x40110156, &KovaServerDispatch::ProcessTimeline, nullptr},
            {0x4011015A, &KovaServerDispatch::ProcessPtzPosition, nullptr},
            {0x4011015E, &KovaServerDispatch::ProcessServerMessage, nullptr},
            {0x4011016C, &KovaServerDispatch::ProcessDataBlocks, nullptr},
            {0x40110170, &KovaServerDispatch::ProcessSubscriptionOnly, nullptr},
            {0x4011017B, &KovaServerDispatch::ProcessPtzPositionText, nullptr},
        };
        const Entry* end = std::end(table);
        // lower_bound gives the first row that is not below the command, which need not be the
        // command itself: 0x40010013 has no row and lands on 0x4001001D. That is why the row is
        // compared once more before it is returned.
        const Entry* found = std::lower_bound(std::begin(table), end, command,
                                              [](const Entry& entry, uint32_t id) { return entry.command < id; });
        return found != end && found->command == command ? found : nullptr;
    }
};

// Runs for each packet of the command connection, through the handler set in InstallCallbacks. The
// three steps are independent of each other: routing by group, then the signal check, then the
// check for the server names. One packet can pass through more than one of them, so a handler must
// leave the packet readable for the steps that follow.
void KovaServerDispatch::DispatchPacket(network::TNVPacket& packet)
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
        // These groups go by the table alone. A command without a row is ignored without a log
        // line, and subscribers see a packet of these groups only where its handler calls
        // DispatchSubscription itself.
        if (const Handlers::Entry* entry = Handlers::find(command)) {
            if (entry->log != nullptr) {
                logger::Logger::instance().debugf(entry->log, session_.hostForLog().c_str());
            }
            (this->*entry->handler)(packet);
        }
        break;
    case 4:
        // Within this range a row in the table wins and anything else goes to the subscribers:
        // 0x4004000F reaches ProcessServerResponse, 0x40040009 a subscription. Commands of the
        // group outside the range are dropped. The debug text of a row is not written on this
        // path, so it would have no effect on a row of this group.
        if (command >= 0x40040008 && command <= 0x40040015) {
            if (const Handlers::Entry* entry = Handlers::find(command)) {
                (this->*entry->handler)(packet);
            } else {
                DispatchSubscription(packet);
            }
        }
        break;
    // The whole group has one handler, so its commands need no rows in the table.
    case network::kHttpCommandGroup:
        ProcessHttpReply(packet);
        break;
    default:
        break;
    }
    // Checked after the switch and apart from it, so a packet that already had a handler is also
    // read as a signal when its type and number fit. Both ends count: numbers 100 and 199 are
    // signals, 99 and 200 are not.
    if (type == 1 || (type == 4 && number >= 100 && number <= 199)) {
        ProcessSignalPacket(packet);
    }
    // Compared as a whole command, as its group has no case in the switch above.
    if (command == 0x400200CF) {
        ProcessServerNames(packet);
    }
}

// The counterpart of DispatchPacket for the stream connection. It runs on that connection's own
// thread, so handlers called here can run at the same time as those of the command packets.
void KovaServerDispatch::ProcessStreamPacket(network::TNVPacket& packet)
{
    switch (packet.commandId()) {
    case 0x400200E0:
        // Kind 28 has no code in NotifyState, so nothing is posted and only the state callback
        // hears of it.
        session_.NotifyState(28);
        break;
    case 0x400D012D:
        // Both image commands end in handleImage. The last argument tells the handler which one
        // brought the packet: 1 here, 2 for 0x40010137.
        session_.forEachHandler(
            [this, &packet](IKovaServerPtrMessageHandler& handler) { handler.handleImage(&session_, packet, 1); });
        break;
    case 0x40010137:
        session_.forEachHandler(
            [this, &packet](IKovaServerPtrMessageHandler& handler) { handler.handleImage(&session_, packet, 2); });
        break;
    default:
        break;
    }
}

// Turns a state kind into a posted message and then calls the state callback on the notifying
// thread. Kinds in the table are posted under their code, so kind 5 goes out as 7. A kind without
// a row, such as 22 or 28, is not posted but still reaches the callback. Callers store the new
// data first, so that whoever reacts finds it in place.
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
            // Takes the lock of the profile list, so the caller must not hold it for writing.
            // ProcessActiveProfile gives up its write lock before it notifies for this reason.
            kova::TReadLocker reader(*Lists().profiles->lock);
            // Widened through a signed type, so a negative id keeps its value when the receiver
            // casts it back: -1 travels as all ones.
            second = static_cast<uint64_t>(static_cast<int64_t>(Lists().profiles->activeProfileId()));
        } else if (kind == 23 || kind == 24) {
            // These two kinds are posted without the session, so the receiver cannot tell from the
            // message which server it came from.
            first = 0;
        }
        postMessage(code, first, second);
        break;
    }
    // Outside the loop, so that kinds without a code get here too. The callback receives the
    // original kind, not the posted code.
    if (Callbacks().onStateChanged) {
        Callbacks().onStateChanged(this, static_cast<int>(kind));
    }
}

// ---- subscriptions and signals

void KovaServerDispatch::Subscribe(uint32_t commandId, SubscriptionFunction function)
{
    // A command has one subscriber at a time: a second Subscribe for the same command replaces the
    // first function.
    std::lock_guard<std::mutex> lock(subscriptionsMutex_);
    subscriptions_[commandId] = std::move(function);
}

void KovaServerDispatch::Unsubscribe(uint32_t commandId)
{
    // Declared outside the locked block, so the function and whatever it captured are destroyed
    // after the mutex is released. A destructor that comes back to the subscriptions would
    // otherwise wait for a mutex its own thread holds.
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

void KovaServerDispatch::DispatchSubscription(const network::TNVPacket& packet)
{
    // The function runs with the mutex held. Once Unsubscribe has returned, the function is
    // therefore neither running nor called again, and its owner may go away. The price is that a
    // function must not call Subscribe or Unsubscribe itself, since the mutex is not recursive,
    // and that a slow one holds up the other subscriptions.
    std::lock_guard<std::mutex> lock(subscriptionsMutex_);
    const auto found = subscriptions_.find(packet.commandId());
    if (found != subscriptions_.end() && found->second) {
        found->second(packet);
    }
}

void KovaServerDispatch::ProcessSignalPacket(const network::TNVPacket& packet)
{
    // Each packet gets a viewer of its own, because the callback takes it over. Without a callback
    // it is dropped at the end of this method.
    auto signal = std::make_unique<SignalViewer>();
    signal->readFrom(packet);
    if (session_.Callbacks().onSignal) {
        session_.Callbacks().onSignal(std::move(signal));
    }
}

// ---- small replies

void KovaServerDispatch::ProcessCalendar(network::TNVPacket& packet)
{
    // An empty reply leaves the former calendar in place and notifies nobody.
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessCalendar", session_.hostForLog(), 0);
        return;
    }
    session_.Lists().calendar->setCalendarIniText(itemText(packet.items()[0]));
    session_.NotifyState(5);
}

void KovaServerDispatch::ProcessActiveProfile(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessActiveProfile", session_.hostForLog(), 0);
        return;
    }
    const auto id = static_cast<int32_t>(itemValue(packet.items()[0]));
    logger::Logger::instance().debugf("Receiving active profile id %d from: %s", id, session_.hostForLog().c_str());
    {
        // The write lock ends with this block. NotifyState(6) reads the id back under the same
        // lock and could not get it while the writer is still held here.
        kova::TWriteLocker writer(*session_.Lists().profiles->lock);
        session_.Lists().profiles->setActiveProfileId(id);
    }
    session_.NotifyState(6);
}

void KovaServerDispatch::ProcessExportDataSize(network::TNVPacket& packet)
{
    uint64_t size = 0;
    if (packet.items().empty() || !details::itemEightBytes(packet.items()[0], size)) {
        // The old size stays and no message is posted, but the subscribers below still get the
        // packet, whether or not it could be read.
        dispatchLogShortReply("ProcessExportDataSize", session_.hostForLog(), packet.items().size());
    } else {
        session_.exportDataSize = size;
        postMessage(kPostExportDataSize, dispatchSessionValue(&session_), 0);
    }
    DispatchSubscription(packet);
}

void KovaServerDispatch::ProcessExportRange(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    // Each end is checked and stored on its own, so one unreadable date leaves only that end at
    // its former value. With any other number of items both ends stay as they were.
    if (items.size() == 2) {
        double value = 0;
        if (items[0].id == 0x40010002 && details::itemEightBytes(items[0], value)) {
            session_.exportRangeStart = value;
        }
        if (items[1].id == 0x40010002 && details::itemEightBytes(items[1], value)) {
            session_.exportRangeEnd = value;
        }
    }
    // Posted in every case. The message says that a reply came, not that both ends are new.
    postMessage(kPostExportRange, dispatchSessionValue(&session_), 0);
}

void KovaServerDispatch::ProcessDeviceImageNumbers(network::TNVPacket& packet)
{
    // The last device id read applies to the number items after it. Items in the order id 7,
    // number, id 9, number post one message for 7 and one for 9. A number item ahead of any id is
    // posted with device 0. The number itself is not passed on.
    uint32_t deviceId = 0;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x00110003) {
            deviceId = itemValue(item);
        } else if (item.id == 0x40010029) {
            postMessage(kPostDeviceImageNumber, dispatchSessionValue(&session_), deviceId);
        }
    }
}

void KovaServerDispatch::ProcessServerFlag(network::TNVPacket& packet)
{
    uint8_t flag = 0;
    if (packet.items().empty() || !details::itemFirstByte(packet.items()[0], flag)) {
        dispatchLogShortReply("ProcessServerFlag", session_.hostForLog(), packet.items().size());
        return;
    }
    // Stored before the post, so the receiver of the message reads the new flag from the session.
    session_.serverFlag = flag;
    postMessage(kPostServerFlag, dispatchSessionValue(&session_), 0);
}

void KovaServerDispatch::ProcessServerValue(network::TNVPacket& packet)
{
    if (const network::NVItem* item = firstItemOf(packet, 0x40110005)) {
        // This message names the server by its id and not by the session's address, unlike most of
        // its neighbours, and carries the value directly.
        postMessage(kPostServerValue, session_.serverId.load(), itemValue(*item));
    }
}

void KovaServerDispatch::ProcessRecordingRange(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    double first = 0;
    double last = 0;
    // There are three outcomes. A reply without exactly two items marks the range as not valid.
    // Two readable dates replace it. Two items of another kind or size leave the former range and
    // its valid mark untouched. State 23 is notified after each of them.
    if (items.size() != 2) {
        std::lock_guard<std::mutex> lock(session_.Lists().rangeMutex_);
        session_.Lists().recordingRangeValid_ = false;
    } else if (items[0].id == 0x40010002 && items[1].id == 0x40010002 && details::itemEightBytes(items[0], first) &&
               details::itemEightBytes(items[1], last)) {
        // Both dates and the valid mark change under one lock, so a reader that takes it cannot
        // see the start of one reply with the end of another.
        std::lock_guard<std::mutex> lock(session_.Lists().rangeMutex_);
        session_.Lists().recordingRangeFirst_ = kova::TDateTime(first);
        session_.Lists().recordingRangeLast_ = kova::TDateTime(last);
        session_.Lists().recordingRangeValid_ = true;
    }
    session_.NotifyState(23);
}

void KovaServerDispatch::ProcessStandaloneImage(network::TNVPacket& packet)
{
    // A new image for each reply, not yet known to another thread, so filling it needs no lock. It
    // is posted even when the reply held no picture data.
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

void KovaServerDispatch::ProcessMapImage(network::TNVPacket& packet)
{
    bool dataCame = false;
    {
        // The session keeps one map image and changes it in place. Values the reply leaves out
        // keep what an earlier reply set, so a reply may change the rotation or a flag alone.
        kova::TWriteLocker writer(session_.Lists().mapImage->lock());
        for (const network::NVItem& item : packet.items()) {
            uint8_t flag = 0;
            switch (item.id) {
            case 0x00090001:
                session_.Lists().mapImage->setJpegData(item.data, item.size);
                dataCame = true;
                break;
            case 0x4001001C:
                session_.Lists().mapImage->rotation = dispatchRotation(itemValue(item));
                break;
            case 0x40010048:
                // An item without a byte leaves the flag as it was; it does not clear it.
                if (details::itemFirstByte(item, flag)) {
                    session_.Lists().mapImage->flagA = flag != 0;
                }
                break;
            case 0x400102A5:
                if (details::itemFirstByte(item, flag)) {
                    session_.Lists().mapImage->flagB = flag != 0;
                }
                break;
            default:
                break;
            }
        }
    }
    // Checked after the write lock is gone, so whoever is notified can read the image at once. A
    // reply that changed only the rotation or the flags is stored without a notification.
    if (dataCame) {
        session_.NotifyState(11);
    }
}

void KovaServerDispatch::ProcessServerImage(network::TNVPacket& packet)
{
    // Held over the whole packet. The message is posted as soon as the picture is set, while the
    // id may follow in a later item; a receiver that takes the image's lock waits until both are
    // in place.
    kova::TWriteLocker writer(session_.Lists().serverImage->lock());
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x00090001) {
            session_.Lists().serverImage->setJpegData(item.data, item.size);
            postMessage(kPostServerImage, dispatchSessionValue(&session_), 0);
        } else if (item.id == 0x00110003) {
            session_.Lists().serverImage->id = static_cast<int32_t>(itemValue(item));
        }
    }
}

void KovaServerDispatch::ProcessFtpSettings(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        dispatchLogShortReply("ProcessFtpSettings", session_.hostForLog(), 0);
        return;
    }
    // A text that does not load posts nothing, so the message always stands for settings that were
    // taken over.
    if (session_.Lists().ftpSettings->loadFromText(itemText(packet.items()[0]))) {
        postMessage(kPostFtpSettings, dispatchSessionValue(&session_), 0);
    }
}

void KovaServerDispatch::ProcessDeviceUpdate(network::TNVPacket& packet)
{
    const network::NVItem* idItem = lastItemOf(packet, 0x00110003);
    const network::NVItem* textItem = lastItemOf(packet, 0x40110014);
    // Both items are needed: without the id there is no record to change, and without the text
    // nothing to change in it. Where an item comes twice, the last one counts.
    if (idItem == nullptr || textItem == nullptr) {
        dispatchLogShortReply("ProcessDeviceUpdate", session_.hostForLog(), packet.items().size());
        return;
    }
    const auto deviceId = static_cast<int32_t>(itemValue(*idItem));
    // The text arrives enciphered. When it cannot be deciphered the method ends here, before the
    // list is locked, and the device keeps its settings.
    const std::optional<std::string> update = kova_core::decipherFromPeer(itemText(*textItem), "ProcessDeviceUpdate");
    if (!update) {
        return;
    }
    std::shared_ptr<kova_core::TDeviceSettings> copy;
    // Exclusively: the name accessors and the merged list's copies read the records under the shared lock.
    session_.Lists().devices->lock();
    // The update is applied to the record in the list and the result is then copied under the same
    // lock. The handlers and the posted object use the copy, so they neither need the lock nor
    // depend on the record staying in the list.
    if (kova_core::TDeviceSettings* device = session_.Lists().devices->findById(deviceId)) {
        device->fromColonList(*update);
        copy = std::make_shared<kova_core::TDeviceSettings>(*device);
    }
    session_.Lists().devices->unlock();
    // No copy means that the list has no device with this id; the update is dropped.
    if (!copy) {
        return;
    }
    session_.forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handleDeviceSettings(&session_, deviceId, copy.get()); });
    postObject(kObjectDeviceUpdate, copy);
}

void KovaServerDispatch::ProcessTextObject(network::TNVPacket& packet)
{
    auto object = std::make_shared<ServerTextObject>();
    object->server = &session_;
    if (const network::NVItem* item = lastItemOf(packet, 0x40110014)) {
        object->text = itemText(*item);
    }
    // Posted even without a text item, then with the text left empty.
    postObject(kObjectText, object);
}

void KovaServerDispatch::ProcessVideoTag(network::TNVPacket& packet)
{
    kova_storage::VideoTag tag;
    // Not part of the tag record, so it is handed to the handlers beside the tag; 0 when the
    // packet has no such item.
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
        // The dates share one item id and are told apart by their order alone. Dates of 10, 20 and
        // 15 become start 10, end 20 and moment 15. Dates of 0, 10 and 20 become start 10 and end
        // 20, and no moment is set.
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
    // The tag lives on the stack of this method. A handler that needs it later has to copy it.
    session_.forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTag(&session_, tag, setAside); });
}

void KovaServerDispatch::ProcessVideoTagProgress(network::TNVPacket& packet)
{
    // Only the first item is looked at, and only if its id fits; any other packet is ignored
    // without a log line.
    if (!packet.items().empty() && packet.items()[0].id == 0x40110005) {
        const auto progress = static_cast<int32_t>(itemValue(packet.items()[0]));
        session_.forEachHandler(
            [&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTagProgress(&session_, progress); });
    }
}

void KovaServerDispatch::ProcessVideoTagReleased(network::TNVPacket& packet)
{
    uint64_t tagId = 0;
    if (!packet.items().empty() && packet.items()[0].id == 0x40030183 &&
        details::itemEightBytes(packet.items()[0], tagId)) {
        session_.forEachHandler(
            [&](IKovaServerPtrMessageHandler& handler) { handler.handleVideoTagReleased(&session_, tagId); });
    }
}

void KovaServerDispatch::ProcessEventText(network::TNVPacket& packet)
{
    // The callback is the only receiver of this text, so without one there is nothing to read.
    if (!session_.Callbacks().onEventText) {
        return;
    }
    const network::NVItem* valueItem = firstItemOf(packet, 0x40110151);
    const network::NVItem* textItem = firstItemOf(packet, network::kNVTextFieldId);
    // A missing item does not suppress the call: the callback then gets 0 for the number or an
    // empty text.
    session_.Callbacks().onEventText(session_.serverId.load(),
                                     valueItem ? static_cast<int32_t>(itemValue(*valueItem)) : 0,
                                     textItem ? itemText(*textItem) : std::string());
}

void KovaServerDispatch::ProcessServerNames(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            // Split before the mutex is taken, so readers wait only for the move. Each text item
            // replaces the whole list, so with several of them the last one stays.
            kova::StringList names;
            names.setDelimitedText(itemText(item), ",");
            std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
            session_.Lists().textItems_ = std::move(names);
        }
    }
}

void KovaServerDispatch::ProcessClientConnections(network::TNVPacket& packet)
{
    // On a session that is not the master the list is not even read, and the stored text stays as
    // it is.
    if (!session_.isMaster.load()) {
        return;
    }
    network::ClientConnections list;
    network::nv::readPayload(list, packet);
    {
        std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
        session_.Lists().clientConnectionsText_ = list.connections;
    }
    // Called after textMutex_ is released, so the callback may read the text under that mutex.
    // Kind 22 has no posted code; the state callback alone hears of it.
    session_.NotifyState(22);
}

void KovaServerDispatch::ProcessSystemStatus(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            std::string text = itemText(item);
            // Guards against OnConnectionStateChanged, which empties this text when the connection
            // is lost.
            std::lock_guard<std::mutex> lock(session_.Lists().systemStatusMutex_);
            session_.Lists().systemStatus_ = std::move(text);
        }
    }
    session_.NotifyState(14);
}

void KovaServerDispatch::ProcessServerTexts(network::TNVPacket& packet)
{
    // The callback gets the texts one by one, while the subscribers below get the whole packet
    // once, with or without a callback.
    if (session_.Callbacks().onServerText) {
        for (const network::NVItem& item : packet.items()) {
            if (item.id == 0x4011000F) {
                session_.Callbacks().onServerText(itemText(item));
            }
        }
    }
    DispatchSubscription(packet);
}

void KovaServerDispatch::ProcessSubscriptionOnly(network::TNVPacket& packet)
{
    DispatchSubscription(packet);
}

void KovaServerDispatch::ProcessTimeline(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    // The items are read by position, up to items[7], and their ids are not checked. With fewer
    // than eight the reads below would run past the end.
    if (items.size() < 8) {
        dispatchLogShortReply("ProcessTimeline", session_.hostForLog(), items.size());
        return;
    }
    auto timeline = std::make_shared<kova_core::TimelineData>();
    uint64_t wide = 0;
    double day = 0;
    int64_t value = 0;
    // An item that does not give eight bytes leaves its field at the default of the new record;
    // the rest of the reply is still used.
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
    // The item's size is signed. A negative one has to become 0 before the cast, as it would
    // otherwise turn into a huge length.
    const auto available = static_cast<uint32_t>(block.data != nullptr && block.size > 0 ? block.size : 0);
    // With 500 bytes claimed and 320 present, 320 are copied and the difference is logged. With
    // 100 claimed and 320 present, only the first 100 are copied.
    const uint32_t length = std::min(claimed, available);
    if (length < claimed) {
        logger::Logger::instance().debugf("ProcessTimeline: block of %u bytes announced, %u present", claimed,
                                          available);
    }
    if (length > 0) {
        timeline->data.write(block.data, static_cast<int>(length));
    }
    // The record is given away here and must not be used afterwards.
    session_.timelinePosts_->post(std::move(timeline));
}

void KovaServerDispatch::ProcessPtzPosition(network::TNVPacket& packet)
{
    // Items may come in any order, and an axis the packet leaves out keeps the default of
    // PtzPosition. Handlers are called once, after the last item, with a pointer that is good only
    // during the call.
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
    session_.forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handlePtzPosition(&session_, deviceId, &position); });
}

void KovaServerDispatch::ProcessPtzPositionText(network::TNVPacket& packet)
{
    // Here the position comes as text, with entries parted by semicolons and found by name. Each
    // item is a position of its own, so a packet with three items calls the handlers three times.
    for (const network::NVItem& item : packet.items()) {
        kova::StringList pairs;
        pairs.setDelimitedText(itemText(item), ";");
        const auto number = [&pairs](const char* name) {
            std::string text;
            if (!pairs.getValue(name, text)) {
                return 0.0f;
            }
            const float value = kova::strToFloat(text);
            // Text can spell a value that is not a finite number, which would spread through any
            // later calculation. It becomes 0, the same as a missing entry.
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
        session_.forEachHandler(
            [&](IKovaServerPtrMessageHandler& handler) { handler.handlePtzPosition(&session_, deviceId, &position); });
    }
}

void KovaServerDispatch::ProcessServerMessage(network::TNVPacket& packet)
{
    // Fetched before textMutex_ is taken, so that no lock GetDescription may need is requested
    // while this one is held.
    const std::string description = session_.GetDescription();
    const network::NVItem* valueItem = firstItemOf(packet, 0x4011000B);
    const network::NVItem* codeItem = firstItemOf(packet, 0x40110005);
    {
        std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
        session_.Lists().serverMessage_.serverId = session_.serverId.load();
        session_.Lists().serverMessage_.description = description;
        // An item that is missing keeps the value of the previous message, while the server id and
        // the description are always renewed.
        if (valueItem != nullptr) {
            session_.Lists().serverMessage_.value = static_cast<int32_t>(itemValue(*valueItem));
        }
        if (codeItem != nullptr) {
            session_.Lists().serverMessage_.code = static_cast<int32_t>(itemValue(*codeItem));
        }
    }
    session_.NotifyState(25);
}

void KovaServerDispatch::ProcessNotice(network::TNVPacket& /*packet*/)
{
    // The packet's content is not looked at, and the message names no session: it only tells that
    // a notice came.
    postMessage(kPostNotice, 0, 0);
}

void KovaServerDispatch::ProcessServerResponse(network::TNVPacket& packet)
{
    auto response = std::make_shared<kova_core::ServerResponse>();
    response->readFrom(packet);
    postObject(kObjectServerResponse, response);
}

void KovaServerDispatch::ProcessServerFeatures(network::TNVPacket& packet)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            // Names are added to those already known; a later reply does not remove the ones it
            // leaves out.
            session_.Lists().serverFeatures.insert(itemText(item));
        }
    }
}

void KovaServerDispatch::ProcessHttpReply(network::TNVPacket& packet)
{
    auto reply = std::make_shared<network::HttpRequestPayload>();
    reply->readFrom(packet);
    // Subscribers run first, on this thread and with the packet itself. The posted object carries
    // the payload read from the packet, so it does not need the packet to live on.
    DispatchSubscription(packet);
    auto object = std::make_shared<RestPacketObject>();
    object->server = &session_;
    object->payload = std::move(reply);
    postObject(kObjectHttpReply, object);
}

void KovaServerDispatch::ApplyPrivacyMaskSettings(network::HttpRequestPayload& message)
{
    // The path is read by moving the message's read index, so the index is kept here and put back
    // after the check. Whoever handles the message next reads the path from the same place.
    const uint64_t start = message.readIndex();
    const bool matches = message.nextPathSegment() == "devices";
    const std::string idText = matches ? message.nextPathSegment() : std::string();
    uint32_t deviceId = 0;
    // Digits only, which rules out signs and blanks, and at most nine of them: the largest id,
    // 999999999, fits both the unsigned number here and the signed one findById takes. A longer
    // text is refused before it is converted.
    bool idOk = !idText.empty() && idText.size() <= 9 &&
                std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (idOk) {
        deviceId = static_cast<uint32_t>(kova::strToUInt64(idText));
        // Refuses 0 in any spelling, such as "000".
        idOk = deviceId > 0;
    }
    // Each call of nextPathSegment moves one segment on, so the order of these conditions is the
    // order of the path: devices/12/privacymask/object/settings. The first mismatch ends the
    // reading, and segments after "settings" are not looked at.
    const bool pathOk = matches && idOk && message.nextPathSegment() == "privacymask" &&
                        message.nextPathSegment() == "object" && message.nextPathSegment() == "settings";
    // Done before the return, so a message with another path is left as it came.
    message.setReadIndex(start);
    if (!pathOk) {
        return;
    }
    kova_core::TDeviceSettings* changed = nullptr;
    session_.Lists().devices->lock();
    // Unlike in ProcessDeviceUpdate, the handlers get the record in the list and not a copy. The
    // lock therefore stays held until the last of them has returned, and a handler must not keep
    // the pointer. For an unknown device nothing is saved and no handler is called.
    if (kova_core::TDeviceSettings* device = session_.Lists().devices->findById(static_cast<int32_t>(deviceId))) {
        device->savePrivacyMask(message.getBody());
        changed = device;
        session_.forEachHandler([&](IKovaServerPtrMessageHandler& handler) {
            handler.handleDeviceSettings(&session_, static_cast<int>(deviceId), changed);
        });
    }
    session_.Lists().devices->unlock();
}

}  // namespace vms_common::kova_core_client
