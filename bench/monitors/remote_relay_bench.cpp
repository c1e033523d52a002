// The pointer moves of a mirrored panel relayed to the other client's monitor (RemoteLayoutMirror::
// relayMouseMove: every fourth move becomes a "layoutobjectmousemove" action with the panel's text, sent over
// the monitor's TLS link) against the bare TKovaMonitor::send of the same actions, built as the mirror builds
// them, over a link of the same kind to a peer of the same kind. 64 moves (16 actions) per iteration; each
// iteration ends when the peer holds every action sent so far. Each side has a peer and a link of its own and
// the same number of iterations, since the peer keeps and counts what it received: the later side would
// otherwise pay for the earlier one's packets. Process CPU time per iteration, moves per second as a counter.
#include "bench/bench_offscreen_app.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/monitor_link_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr int kRelayBenchMoves = 64;
constexpr int kRelayBenchActions = kRelayBenchMoves / 4;

// A peer and a monitor linked to it, with a remote layout bound to the monitor.
struct RelayBenchSite {
    RelayBenchSite()
    {
        benchOffscreenApplication("remote_relay_bench");
        std::ofstream(folder.file("bench.keys")) << crypto::keyFileText(vexor::test::testKeyFileContent(31));
        crypto::setKeyFilePath(folder.file("bench.keys"));
        if (!certificates.make()) {
            return;
        }
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.caFile().c_str());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "op";
            record.credential = crypto::encrypt("secret").value_or("");
        });
        peer = std::make_unique<vexor::test::MonitorLinkPeer>(
            certificates.folder(), vexor::test::MonitorLinkPeer::Options{"op", crypto::hashPassword("secret")});
        monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setName("M");
        monitor->setAddress("127.0.0.1");
        monitor->peer().setLinkPort(peer->port());
        monitor->setType(ILayoutMonitorView::kRemoteClient);
        mirror = std::make_unique<RemoteLayoutMirror>();
        mirror->setRemoteKovaMonitor(monitor.get());
        mirror->applyLayoutState("", "M", "none", "", 0);
        mirror->sectionName = "L";
    }
    // True when the peer holds everything sent so far.
    bool delivered() { return peer->waitForPacket(vms_common::kova_core::kCmdAction, sent, 20s); }

    vexor::test::TempDir folder;
    vexor::test::ServerCertificates certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::MonitorLinkPeer> peer;
    std::unique_ptr<TKovaMonitor> monitor;
    std::unique_ptr<RemoteLayoutMirror> mirror;
    size_t sent = 0;
};

// One site per side (0: the relayed moves, 1: the bare sends), made on first use and kept for the process.
RelayBenchSite& relayBenchSite(int side)
{
    static RelayBenchSite* sites[2] = {nullptr, nullptr};
    if (sites[side] == nullptr) {
        sites[side] = new RelayBenchSite;
    }
    return *sites[side];
}

void BM_RelayedPanelMoves(benchmark::State& state)
{
    RelayBenchSite& site = relayBenchSite(0);
    if (!site.mirror) {
        state.SkipWithError("no TLS peer (openssl)");
        return;
    }
    int x = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRelayBenchMoves; ++i) {
            site.mirror->relayMouseMove("P", x, i);
        }
        ++x;
        site.sent += kRelayBenchActions;
        if (!site.delivered()) {
            state.SkipWithError("the peer did not receive the moves");
            break;
        }
    }
    state.counters["moves_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRelayBenchMoves), benchmark::Counter::kIsRate);
}

void BM_BareMonitorSendOfTheSameActions(benchmark::State& state)
{
    RelayBenchSite& site = relayBenchSite(1);
    if (!site.mirror) {
        state.SkipWithError("no TLS peer (openssl)");
        return;
    }
    int x = 0;
    for (auto _ : state) {
        for (int i = 3; i < kRelayBenchMoves; i += 4) {
            vms_common::kova_core_client::ActionViewer action("layoutobjectmousemove");
            action.setString("value", "M.L.P:" + std::to_string(x) + "," + std::to_string(i));
            action.setSequenceId(0);
            action.endOfSequence = true;
            vms_common::network::TNVPacket packet(0);
            action.writeTo(packet);
            site.monitor->send(packet);
        }
        ++x;
        site.sent += kRelayBenchActions;
        if (!site.delivered()) {
            state.SkipWithError("the peer did not receive the actions");
            break;
        }
    }
    state.counters["moves_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRelayBenchMoves), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RelayedPanelMoves)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMonitorSendOfTheSameActions)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
