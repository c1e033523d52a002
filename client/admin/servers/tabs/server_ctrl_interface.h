// What the server tabs and the database dialog ask of the servers controller: the selected server, its
// cluster membership and its external database. Every operation runs on the UI thread; a host names a
// listed server exactly, or, for an address of this computer, the server listed under the loopback address
// or the loopback host name.
#pragma once

#include "common/marshalling/records/database_config_records.h"

#include <cstdint>
#include <optional>
#include <string>

struct SelectedServerInfo {
    std::string host;
    // The HTTP port of the server's REST services.
    uint16_t port = 443;
    // 2: the server is its own management server (the master of its cluster), else 1; plus 4 when it runs on
    // the user server's computer.
    int32_t flags = 0;
};

struct ClusterJoinRequest {
    // True when the server is not its own management server.
    bool flag = false;
    std::string host;
    uint16_t port = 0;
    std::string userName;
    // Never filled: the stored password does not leave the server's settings.
    std::string password;
};

class IServerCtrl {
public:
    virtual ~IServerCtrl() = default;
    // Empty when no server is selected.
    virtual std::optional<SelectedServerInfo> selectedServer() = 0;
    // Empty when no listed server has the host.
    virtual std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string& host) = 0;
    // The password is sent enciphered with the site key set; without it nothing is sent (false).
    virtual bool joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                             const std::string& userName, const std::string& password) = 0;
    virtual void leaveCluster(const SelectedServerInfo& server) = 0;
    virtual void saveSettings() = 0;
    virtual void setDatabaseOptions(const SelectedServerInfo& server,
                                    const vms_common::database::config::Options& options) = 0;
    // The default record (127.0.0.1:5432, no account) when no listed server has the host.
    virtual vms_common::database::config::Options databaseOptions(const std::string& host) = 0;
    virtual bool isDatabaseConnected(const std::string& host) = 0;
};
