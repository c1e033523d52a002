// Reading a hardware decoder's layout into the viewports' model (decoder::syncLayoutModel: the monitors
// request, then the viewports request of each of the nine monitors reported, the replies parsed with Jansson
// into the model) against a bare THttpClient loop of the same ten requests with the same header lines and
// bodies read into memory, both
// against one scripted HTTP peer on loopback with the connection kept open. Logged in once before timing.
// Process CPU time per synchronisation.
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
#include "common/base/streams/memory_stream.h"
#include "common/network/http/http_plain_client.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/raw_http_peer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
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

}  // namespace

BENCHMARK(BM_DecoderSyncLayoutModel)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHttpSameRequests)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
