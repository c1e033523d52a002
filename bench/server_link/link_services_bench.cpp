// The link services on loopback against their references.
//
// - a recorded picture (ImageRequests().Fetch) of a 1920 x 1080 H.264 key frame made by ffmpeg, answered by the recording-server
//   stand-in, decoded and encoded as a full-size JPEG at quality 75. In-process reference: the same
//   decode and encode without the link. (The outside references, `ffmpeg -benchmark` decoding the frame and
//   `tjbench` at quality 75, are run by hand; see the closing note of the change.)
// - Login to onUserApplied: the user-server link authorizes at the stand-in, which pushes 14 texts of
//   1 MiB in all and "user data complete". Reference: a bare NVMessageClient with the same login and the
//   same bytes, waiting for the same last packet.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "bench/bench_instructions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::KovaServerImageRequest;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::NVMessageClient;
using vms_common::network::TNVPacket;

// The reply record and the request both use this one value, so the time asked for and the time
// answered agree to the last bit.
constexpr double servicesBenchDay = 45000.5;

// The one account has the user id and name that every login below presents. Both recording-server
// options and user-server runs start from it.
NvRecordingServer::Options servicesBenchOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// The key frame of a one-frame 1080p H.264 stream made by ffmpeg.
const vms_common::graphics::TVideoDataStream& servicesBenchFrame()
{
    // Filled by the first call and kept until the process ends, so ffmpeg runs once and the
    // reference returned below stays valid for every caller.
    static vexor::test::media::Frames frames;
    if (frames.empty()) {
        const std::string file = vexor::test::media::ffmpegFile("/usr/bin/ffmpeg", "bench1080.h264",
                                                                {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                                                 "-frames:v", "1", "-c:v", "libx264", "-preset",
                                                                 "medium", "-pix_fmt", "yuv420p", "-f", "h264"});
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        frames = vexor::test::media::splitH264(bytes.str());
        if (!frames.empty()) {
            std::ofstream copy("/tmp/bench1080.h264", std::ios::binary);
            copy << bytes.str();
        }
    }
    // The function returns a reference and has no value for failure, and front() of an empty list
    // is undefined. A machine without a usable ffmpeg therefore ends the whole benchmark process
    // here.
    if (frames.empty()) {
        std::abort();
    }
    return *frames.front();
}

// Builds the picture answer: a 22-byte header followed by the frame. The time is at bytes 0 to 7,
// the frame type at 14 to 17 and the frame's size at 18 to 21; bytes 8 to 13 stay zero. A frame of
// 100,000 bytes gives a record of 100,022.
std::vector<uint8_t> servicesBenchImageReply()
{
    const auto& frame = servicesBenchFrame();
    std::string record(22, '\0');
    const double time = servicesBenchDay;
    const int32_t type = frame.frameType();
    const auto size = static_cast<uint32_t>(frame.size());
    // The numbers are copied bytewise in the machine's own byte order, as offsets 14 and 18 are
    // not multiples of four and a cast pointer would be misaligned.
    std::memcpy(&record[0], &time, 8);
    std::memcpy(&record[14], &type, 4);
    std::memcpy(&record[18], &size, 4);
    record.append(frame.memory(), frame.size());
    TNVPacket packet(0x40030119);
    packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

void BM_RequestImage1080pFullSizeJpeg(benchmark::State& state)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    NvRecordingServer server(servicesBenchOptions());
    // The answer is built before the timed loop, so the ffmpeg run and the packing of the frame
    // are not measured.
    server.on(0x40030118, {{servicesBenchImageReply()}});
    TKovaServer session;
    session.SetHost("127.0.0.1");
    session.SetPorts(server.commandPort(), server.streamPort());
    // The login is finished before the loop starts, so an iteration holds one fetch over an open
    // connection and nothing of the connecting.
    if (!session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                      NVMessageClient::LoggedIn)) {
        state.SkipWithError("no login");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        KovaServerImageRequest::Request request;
        request.width = 1920;
        request.time = kova::TDateTime(servicesBenchDay);
        request.deviceId = 1;
        // A new stream for each picture, so that its size is that of one JPEG and not a growing
        // sum.
        TRyxMemoryStream jpeg;
        // Any result but 0 counts as a failure. SkipWithError does not leave the loop by itself,
        // hence the break.
        if (session.ImageRequests().Fetch(request, jpeg, true, kova::TDateTime(servicesBenchDay + 0.001)) != 0) {
            state.SkipWithError("no picture");
            break;
        }
        bytes = jpeg.size();
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    session.Connection().Stop();
}
BENCHMARK(BM_RequestImage1080pFullSizeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_DecodeAndEncode1080pReference(benchmark::State& state)
{
    const auto& frame = servicesBenchFrame();
    for (auto _ : state) {
        // A new decoder set for each iteration: no decoder state carries over from the picture
        // before, and setting up the decoder is part of the measured time.
        vms_common::graphics::VideoDecoderSet decoders("", 0);
        // The shared frame is const and decode takes a pointer it may change, so each iteration
        // works on its own copy, read from the first byte.
        vms_common::graphics::TVideoDataStream copy(frame);
        copy.seek(0);
        vms_common::graphics::RyxBitmap bitmap;
        bitmap.setFormat(vms_common::graphics::BGR24);
        int result = decoders.decode(&copy, frame.frameType(), bitmap, 0, 1, false, false, -1, nullptr);
        // A decoder can hold back a lone frame until it is flushed. A result of 0 from decode
        // skips the loop; otherwise up to eight flushes ask for the picture, stopping at the first
        // that returns 0.
        for (int tries = 0; tries < 8 && result != 0; ++tries) {
            result = decoders.flush(frame.frameType(), bitmap, 0, false, false);
        }
        TRyxMemoryStream jpeg;
        vms_common::graphics::JpegEncoder encoder;
        encoder.encode(jpeg, bitmap, 75);
        benchmark::DoNotOptimize(jpeg.size());
    }
}
BENCHMARK(BM_DecodeAndEncode1080pReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- login to user data complete

constexpr size_t servicesBenchTextBytes = 1u << 20;

// The authorization answer, 14 texts of 1 MiB in all (12 commands, the two HTTP texts), user data complete.
std::vector<std::vector<uint8_t>> servicesBenchUserServerScript()
{
    std::vector<std::vector<uint8_t>> packets;
    vms_common::network::AuthorizationResponse accepted;
    accepted.success = true;
    accepted.userId = "uid-1";
    accepted.username = "op";
    packets.push_back(NvRecordingServer::payloadBytes(accepted));
    // The division rounds down: 1,048,576 / 14 is 74,898, and 14 such texts make 1,048,572 bytes,
    // 4 short of 1 MiB.
    const size_t each = servicesBenchTextBytes / 14;
    const std::string text(each, 'a');
    // Twelve packets with ten different commands: 0x40110113 and 0x40110105 come twice. The count
    // must stay at twelve, or the divisor above no longer matches.
    for (uint32_t command : {0x401100F9u, 0x4011010Cu, 0x40110102u, 0x40110105u, 0x40110113u, 0x4011011Fu, 0x400102B9u,
                             0x400102C5u, 0x40110107u, 0x401100FBu, 0x40110113u, 0x40110105u}) {
        TNVPacket packet(command);
        // This command carries its text in the plain text field, the others as a counted text.
        if (command == 0x401100FB) {
            RecordingServerLink::addText(packet, kNVTextFieldId, text);
        } else {
            RecordingServerLink::addCounted(packet, text);
        }
        packets.push_back(NvRecordingServer::packetBytes(packet));
    }
    for (const char* path : {"usermanagement/osdstyles", "usermanagement/osm"}) {
        vms_common::network::HttpRequestPayload message(vms_common::network::HttpMessage::Post, path);
        message.setBody(text, "text/xml");
        TNVPacket packet(0);
        message.writeTo(packet);
        packets.push_back(NvRecordingServer::packetBytes(packet));
    }
    // Has to stay the last packet: both benchmarks stop waiting on it, and texts queued after it
    // would fall outside the measured time.
    TNVPacket complete(0x4011010A);
    RecordingServerLink::addInt(complete, 0x40110005, 1);
    packets.push_back(NvRecordingServer::packetBytes(complete));
    return packets;
}

// A signal that resets itself. A set() that comes before wait() is kept in the flag and not lost,
// but two before one wait() count as one, so it suits a single waiter and one signal per
// iteration.
struct ServicesBenchSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    void set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers both a signal already given and a wake-up without one.
        changed.wait(lock, [this] { return done; });
        // Cleared under the same lock, so the next iteration waits for its own signal.
        done = false;
    }
};

void BM_UserServerLoginToUserApplied(benchmark::State& state)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    NvRecordingServer server(servicesBenchOptions());
    server.on(0x400200DB, {servicesBenchUserServerScript()});
    ServicesBenchSignal applied;
    for (auto _ : state) {
        auto link = std::make_unique<vms_common::kova_core_client::TCtrlUserServerConnection>();
        // Set before authorize(), so the answer cannot arrive while no handler is there. The
        // signal it refers to is declared outside the loop and outlives each link.
        link->onUserApplied = [&applied] { applied.set(); };
        link->connection().setHost("127.0.0.1", "");
        link->connection().setPort(server.commandPort());
        link->init(nullptr);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        link->authorize("127.0.0.1", server.commandPort(), request);
        applied.wait();
        const vexor::bench::PausedWork teardown(state);
        link->stop();
        // Locals end in reverse order, so without this reset the link would be destroyed after the
        // pause object, back in measured time.
        link.reset();
    }
}
BENCHMARK(BM_UserServerLoginToUserApplied)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_BareClientAuthorizeAndSameBytes(benchmark::State& state)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    NvRecordingServer server(servicesBenchOptions());
    server.on(0x400200DB, {servicesBenchUserServerScript()});
    ServicesBenchSignal applied;
    for (auto _ : state) {
        auto client = std::make_unique<NVMessageClient>(false);
        client->setHost("127.0.0.1", "");
        client->setPort(server.commandPort());
        client->packetHandler = [&applied](TNVPacket* packet) {
            // The texts are received but not looked at; only the closing packet ends the wait. The
            // difference to the benchmark above is thus what the link does with them.
            if (packet->commandId() == 0x4011010A) {
                applied.set();
            }
        };
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        client->setAuthorizationRequest(request);
        client->setLoginSteps(NVMessageClient::Authorization);
        // Returns without waiting for the login, so the handler, the request and the login steps
        // must all be set by now. The signal below is the only wait.
        client->connect(NVMessageClient::NoWait);
        applied.wait();
        const vexor::bench::PausedWork teardown(state);
        client->stop();
        client.reset();
    }
}
BENCHMARK(BM_BareClientAuthorizeAndSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
