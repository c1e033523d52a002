// A recording server's status document listing 1,000 connected clients, through the servers page's
// "Server Status" tab and the connected-clients dialog as each new status does: the document read, the
// health figures formatted, the rows built (description after the id, native clients counted) and the
// dialog's table refilled. The reference parses the same text with pugixml and fills a bare QTableWidget of
// the same shape with the same four cells per row, new items each time as the dialog makes them.
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build/bench/admin_bench --benchmark_filter=Connected --benchmark_enable_random_interleaving=true
#include "bench/bench_offscreen_app.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "client/views/admin/ctrl_client_connection_status.h"
#include "common/link_records/status/system_status_document.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

namespace {

constexpr int kConnectedClientsBenchRows = 1000;

std::string connectedClientsBenchDocument()
{
    std::string text = "<systemstatus id=\"1\"><health><cpu><cores>8</cores><load>12.5</load></cpu>"
                       "<memory><load>40</load><totalphys>16000</totalphys><availphys>9000</availphys></memory>"
                       "<network><inputbandwidth>1250000</inputbandwidth><outputbandwidth>125000</outputbandwidth>"
                       "</network><harddisk><readbandwidth>5000000</readbandwidth><writebandwidth>2500000"
                       "</writebandwidth></harddisk></health><kovaconnections>";
    for (int i = 0; i < kConnectedClientsBenchRows; ++i) {
        const std::string n = std::to_string(i);
        text += "<connection><description>Desk " + n + "</description><kovaid>" + std::to_string(1000 + i) +
                "</kovaid><type>" + (i % 3 == 0 ? "Web Client" : "Native Vexor Client") + "</type><address>10.0." +
                std::to_string(i / 250) + "." + std::to_string(i % 250) + "</address><username>operator" + n +
                "</username></connection>";
    }
    return text + "</kovaconnections></systemstatus>";
}

struct ConnectedClientsBenchFixture {
    ConnectedClientsBenchFixture() : connections(std::make_unique<ClientConnectionStatusView>())
    {
        tab.init();
        connections.init();
        reference.setColumnCount(4);
    }

    QApplication& app = benchOffscreenApplication("connected_clients_bench");  // before the first widget
    const std::string text = connectedClientsBenchDocument();
    CtrlServerTabServerStatus tab;
    CtrlClientConnectionStatus connections;
    QTableWidget reference;
};

ConnectedClientsBenchFixture& connectedClientsBenchFixture()
{
    static ConnectedClientsBenchFixture* fixture = new ConnectedClientsBenchFixture();
    return *fixture;
}

void BM_ConnectedClientsStatusRefresh1000(benchmark::State& state)
{
    ConnectedClientsBenchFixture& fixture = connectedClientsBenchFixture();
    for (auto _ : state) {
        vms_common::kova_core::SystemStatusDocument document;
        document.load(fixture.text);
        fixture.tab.setSystemStatus(document);
        fixture.connections.update(&document);
        benchmark::DoNotOptimize(fixture.connections.model().desktopClientCount);
    }
    state.counters["rows"] = static_cast<double>(fixture.connections.model().connections.size());
}

QTableWidgetItem* connectedClientsBenchCell(const char* text)
{
    return new QTableWidgetItem(QString::fromUtf8(text));
}

void BM_PugixmlParseAndBareTable1000(benchmark::State& state)
{
    ConnectedClientsBenchFixture& fixture = connectedClientsBenchFixture();
    QTableWidget& table = fixture.reference;
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(fixture.text.data(), fixture.text.size());
        const pugi::xml_node list = document.child("systemstatus").child("kovaconnections");
        int rows = 0;
        for (pugi::xml_node connection = list.child("connection"); connection;
             connection = connection.next_sibling("connection")) {
            ++rows;
        }
        table.setRowCount(0);
        table.setRowCount(rows);
        int row = 0;
        for (pugi::xml_node connection = list.child("connection"); connection;
             connection = connection.next_sibling("connection"), ++row) {
            table.setItem(row, 0, connectedClientsBenchCell(connection.child_value("type")));
            table.setItem(row, 1, connectedClientsBenchCell(connection.child_value("address")));
            table.setItem(row, 2, connectedClientsBenchCell(connection.child_value("username")));
            table.setItem(row, 3, connectedClientsBenchCell(connection.child_value("kovaid")));
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.counters["rows"] = table.rowCount();
}

}  // namespace

BENCHMARK(BM_ConnectedClientsStatusRefresh1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseAndBareTable1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
