// The recording-server link on loopback against the bare message client, and the picture step.
//
// - Login and device list: a session logs in at the stand-in, asks for the server settings and a list of
//   1,000 cameras, and is timed until it posts message 3. The reference is a bare NVMessageClient that
//   logs in at the same stand-in, sends the same two requests and, on the same reply bytes, reads each
//   camera's text with the same ini reader into a plain record of the fields the stand-in sends, then
//   asks for each camera's privacy mask and the device states as the session does: the session's work
//   without its record classes (a reference that only waits for the bytes measures the loopback, not a
//   client that knows its cameras).
// - The same for 50 servers at once (one stand-in each), on one task executor.
// - A 64 KiB picture through the stream step and the fan-out to 4 subscribers, against a 64 KiB memcpy;
//   the allocations per picture are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_instructions.h"
#include "common/base/ini/ini_file.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/counting_new.h"
#include "tests/fakes/ignoring_server_message_handler.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVMessageClient;
using vms_common::network::TNVPacket;

constexpr int kLinkBenchCameras = 1000;

// Counts the device-list posts of all sessions.
class DeviceListCounter : public MessagePoster {
public:
    DeviceListCounter() { setMessagePoster(this); }
    ~DeviceListCounter() override { setMessagePoster(nullptr); }
    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        if (code == 3) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++lists_;
            }
            changed_.notify_all();
        }
        return true;
    }
    bool postObject(int, const std::shared_ptr<void>&, bool) override { return true; }
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return lists_ >= count; });
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lists_ = 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int lists_ = 0;
};

NvRecordingServer::Options linkBenchOptions()
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    if (!std::getenv("VEXOR_TEST_DATA")) {
        setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
    }
    NvRecordingServer::Options options;
    options.version = "2.6.0";
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// A stand-in answering the settings and a list of 1,000 cameras.
struct LinkBenchServer {
    LinkBenchServer() : server(linkBenchOptions()), link(server)
    {
        link.state.cameras = RecordingServerLink::makeCameras(kLinkBenchCameras);
        link.answerStartupRequests();
    }
    NvRecordingServer server;
    RecordingServerLink link;
};

void runSessions(benchmark::State& state, int servers)
{
    std::vector<std::unique_ptr<LinkBenchServer>> peers;
    for (int i = 0; i < servers; ++i) {
        peers.push_back(std::make_unique<LinkBenchServer>());
    }
    auto executor = std::make_shared<vms_common::core::AsioThreadPool>(std::string("LinkBenchTasks"));
    DeviceListCounter lists;
    for (auto _ : state) {
        lists.reset();
        std::vector<std::unique_ptr<TKovaServer>> sessions;
        for (auto& peer : peers) {
            auto session = std::make_unique<TKovaServer>();
            session->SetHost("127.0.0.1");
            session->SetPorts(peer->server.commandPort(), peer->server.streamPort());
            session->SetTaskExecutor(executor);
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          NVMessageClient::NoWait);
            session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
            session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
            sessions.push_back(std::move(session));
        }
        lists.waitFor(servers);
        const vexor::bench::PausedWork teardown(state);
        for (auto& session : sessions) {
            session->Connection().Stop();
        }
        sessions.clear();
    }
    state.counters["devices"] = static_cast<double>(servers * kLinkBenchCameras);
}

// A camera of the device list as a client without the record classes keeps it.
struct PlainCamera {
    int id = 0;
    int port = 0;
    bool vca = false;
    bool mivel = false;
    std::string version;
    std::string uid;
    std::string name;
    std::string location;
    std::string address;
    std::string type;
};

// The cameras of a device-list reply: both record forms (a zero-ended text and a counted one), each read
// by the ini reader into a plain record.
std::vector<PlainCamera> plainCameras(const TNVPacket& packet)
{
    std::vector<PlainCamera> cameras;
    cameras.reserve(packet.items().size());
    for (const vms_common::network::NVItem& item : packet.items()) {
        std::string text;
        if (item.id == 0x40110014) {
            text = vms_common::network::nvItemText(item);
        } else if (item.id == vms_common::network::kNVTextFieldId && item.data != nullptr && item.size > 0) {
            const char* data = reinterpret_cast<const char*>(item.data);
            text.assign(data, ::strnlen(data, static_cast<size_t>(item.size)));
        } else {
            continue;
        }
        kova::TIniFile ini(nullptr, false);
        ini.setText(text);
        PlainCamera camera;
        camera.version = ini.readString("Device", "Version", "");
        camera.id = ini.readInteger("Device", "id", 0);
        camera.uid = ini.readString("Device", "CameraUid", "");
        camera.name = ini.readString("Device", "CameraName", "");
        camera.location = ini.readString("Device", "LocationName", "");
        camera.address = ini.readString("Device", "CameraAddress", "");
        camera.type = ini.readString("Device", "CameraType", "");
        camera.port = ini.readInteger("Device", "CameraPort", 80);
        camera.vca = ini.readBool("Device", "VcaActive", false);
        camera.mivel = ini.readBool("Device", "MivelActive", false);
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

// What a session asks for each camera of a list it received, and then the device states: the stand-in
// answers the privacy-mask requests, so a client that left them out would leave out their round trips
// (sends, the stand-in's answers and their receipt), a third of the session's exchange beside the
// records.
void requestPrivacyMasks(NVMessageClient& client, const std::vector<PlainCamera>& cameras)
{
    for (const PlainCamera& camera : cameras) {
        vms_common::network::HttpRequestPayload request;
        request.method = vms_common::network::HttpMessage::Get;
        request.setPathSegments("server", "devices", std::to_string(camera.id), "privacymask", "object", "settings");
        TNVPacket packet(0);
        request.writeTo(packet);
        client.send(packet);
    }
    TNVPacket states(0);
    vms_common::network::HttpRequestPayload(vms_common::network::HttpMessage::Get, "status/devices").writeTo(states);
    client.send(states);
}

// The same exchange with bare message clients: login, the two requests, the reply read into plain records,
// the requests that follow it.
void runBareClients(benchmark::State& state, int servers)
{
    std::vector<std::unique_ptr<LinkBenchServer>> peers;
    for (int i = 0; i < servers; ++i) {
        peers.push_back(std::make_unique<LinkBenchServer>());
    }
    std::mutex mutex;
    std::condition_variable changed;
    int replies = 0;
    size_t cameras = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            replies = 0;
        }
        std::vector<std::unique_ptr<NVMessageClient>> clients;
        for (auto& peer : peers) {
            auto client = std::make_unique<NVMessageClient>(true, false);
            client->setHost("127.0.0.1", "");
            client->setPort(peer->server.commandPort());
            client->setStreamPort(peer->server.streamPort());
            client->setAuthenticator(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"));
            NVMessageClient* sender = client.get();
            client->packetHandler = [&, sender](TNVPacket* packet) {
                if (packet->commandId() == 0x40010135) {
                    const std::vector<PlainCamera> list = plainCameras(*packet);
                    requestPrivacyMasks(*sender, list);
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        ++replies;
                        cameras += list.size();
                    }
                    changed.notify_all();
                }
            };
            client->connect(NVMessageClient::NoWait, 0);
            TNVPacket settings(0x400300E0);
            client->send(settings);
            TNVPacket list(0x400300C9);
            client->send(list);
            clients.push_back(std::move(client));
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return replies >= servers; });
        }
        const vexor::bench::PausedWork teardown(state);
        for (auto& client : clients) {
            client->stop();
        }
        clients.clear();
    }
    state.counters["devices"] =
        static_cast<double>(cameras) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_SessionLoginAndDeviceList(benchmark::State& state)
{
    runSessions(state, 1);
}
BENCHMARK(BM_SessionLoginAndDeviceList)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_BareClientLoginAndRoundTrip(benchmark::State& state)
{
    runBareClients(state, 1);
}
BENCHMARK(BM_BareClientLoginAndRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_FiftySessionsLoginAndDeviceLists(benchmark::State& state)
{
    runSessions(state, 50);
}
BENCHMARK(BM_FiftySessionsLoginAndDeviceLists)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->MeasureProcessCPUTime();

void BM_FiftyBareClientsLoginAndRoundTrip(benchmark::State& state)
{
    runBareClients(state, 50);
}
BENCHMARK(BM_FiftyBareClientsLoginAndRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// A subscriber that reads the picture's first data byte, as a media-service handler hands it on.
class PictureSubscriber : public vexor::fakes::IgnoringServerMessageHandler {
public:
    void handleImage(uint64_t, const TNVPacket& picture, int kind) override
    {
        const auto& items = picture.items();
        seen += items.empty() ? 0 : items.back().data[0] + static_cast<uint64_t>(kind);
    }
    uint64_t seen = 0;
};

void BM_PictureThroughStreamStepToFourSubscribers(benchmark::State& state)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    std::vector<std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription>> subscriptions;
    std::vector<std::shared_ptr<PictureSubscriber>> subscribers;
    for (int i = 0; i < 4; ++i) {
        subscribers.push_back(std::make_shared<PictureSubscriber>());
        subscriptions.push_back(fanOut.subscribe(subscribers.back()));
    }
    TKovaServer session;
    session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
    const std::vector<uint8_t> bytes = RecordingServerLink::pictureMessage(0x400D012D, 64 * 1024);
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket picture{vms_common::network::NVStreamHandle()};
    picture.setStream(std::move(stream));
    const uint64_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        session.Dispatch().ProcessStreamPacket(picture);
    }
    state.counters["allocations_per_picture"] =
        static_cast<double>(vexor::test::allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 1024);
    benchmark::DoNotOptimize(subscribers[0]->seen);
}
BENCHMARK(BM_PictureThroughStreamStepToFourSubscribers)->MeasureProcessCPUTime();

// The device-list reply of 1,000 cameras parsed into records, inline on the packet thread and on an
// executor, against the same reply's items read by the ini reader into plain records of the fields the
// stand-in sends, as the bare client of the login benchmarks does (a reference that read one key of texts
// taken out of the reply beforehand left out the reply's items and all but one field). The session's step
// then asks for each camera's privacy mask and for the device states, handing the requests to its message
// client, which is not connected here and queues them; the reference hands the same requests to a message
// client that is not connected either, as the bare client of the login benchmarks sends them (without them
// it left out a fifth of the step's work, the requests each list makes).
TNVPacket deviceListBenchPacket()
{
    linkBenchOptions();
    const std::vector<uint8_t> bytes = RecordingServerLink::deviceListReply(RecordingServerLink::makeCameras(1000));
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket packet{vms_common::network::NVStreamHandle()};
    packet.setStream(std::move(stream));
    return packet;
}

void runDeviceListReply(benchmark::State& state, bool onExecutor)
{
    TNVPacket packet = deviceListBenchPacket();
    DeviceListCounter lists;
    TKovaServer session;
    session.versionOk = true;
    if (onExecutor) {
        session.SetTaskExecutor(std::make_shared<vms_common::core::AsioThreadPool>(std::string("ListBenchTasks")));
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        {
            const vexor::bench::PausedWork emptied(state);
            // The merge of all servers' lists takes the copies made beside the records, on the UI thread
            // the session posts to; left here, the next reply would end them within its step.
            session.Lists().devices->lockShared();
            benchmark::DoNotOptimize(session.Lists().TakeDeviceCopies());
            session.Lists().devices->unlockShared();
            session.Lists().devices->lock();
            session.Lists().devices->clear();
            session.Lists().devices->unlock();
        }
        const uint64_t before = vexor::test::allocationCount();
        session.Dispatch().DispatchPacket(packet);
        allocations += vexor::test::allocationCount() - before;
    }
    // What a camera's record costs beside its text's ini: it makes only the parameters its text names.
    state.counters["allocations_per_device"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / 1000.0;
}

void BM_DeviceListReplyInline(benchmark::State& state)
{
    runDeviceListReply(state, false);
}
BENCHMARK(BM_DeviceListReplyInline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DeviceListReplyOnExecutor(benchmark::State& state)
{
    runDeviceListReply(state, true);
}
BENCHMARK(BM_DeviceListReplyOnExecutor)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_DeviceIniTextsReference(benchmark::State& state)
{
    const TNVPacket packet = deviceListBenchPacket();
    NVMessageClient unconnected(true, false);
    size_t cameras = 0;
    for (auto _ : state) {
        const std::vector<PlainCamera> list = plainCameras(packet);
        requestPrivacyMasks(unconnected, list);
        cameras += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["devices"] =
        static_cast<double>(cameras) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_DeviceIniTextsReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Memcpy64KiB(benchmark::State& state)
{
    std::vector<uint8_t> source(64 * 1024, 7);
    std::vector<uint8_t> target(64 * 1024);
    // The target escapes, so the compiler cannot drop a copy that nothing reads.
    benchmark::DoNotOptimize(target.data());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 1024);
}
BENCHMARK(BM_Memcpy64KiB)->MeasureProcessCPUTime();

}  // namespace
