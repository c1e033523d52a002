// The client's recording-server sessions, the merged lists built from all of them and the fan-out that
// every session's messages reach.
//
//   TKovaServerList servers(std::make_unique<ClientServerMessageHandler>());
//   servers.AddServer(session.release());          // owned; the session reports to the fan-out
//   auto subscription = servers.SubscribeServerMessages(mediaHandler);
//   ...on message 3 of a session (UI thread):
//   servers.MergeDeviceList(session);              // the merged list: every server's devices by name
//
// Locking: the vector is changed only by the owner on the UI thread, which holds the list's exclusive
// lock while it deletes and rebuilds sessions; callers on other threads hold the shared lock around a
// lookup and their use of the result. The merged lists are taken in the order: server list, derived list,
// session list. The derived lists hold copies, never the sessions' own records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/lists/typed_list.h"

namespace kova {
class StringList;
}
namespace vms_common::kova_core {
class AdamIOSettingsList;
}

namespace vms_common::kova_core_client {

class TKovaServer;
class TDeviceSettingsList;
class ClientServerMessageHandler;
class IServerIdMessageHandler;
class IServerMessageSubscription;

class TKovaServerList : public kova::TSharedSafeTypedList<TKovaServer*> {
public:
    // Owns its sessions and the fan-out.
    explicit TKovaServerList(std::unique_ptr<ClientServerMessageHandler> fanOut);
    // Without fan-out; the flag says whether the sessions are owned (a temporary list may borrow them).
    explicit TKovaServerList(bool ownsSessions);
    // Stops and deletes owned sessions first (their handlers forward to the fan-out), then the fan-out
    // and the derived lists.
    ~TKovaServerList() override;
    TKovaServerList(const TKovaServerList&) = delete;
    TKovaServerList& operator=(const TKovaServerList&) = delete;

    // With a fan-out, the session reports to it from now on; then it is appended.
    void AddServer(TKovaServer* session);

    // Lookups (no lock of their own; none when nothing matches).
    virtual TKovaServer* FindByHost(const std::string& host);
    // An id of 0 finds the first session that has not heard from its server yet.
    TKovaServer* FindById(uint64_t serverId);
    TKovaServer* Find(TKovaServer* session);
    // Under the shared lock.
    TKovaServer* FindByUniqueId(const std::string& uniqueId);
    // The loopback address first, then the loopback host name.
    TKovaServer* FindLocal();

    // "-" when no session has the server id.
    std::string GetDescriptionById(uint64_t serverId);
    std::string GetDeviceNameById(uint64_t serverId, int deviceId);
    std::string GetIoDeviceNameById(uint64_t serverId, int moduleId);
    std::vector<std::string> GetDescriptions();
    // The profile names of all sessions, each once, in order of first appearance.
    void GetProfileNames(kova::StringList& names);

    // Replaces the session's devices in the merged list by fresh copies (dropping those of sessions no
    // longer in the list) and sorts it by display name.
    TDeviceSettingsList* MergeDeviceList(TKovaServer* session);
    void ClearMergedDeviceList();
    TDeviceSettingsList* GetAllDeviceSettings();
    kova_core::AdamIOSettingsList* GetAllIoDeviceSettings();
    TDeviceSettingsList* GetVcaDeviceSettings();
    TDeviceSettingsList* MergedDevices() const { return mergedDevices_.get(); }

    void StopAll();
    void LogoutAll();
    void RequestAll();
    // Until every session has a server id, at most about 10 s. Never on the UI thread.
    void WaitForServerIds();
    // None without a fan-out.
    std::unique_ptr<IServerMessageSubscription>
    SubscribeServerMessages(std::shared_ptr<IServerIdMessageHandler> handler);

private:
    std::unique_ptr<TDeviceSettingsList> mergedDevices_;
    std::unique_ptr<TDeviceSettingsList> allDevices_;
    std::unique_ptr<kova_core::AdamIOSettingsList> allIoDevices_;
    std::unique_ptr<TDeviceSettingsList> vcaDevices_;
    std::unique_ptr<ClientServerMessageHandler> fanOut_;
};

}  // namespace vms_common::kova_core_client
