// The user's stored server list as the user server hands it over: any text. Nothing may crash; at most the
// section limit of sessions is made, each with an id of its own and a port in range; what is stored back
// loads again into the same servers.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/admin/servers/ctrl_servers.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "fuzz/fuzz_check.h"

namespace {

struct ServerListFuzzEntry {
    std::string host;
    std::string uniqueId;
    uint32_t streamPort = 0;
    bool operator==(const ServerListFuzzEntry& other) const
    {
        return host == other.host && uniqueId == other.uniqueId && streamPort == other.streamPort;
    }
};

std::vector<ServerListFuzzEntry> serverListFuzzEntries(CtrlServers& servers)
{
    std::vector<ServerListFuzzEntry> entries;
    kova::TReadLocker reader(*servers.serverList()->lock);
    for (vms_common::kova_core_client::TKovaServer* server : *servers.serverList()) {
        entries.push_back({server->Host(), server->UniqueId(), server->StreamPort()});
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CtrlServers* servers = [] {
        auto* made = new CtrlServers();
        made->sessions().setUserServerHost("10.1.2.3");
        return made;
    }();
    static std::string stored;
    static int saves = 0;
    servers->onSaveServerList = [](const std::string& text) {
        stored = text;
        ++saves;
    };

    const std::string text(reinterpret_cast<const char*>(data), size);
    servers->sessions().loadServerList(text);
    const std::vector<ServerListFuzzEntry> loaded = serverListFuzzEntries(*servers);
    fuzzCheck(loaded.size() <= CtrlServers::kMaxServerSections);
    std::set<std::string> ids;
    for (const ServerListFuzzEntry& entry : loaded) {
        fuzzCheck(!entry.uniqueId.empty());
        fuzzCheck(ids.insert(entry.uniqueId).second);
        fuzzCheck(entry.streamPort >= 1 && entry.streamPort <= 65535);
    }

    const int savesBefore = saves;
    servers->sessions().saveServerList();
    if (saves == savesBefore) {
        return 0;
    }
    servers->sessions().loadServerList(stored);
    fuzzCheck(serverListFuzzEntries(*servers) == loaded);
    return 0;
}
