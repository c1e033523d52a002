// A 10,000-event search from Search to the filled results table: two recording-server sessions deliver 5,000
// signal messages each on two threads at once (as their connections' packet threads do) into the search
// layout, both report their search finished, and the table shows the results. Against the same sessions
// receiving the same messages into a vector under a mutex, sorted newest first once and shown by the same
// table model. Both sides parse the same messages through the sessions; the difference is what the layout,
// its events tab and its pooled results cost over a bare collection.
#include "bench/bench_offscreen_app.h"
#include "client/search/search_form.h"
#include "client/search/search_layout_controller.h"
#include "client/views/search/search_results_table_model.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::kova_core_client::SignalViewer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;

constexpr int kLayoutBenchPerServer = 5000;

// A signal message of server `serverId` as the session receives it: its time and its XML text.
std::unique_ptr<TNVPacket> layoutBenchSignalPacket(uint64_t serverId, int index)
{
    const double time = 46000.0 + (index * 2 + static_cast<int>(serverId)) / 86400.0;
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><signal><name><![CDATA[Motion]]></name>"
        "<parameters><parameter name=\"serverid\" type=\"string\"><![CDATA[" +
        std::to_string(serverId) + "]]></parameter><parameter name=\"deviceid\" type=\"string\"><![CDATA[" +
        std::to_string(1 + index % 40) + "]]></parameter><parameter name=\"value\" type=\"string\"><![CDATA[zone " +
        std::to_string(index % 8) + "]]></parameter></parameters></signal>";
    TNVPacket built(0x40010040);
    built.addField(0x40110004, &time, sizeof time, vms_common::network::NVKind::Field);
    built.addField(0x4011000D, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
    built.finish();
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(built.stream()->memory(), static_cast<int>(built.stream()->size()));
    auto received = std::make_unique<TNVPacket>(vms_common::network::makeOwnedNVStream());
    received->setStream(std::move(stream));
    return received;
}

// Two sessions and their messages, made once.
struct LayoutBenchServers {
    LayoutBenchServers()
    {
        for (size_t s = 0; s < 2; ++s) {
            sessions[s].serverId = s + 1;
            for (int i = 0; i < kLayoutBenchPerServer; ++i) {
                packets[s].push_back(layoutBenchSignalPacket(s + 1, i));
            }
        }
    }
    // Both sessions' messages, each on a thread of its own.
    void deliver()
    {
        std::array<std::thread, 2> threads;
        for (size_t s = 0; s < 2; ++s) {
            threads[s] = std::thread([this, s] {
                for (const auto& packet : packets[s]) {
                    sessions[s].Dispatch().DispatchPacket(*packet);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    std::array<TKovaServer, 2> sessions;
    std::array<std::vector<std::unique_ptr<TNVPacket>>, 2> packets;
};

LayoutBenchServers& layoutBenchServers()
{
    static LayoutBenchServers* servers = new LayoutBenchServers;
    return *servers;
}

void SearchLayoutTenThousandEvents(benchmark::State& state)
{
    benchOffscreenApplication("search_bench");
    LayoutBenchServers& servers = layoutBenchServers();
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayoutKovaSearch search(playbacks);
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    // The tabs are made when the layout first goes onto a monitor, as the program does before a search.
    search.makeForm();
    search.form()->setCurrentIndex(TCtrlLayoutKovaSearch::kEventsTab);
    // The search asks for the day the servers' events lie in.
    search.setDateTimeRange(kova::TDateTime(46000.0), kova::TDateTime(46001.0));
    for (TKovaServer& session : servers.sessions) {
        session.Callbacks().onSignalViewer = [&search](SignalViewer& signal) { search.handleSignal(signal); };
    }
    for (auto _ : state) {
        search.search();
        search.currentTab()->pendingServers() = {1, 2};
        servers.deliver();
        search.handleSearchStatus(1, 1);
        search.handleSearchStatus(2, 1);
        if (search.form()->resultsModel().rowCount() != 2 * kLayoutBenchPerServer) {
            state.SkipWithError("the table does not show every result");
            break;
        }
    }
    for (TKovaServer& session : servers.sessions) {
        session.Callbacks().onSignalViewer = nullptr;
    }
}

void SearchLayoutBareSessionsReference(benchmark::State& state)
{
    benchOffscreenApplication("search_bench");
    LayoutBenchServers& servers = layoutBenchServers();
    KovaSearchResultsTableModel table;
    std::mutex mutex;
    std::vector<KovaSearchResultsTableModel::Result> results;
    for (TKovaServer& session : servers.sessions) {
        session.Callbacks().onSignalViewer = [&](SignalViewer& signal) {
            auto record = std::make_shared<SignalViewer>(signal);
            // The names as a tab without a server list gives them.
            record->serverName = "-";
            record->deviceName = "-";
            record->displayTextCount = record->updateDisplayTexts();
            std::lock_guard<std::mutex> lock(mutex);
            results.push_back(std::move(record));
        };
    }
    for (auto _ : state) {
        table.clear();
        results.clear();
        servers.deliver();
        std::stable_sort(results.begin(), results.end(),
                         [](const auto& a, const auto& b) { return a->timestamp > b->timestamp; });
        table.setResults(&results);
        if (table.rowCount() != 2 * kLayoutBenchPerServer) {
            state.SkipWithError("the table does not show every result");
            break;
        }
    }
    table.clear();
    for (TKovaServer& session : servers.sessions) {
        session.Callbacks().onSignalViewer = nullptr;
    }
}

BENCHMARK(SearchLayoutTenThousandEvents)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(SearchLayoutBareSessionsReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
