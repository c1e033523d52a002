// The command API's monitor information round trip: 0x40030104 from 1, 8 and 32 authenticated TLS peers on
// loopback, each answered with 0x40030105 by the API (listener thread, hand-over to the UI thread, the
// handler, the answer), against a bare Boost.Asio TLS 1.2 server with the same certificate and a thread per
// peer that hands each request frame to the same UI thread, where the same monitor writes the answer, and
// sends it; and that server answering at once with the same answer bytes (TLS alone: the floor). All sides'
// peers are the same blocking TLS clients; time is process CPU time per round trip, with each peer's p50
// and p99 latency as counters.
#include "bench/bench_offscreen_app.h"
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/peer_process.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

constexpr int kLinkBenchPeers = 32;

std::vector<uint8_t> linkBenchBytes(TNVPacket& packet)
{
    packet.finish();
    const auto* data = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    return std::vector<uint8_t>(data, data + packet.stream()->size());
}

// The UI thread of the benchmark: runs what the API posts, in order.
class LinkBenchUi : public MessagePoster {
public:
    LinkBenchUi() : thread_([this] { run(); }) { setMessagePoster(this); }
    ~LinkBenchUi() override
    {
        setMessagePoster(nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == 112) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                queue_.push_back(std::static_pointer_cast<std::function<void()>>(object));
            }
            changed_.notify_one();
        }
        return true;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            auto next = queue_.front();
            queue_.pop_front();
            lock.unlock();
            (*next)();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<std::function<void()>>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// Builds an answer on the UI thread for a session thread, which waits for it.
class LinkBenchUiHandOver {
public:
    explicit LinkBenchUiHandOver(MessagePoster& ui) : ui_(ui) {}
    // The answer `build` writes on the UI thread.
    std::vector<uint8_t> answer(const std::function<std::vector<uint8_t>()>& build)
    {
        std::vector<uint8_t> answer;
        bool done = false;
        ui_.postObject(112, std::make_shared<std::function<void()>>([&] {
                           std::vector<uint8_t> built = build();
                           std::lock_guard<std::mutex> lock(mutex_);
                           answer = std::move(built);
                           done = true;
                           built_.notify_all();
                       }),
                       false);
        std::unique_lock<std::mutex> lock(mutex_);
        built_.wait(lock, [&] { return done; });
        return answer;
    }

private:
    MessagePoster& ui_;
    std::mutex mutex_;
    std::condition_variable built_;
};

// The bare references: TLS 1.2 with the same certificate, every request frame answered with the answer bytes,
// or, given a hand-over, with the bytes `build` writes on the UI thread.
class BareTlsAnswerer {
public:
    BareTlsAnswerer(const std::string& folder, std::vector<uint8_t> answer, MessagePoster* ui = nullptr,
                    std::function<std::vector<uint8_t>()> build = {})
        : answer_(std::move(answer)), ui_(ui), build_(std::move(build)),
          context_(boost::asio::ssl::context::tls_server),
          acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0})
    {
        SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(context_.native_handle(), TLS1_2_VERSION);
        context_.use_certificate_chain_file(folder + "fullchain.crt");
        context_.use_private_key_file(folder + "private.key", boost::asio::ssl::context::pem);
        port_ = acceptor_.local_endpoint().port();
        accepter_ = std::thread([this] { acceptLoop(); });
    }
    ~BareTlsAnswerer()
    {
        // Closing the acceptor does not wake an accept blocked in another thread on Linux; shutting the
        // listening socket down does (the accept fails with EINVAL).
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        accepter_.join();
        // The sessions use this object: each is woken by its socket's shutdown and joined.
        for (const auto& socket : sockets_) {
            ::shutdown(socket->native_handle(), SHUT_RDWR);
        }
        for (std::thread& session : sessions_) {
            session.join();
        }
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }
    uint16_t port() const { return port_; }

private:
    void acceptLoop()
    {
        while (true) {
            auto socket = std::make_shared<boost::asio::ip::tcp::socket>(io_);
            boost::system::error_code error;
            acceptor_.accept(*socket, error);
            if (error) {
                return;
            }
            sockets_.push_back(socket);
            sessions_.emplace_back([this, socket] {
                boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> stream(*socket, context_);
                boost::system::error_code failed;
                stream.handshake(boost::asio::ssl::stream_base::server, failed);
                std::vector<uint8_t> frame(1 << 16);
                std::optional<LinkBenchUiHandOver> handOver;
                if (ui_ != nullptr) {
                    handOver.emplace(*ui_);
                }
                while (!failed) {
                    uint32_t length = 0;
                    boost::asio::read(stream, boost::asio::buffer(&length, 4), failed);
                    if (failed || length > frame.size()) {
                        return;
                    }
                    boost::asio::read(stream, boost::asio::buffer(frame.data(), length), failed);
                    if (failed) {
                        return;
                    }
                    if (handOver) {
                        const std::vector<uint8_t> built = handOver->answer(build_);
                        boost::asio::write(stream, boost::asio::buffer(built), failed);
                    } else {
                        boost::asio::write(stream, boost::asio::buffer(answer_), failed);
                    }
                }
            });
        }
    }

    std::vector<uint8_t> answer_;
    MessagePoster* ui_;  // Not owned.
    std::function<std::vector<uint8_t>()> build_;
    boost::asio::io_context io_;
    boost::asio::ssl::context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    std::thread accepter_;
    // The accepter's until it is joined.
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets_;
    std::vector<std::thread> sessions_;
};

// Everything both sides share, made once per process.
struct LinkBenchSite {
    LinkBenchSite()
    {
        benchOffscreenApplication("monitor_link_bench");
        const std::string openssl = vexor::test::findProgram("openssl");
        if (openssl.empty() || !vexor::test::makeTestCertificates(openssl, dir.path(), "IP:127.0.0.1")) {
            throw std::runtime_error("no test certificates");
        }
        folder = dir.path() + "/";
        vexor::test::writeFile(folder + "fullchain.crt",
                               vexor::test::readFile(folder + "server.pem") + vexor::test::readFile(folder + "ca.pem"));
        vexor::test::writeFile(folder + "private.key", vexor::test::readFile(folder + "server.key"));
        monitors = std::make_unique<MonitorsCtrl>(dir.file("localmonitors.ini"));
        monitors->init({});
        api = std::make_unique<ClientCommandApi>(vexor::test::freeLoopbackPort());
        api->certificateFolder = folder;
        api->localSocketPath = dir.file("api.sock");
        api->monitors = monitors.get();
        api->videoWallEnabled = [] { return true; };
        api->verifyPeer = [](const std::string&, const std::string&) {
            vms_common::network::AuthenticationResponse answer;
            answer.success = true;
            return std::optional<vms_common::network::AuthenticationResponse>(answer);
        };
        api->init();
        api->setUser("op", "Operator");
        if (!vexor::test::waitForListeningPort(static_cast<unsigned short>(api->listenPort()), 20s)) {
            throw std::runtime_error("the API does not listen");
        }
        TNVPacket request(0);
        monitor_messages::writeNamedRequest(request, monitor_messages::kCmdMonitorInformationRequest, "Monitor 1");
        requestBytes = linkBenchBytes(request);
        TNVPacket answer(0);
        monitors->locals().findByName("Monitor 1")->peer().writeMonitorInfo(answer, 0);
        bare = std::make_unique<BareTlsAnswerer>(folder, linkBenchBytes(answer));
        // The API's handler finds the monitor by name and writes its information; so does this one.
        bareThroughUi = std::make_unique<BareTlsAnswerer>(folder, std::vector<uint8_t>(), &ui, [this] {
            TNVPacket built(0);
            TKovaMonitor* monitor = monitors->locals().findByName("Monitor 1");
            if (monitor == nullptr || !monitor->peer().writeMonitorInfo(built, 0)) {
                return std::vector<uint8_t>();
            }
            return linkBenchBytes(built);
        });
        context = std::make_unique<boost::asio::ssl::context>(vexor::test::testClientContext(folder + "ca.pem"));
    }

    vexor::test::TempDir dir;
    std::string folder;
    LinkBenchUi ui;
    std::unique_ptr<MonitorsCtrl> monitors;
    std::unique_ptr<ClientCommandApi> api;
    std::unique_ptr<BareTlsAnswerer> bare;
    std::unique_ptr<BareTlsAnswerer> bareThroughUi;
    std::unique_ptr<boost::asio::ssl::context> context;
    std::vector<uint8_t> requestBytes;
    std::unique_ptr<vexor::test::TlsTcpPeer> apiPeers[kLinkBenchPeers];
    std::unique_ptr<vexor::test::TlsTcpPeer> barePeers[kLinkBenchPeers];
    std::unique_ptr<vexor::test::TlsTcpPeer> bareThroughUiPeers[kLinkBenchPeers];
};

LinkBenchSite& linkBenchSite()
{
    static LinkBenchSite site;
    return site;
}

// A peer of the API, greeted and authenticated.
std::unique_ptr<vexor::test::TlsTcpPeer> linkBenchApiPeer(LinkBenchSite& site)
{
    auto peer = std::make_unique<vexor::test::TlsTcpPeer>(*site.context, static_cast<uint16_t>(site.api->listenPort()));
    peer->readPacket(20s);
    vms_common::network::AuthenticationRequest login;
    login.username = "op";
    login.hashedPassword = crypto::hashPassword("pw");
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(login, packet);
    peer->write(linkBenchBytes(packet));
    peer->readPacket(20s);  // the answer
    peer->readPacket(20s);  // a user is logged in
    return peer;
}

enum class LinkBenchSide { Api, BareThroughUi, Bare };

void linkBenchRoundTrips(benchmark::State& state, LinkBenchSide side)
{
    LinkBenchSite& site = linkBenchSite();
    const int index = state.thread_index();
    auto& slot = side == LinkBenchSide::Api             ? site.apiPeers[index]
                 : side == LinkBenchSide::BareThroughUi ? site.bareThroughUiPeers[index]
                                                        : site.barePeers[index];
    if (!slot) {
        if (side == LinkBenchSide::Api) {
            slot = linkBenchApiPeer(site);
        } else {
            const BareTlsAnswerer& server = side == LinkBenchSide::Bare ? *site.bare : *site.bareThroughUi;
            slot = std::make_unique<vexor::test::TlsTcpPeer>(*site.context, server.port());
        }
    }
    vexor::test::TlsTcpPeer& peer = *slot;
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peer.write(site.requestBytes);
        const std::vector<uint8_t> answer = peer.readPacket(20s);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer.size() < 28) {
            state.SkipWithError("no answer");
            break;
        }
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_us"] = benchmark::Counter(latencies[latencies.size() / 2], benchmark::Counter::kAvgThreads);
        state.counters["p99_us"] =
            benchmark::Counter(latencies[latencies.size() * 99 / 100], benchmark::Counter::kAvgThreads);
    }
}

void BM_ApiMonitorInfoRoundTrip(benchmark::State& state)
{
    linkBenchRoundTrips(state, LinkBenchSide::Api);
}

void BM_BareTlsUiAnswerRoundTrip(benchmark::State& state)
{
    linkBenchRoundTrips(state, LinkBenchSide::BareThroughUi);
}

void BM_BareTlsAnswerRoundTrip(benchmark::State& state)
{
    linkBenchRoundTrips(state, LinkBenchSide::Bare);
}

}  // namespace

BENCHMARK(BM_ApiMonitorInfoRoundTrip)->Threads(1)->Threads(8)->Threads(32)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareTlsUiAnswerRoundTrip)->Threads(1)->Threads(8)->Threads(32)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareTlsAnswerRoundTrip)->Threads(1)->Threads(8)->Threads(32)->MeasureProcessCPUTime()->UseRealTime();
