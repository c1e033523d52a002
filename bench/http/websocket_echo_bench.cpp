// 10,000 text messages of 1 KiB echoed by the in-process Beast peer on 127.0.0.1, permessage-deflate on
// and off: through websocket::Client (each message copied into the send queue and handed to the I/O
// thread, each echo delivered to the handler) against a plain Beast websocket client that writes the same
// messages back to back from one buffer and reads the echoes on one io_context thread. Both keep every
// message in flight at once; the time ends when the last echo has arrived.
//
// Run: build/bench/http_bench --benchmark_filter=Echo
#include "common/http/websocket/websocket_client.h"
#include "tests/peers/ws_peers.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;
using vexor::test::BeastWebsocketPeer;
using vms_common::websocket::ConnectionState;

constexpr int kMessages = 10000;
const std::string kMessage(1024, 'm');

class EchoCounter : public vms_common::websocket::IClientHandler {
public:
    void connectionStateChanged(const ConnectionState& state) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
        changed_.notify_all();
    }
    void receiveTextMessage(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_ += text.size();
        if (++received_ == expected_) {
            changed_.notify_all();
        }
    }
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const vms_common::websocket::Error&) override {}

    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return state_ == ConnectionState::Connected; });
    }
    void expect(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ = 0;
        expected_ = count;
    }
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return received_ >= expected_; });
    }
    std::size_t bytes() const { return bytes_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    ConnectionState state_ = ConnectionState::Disconnected;
    int received_ = 0;
    int expected_ = 0;
    std::size_t bytes_ = 0;
};

BeastWebsocketPeer::Options peerOptions(bool deflate)
{
    BeastWebsocketPeer::Options options;
    options.deflate = deflate;
    return options;
}

void BM_WebsocketClientEcho(benchmark::State& state)
{
    const bool deflate = state.range(0) != 0;
    BeastWebsocketPeer peer(peerOptions(deflate));
    EchoCounter counter;
    vms_common::websocket::Client client(counter);
    client.setCompression(deflate);
    client.open("ws://127.0.0.1:" + std::to_string(peer.port()) + "/echo", "", "", "", std::chrono::seconds(10));
    if (!counter.waitConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        counter.expect(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            client.sendTextMessage(kMessage);
        }
        counter.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<int64_t>(kMessage.size()));
    client.close();
}

// The reference: Beast alone, one thread running one io_context, writes chained back to back.
void BM_PlainBeastEcho(benchmark::State& state)
{
    const bool deflate = state.range(0) != 0;
    BeastWebsocketPeer peer(peerOptions(deflate));
    boost::asio::io_context context;
    beast::websocket::stream<tcp::socket> ws(context);
    tcp::resolver resolver(context);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(peer.port())));
    if (deflate) {
        beast::websocket::permessage_deflate option;
        option.client_enable = true;
        option.compLevel = 8;
        option.memLevel = 4;
        ws.set_option(option);
    }
    ws.handshake("127.0.0.1", "/echo");
    ws.text(true);
    beast::flat_buffer buffer;
    for (auto _ : state) {
        int written = 0;
        int read = 0;
        std::function<void()> writeNext = [&] {
            ws.async_write(boost::asio::buffer(kMessage), [&](const beast::error_code& error, std::size_t) {
                if (!error && ++written < kMessages) {
                    writeNext();
                }
            });
        };
        std::function<void()> readNext = [&] {
            ws.async_read(buffer, [&](const beast::error_code& error, std::size_t) {
                buffer.consume(buffer.size());
                if (!error && ++read < kMessages) {
                    readNext();
                }
            });
        };
        writeNext();
        readNext();
        context.run();
        context.restart();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<int64_t>(kMessage.size()));
    beast::error_code ignored;
    ws.close(beast::websocket::close_code::normal, ignored);
}

BENCHMARK(BM_WebsocketClientEcho)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("deflate")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PlainBeastEcho)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("deflate")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
