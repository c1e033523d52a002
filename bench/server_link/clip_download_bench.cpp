// A 64 MiB event clip downloaded in 64 chunks of 1 MiB from the stand-in on loopback: through a
// session's clip client (chunk checks, part file written, the download's waits), against a bare
// NVMessageClient that asks for the same clip, counts the same chunk packets as they arrive and writes
// their data to a file as well: putting 64 MiB into a file is the kernel's copy into the page cache and
// its fresh pages, much of the client's CPU time, and a reference that only counted would leave it out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/base/streams/memory_stream.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_clips.h"

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerClips;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVMessageClient;
using vms_common::network::TNVPacket;

constexpr uint64_t kClipBenchId = 900;
constexpr int kClipBenchChunks = 64;
// 1 KiB short of 1 MiB: the stand-in queues the whole answer at once and closes a connection that leaves more
// than 64 MiB unread, which 64 whole MiB and their packet headers passed before the client had read a byte.
constexpr size_t kClipBenchChunkSize = (1 << 20) - 1024;

// The field of a chunk's data.
constexpr uint32_t kClipBenchBlock = 0x001D0001;

void writeAll(int fd, const uint8_t* bytes, size_t length)
{
    while (fd >= 0 && length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno != EINTR) {
            return;
        }
        if (written > 0) {
            bytes += written;
            length -= static_cast<size_t>(written);
        }
    }
}

// The stand-in announces chunked clips and answers a download with the status and 64 chunks.
struct ClipBenchServer {
    ClipBenchServer() : server(options())
    {
        std::vector<std::vector<uint8_t>> packets;
        packets.push_back(RecordingServerClips::downloadStatus(kClipBenchId, 0, 1, 0));
        const std::string bytes(kClipBenchChunkSize, 'v');
        for (int i = 0; i < kClipBenchChunks; ++i) {
            packets.push_back(
                RecordingServerClips::chunk(kClipBenchId, static_cast<uint32_t>(i), bytes, i == kClipBenchChunks - 1));
        }
        server.on(0x40030125, {std::move(packets)});
        server.on(0x40030126, {{RecordingServerClips::chunkedFeature()}});
        server.on(0x4003012D, {{RecordingServerClips::cancelReply(0)}});
    }
    static NvRecordingServer::Options options()
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        NvRecordingServer::Options options;
        options.version = "2.6.0";
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return options;
    }
    NvRecordingServer server;
};

void BM_ClipClientChunkedDownload64MiB(benchmark::State& state)
{
    ClipBenchServer peer;
    TKovaServer session;
    session.SetHost("127.0.0.1");
    session.SetPorts(peer.server.commandPort(), peer.server.streamPort());
    if (!session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                      NVMessageClient::LoggedIn)) {
        state.SkipWithError("no login");
        return;
    }
    // Packets are handled in order: a download requested after the feature message uses chunks.
    session.EventClips().cancelClipBuilding(0);
    if (!session.Lists().serverFeatures.contains("chunked_clip")) {
        state.SkipWithError("no chunked_clip feature");
        return;
    }
    for (auto _ : state) {
        TRyxMemoryStream path;
        const auto result = session.EventClips().downloadClip(kClipBenchId, path);
        if (result.code != 0) {
            state.SkipWithError(result.text.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kClipBenchChunks * kClipBenchChunkSize);
    session.Connection().Stop();
}
BENCHMARK(BM_ClipClientChunkedDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_BareClientSameChunks64MiB(benchmark::State& state)
{
    ClipBenchServer peer;
    std::mutex mutex;
    std::condition_variable changed;
    int chunks = 0;
    const std::string partPath = vms_common::kova_core::event_clip::clipPartFolder() + "/BareClientClip.mp4";
    NVMessageClient client(true, false);
    client.setHost("127.0.0.1", "");
    client.setPort(peer.server.commandPort());
    client.setStreamPort(peer.server.streamPort());
    client.setAuthenticator(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"));
    std::atomic<int> file{-1};
    client.packetHandler = [&](TNVPacket* packet) {
        if (packet->commandId() == 0x40040010) {
            if (const auto* block = packet->findItem(kClipBenchBlock); block != nullptr) {
                writeAll(file.load(), block->data, static_cast<size_t>(block->size));
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++chunks;
            }
            changed.notify_all();
        }
    };
    if (!client.connect(NVMessageClient::LoggedIn, 15000)) {
        state.SkipWithError("no login");
        return;
    }
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            chunks = 0;
        }
        // As the clip client opens its part file for each download.
        file.store(::open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        TNVPacket request(0x40030125);
        const uint64_t id = kClipBenchId;
        request.addField(0x40110012, &id, 8, vms_common::network::NVKind::Field);
        client.send(request);
        // A limit far beyond a download's time, so that a lost chunk ends the run with an error rather
        // than holding the report until its time-out.
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return chunks >= kClipBenchChunks; })) {
            state.SkipWithError(("only " + std::to_string(chunks) + " of the chunks came within 30 s").c_str());
            break;
        }
        ::close(file.exchange(-1));
    }
    ::unlink(partPath.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kClipBenchChunks * kClipBenchChunkSize);
    client.stop();
}
BENCHMARK(BM_BareClientSameChunks64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
