// Reading a hardware decoder's layout into the viewports' model (decoder::syncLayoutModel: the monitors
// request, then the viewports request of each of the nine monitors reported; the monitors' reply and monitor
// 0's viewports, which the layout shows, parsed with Jansson into the model) against a bare THttpClient loop of the same ten requests with the same header lines and
// bodies read into memory, both
// against one scripted HTTP peer on loopback with the connection kept open. Logged in once before timing.
// Process CPU time per synchronisation.
//
// Both sides make the same ten round trips, each a sleep and a wake-up of the client and of the peer's thread
// (in this process, so counted on both sides alike); the bare loop is little else. What a wake-up costs
// depends on the machine, not on either side: with most cores idle (load 4 on 15) the bare loop took 715 us of
// CPU per synchronisation, at load 27 110 us, while the candidate's own work (the parse into the model) stayed
// near 220-300 us with all ten replies parsed (about 20 us each), and is two parses since. The ratio therefore rises with the load (1.42 at load 4, 3.0 at load 27 in the test build);
// it is judged on a machine at rest or on retired instructions. A peer in a process of its own takes its thread's
// wake-ups off both sides and moves the ratio the same way (1.77 and 3.95).
//
// The same pair once more against our stand-in of a decoder (tests/peers/decoder_standin.py, nine monitors
// of one viewport each: the same ten requests) answering at once and 200 ms late: the reads block the caller
// while the decoder is slow, and the CPU they cost must not grow with the wait.
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
#include "common/base/streams/memory_stream.h"
#include "common/network/http/http_plain_client.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/raw_http_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// One reply serves both requests: an array whose element has a layout kind and a connection address.
std::string decoderSyncBenchReply()
{
    std::string body = "[";
    for (int i = 0; i < 9; ++i) {
        body += std::string(i > 0 ? ", " : "") + R"({"Key": )" + std::to_string(i) +
                R"(, "Value": {"Layout": {"Kind": 33, "Areas": []}, "ConnectionUri": "rtsp://10.0.0.)" +
                std::to_string(i) + R"(/stream"}})";
    }
    body += "]";
    return "HTTP/1.1 200 OK\r\nSet-Cookie: session=abc; Path=/\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool decoderSyncBenchKeys()
{
    char folder[] = "/tmp/vexor-decoder-sync-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    const std::string path = std::string(folder) + "/bench.keys";
    std::ofstream(path) << crypto::keyFileText(vexor::test::testKeyFileContent(29));
    crypto::setKeyFilePath(path);
    return crypto::loadSecrets(crypto::KeySet::local).has_value();
}

void BM_DecoderSyncLayoutModel(benchmark::State& state)
{
    if (!decoderSyncBenchKeys()) {
        state.SkipWithError("no local key");
        return;
    }
    vexor::test::RawHttpPeer peer;
    peer.setReplies({{decoderSyncBenchReply(), false}});
    decoder::RestClient client;
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    decoder::LayoutModel layout;
    decoder::syncLayoutModel(client, layout);
    for (auto _ : state) {
        decoder::syncLayoutModel(client, layout);
        benchmark::DoNotOptimize(layout.items.data());
    }
    if (layout.dimension != 3 || layout.items.size() != 9) {
        state.SkipWithError("no 3 x 3 layout read");
    }
}

// The reference's requests: the monitors, then each of nine monitors' viewports, as the layout read makes
// them, with nothing done to the replies.
void bareLayoutReads(benchmark::State& state, vms_common::network::THttpClient& client, const std::string& headers)
{
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = -1; i < 9; ++i) {
            const std::string path = i < 0 ? "/rest/monitors" : "/rest/monitors/" + std::to_string(i) + "/viewports";
            TRyxMemoryStream reply;
            client.request("GET", path, &reply, true, true, headers, nullptr);
            bytes = reply.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0) {
        state.SkipWithError("no reply");
    }
}

void BM_BareHttpSameRequests(benchmark::State& state)
{
    vexor::test::RawHttpPeer peer;
    peer.setReplies({{decoderSyncBenchReply(), false}});
    vms_common::network::THttpClient client(false);
    client.setHost("127.0.0.1");
    client.setPort(peer.port());
    client.setReceiveTimeout(3000);
    client.setAccept("application/json");
    const std::string headers = "Content-Type: application/json; charset=utf-8\r\nCookie: session=abc\r\n";
    bareLayoutReads(state, client, headers);
}

// The stand-in, started once for the process with a fixed session; its latency set per benchmark. 0 when it
// did not start or did not take the latency.
unsigned short decoderStandInBenchPort(int latencyMs)
{
    static std::unique_ptr<vexor::test::PeerProcess> process;
    static unsigned short port = 0;
    if (!process) {
        process = std::make_unique<vexor::test::PeerProcess>(
            "/usr/bin/python3", std::vector<std::string>{vexor::test::peersDir() + "/decoder_standin.py", "--port", "0",
                                                         "--monitors", "9", "--token", "bench"});
        const std::string line = process->waitForLine("PORT ", std::chrono::seconds(20));
        port = line.empty() ? 0 : static_cast<unsigned short>(std::stoi(line.substr(5)));
    }
    int status = 0;
    std::string reply;
    if (port == 0 ||
        !vexor::test::plainHttpExchange(port, "POST", "/_delay", R"({"ms": )" + std::to_string(latencyMs) + "}", status,
                                        reply) ||
        status != 200) {
        return 0;
    }
    return port;
}

void BM_DecoderSyncAgainstStandIn(benchmark::State& state)
{
    if (!decoderSyncBenchKeys()) {
        state.SkipWithError("no local key");
        return;
    }
    const unsigned short port = decoderStandInBenchPort(static_cast<int>(state.range(0)));
    if (port == 0) {
        state.SkipWithError("no decoder stand-in");
        return;
    }
    decoder::RestClient client;
    client.setHost("127.0.0.1");
    client.setPort(port);
    decoder::LayoutModel layout;
    decoder::syncLayoutModel(client, layout);
    for (auto _ : state) {
        decoder::syncLayoutModel(client, layout);
        benchmark::DoNotOptimize(layout.items.data());
    }
    if (layout.dimension != 1 || client.monitorCount() != 9) {
        state.SkipWithError("not the stand-in's nine monitors");
    }
}

void BM_BareHttpAgainstStandIn(benchmark::State& state)
{
    const unsigned short port = decoderStandInBenchPort(static_cast<int>(state.range(0)));
    if (port == 0) {
        state.SkipWithError("no decoder stand-in");
        return;
    }
    vms_common::network::THttpClient client(false);
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.setReceiveTimeout(3000);
    client.setAccept("application/json");
    // The stand-in's session is "bench" from its first login on.
    {
        TRyxMemoryStream reply;
        const std::string text = R"({"UserName": "Admin", "Password": "4716"})";
        TRyxMemoryStream body;
        body.setText(text);
        client.request(
            "POST", "/rest/login", &reply, true, true,
            "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) + "\r\n",
            &body);
    }
    const std::string headers = "Content-Type: application/json; charset=utf-8\r\nCookie: session=bench\r\n";
    bareLayoutReads(state, client, headers);
}

}  // namespace

BENCHMARK(BM_DecoderSyncLayoutModel)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHttpSameRequests)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// 200 ms late, each iteration waits two seconds, a hundred times the whole exchange at once: long enough to
// show a wait that costs CPU; two iterations are enough for CPU time (with the library's own count the
// program ran 80 s).
BENCHMARK(BM_DecoderSyncAgainstStandIn)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHttpAgainstStandIn)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecoderSyncAgainstStandIn)
    ->Arg(200)
    ->Iterations(2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHttpAgainstStandIn)->Arg(200)->Iterations(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
