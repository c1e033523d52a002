// The servers controller's infos rebuilt for 1,000 servers named like "Site 12 Server 7" (natural order of
// the descriptions, then of the hosts, and one info record per server), against std::sort of the same
// description and host texts with glibc's strverscmp, the careful engineer's natural order. Both start
// each pass from the same shuffled order. The controller's longest hold of the list's exclusive lock is
// reported as the counter "write_lock_us".
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build/bench/admin_bench --benchmark_filter=ServerInfos --benchmark_enable_random_interleaving=true
#include "client/admin/servers/ctrl_servers.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

constexpr int kServerInfosBenchServers = 1000;

std::vector<std::pair<std::string, std::string>> serverInfosBenchNames()
{
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < kServerInfosBenchServers; ++i) {
        names.emplace_back("Site " + std::to_string(i / 40 + 1) + " Server " + std::to_string(i % 40 + 1),
                           "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    }
    std::mt19937 random(7);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

void BM_ServerInfosRebuild(benchmark::State& state)
{
    CtrlServers servers;
    std::vector<TKovaServer*> shuffled;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        for (const auto& [description, host] : serverInfosBenchNames()) {
            TKovaServer* server = servers.sessions().addNewServer(host, CtrlServers::kDefaultCommandPort,
                                                                  CtrlServers::kDefaultStreamPort);
            server->SetDescription(description);
            shuffled.push_back(server);
        }
    }
    int64_t longestHold = 0;
    for (auto _ : state) {
        {
            kova::TWriteLocker writer(*servers.serverList()->lock);
            std::copy(shuffled.begin(), shuffled.end(), servers.serverList()->begin());
        }
        servers.model().rebuild();
        longestHold = std::max(longestHold, servers.model().lastRebuildWriteLockNanoseconds());
        benchmark::DoNotOptimize(servers.model().infos().items->front());
    }
    state.counters["write_lock_us"] = static_cast<double>(longestHold) / 1000.0;
    state.SetItemsProcessed(state.iterations() * kServerInfosBenchServers);
}

void BM_ServerInfosStrverscmpSort(benchmark::State& state)
{
    const std::vector<std::pair<std::string, std::string>> shuffled = serverInfosBenchNames();
    std::vector<std::pair<std::string, std::string>> names;
    for (auto _ : state) {
        names = shuffled;
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            const int order = strverscmp(a.first.c_str(), b.first.c_str());
            return order != 0 ? order < 0 : strverscmp(a.second.c_str(), b.second.c_str()) < 0;
        });
        benchmark::DoNotOptimize(names.front());
    }
    state.SetItemsProcessed(state.iterations() * kServerInfosBenchServers);
}

}  // namespace

BENCHMARK(BM_ServerInfosRebuild)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerInfosStrverscmpSort)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
