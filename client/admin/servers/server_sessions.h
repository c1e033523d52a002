// IServerSessions: what the main controller and the live mode do with the recording-server sessions: the
// login's host and command port, the load of the stored list, the connection of every session, the logout's
// removal, and the lookups in the sessions. ServerSessionList is the one the program uses (it documents each
// function); a test stands its own in through CtrlServers to record and answer these calls.
//
//   servers.serverSessions().loadServerList(userSettingText);
//   servers.serverSessions().connectAllServers();
//
// UI thread.
#pragma once

#include "common/base/lists/typed_list.h"

#include <string>
#include <vector>

namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}

class IServerSessions {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;
    using DeviceNames = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

    virtual ~IServerSessions() = default;

    virtual void setUserServerHost(const std::string& host) = 0;
    virtual void setCommandPort(int port) = 0;
    virtual void loadServerList(const std::string& iniText) = 0;
    virtual void connectAllServers() = 0;
    virtual void clearServers() = 0;
    virtual std::vector<TKovaServer*> managementServers() = 0;
    virtual TKovaServer* resolveServer(TKovaServer* server) = 0;
    virtual void collectDevices(DeviceNames& names) = 0;
    virtual void collectIoDevices(DeviceNames& names) = 0;
    // The server that holds the macros of the given server; null when none does.
    virtual TKovaServer* managementServerOf(TKovaServer* server) = 0;
    // Requests 0 and 2 to each server of the server's group, request 3 to the first of them.
    virtual void requestClusterLists(TKovaServer* server) = 0;
};
