// Small keep-alive responses over 32 connections: the embedded HTTP server against a plain Beast server
// written the usual way (one strand per connection, a reused buffer, async_read then async_write), both on
// the same three-thread executor and driven by the same load client (32 blocking client threads, one
// connection each, one request in flight per connection).
#include "common/network/http_server/http_server.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/uri/uri_request.h"
#include "common/system/asio/asio_thread_pool.h"

#include <benchmark/benchmark.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace bench_http = boost::beast::http;
using vms_common::http::server::ResponseHandle;

constexpr int kBenchConnections = 32;
constexpr int kBenchPoolThreads = 3;

class BenchOkHandler : public vms_common::http::server::IRequestHandler {
public:
    void handleRequest(const vms_common::uri::Request&, ResponseHandle& handle) override
    {
        handle.handler->send(200, "ok", "text/plain", {}, true);
    }
    uint64_t bodyLimit() override { return 0; }
    std::ostream& errorStream() override { return std::cerr; }
};

// The reference: Beast's usual asynchronous keep-alive session, with a deadline on each request: the
// server under test closes a connection whose next request does not come in time (one timer armed before
// each read and cancelled when the request is in), as every server facing real peers must; a reference
// without that timer would leave out work done for each request.
class BenchBeastSession : public std::enable_shared_from_this<BenchBeastSession> {
public:
    explicit BenchBeastSession(boost::asio::ip::tcp::socket socket)
        : socket_(std::move(socket)), deadline_(socket_.get_executor())
    {
    }
    void read()
    {
        request_ = {};
        deadline_.expires_after(std::chrono::seconds(30));
        deadline_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
            if (auto self = weak.lock(); self && !error) {
                self->socket_.close();
            }
        });
        bench_http::async_read(socket_, buffer_, request_,
                               [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                                   self->deadline_.cancel();
                                   if (!error) {
                                       self->write();
                                   }
                               });
    }

private:
    void write()
    {
        auto response =
            std::make_shared<bench_http::response<bench_http::string_body>>(bench_http::status::ok, request_.version());
        response->set(bench_http::field::server, "Reference");
        response->set(bench_http::field::content_type, "text/plain");
        response->keep_alive(request_.keep_alive());
        response->body() = "ok";
        response->prepare_payload();
        bench_http::async_write(socket_, *response,
                                [self = shared_from_this(), response](boost::system::error_code error, std::size_t) {
                                    if (!error) {
                                        self->read();
                                    }
                                });
    }

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer deadline_;
    boost::beast::flat_buffer buffer_;
    bench_http::request<bench_http::string_body> request_;
};

class BenchBeastServer {
public:
    explicit BenchBeastServer(boost::asio::io_context& context)
        : context_(context), acceptor_(context, {boost::asio::ip::make_address("127.0.0.1"), 0})
    {
        accept();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    void close()
    {
        boost::asio::post(acceptor_.get_executor(), [this] { acceptor_.close(); });
    }

private:
    void accept()
    {
        acceptor_.async_accept(boost::asio::make_strand(context_),
                               [this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
                                   if (error) {
                                       return;
                                   }
                                   std::make_shared<BenchBeastSession>(std::move(socket))->read();
                                   accept();
                               });
    }

    boost::asio::io_context& context_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

int benchConnect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `total` requests spread over the connections; each answer ends with the body "ok".
int64_t benchLoad(uint16_t port, int64_t total)
{
    static const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::atomic<int64_t> left{total};
    std::atomic<int64_t> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kBenchConnections; ++i) {
        threads.emplace_back([&] {
            const int fd = benchConnect(port);
            if (fd < 0) {
                return;
            }
            char buffer[4096];
            while (left.fetch_sub(1) > 0) {
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                    break;
                }
                std::string answer;
                while (answer.size() < 6 || answer.compare(answer.size() - 6, 6, "\r\n\r\nok") != 0) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    answer.append(buffer, static_cast<size_t>(n));
                }
                ++done;
            }
            ::close(fd);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return done.load();
}

void BM_VexorHttpServer(benchmark::State& state)
{
    vms_common::core::AsioThreadPool pool(kBenchPoolThreads, "Bench server");
    BenchOkHandler handler;
    // A port that was free a moment ago.
    uint16_t port = 0;
    {
        boost::asio::io_context probe;
        boost::asio::ip::tcp::acceptor acceptor(probe, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = acceptor.local_endpoint().port();
    }
    vms_common::http::server::Server server(pool.ioContext().get_executor(), handler,
                                            vms_common::tcp::ssl::SslContextInitFields{});
    server.listen("127.0.0.1", port, "");
    while (!server.isListening()) {
        std::this_thread::yield();
    }
    int64_t requests = 0;
    for (auto _ : state) {
        requests += benchLoad(port, state.range(0));
    }
    state.SetItemsProcessed(requests);
    server.stop();
}

void BM_BeastReferenceServer(benchmark::State& state)
{
    vms_common::core::AsioThreadPool pool(kBenchPoolThreads, "Bench reference");
    BenchBeastServer server(pool.ioContext());
    int64_t requests = 0;
    for (auto _ : state) {
        requests += benchLoad(server.port(), state.range(0));
    }
    state.SetItemsProcessed(requests);
    server.close();
}

BENCHMARK(BM_VexorHttpServer)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BeastReferenceServer)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
