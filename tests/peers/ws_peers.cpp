/*
 * Provides websocket servers for tests: one as a Python child process, the other on an Asio thread
 * inside the test process. The child reports its port and events as output lines, which the
 * wrapper waits for and searches; binary messages come back through a file. The in-process peer
 * accepts sockets on its I/O thread, and in echo mode each connection reads the request head,
 * records it, accepts the upgrade and then echoes in a loop. That thread passes its results to
 * test threads through a mutex and a condition variable. For both servers, port 0 means that the
 * start failed.
 */
#include "tests/peers/ws_peers.h"

#include "tests/peers/http_peers.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace vexor::test {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// ---- WsStandin

WsStandin::WsStandin(const Options& options)
{
    std::vector<std::string> arguments{peersDir() + "/ws_standin.py"};
    // The certificate alone decides on TLS; the key is passed along with it. tls_ only selects the
    // scheme that url() writes.
    if (!options.certificate.empty()) {
        arguments.insert(arguments.end(), {"--cert", options.certificate, "--key", options.key});
        tls_ = true;
    }
    if (!options.deflate) {
        arguments.emplace_back("--no-deflate");
    }
    if (options.port != 0) {
        arguments.insert(arguments.end(), {"--port", std::to_string(options.port)});
    }
    if (!options.binaryFile.empty()) {
        arguments.insert(arguments.end(), {"--out", options.binaryFile});
        binaryFile_ = options.binaryFile;
    }
    process_ = std::make_unique<PeerProcess>("/usr/bin/python3", arguments);
    // Blocks until the child has reported its port, so a finished constructor means that clients
    // can be given the URL. After 20 seconds without the line, port_ stays 0 and ok() is false.
    const std::string line = process_->waitForLine("PORT ", 20s);
    if (!line.empty()) {
        // Skips the five characters of "PORT ", so "PORT 8765" gives 8765.
        port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
}

std::string WsStandin::url(const std::string& path) const
{
    // The path is appended as it is, so it should bring its own leading slash.
    return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string WsStandin::waitFor(const std::string& prefix, std::chrono::milliseconds timeout)
{
    // Null only in an object that has been moved from, as the constructor always creates the
    // process.
    if (!process_) {
        return std::string();
    }
    const std::string line = process_->waitForLine(prefix, timeout);
    // An event with nothing after the prefix also gives an empty string, just as a time-out does.
    return line.empty() ? line : line.substr(prefix.size());
}

std::vector<std::string> WsStandin::linesSeen(const std::string& prefix) const
{
    std::vector<std::string> lines;
    if (!process_) {
        return lines;
    }
    const std::string& output = process_->output();
    // Whole lines only: the last one may still be arriving.
    for (size_t start = 0, end = output.find('\n'); end != std::string::npos;
         start = end + 1, end = output.find('\n', start)) {
        // compare may look beyond the newline when the line is shorter than the prefix. The length
        // check confines the match to this line and keeps the subtraction below from wrapping.
        if (output.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            lines.push_back(output.substr(start + prefix.size(), end - start - prefix.size()));
        }
    }
    return lines;
}

std::vector<std::string> WsStandin::binaryMessages() const
{
    std::vector<std::string> messages;
    std::ifstream in(binaryFile_, std::ios::binary);
    std::array<unsigned char, 4> length{};
    // Each record is a 4-byte length, highest byte first, followed by the message. A missing file,
    // its end or a half-written length makes the read fail and ends the loop.
    while (in.read(reinterpret_cast<char*>(length.data()), length.size())) {
        // 00 00 01 02 gives 256 + 2 = 258. Widening to size_t before the shift keeps a high first
        // byte from overflowing an int.
        const size_t size =
            (size_t{length[0]} << 24) | (size_t{length[1]} << 16) | (size_t{length[2]} << 8) | length[3];
        std::string message(size, '\0');
        if (!in.read(message.data(), static_cast<std::streamsize>(size))) {
            break;  // a record still being written
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// ---- UpgradeHead

namespace {

bool wsPeerSameName(const std::string& a, const std::string& b)
{
    // Sizes are compared first because this form of std::equal would read past the end of a
    // shorter b. The casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string UpgradeHead::field(const std::string& name) const
{
    for (const auto& pair : fields) {
        if (wsPeerSameName(pair.first, name)) {
            return pair.second;
        }
    }
    return std::string();
}

// Tells a field that is absent from one that is present but empty; field() gives "" for both.
bool UpgradeHead::has(const std::string& name) const
{
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& pair) { return wsPeerSameName(pair.first, name); });
}

// ---- BeastWebsocketPeer

// Handlers refer to the peer by plain pointer: the peer's destructor stops the context and joins the thread
// before anything is released, and the context releases the handlers it still holds.
struct BeastWebsocketPeer::Private {
    explicit Private(const Options& options)
        : options(options), acceptor(context), guard(asio::make_work_guard(context))
    {
    }

    void accept()
    {
        // One accept is pending at a time, and the handler starts the next after handing its
        // socket on. An error ends the chain, and no further connections are taken.
        acceptor.async_accept([self = this](const boost::system::error_code& error, tcp::socket socket) {
            if (error) {
                return;
            }
            {
                // The counter is atomic for connections(), which reads it without the lock. It is
                // still raised under the mutex, or waitForConnections could check the old count
                // and then miss the notification.
                std::lock_guard<std::mutex> lock(self->mutex);
                ++self->accepted;
            }
            self->changed.notify_all();
            self->serve(std::move(socket));
            self->accept();
        });
    }

    void serve(tcp::socket socket)
    {
        // Silent connections are counted as accepted but yield no upgrade heads. The list keeps
        // each socket open until the peer is destroyed, even after reading has ended.
        if (options.mode == Mode::Silent) {
            auto held = std::make_shared<tcp::socket>(std::move(socket));
            silent.push_back(held);
            drain(held);
            return;
        }
        auto connection = std::make_shared<Connection>(std::move(socket), this);
        connection->readHead();
    }

    // Reads and drops whatever a silent connection sends, until the client goes.
    void drain(const std::shared_ptr<tcp::socket>& socket)
    {
        // Shared with the handler because the buffer must live until the asynchronous read
        // completes.
        auto chunk = std::make_shared<std::array<char, 4096>>();
        socket->async_read_some(asio::buffer(*chunk),
                                [this, socket, chunk](const boost::system::error_code& error, std::size_t) {
                                    if (!error) {
                                        drain(socket);
                                    }
                                });
    }

    // One echo connection. Each pending operation holds a shared pointer to it, so it lives as
    // long as something is under way. When a handler returns without starting another operation,
    // the object goes and its socket closes.
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(tcp::socket socket, Private* owner) : ws(std::move(socket)), owner(owner) {}

        void readHead()
        {
            beast::http::async_read(ws.next_layer(), buffer, request,
                                    [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                        if (!error) {
                                            self->onHead();
                                        }
                                    });
        }

        void onHead()
        {
            UpgradeHead head;
            head.target = std::string(request.target());
            for (const auto& field : request) {
                head.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
            }
            // Recorded before the upgrade check, so a plain HTTP request also shows up in heads().
            // A recorded head therefore does not mean that the websocket was opened.
            owner->record(std::move(head));
            // Returning here drops the last reference, so the connection closes without a
            // response.
            if (!beast::websocket::is_upgrade(request)) {
                return;
            }
            // Must be set before async_accept, which negotiates the extension while answering the
            // request.
            beast::websocket::permessage_deflate deflate;
            deflate.server_enable = owner->options.deflate;
            ws.set_option(deflate);
            ws.async_accept(request, [self = shared_from_this()](const boost::system::error_code& error) {
                if (!error) {
                    self->read();
                }
            });
        }

        void read()
        {
            // Reading and writing take turns: the next read starts only after the echo is written.
            // The buffer is thus not cleared while a write still uses it, and there is never more
            // than one write at a time.
            message.clear();
            ws.async_read(message, [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                if (error) {
                    return;
                }
                // Sends the echo as the type received, so binary messages do not come back as
                // text.
                self->ws.text(self->ws.got_text());
                self->ws.async_write(self->message.data(),
                                     [self](const boost::system::error_code& writeError, std::size_t) {
                                         if (!writeError) {
                                             self->read();
                                         }
                                     });
            });
        }

        beast::websocket::stream<tcp::socket> ws;
        beast::flat_buffer buffer;
        beast::flat_buffer message;
        beast::http::request<beast::http::string_body> request;
        Private* owner;  // Not owned.
    };

    void record(UpgradeHead head)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(std::move(head));
        }
        changed.notify_all();
    }

    Options options;
    // Declared before the acceptor, the guard and the silent sockets, which use it. Members are
    // destroyed in reverse order, so the context outlives them.
    asio::io_context context;
    tcp::acceptor acceptor;
    // Keeps run() from returning when no operation is pending, for example after a failed accept.
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::vector<std::shared_ptr<tcp::socket>> silent;  // I/O thread only
    std::atomic<int> accepted{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<UpgradeHead> received;  // Guarded by mutex.
    std::thread thread;
    // Set once, before the I/O thread starts, so it can be read without the lock.
    uint16_t port = 0;
};

BeastWebsocketPeer::BeastWebsocketPeer(const Options& options) : d_(std::make_shared<Private>(options))
{
    boost::system::error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options.port);
    d_->acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Allows a fixed port to be bound again soon after an earlier peer on it has closed.
        d_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
        d_->acceptor.bind(endpoint, error);
    }
    if (!error) {
        d_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    // Leaves the port at 0 and the thread unstarted, which ok() and the destructor both rely on.
    if (error) {
        return;
    }
    // Read back from the socket because a requested port of 0 lets the system choose a free one.
    d_->port = d_->acceptor.local_endpoint().port();
    // The first accept is queued before the thread starts; from then on only the I/O thread uses
    // the acceptor.
    d_->accept();
    d_->thread = std::thread([context = &d_->context] { context->run(); });
}

BeastWebsocketPeer::~BeastWebsocketPeer()
{
    if (d_->thread.joinable()) {
        d_->guard.reset();
        // Releasing the guard is not enough, as the pending accept would keep run() going. stop()
        // makes it return without waiting for open connections.
        d_->context.stop();
        d_->thread.join();
    }
}

bool BeastWebsocketPeer::ok() const
{
    return d_->port != 0;
}

uint16_t BeastWebsocketPeer::port() const
{
    return d_->port;
}

std::vector<UpgradeHead> BeastWebsocketPeer::heads(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(d_->mutex);
    // The result of the wait is not reported: after a time-out the list is shorter than count, so
    // callers must check its size. It can also be longer.
    d_->changed.wait_for(lock, timeout, [&] { return d_->received.size() >= count; });
    return d_->received;
}

int BeastWebsocketPeer::connections() const
{
    return d_->accepted.load();
}

bool BeastWebsocketPeer::waitForConnections(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(d_->mutex);
    return d_->changed.wait_for(lock, timeout, [&] { return d_->accepted.load() >= count; });
}

}  // namespace vexor::test
