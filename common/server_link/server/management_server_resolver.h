// Which recording server manages which: a management server reports the names of the servers it manages
// (GetTextItems), and every server's settings name its management server by address
// (GetManagementServerAddress). Built on the stack over the server list and this machine's adapters:
//
//   vms_common::network::TNetworkAdapterList adapters;
//   ManagementServerResolver resolver(&servers, &adapters);
//   TKovaServer* manager = resolver.findManagementServer(session);
//   for (TKovaServer* member : resolver.getManagedServers(session)) ...
//
// An address that names this machine (the loopback host name, its host name, a 127.x address) makes a
// session its own management server; an adapter address of this machine stands for the session of that
// address, or else for the local session.
//
// Only getServersManagedBy takes the list's shared lock; callers off the UI thread hold it around the
// other operations. The counts read each session's lists under their own read locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::network {
class TNetworkAdapterList;
}

namespace vms_common::kova_core_client {

class TKovaServer;
class TKovaServerList;

class ManagementServerResolver {
public:
    // Both borrowed; either may be null.
    ManagementServerResolver(TKovaServerList* servers, const network::TNetworkAdapterList* adapters);

    TKovaServer* findManagementServer(TKovaServer* session) const;
    // The session at the address; for an adapter address of this machine without one, the local session.
    TKovaServer* findServer(const std::string& address) const;
    // The management server first, then the sessions named by its reported list (names without a
    // session skipped, duplicates kept); empty without a management server.
    std::vector<TKovaServer*> getManagedServers(TKovaServer* session) const;
    // Each management server once, in list order.
    std::vector<TKovaServer*> getManagementServers() const;
    // The sessions whose management address is exactly the session's host, in list order.
    std::vector<TKovaServer*> getServersManagedBy(TKovaServer* session) const;

    static uint64_t countPlavikDevices(const std::vector<TKovaServer*>& sessions);
    static uint64_t countMivelDevices(const std::vector<TKovaServer*>& sessions);
    static uint64_t countDorskDevices(const std::vector<TKovaServer*>& sessions);
    static uint64_t countIoDevices(const std::vector<TKovaServer*>& sessions);

private:
    TKovaServerList* servers_;  // Not owned.
    const network::TNetworkAdapterList* adapters_;  // Not owned.
};

}  // namespace vms_common::kova_core_client
