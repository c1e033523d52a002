// The embedded HTTP server in a process of its own, for tests that limit that process (its open files):
//
//   http_server_helper <port> <head ms> <body ms> <idle ms> <max connections>
//
// Listens on 127.0.0.1:<port>, prints "LISTENING" once it does, and answers every request 200 with its
// path, closing the connection. Ends on SIGTERM or SIGINT.
#include "common/network/http_server/http_server.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/uri/uri_request.h"
#include "common/system/asio/asio_thread_pool.h"

#include <boost/asio/io_context.hpp>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

class HelperHandler : public vms_common::http::server::IRequestHandler {
public:
    void handleRequest(const vms_common::uri::Request& request,
                       vms_common::http::server::ResponseHandle& handle) override
    {
        handle.handler->send(200, request.path, "text/plain", {}, false);
        handle.responded = true;
    }
    uint64_t bodyLimit() override { return 0; }
    std::ostream& errorStream() override { return std::cerr; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <port> <head ms> <body ms> <idle ms> <max connections>\n", argv[0]);
        return 2;
    }
    // Every thread started from here on keeps the two signals blocked; main waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vms_common::http::server::Server::Limits limits;
    limits.head = std::chrono::milliseconds(std::atoi(argv[2]));
    limits.body = std::chrono::milliseconds(std::atoi(argv[3]));
    limits.idle = std::chrono::milliseconds(std::atoi(argv[4]));
    limits.maxConnections = static_cast<std::size_t>(std::atoi(argv[5]));
    vms_common::core::AsioThreadPool pool(2, "HTTP helper");
    HelperHandler handler;
    vms_common::http::server::Server server(pool.ioContext().get_executor(), handler,
                                            vms_common::tcp::ssl::SslContextInitFields{});
    server.setLimits(limits);
    server.listen("127.0.0.1", static_cast<uint16_t>(std::atoi(argv[1])), "");
    // Opening the socket runs on the pool and announces nothing: one look per 10 ms, for at most 10 s.
    for (int looks = 0; !server.isListening(); ++looks) {
        if (looks == 1000) {
            std::fprintf(stderr, "not listening on port %s\n", argv[1]);
            return 1;
        }
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    std::printf("LISTENING\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
