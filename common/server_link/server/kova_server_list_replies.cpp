// The list replies of a recording-server session: devices, I/O modules, intercoms, profiles and the
// analytics settings of devices, with the per-record tasks that parse the large ones in parallel.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_system.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core_client {

using details::itemText;
using details::itemValue;

namespace {

// The fewest records a thread of the executor takes on: a large record (a camera's is some 20 KB) is bound
// by the memory it writes, and spread over many threads at once each one waited on memory and cold caches
// for longer, so that a list of 1,000 cameras in 30 batches took twice the CPU of the same list on one
// thread (in 4, half again as much) and no less time.
constexpr std::size_t listsRecordsPerThread = 250;
// Batches each taking thread has of a list on average: the thread that posted them waits at the end only
// for the batches still running elsewhere, a fraction of its own share.
constexpr std::size_t listsBatchesPerThread = 4;

bool listsIsRecordItem(const network::NVItem& item)
{
    return item.id == network::kNVTextFieldId || item.id == 0x40110014;
}

// The batches of one list, shared by the thread that posts them and the tasks it posts. A task that starts
// after the list has ended finds no batch left to claim and reads nothing but this.
struct ListsBatches {
    ListsBatches(std::size_t count, const std::function<void(std::size_t)>& run)
        : batches(count), unfinished(count), runBatch(run)
    {
    }

    const std::size_t batches;
    // The next batch to claim; every thread takes the batches in turn until none is left.
    std::atomic<std::size_t> next{0};
    // Set to 0 by the thread that finishes the last batch, which then tells the posting thread.
    std::atomic<std::size_t> unfinished;
    // Runs one batch. It lives on the posting thread's stack, which waits for every batch, so it is only
    // called for a batch claimed and not yet finished.
    const std::function<void(std::size_t)>& runBatch;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;  // Guarded by mutex.

    // Runs the batch and, when it was the list's last, tells the posting thread.
    void run(std::size_t batch)
    {
        runBatch(batch);
        if (unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_one();
        }
    }
    // Runs the batches no thread has claimed yet.
    void runUnclaimed()
    {
        for (std::size_t batch = next.fetch_add(1); batch < batches; batch = next.fetch_add(1)) {
            run(batch);
        }
    }
    void waitUntilFinished()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

}  // namespace

// On the executor a few threads take the list in batches of neighbours, the posting thread among them: with
// a post, a wake-up and a future per task, the hand-over of a small record cost more than parsing it, and
// a thread that sleeps while others work finds its caches cold when it wakes. Each task posted takes the
// next batch left until none is, so a thread that starts late (busy with another session) takes less or
// nothing, and the posting thread goes on with the list instead of waiting for it.
template <typename Result>
std::optional<std::vector<Result>> KovaServerDispatch::runTasks(std::vector<std::function<Result()>>& bodies,
                                                                const char* what)
{
    TKovaServer::TaskPoster poster;
    std::shared_ptr<core::AsioThreadPool> pool;
    {
        std::lock_guard<std::mutex> lock(session_.taskMutex_);
        poster = session_.taskPoster_;
        pool = session_.taskExecutor_;
    }
    const std::size_t count = bodies.size();
    // A poster is handed each task on its own and runs them as it sees fit; without one the list is one
    // batch on this thread.
    std::size_t threads = 1;
    std::size_t batchCount = poster && !pool ? count : std::min<std::size_t>(count, 1);
    if (pool) {
        const auto hardware = static_cast<std::size_t>(vexor::platform::usableProcessorCount());
        threads = std::max<std::size_t>(1, std::min(count / listsRecordsPerThread, hardware));
        batchCount = threads == 1 ? batchCount : threads * listsBatchesPerThread;
    }
    // Each result in its own slot (a vector<bool> would pack neighbours that two threads write into one
    // word); the first failure of each batch, read once every batch has ended.
    struct Slot {
        Result value{};
    };
    std::vector<Slot> slots(count);
    std::vector<std::exception_ptr> failures(batchCount);
    // Every task of a batch runs, also after one failed; the first failure is the batch's.
    const std::function<void(std::size_t)> runBatch = [&bodies, &slots, &failures, count,
                                                       batchCount](std::size_t batch) {
        const std::size_t first = batch * count / batchCount;
        const std::size_t last = (batch + 1) * count / batchCount;
        for (std::size_t i = first; i < last; ++i) {
            try {
                slots[i].value = bodies[i]();
            } catch (...) {
                if (!failures[batch]) {
                    failures[batch] = std::current_exception();
                }
            }
        }
    };
    if (pool && threads > 1) {
        auto batches = std::make_shared<ListsBatches>(batchCount, runBatch);
        for (std::size_t helper = 1; helper < threads; ++helper) {
            boost::asio::post(pool->ioContext(), [batches] { batches->runUnclaimed(); });
        }
        batches->runUnclaimed();
        batches->waitUntilFinished();
    } else if (poster && !pool && batchCount > 0) {
        auto batches = std::make_shared<ListsBatches>(batchCount, runBatch);
        for (std::size_t batch = 0; batch < batchCount; ++batch) {
            poster([batches, batch] { batches->run(batch); });
        }
        batches->waitUntilFinished();
    } else if (batchCount > 0) {
        runBatch(0);
    }
    // Every task has ended before any result is taken, so that no task still reads the reply (or the
    // bodies) when a failure ends the step.
    try {
        for (const std::exception_ptr& failure : failures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException(what, vms_common::logger::ExceptionLogLevel::Critical);
        return std::nullopt;
    }
    std::vector<Result> results;
    results.reserve(count);
    for (Slot& slot : slots) {
        results.push_back(std::move(slot.value));
    }
    return results;
}

void KovaServerDispatch::ProcessDeviceList(network::TNVPacket& packet)
{
    // Each record with its copy for the merged list of all servers, its display name that list sorts by and
    // its names for the name lists (kept, and once more for the first list filled): made on the tasks'
    // threads beside the record, the UI thread that merges the lists and fills the name lists takes them
    // instead of copying and reading thousands of records.
    struct ListsReceivedDevice {
        std::unique_ptr<kova_core::TDeviceSettings> record;
        std::unique_ptr<kova_core::TDeviceSettings> copy;
        kova_core_types::TDeviceNameLookup names;
        std::unique_ptr<kova_core_types::TDeviceNameLookup> nameCopy;
    };
    std::vector<std::function<ListsReceivedDevice()>> bodies;
    for (const network::NVItem& item : packet.items()) {
        if (!listsIsRecordItem(item)) {
            continue;
        }
        // The reply outlives the tasks (runTasks waits for every one), so each reads its text out of it
        // when it runs rather than holding a copy from here on.
        bodies.emplace_back([this, &item]() {
            ListsReceivedDevice received;
            received.record = std::make_unique<kova_core::TDeviceSettings>();
            kova_core::TDeviceSettings& device = *received.record;
            device.fromIniText(itemText(item));
            device.serverId = session_.serverId.load();
            device.setAllModified(false);
            received.copy = std::make_unique<kova_core::TDeviceSettings>(device);
            // Read without making the members the server's text left out, as the name lists read them.
            received.names.deviceId = device.id.read().getValue();
            received.names.name = device.getDisplayName();
            received.names.location = device.LocationName.read().getText();
            received.names.address = device.CameraAddress.read().getText();
            received.names.streamUri = device.StreamUri.read().getText();
            received.nameCopy = std::make_unique<kova_core_types::TDeviceNameLookup>(received.names);
            return received;
        });
    }
    std::optional<std::vector<ListsReceivedDevice>> received = runTasks(bodies, "ProcessDeviceList");
    if (!received) {
        return;
    }
    std::vector<kova_core::TDeviceSettings*> records;
    records.reserve(received->size());
    for (const ListsReceivedDevice& entry : *received) {
        const std::unique_ptr<kova_core::TDeviceSettings>& device = entry.record;
        records.push_back(device.get());
        const int32_t deviceId = device->id->getInteger();
        network::HttpRequestPayload request;
        request.method = network::HttpMessage::Get;
        request.setPathSegments("server", "devices", std::to_string(deviceId), "privacymask", "object", "settings");
        session_.Commands().SendHttpRequest(request);
    }
    bool changed = false;
    // Copies, names and name entries of an earlier list that were not taken go once both locks are let go.
    KovaServerLists::DeviceCopies untakenCopies;
    std::shared_ptr<const KovaServerLists::DeviceNames> untakenNames;
    std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> untakenNameCopies;
    session_.Lists().devices->lock();
    if (session_.versionOk.load()) {
        bool equal = session_.Lists().devices->count() == static_cast<int32_t>(received->size());
        for (int32_t i = 0; equal && i < session_.Lists().devices->count(); ++i) {
            equal = session_.Lists().devices->get(i)->isEqual(*(*received)[static_cast<size_t>(i)].record);
        }
        if (!equal) {
            session_.Lists().devices->clear();
            KovaServerLists::DeviceCopies copies;
            copies.records.reserve(received->size());
            copies.displayNames.reserve(received->size());
            auto names = std::make_shared<KovaServerLists::DeviceNames>();
            names->reserve(received->size());
            std::vector<std::unique_ptr<kova_core_types::TDeviceNameLookup>> nameCopies;
            nameCopies.reserve(received->size());
            for (ListsReceivedDevice& entry : *received) {
                session_.Lists().devices->add(entry.record.release());
                copies.records.push_back(std::move(entry.copy));
                copies.displayNames.push_back(entry.names.name);
                nameCopies.push_back(std::move(entry.nameCopy));
                names->push_back(std::move(entry.names));
            }
            const std::lock_guard<std::mutex> guard(session_.Lists().deviceCopiesMutex_);
            untakenCopies = std::move(session_.Lists().deviceCopies_);
            untakenNames = std::move(session_.Lists().deviceNames_);
            untakenNameCopies = std::move(session_.Lists().deviceNameCopies_);
            session_.Lists().deviceCopies_ = std::move(copies);
            session_.Lists().deviceNames_ = std::move(names);
            session_.Lists().deviceNameCopies_ = std::move(nameCopies);
            session_.Lists().deviceCopiesWriteCount_ = session_.Lists().devices->writeCount();
            changed = true;
        }
    }
    session_.Lists().devices->unlock();
    untakenCopies = KovaServerLists::DeviceCopies();
    untakenNames.reset();
    untakenNameCopies.clear();
    // The handlers hear of the records once the list holds them: a viewer that reads its device's
    // settings from the list after a handler passed it by reads the new ones. The list's records stay
    // while it is read under the shared lock.
    session_.Lists().devices->lockShared();
    for (kova_core::TDeviceSettings* device : records) {
        const int32_t deviceId = device->id->getInteger();
        session_.forEachHandler(
            [&](IKovaServerPtrMessageHandler& handler) { handler.handleDeviceSettings(&session_, deviceId, device); });
    }
    session_.Lists().devices->unlockShared();
    if (changed) {
        session_.NotifyState(0);
    }
    session_.Commands().SendHttpGet("status/devices");
    DispatchSubscription(packet);
}

void KovaServerDispatch::ProcessIoDeviceList(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        return;
    }
    {
        kova::TWriteLocker writer(*session_.Lists().ioDevices->lock);
        session_.Lists().ioDevices->clear();
        int32_t moduleId = 0;
        std::string deviceName;
        std::string deviceType;
        std::string ipAddress;
        std::string locationName;
        std::string settingsText;
        bool settingsSeen = false;
        for (const network::NVItem& item : packet.items()) {
            switch (item.id) {
            case 0x00110003:
                moduleId = static_cast<int32_t>(itemValue(item));
                break;
            case 0x40010001:
                deviceName = itemText(item);
                break;
            case 0x40010005:
                deviceType = itemText(item);
                break;
            case 0x40010006:
                ipAddress = itemText(item);
                break;
            case 0x40010036:
                locationName = itemText(item);
                break;
            case 0x4011000E:
                settingsText = itemText(item);
                settingsSeen = true;
                break;
            case 0x40010043: {
                auto module = std::make_unique<kova_core::AdamIOSettings>();
                if (settingsSeen) {
                    module->fromIniText(settingsText);
                    module->setServerId(session_.serverId.load());
                } else {
                    uint8_t polling = 1;
                    details::itemFirstByte(item, polling);
                    module->setId(moduleId);
                    module->setServerId(session_.serverId.load());
                    module->setDeviceName(deviceName);
                    module->setLocationName(locationName);
                    module->setIpAddress(ipAddress);
                    module->setDeviceType(deviceType);
                    module->setPollingActive(polling != 0);
                }
                session_.Lists().ioDevices->items->Add(module.release());
                break;
            }
            default:
                break;
            }
        }
    }
    session_.NotifyState(1);
}

void KovaServerDispatch::ProcessIntercomList(network::TNVPacket& packet)
{
    {
        kova::TWriteLocker writer(*session_.Lists().intercoms->lock);
        session_.Lists().intercoms->clear();
        for (const network::NVItem& item : packet.items()) {
            if (listsIsRecordItem(item)) {
                auto station = std::make_unique<kova_core::IntercomSettings>();
                station->fromIniText(itemText(item));
                session_.Lists().intercoms->items->Add(station.release());
            }
        }
    }
    session_.NotifyState(21);
}

void KovaServerDispatch::ProcessProfileList(network::TNVPacket& packet)
{
    if (packet.items().empty()) {
        return;
    }
    {
        kova::TWriteLocker writer(*session_.Lists().profiles->lock);
        session_.Lists().profiles->Clear();
        int32_t profileId = 0;
        bool active = false;
        int32_t color = 0;
        int32_t channels = 0;
        std::string profileText;
        bool textSeen = false;
        for (const network::NVItem& item : packet.items()) {
            uint8_t flag = 0;
            switch (item.id) {
            case 0x40010009:
                profileId = static_cast<int32_t>(itemValue(item));
                break;
            case 0x4001000B:
                if (details::itemFirstByte(item, flag)) {
                    active = flag != 0;
                }
                break;
            case 0x4001000D:
                color = static_cast<int32_t>(itemValue(item));
                break;
            case 0x400102C3:
                channels = static_cast<int32_t>(itemValue(item));
                break;
            case 0x40110014:
                profileText = itemText(item);
                textSeen = true;
                break;
            case 0x4001000A: {
                const std::string name = itemText(item);
                if (textSeen) {
                    auto profile = std::make_unique<kova_core::TProfile>(std::string());
                    profile->fromText(profileText);
                    if (profile->isActive()) {
                        session_.Lists().profiles->setActiveProfileId(profile->id());
                    }
                    session_.Lists().profiles->Add(profile.release());
                } else if (!name.empty()) {
                    auto profile = std::make_unique<kova_core::TProfile>(std::string());
                    profile->setName(name);
                    profile->setId(profileId);
                    profile->setColor(color);
                    profile->setReportedChannelCount(channels);
                    profile->setActive(active);
                    if (active) {
                        session_.Lists().profiles->setActiveProfileId(profileId);
                    }
                    session_.Lists().profiles->Add(profile.release());
                }
                break;
            }
            default:
                break;
            }
        }
    }
    session_.NotifyState(2);
}

void KovaServerDispatch::fileProcessSettings(kova_core::TProcessSettings& record, bool moveActiveProfile)
{
    const auto deviceId = static_cast<int32_t>(record.processId());
    {
        kova::TWriteLocker writer(*session_.Lists().profiles->lock);
        const auto profileId = static_cast<int32_t>(record.profileId());
        if (moveActiveProfile) {
            session_.Lists().profiles->setActiveProfileId(profileId);
        }
        if (kova_core::TProfile* profile = session_.Lists().profiles->findProfile(profileId)) {
            if (kova_core::TProcessSettings* existing = profile->findSettings(record.processId())) {
                existing->assign(record);
            } else {
                profile->addSettings(record);
            }
        }
    }
    session_.forEachHandler(
        [&](IKovaServerPtrMessageHandler& handler) { handler.handleProcessSettings(&session_, deviceId, &record); });
}

namespace {

// A process-settings record taken from the session's pool and given back when the holder goes.
class PooledProcessSettings {
public:
    PooledProcessSettings(std::mutex& mutex, std::vector<std::unique_ptr<kova_core::TProcessSettings>>& pool)
        : mutex_(mutex), pool_(pool)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pool_.empty()) {
            record_ = std::make_unique<kova_core::TProcessSettings>();
        } else {
            record_ = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    ~PooledProcessSettings()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pool_.push_back(std::move(record_));
    }
    PooledProcessSettings(const PooledProcessSettings&) = delete;
    PooledProcessSettings& operator=(const PooledProcessSettings&) = delete;

    kova_core::TProcessSettings& operator*() { return *record_; }

private:
    std::mutex& mutex_;
    std::vector<std::unique_ptr<kova_core::TProcessSettings>>& pool_;
    std::unique_ptr<kova_core::TProcessSettings> record_;
};

}  // namespace

void KovaServerDispatch::ProcessProcessSettings(network::TNVPacket& packet)
{
    PooledProcessSettings record(processSettingsPoolMutex_, processSettingsPool_);
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            (*record).fromText(itemText(item));
        } else if (item.id == 0x40110001) {
            (*record).setProfileId(itemValue(item));
        } else if (item.id == 0x00110003) {
            const uint32_t deviceId = itemValue(item);
            (*record).setProcessId(deviceId);
            (*record).setCameraType(session_.Lists().GetCameraBrand(static_cast<int>(deviceId)));
        }
    }
    fileProcessSettings(*record, true);
}

void KovaServerDispatch::ProcessProcessSettingsCombined(network::TNVPacket& packet)
{
    std::vector<std::function<bool()>> bodies;
    int64_t deviceId = -1;
    int64_t profileId = -1;
    std::string text;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == network::kNVTextFieldId) {
            text = itemText(item);
        } else if (item.id == 0x40110001) {
            profileId = itemValue(item);
        } else if (item.id == 0x00110003) {
            deviceId = itemValue(item);
        }
        if (deviceId != -1 && profileId != -1 && !text.empty()) {
            bodies.emplace_back([this, deviceId, profileId, groupText = std::move(text)]() {
                PooledProcessSettings record(processSettingsPoolMutex_, processSettingsPool_);
                (*record).setProcessId(static_cast<uint32_t>(deviceId));
                (*record).setCameraType(session_.Lists().GetCameraBrand(static_cast<int>(deviceId)));
                (*record).fromText(groupText);
                (*record).setProfileId(static_cast<uint32_t>(profileId));
                fileProcessSettings(*record, false);
                return true;
            });
            deviceId = -1;
            profileId = -1;
            text.clear();
        }
    }
    runTasks(bodies, "ProcessProcessSettingsCombined");
}

// Each macro is parsed on the executor; the list is replaced in item order once all have finished.
void KovaServerDispatch::ProcessMacroList(network::TNVPacket& packet)
{
    std::vector<std::function<std::unique_ptr<kova_core::TMacro>()>> bodies;
    for (const network::NVItem& item : packet.items()) {
        if (item.id != 0x40110014) {
            continue;
        }
        bodies.emplace_back([text = itemText(item)]() {
            kova::TIniFile ini(nullptr, false);
            ini.setText(text);
            auto macro = std::make_unique<kova_core::TMacro>();
            kova_core::loadMacro(ini, *macro);
            return macro;
        });
    }
    std::optional<std::vector<std::unique_ptr<kova_core::TMacro>>> received = runTasks(bodies, "ProcessMacroList");
    if (!received) {
        return;
    }
    {
        kova::TWriteLocker writer(*session_.Lists().macros->lock);
        session_.Lists().macros->Clear();
        for (std::unique_ptr<kova_core::TMacro>& macro : *received) {
            session_.Lists().macros->Add(macro.release());
        }
    }
    session_.NotifyState(3);
}

}  // namespace vms_common::kova_core_client
