// A servers controller of the tab tests: answers from its fields and records what the tabs ask of it.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"

#include <optional>
#include <string>
#include <vector>

struct StfJoin {
    std::string managementAddress;
    uint16_t port = 0;
    std::string serverHost;
    std::string userName;
    std::string password;
};

class StfServers : public IServerCtrl {
public:
    std::optional<SelectedServerInfo> selectedServer() override { return selected; }
    std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string& host) override
    {
        asked.push_back(host);
        return request;
    }
    bool joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                     const std::string& userName, const std::string& password) override
    {
        joins.push_back({managementAddress, port, server.host, userName, password});
        return joinSent;
    }
    void leaveCluster(const SelectedServerInfo& server) override { leaves.push_back(server.host); }
    void saveSettings() override { ++saves; }
    void setDatabaseOptions(const SelectedServerInfo&, const vms_common::database::config::Options&) override {}
    vms_common::database::config::Options databaseOptions(const std::string&) override { return database; }
    bool isDatabaseConnected(const std::string&) override { return databaseConnected; }

    std::optional<SelectedServerInfo> selected;
    std::optional<ClusterJoinRequest> request;
    bool joinSent = true;
    vms_common::database::config::Options database;
    bool databaseConnected = false;
    std::vector<std::string> asked;
    std::vector<StfJoin> joins;
    std::vector<std::string> leaves;
    int saves = 0;
};
