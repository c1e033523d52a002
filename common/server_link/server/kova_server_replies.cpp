// The remaining list-shaped replies of a recording-server session: a single macro, licence-plate
// matches, stored images of devices, discovered devices, process statistics, texts, POS connections,
// recording ranges per device, and the data-block, time-range, binary-information and signal answers that
// go straight to their callbacks. Counts and sizes come from the server: none of them reaches past the
// items of the packet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/param/param_types.h"
#include "common/model/pos/pos_settings.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

using details::firstItemOf;
using details::itemText;
using details::itemValue;

namespace {

// Matches kept after a single insertion.
constexpr int repliesMatchCap = 1000;
// No reply announces more records than this, whatever its count field says.
constexpr uint32_t repliesRecordCap = 1024;

uint64_t repliesSessionValue(const TKovaServer* session)
{
    return reinterpret_cast<uint64_t>(session);
}

// A 32-bit field read as a signed value.
int32_t repliesInt(const network::NVItem& item)
{
    return static_cast<int32_t>(itemValue(item));
}

// A time or 64-bit number: 8 data bytes, or else the 32-bit value.
double repliesDouble(const network::NVItem& item)
{
    double value = 0;
    return details::itemEightBytes(item, value) ? value : 0.0;
}

int64_t repliesWide(const network::NVItem& item)
{
    int64_t value = 0;
    return details::itemEightBytes(item, value) ? value : static_cast<int64_t>(repliesInt(item));
}

// A server's 64-bit floating-point field as a whole number: NaN gives 0, values beyond the range clamp.
int64_t repliesWholeNumber(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2e18) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

float repliesFloat(double value)
{
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    return static_cast<float>(
        std::clamp<double>(value, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()));
}

bool repliesFlag(const network::NVItem& item)
{
    uint8_t flag = 0;
    return details::itemFirstByte(item, flag) && flag != 0;
}

// The first item with the id at the position or later.
const network::NVItem* repliesItemFrom(const std::vector<network::NVItem>& items, size_t position, uint32_t id)
{
    for (size_t index = position; index < items.size(); ++index) {
        if (items[index].id == id) {
            return &items[index];
        }
    }
    return nullptr;
}

// The announced count, never more than the items present (a record needs at least one) nor the cap.
uint32_t repliesBoundedCount(uint32_t announced, size_t itemCount)
{
    return std::min<uint32_t>({announced, static_cast<uint32_t>(std::min<size_t>(itemCount, repliesRecordCap))});
}

std::string repliesPlainText(const std::string& text, const char* operation)
{
    std::optional<std::string> plain = kova_core::decipherFromPeer(text, operation);
    return plain ? *plain : std::string();
}

}  // namespace

// ---- macros and matches

void KovaServerDispatch::ProcessMacro(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    if (items.size() < 2) {
        return;
    }
    const int32_t id = repliesInt(items[0]);
    bool found = false;
    {
        kova::TWriteLocker writer(*session_.Lists().macros->lock);
        for (kova_core::TMacro* macro : *session_.Lists().macros) {
            if (macro != nullptr && macro->id == id) {
                kova::TIniFile ini(nullptr, false);
                ini.setText(itemText(items[1]));
                kova_core::loadMacro(ini, *macro);
                found = true;
                break;
            }
        }
    }
    if (found) {
        postMessage(6, repliesSessionValue(&session_), static_cast<uint64_t>(static_cast<int64_t>(id)));
    }
}

void KovaServerDispatch::ProcessMatchList(network::TNVPacket& packet)
{
    std::vector<std::unique_ptr<kova_core::TPlavikMatch>> received = kova_core::readPlavikMatches(packet);
    {
        kova::TWriteLocker writer(*session_.Lists().matches->lock);
        session_.Lists().matches->Clear();
        for (std::unique_ptr<kova_core::TPlavikMatch>& match : received) {
            session_.Lists().matches->Add(match.release());
        }
    }
    session_.NotifyState(10);
}

void KovaServerDispatch::ProcessNewMatch(network::TNVPacket& packet)
{
    std::vector<std::unique_ptr<kova_core::TPlavikMatch>> received = kova_core::readPlavikMatches(packet);
    if (received.empty()) {
        return;
    }
    {
        kova::TWriteLocker writer(*session_.Lists().matches->lock);
        session_.Lists().matches->Insert(0, received.back().release());
        while (session_.Lists().matches->Count() > repliesMatchCap) {
            session_.Lists().matches->DeleteLast();
        }
    }
    session_.NotifyState(10);
}

// ---- stored images

void KovaServerDispatch::ProcessDatabaseImage(network::TNVPacket& packet)
{
    std::unique_ptr<kova_core::TDatabaseImage> image;
    int32_t deviceId = 0;
    int32_t imageNumber = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rotation = 0;
    bool flagA = false;
    bool flagB = false;

    session_.Lists().devices->lock();
    for (const network::NVItem& item : packet.items()) {
        switch (item.id) {
        case 0x40010029:
            image = std::make_unique<kova_core::TDatabaseImage>();
            imageNumber = repliesInt(item);
            break;
        case 0x00090001:
            if (image) {
                image->setJpegData(item.data, item.data != nullptr ? item.size : 0);
            }
            break;
        case 0x00110003:
            deviceId = repliesInt(item);
            break;
        case 0x40110005:
            rotation = static_cast<int32_t>(itemValue(item) % 360u);
            break;
        case 0x401100F2:
            width = repliesInt(item);
            break;
        case 0x401100F3:
            height = repliesInt(item);
            break;
        case 0x40110002:
            flagA = repliesFlag(item);
            break;
        case 0x40110146:
            flagB = repliesFlag(item);
            break;
        default:
            break;
        }
    }
    kova_core::TDeviceSettings* device = session_.Lists().devices->findById(deviceId);
    if (!image || !image->hasData()) {
        session_.Lists().devices->unlock();
        if (device != nullptr) {
            postMessage(31, repliesSessionValue(&session_), static_cast<uint64_t>(static_cast<int64_t>(deviceId)));
        }
        return;
    }
    image->deviceId = deviceId;
    image->id = imageNumber;
    image->width = width;
    image->height = height;
    image->rotation = rotation;
    image->flagA = flagA;
    image->flagB = flagB;
    if (device != nullptr && device->CameraUid != nullptr) {
        image->cameraUid = device->CameraUid->getText();
    }
    const uint64_t server = session_.serverId.load();
    if (session_.Callbacks().onDatabaseImage) {
        session_.Callbacks().onDatabaseImage(server, *image);
    }
    if (session_.Callbacks().onDeviceImage) {
        session_.Callbacks().onDeviceImage(server, *image);
    }
    if (device == nullptr) {
        session_.Lists().devices->unlock();
        return;
    }
    {
        kova_core::TDatabaseImageList& list = *device->images;
        kova::TWriteLocker writer(*list.lock);
        for (int index = list.Count() - 1; index >= 0; --index) {
            const kova_core::TDatabaseImage* held = list[static_cast<size_t>(index)];
            if (held != nullptr && held->id == image->id && held->width == image->width &&
                held->height == image->height) {
                list.Delete(index);
            }
        }
        list.Add(image.release());
    }
    session_.Lists().devices->unlock();
    postMessage(31, repliesSessionValue(&session_), static_cast<uint64_t>(static_cast<int64_t>(deviceId)));
}

// ---- discovered devices, statistics, texts, POS connections

void KovaServerDispatch::ProcessDiscoveredDevices(network::TNVPacket& packet)
{
    std::string type;
    std::string address;
    // The driver the server uses for the device: the devices page picks the device's defaults by it.
    std::string driver;
    std::string mac;
    std::string version;
    std::string brand;
    int32_t kind = 0;
    {
        kova::TWriteLocker writer(*session_.Lists().discoveredDevices->lock);
        session_.Lists().discoveredDevices->Clear();
        for (const network::NVItem& item : packet.items()) {
            switch (item.id) {
            case 0x40010005:
                type = itemText(item);
                break;
            case 0x40010006:
                address = itemText(item);
                break;
            case 0x4001002B:
                driver = itemText(item);
                break;
            case 0x4001002C:
                mac = itemText(item);
                break;
            case 0x4001002D:
                version = itemText(item);
                break;
            case 0x400102CB:
                brand = itemText(item);
                break;
            case 0x40010023:
                kind = repliesInt(item);
                break;
            case 0x40110014:
                if (!type.empty() && !address.empty()) {
                    // The server's report names no device: the description's name stays empty.
                    auto description = std::make_unique<kova_core::TDeviceDescription>(std::string(), address);
                    description->kind = kind;
                    description->type = type;
                    description->driver = driver;
                    description->macAddress = mac;
                    description->version = version;
                    description->deviceBrand = brand;
                    description->addChildrenFromText(repliesPlainText(itemText(item), "ProcessDiscoveredDevices"));
                    session_.Lists().discoveredDevices->Add(description.release());
                }
                break;
            default:
                break;
            }
        }
    }
    session_.NotifyState(12);
}

void KovaServerDispatch::ProcessProcessStatistics(network::TNVPacket& packet)
{
    {
        std::lock_guard<std::mutex> lock(session_.Lists().processStatisticsMutex);
        for (kova_core::TProcessStatistics* record : session_.Lists().processStatistics) {
            session_.Lists().processStatisticsFree_.push_back(record);
        }
        session_.Lists().processStatistics.clear();
        kova_core::TProcessStatistics* record = nullptr;
        for (const network::NVItem& item : packet.items()) {
            if (item.id == network::kNVTextFieldId) {
                if (session_.Lists().processStatisticsFree_.empty()) {
                    session_.Lists().processStatisticsPool.push_back(std::make_unique<kova_core::TProcessStatistics>());
                    session_.Lists().processStatisticsFree_.push_back(
                        session_.Lists().processStatisticsPool.back().get());
                }
                record = session_.Lists().processStatisticsFree_.back();
                session_.Lists().processStatisticsFree_.pop_back();
                *record = kova_core::TProcessStatistics();
                record->name = itemText(item);
                continue;
            }
            if (record == nullptr) {
                continue;  // fields before the first name
            }
            const uint32_t id = item.id;
            if (id == 0x00110003) {
                record->deviceId = repliesInt(item);
            } else if (id == 0x40010227) {
                record->storedFrames = repliesInt(item);
            } else if (id == 0x40010228) {
                record->liveFrames = repliesInt(item);
            } else if (id >= 0x40010229 && id <= 0x4001022E) {
                record->keyTotals[static_cast<int32_t>(id - 0x40010229)] = repliesInt(item);
            } else if (id == 0x40010230) {
                record->firstImage = kova::TDateTime(repliesDouble(item));
            } else if (id == 0x40010231) {
                record->lastImage = kova::TDateTime(repliesDouble(item));
            } else if (id == 0x40010232) {
                record->keyZeroRateSinceCreation = repliesFloat(repliesDouble(item));
            } else if (id == 0x40010233) {
                record->livePercentage = repliesFloat(repliesDouble(item));
            } else if (id == 0x40010234) {
                record->diskUsed = repliesWholeNumber(repliesDouble(item));
            } else if (id == 0x40010235) {
                record->capacity = repliesWholeNumber(repliesDouble(item));
            } else if (id == 0x40010236) {
                record->keyTotals[6] = repliesWide(item);
            } else if (id == 0x4001022F) {
                record->keyTotals[7] = repliesWide(item);
                session_.Lists().processStatistics.push_back(record);
                record = nullptr;
            }
        }
        if (record != nullptr) {
            session_.Lists().processStatisticsFree_.push_back(record);  // an unfinished record goes back
        }
    }
    session_.NotifyState(8);
}

void KovaServerDispatch::ProcessTextList(network::TNVPacket& packet)
{
    {
        kova::TWriteLocker writer(*session_.Lists().textList->lock);
        session_.Lists().textList->Clear();
        for (const network::NVItem& item : packet.items()) {
            if (item.id == 0x40110014) {
                session_.Lists().textList->Add(new std::string(repliesPlainText(itemText(item), "ProcessTextList")));
            }
        }
    }
    session_.NotifyState(7);
}

void KovaServerDispatch::ProcessPosSettings(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        return;
    }
    const std::string text = itemText(packet.items()[0]);
    bool read = false;
    session_.Lists().posSettings->lockWrite();
    try {
        read = pos::readPosSettingsText(*session_.Lists().posSettings, text);
    } catch (...) {
        session_.Lists().posSettings->unlockWrite();
        throw;
    }
    session_.Lists().posSettings->unlockWrite();
    if (read) {
        postMessage(35, repliesSessionValue(&session_), 0);
    }
}

// ---- recording ranges per device

void KovaServerDispatch::ProcessDeviceRange(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    if (items.size() < 2) {
        return;
    }
    const int32_t deviceId = items[0].id == 0x40110151 ? repliesInt(items[0]) : 0;
    const double first = items[1].id == 0x40010002 ? repliesDouble(items[1]) : 0.0;
    const double last = items.size() > 2 && items[2].id == 0x40010002 ? repliesDouble(items[2]) : 0.0;
    {
        std::lock_guard<std::mutex> lock(session_.Lists().rangeMutex_);
        kova_server::DeviceRange& range = session_.Lists().deviceRanges_[deviceId];
        range.first = kova::TDateTime(first);
        range.last = kova::TDateTime(last);
        const uint32_t valueIds[3] = {0x400102CD, 0x400102CE, 0x400102CF};
        for (size_t index = 0; index < 3; ++index) {
            if (const network::NVItem* item = firstItemOf(packet, valueIds[index])) {
                range.values[index] = repliesWide(*item);
            }
        }
    }
    session_.NotifyState(24);
}

void KovaServerDispatch::ProcessDeviceRanges(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    const uint32_t ids[6] = {0x40110151, 0x40010002, 0x40010002, 0x400102CD, 0x400102CE, 0x400102CF};
    {
        std::lock_guard<std::mutex> lock(session_.Lists().rangeMutex_);
        for (size_t group = 0; group < items.size(); group += 6) {
            const network::NVItem* field[6] = {};
            for (size_t index = 0; index < 6 && group + index < items.size(); ++index) {
                if (items[group + index].id == ids[index]) {
                    field[index] = &items[group + index];
                }
            }
            const int32_t deviceId = field[0] != nullptr ? repliesInt(*field[0]) : 0;
            kova_server::DeviceRange& range = session_.Lists().deviceRanges_[deviceId];
            range.first = kova::TDateTime(field[1] != nullptr ? repliesDouble(*field[1]) : 0.0);
            range.last = kova::TDateTime(field[2] != nullptr ? repliesDouble(*field[2]) : 0.0);
            for (size_t index = 0; index < 3; ++index) {
                range.values[index] = field[3 + index] != nullptr ? repliesWide(*field[3 + index]) : 0;
            }
        }
    }
    session_.NotifyState(24);
}

// ---- answers handed straight to their callbacks

void KovaServerDispatch::ProcessDataBlocks(network::TNVPacket& packet)
{
    if (!session_.Callbacks().onDataBlocks) {
        return;
    }
    const std::vector<network::NVItem>& items = packet.items();
    const network::NVItem* idItem = firstItemOf(packet, 0x00110003);
    const network::NVItem* countItem = firstItemOf(packet, 0x40110005);
    const int32_t deviceId = idItem != nullptr ? repliesInt(*idItem) : 0;
    const uint32_t count =
        countItem != nullptr
            ? repliesBoundedCount(static_cast<uint32_t>(std::max(0, repliesInt(*countItem))), items.size())
            : 0;
    std::vector<kova_server::DataBlock> blocks(count);
    for (uint32_t k = 0; k < count; ++k) {
        const network::NVItem* block = repliesItemFrom(items, k + 2, 0x40110008);
        if (block != nullptr && block->data != nullptr && block->size > 0) {
            std::memcpy(blocks[k].data(), block->data, std::min<size_t>(static_cast<size_t>(block->size), 96));
        }
    }
    session_.Callbacks().onDataBlocks(session_.serverId.load(), deviceId, blocks);
}

void KovaServerDispatch::ProcessDateTimeRanges(network::TNVPacket& packet)
{
    if (!session_.Callbacks().onDateTimeRanges) {
        return;
    }
    const std::vector<network::NVItem>& items = packet.items();
    const network::NVItem* idItem = firstItemOf(packet, 0x40110151);
    const network::NVItem* countItem = firstItemOf(packet, 0x40110005);
    const int32_t id = idItem != nullptr ? repliesInt(*idItem) : 0;
    const uint32_t count =
        countItem != nullptr
            ? repliesBoundedCount(static_cast<uint32_t>(std::max(0, repliesInt(*countItem))), items.size())
            : 0;
    std::vector<kova_server::DateTimeRange> ranges;
    ranges.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const network::NVItem* start = repliesItemFrom(items, 2 * static_cast<size_t>(k) + 2, 0x40110004);
        const network::NVItem* end = repliesItemFrom(items, 2 * static_cast<size_t>(k) + 3, 0x40110004);
        ranges.emplace_back(kova::TDateTime(start != nullptr ? repliesDouble(*start) : 0.0),
                            kova::TDateTime(end != nullptr ? repliesDouble(*end) : 0.0));
    }
    session_.Callbacks().onDateTimeRanges(session_.serverId.load(), ranges, id);
}

void KovaServerDispatch::ProcessBinaryInfo(network::TNVPacket& packet)
{
    const network::NVItem* valueItem = firstItemOf(packet, 0x40110005);
    const int32_t value = valueItem != nullptr ? repliesInt(*valueItem) : 0;
    if (packet.commandId() == 0x400102D1) {
        if (session_.Callbacks().onBinaryInfo) {
            session_.Callbacks().onBinaryInfo(value, nullptr);
        }
        return;
    }
    if (!session_.Callbacks().onBinaryInfo) {
        return;
    }
    const std::vector<network::NVItem>& items = packet.items();
    const auto at = [&items](size_t position, uint32_t id) -> const network::NVItem* {
        return position < items.size() && items[position].id == id ? &items[position] : nullptr;
    };
    kova_server::BinaryInfo record;
    if (const network::NVItem* item = at(1, 0x4011000F)) {
        record.text = itemText(*item);
    }
    for (size_t index = 0; index < 5; ++index) {
        if (const network::NVItem* item = at(2 + index, 0x40110005)) {
            record.values[index] = repliesInt(*item);
        }
    }
    for (size_t index = 0; index < 3; ++index) {
        const size_t sizePosition = 7 + 2 * index;
        if (sizePosition + 1 >= items.size()) {
            break;
        }
        const network::NVItem& block = items[sizePosition + 1];
        if (block.id != 0x40110008 || block.data == nullptr || block.size <= 0) {
            continue;
        }
        // The block never reaches past its item, whatever size the reply claims.
        const auto claimed = static_cast<size_t>(std::max(0, repliesInt(items[sizePosition])));
        const size_t length = std::min(claimed, static_cast<size_t>(block.size));
        record.blocks[index].assign(block.data, block.data + length);
    }
    if (const network::NVItem* flag = repliesItemFrom(items, 13, 0x40110002)) {
        record.flag = repliesFlag(*flag);
    }
    if (items.size() > 14) {
        record.last = repliesInt(items[14]);
    }
    session_.Callbacks().onBinaryInfo(value, &record);
}

void KovaServerDispatch::ProcessSignal(network::TNVPacket& packet)
{
    if (!signalViewer_) {
        signalViewer_ = std::make_unique<SignalViewer>();
    }
    SignalViewer::clearSignal(signalViewer_.get());
    signalViewer_->readFrom(packet);
    if (session_.Callbacks().onSignalViewer) {
        session_.Callbacks().onSignalViewer(*signalViewer_);
    }
}

}  // namespace vms_common::kova_core_client
