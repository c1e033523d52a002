/*
 * Keeps the server sessions, looks them up by host, id or pointer, and combines their devices, I/O
 * modules and profile names into lists for the client. AddServer ties a session to the shared
 * fan-out, so its messages reach whoever subscribed through SubscribeServerMessages. The merged
 * device list lasts between calls and is updated one session at a time, while the other derived
 * lists are emptied and refilled from the sessions on every request. The remaining methods stop,
 * log out or query all sessions in turn, or wait until each has its server id.
 */
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"

#include <chrono>
#include <set>
#include <thread>

#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"

namespace vms_common::kova_core_client {

TKovaServerList::TKovaServerList(std::unique_ptr<ClientServerMessageHandler> fanOut) : TKovaServerList(true)
{
    // Set in the body because a delegating constructor can't initialise members as well. A null
    // fanOut gives a list that behaves as one without fan-out.
    fanOut_ = std::move(fanOut);
}

TKovaServerList::TKovaServerList(bool ownsSessions)
    : kova::TSharedSafeTypedList<TKovaServer*>(ownsSessions),
      mergedDevices_(std::make_unique<TDeviceSettingsList>(true, true)),
      allDevices_(std::make_unique<TDeviceSettingsList>(true, true)),
      allIoDevices_(std::make_unique<kova_core::AdamIOSettingsList>(true, true)),
      vcaDevices_(std::make_unique<TDeviceSettingsList>(true, true))
{
}

TKovaServerList::~TKovaServerList()
{
    // Borrowed sessions are neither stopped nor deleted here. Owned ones must go now: left to the
    // base class destructor, they would outlive the members, and their handlers hold a plain
    // pointer to fanOut_.
    if (ownsObjects()) {
        StopAll();
        Clear();
    }
    fanOut_.reset();
    vcaDevices_.reset();
    allDevices_.reset();
    mergedDevices_.reset();
    allIoDevices_.reset();
}

void TKovaServerList::AddServer(TKovaServer* session)
{
    if (session == nullptr) {
        return;
    }
    if (fanOut_) {
        // The handler gets only a plain pointer; the fan-out stays owned by this list and has to
        // outlive the session's handler.
        session->AddMessageHandler(std::make_unique<ServerPtr2IdMessageHandler>(fanOut_.get()));
    }
    Add(session);
}

TKovaServer* TKovaServerList::FindByHost(const std::string& host)
{
    for (TKovaServer* session : *this) {
        if (session->Host() == host) {
            return session;
        }
    }
    return nullptr;
}

TKovaServer* TKovaServerList::FindById(uint64_t serverId)
{
    for (TKovaServer* session : *this) {
        if (session->ServerId() == serverId) {
            return session;
        }
    }
    return nullptr;
}

// Tells whether a session is still listed. Only the pointers are compared and the session itself
// is never read, so a pointer to one already deleted may be asked about.
TKovaServer* TKovaServerList::Find(TKovaServer* session)
{
    for (cursor = begin(); cursor != end(); ++cursor) {
        if (*cursor == session) {
            return session;
        }
    }
    return nullptr;
}

TKovaServer* TKovaServerList::FindByUniqueId(const std::string& uniqueId)
{
    // The lock covers the search and ends on return. A caller on another thread needs its own
    // shared lock for as long as it uses the session.
    kova::TReadLocker reader(*lock);
    for (TKovaServer* session : *this) {
        if (session->UniqueId() == uniqueId) {
            return session;
        }
    }
    return nullptr;
}

TKovaServer* TKovaServerList::FindLocal()
{
    if (TKovaServer* session = FindByHost("127.0.0.1")) {
        return session;
    }
    return FindByHost("localhost");
}

// An id of 0 doesn't always give "-": while some session still has no server id, FindById(0)
// returns it and its description is the answer.
std::string TKovaServerList::GetDescriptionById(uint64_t serverId)
{
    TKovaServer* session = FindById(serverId);
    return session ? session->GetDescription() : std::string("-");
}

std::string TKovaServerList::GetDeviceNameById(uint64_t serverId, int deviceId)
{
    TKovaServer* session = FindById(serverId);
    // The dash here means an unknown server; what an unknown device id yields is decided by the
    // session's own lists.
    return session ? session->Lists().GetDeviceName(deviceId) : std::string("-");
}

std::string TKovaServerList::GetIoDeviceNameById(uint64_t serverId, int moduleId)
{
    TKovaServer* session = FindById(serverId);
    return session ? session->Lists().GetIoDeviceName(moduleId) : std::string("-");
}

std::vector<std::string> TKovaServerList::GetDescriptions()
{
    kova::TReadLocker reader(*lock);
    std::vector<std::string> descriptions;
    for (TKovaServer* session : *this) {
        descriptions.push_back(session->GetDescription());
    }
    return descriptions;
}

void TKovaServerList::GetProfileNames(kova::StringList& names)
{
    names.lines.clear();
    kova::TReadLocker reader(*lock);
    for (TKovaServer* session : *this) {
        // The shared pointer keeps this profile list alive during the loop even if the session
        // lets go of it meanwhile.
        const std::shared_ptr<kova_core::TProfileList> profiles = session->Lists().profiles;
        kova::TReadLocker profilesReader(*profiles->lock);
        for (const kova_core::TProfile* profile : *profiles) {
            // Sessions with Day, Night and Night, Alarm give Day, Night, Alarm.
            if (names.indexOf(profile->name()) == -1) {
                names.add(profile->name());
            }
        }
    }
}

TDeviceSettingsList* TKovaServerList::MergeDeviceList(TKovaServer* session)
{
    kova::TReadLocker reader(*lock);
    std::set<uint64_t> presentIds;
    bool found = false;
    for (TKovaServer* member : *this) {
        presentIds.insert(member->ServerId());
        found = found || member == session;
    }
    // An unlisted session is not read at all; the 0 is never compared, since found guards its use
    // below.
    const uint64_t sessionId = found ? session->ServerId() : 0;
    mergedDevices_->lock();
    for (int32_t i = 0; i < mergedDevices_->count();) {
        TDeviceSettings* device = mergedDevices_->get(i);
        // With sessions 5 and 7 listed and devices of 5, 7 and 9 merged, merging 7 drops those of
        // 7 and 9 and keeps those of 5. An unlisted session drops only those of 9.
        if ((found && device->serverId == sessionId) || presentIds.count(device->serverId) == 0) {
            mergedDevices_->remove(device);
        } else {
            ++i;
        }
    }
    // The display names of the session's copies, appended last, read beside them when the list arrived.
    std::vector<std::string> appendedNames;
    if (found) {
        TDeviceSettingsList& own = *session->Lists().devices;
        // Held over both branches, so the fallback copies the list as it stood when
        // TakeDeviceCopies returned no records.
        own.lockShared();
        KovaServerLists::DeviceCopies copies = session->Lists().TakeDeviceCopies();
        if (!copies.records.empty()) {
            for (std::unique_ptr<TDeviceSettings>& copy : copies.records) {
                mergedDevices_->add(copy.release());
            }
            appendedNames = std::move(copies.displayNames);
        } else {
            // No prepared copies: the devices are copied here and appendedNames stays empty.
            for (int32_t i = 0; i < own.count(); ++i) {
                mergedDevices_->add(new TDeviceSettings(*own.get(i)));
            }
        }
        own.unlockShared();
    }
    // Sorted before unlocking, so a reader that takes the lock never meets the new devices still
    // unsorted at the end.
    mergedDevices_->sortByName(true, std::move(appendedNames));
    mergedDevices_->unlock();
    // Notified after the unlock, so a view that reads the merged list in response doesn't run into
    // this method's exclusive lock.
    mergedDevices_->notifyViews();
    return mergedDevices_.get();
}

void TKovaServerList::ClearMergedDeviceList()
{
    // Unlike the methods that rebuild a list, this one makes no notifyViews call.
    mergedDevices_->lock();
    mergedDevices_->clear();
    mergedDevices_->unlock();
}

// The copies keep session order, without sorting. The returned list belongs to this object and the
// next call empties it, so device pointers taken from it don't last beyond that.
TDeviceSettingsList* TKovaServerList::GetAllDeviceSettings()
{
    kova::TReadLocker reader(*lock);
    allDevices_->lock();
    allDevices_->clear();
    for (TKovaServer* session : *this) {
        TDeviceSettingsList& own = *session->Lists().devices;
        own.lockShared();
        for (int32_t i = 0; i < own.count(); ++i) {
            allDevices_->add(new TDeviceSettings(*own.get(i)));
        }
        own.unlockShared();
    }
    allDevices_->unlock();
    allDevices_->notifyViews();
    return allDevices_.get();
}

kova_core::AdamIOSettingsList* TKovaServerList::GetAllIoDeviceSettings()
{
    kova::TReadLocker reader(*lock);
    {
        // The inner scope releases the write lock before the views are notified.
        kova::TWriteLocker writer(*allIoDevices_->lock);
        allIoDevices_->clear();
        for (TKovaServer* session : *this) {
            kova::TReadLocker moduleReader(*session->Lists().ioDevices->lock);
            for (const kova_core::AdamIOSettings* module : *session->Lists().ioDevices->items) {
                allIoDevices_->items->Add(new kova_core::AdamIOSettings(*module));
            }
        }
        allIoDevices_->sortByName(true);
    }
    allIoDevices_->notifyViews();
    return allIoDevices_.get();
}

TDeviceSettingsList* TKovaServerList::GetVcaDeviceSettings()
{
    kova::TReadLocker reader(*lock);
    vcaDevices_->lock();
    vcaDevices_->clear();
    for (TKovaServer* session : *this) {
        TDeviceSettingsList& own = *session->Lists().devices;
        own.lockShared();
        for (int32_t i = 0; i < own.count(); ++i) {
            if (own.get(i)->VcaActive->getBool()) {
                vcaDevices_->add(new TDeviceSettings(*own.get(i)));
            }
        }
        own.unlockShared();
    }
    vcaDevices_->sortByName(true);
    vcaDevices_->unlock();
    vcaDevices_->notifyViews();
    return vcaDevices_.get();
}

// Takes no lock, unlike LogoutAll and RequestAll, so the caller must keep the list from changing
// meanwhile.
void TKovaServerList::StopAll()
{
    for (TKovaServer* session : *this) {
        session->Connection().Stop();
    }
}

void TKovaServerList::LogoutAll()
{
    kova::TReadLocker reader(*lock);
    for (TKovaServer* session : *this) {
        session->Connection().LogoutAndClear();
    }
}

void TKovaServerList::RequestAll()
{
    kova::TReadLocker reader(*lock);
    for (TKovaServer* session : *this) {
        session->Commands().SendCommand(0x400300CA);
    }
}

void TKovaServerList::WaitForServerIds()
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool all = true;
        for (TKovaServer* session : *this) {
            all = all && session->ServerId() != 0;
        }
        // Sleeps even when all ids are known, so a call takes at least about 10 ms, with an empty
        // list too. After 1000 rounds it returns without a sign of failure; callers that depend on
        // the ids must check them.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (all) {
            return;
        }
    }
}

std::unique_ptr<IServerMessageSubscription>
TKovaServerList::SubscribeServerMessages(std::shared_ptr<IServerIdMessageHandler> handler)
{
    // A list built with the ownership flag has no fan-out, so callers must be ready for null.
    if (!fanOut_) {
        return nullptr;
    }
    return fanOut_->subscribe(std::move(handler));
}

}  // namespace vms_common::kova_core_client
