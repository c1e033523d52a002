// Packets through a loopback connection: the network client thread (queue, one write per step, framing
// and parsing of the echo, on the network thread or on a parser thread of its own) against a plain Asio
// client that writes the same bytes and reads them back. Both talk to the same Asio echo server on
// 127.0.0.1. Arguments: payload bytes, then (for the client thread) 1 to parse on the network thread.
#include "common/network/client/network_client_thread.h"

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using vms_common::network::NVKind;
using vms_common::network::TNetworkClientThread;
using vms_common::network::TNVPacket;

// Packets per round: 256, fewer for big packets so a round stays well inside the send queue's 10 MiB.
int packetsPerRound(int64_t payloadBytes)
{
    return static_cast<int>(std::min<int64_t>(256, (4 << 20) / payloadBytes));
}

// Echoes every byte back on each accepted connection.
class EchoServer {
public:
    EchoServer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~EchoServer()
    {
        io_.stop();
        thread_.join();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(asio::ip::tcp::socket s) : socket(std::move(s))
        {
            socket.set_option(asio::ip::tcp::no_delay(true));
        }
        void read()
        {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(buffer), [self](boost::system::error_code error, size_t n) {
                if (error) {
                    return;
                }
                asio::async_write(self->socket, asio::buffer(self->buffer.data(), n),
                                  [self](boost::system::error_code writeError, size_t) {
                                      if (!writeError) {
                                          self->read();
                                      }
                                  });
            });
        }
        asio::ip::tcp::socket socket;
        std::array<uint8_t, 65536> buffer{};
    };

    void accept()
    {
        acceptor_.async_accept([this](boost::system::error_code error, asio::ip::tcp::socket socket) {
            if (!error) {
                std::make_shared<Session>(std::move(socket))->read();
                accept();
            }
        });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

TNVPacket makePacket(size_t payloadBytes)
{
    TNVPacket packet(0x40030200);
    std::vector<uint8_t> payload(payloadBytes, 0x5A);
    packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    packet.finish();
    return packet;
}

void NVConnectionEcho(benchmark::State& state)
{
    EchoServer server;
    TNVPacket packet = makePacket(static_cast<size_t>(state.range(0)));
    const size_t packetBytes = packet.stream()->size();
    std::mutex mutex;
    std::condition_variable echoed;
    int64_t received = 0;
    int64_t expected = 0;
    bool connected = false;
    TNetworkClientThread thread(state.range(1) != 0, false);
    thread.setPacketHandler([&](TNVPacket*) {
        bool roundDone = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            roundDone = ++received == expected;
        }
        // Only the round's last echo wakes the benchmark, as the reference's one read does.
        if (roundDone) {
            echoed.notify_one();
        }
    });
    thread.setConnectionHandler([&](bool up) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            connected = up;
        }
        echoed.notify_one();
    });
    thread.setPort(server.port());
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    {
        std::unique_lock<std::mutex> lock(mutex);
        echoed.wait(lock, [&] { return connected; });
    }
    const int kPacketsPerRound = packetsPerRound(state.range(0));
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            expected += kPacketsPerRound;
        }
        for (int i = 0; i < kPacketsPerRound; ++i) {
            thread.send(packet);
        }
        std::unique_lock<std::mutex> lock(mutex);
        echoed.wait(lock, [&] { return received >= expected; });
    }
    thread.Terminate();
    state.SetItemsProcessed(state.iterations() * kPacketsPerRound);
    state.SetBytesProcessed(state.iterations() * kPacketsPerRound * static_cast<int64_t>(packetBytes));
}

void PlainAsioEcho(benchmark::State& state)
{
    EchoServer server;
    TNVPacket packet = makePacket(static_cast<size_t>(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    const size_t packetBytes = packet.stream()->size();
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    socket.set_option(asio::ip::tcp::no_delay(true));
    const int kPacketsPerRound = packetsPerRound(state.range(0));
    std::vector<uint8_t> back(packetBytes * kPacketsPerRound);
    for (auto _ : state) {
        // A reader beside the writer, as the network thread reads while it writes.
        std::thread reader([&] { asio::read(socket, asio::buffer(back)); });
        for (int i = 0; i < kPacketsPerRound; ++i) {
            asio::write(socket, asio::buffer(bytes, packetBytes));
        }
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * kPacketsPerRound);
    state.SetBytesProcessed(state.iterations() * kPacketsPerRound * static_cast<int64_t>(packetBytes));
}

}  // namespace

BENCHMARK(NVConnectionEcho)
    ->Args({256, 1})
    ->Args({65536, 1})
    ->Args({256, 0})
    ->Args({65536, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(PlainAsioEcho)->Arg(256)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
