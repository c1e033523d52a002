// Helpers of the accepting-side tests: a throw-away server certificate in the file names the listening
// server loads, TLS and plain peers written with Boost.Asio that read with a time limit, outside programs
// fed from a file, and the golden packet typed in from the wire format.
#pragma once

#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/nvpacket_golden.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

// For states that no event announces (a socket that starts listening on another thread): checks the
// predicate every 10 ms until it holds; false at the time-out.
template <typename Predicate>
bool pollUntil(Predicate predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    return true;
}

// A server certificate signed by a throw-away authority, stored as "fullchain.crt" (certificate and
// authority) and "private.key" in a folder of its own; folder() ends with "/" as the listening server
// expects.
class ServerCertificates {
public:
    bool make()
    {
        openssl_ = findProgram("openssl");
        if (openssl_.empty() || !makeTestCertificates(openssl_, dir_.path(), "IP:127.0.0.1,DNS:localhost")) {
            return false;
        }
        writeFile(dir_.file("fullchain.crt"), readFile(dir_.file("server.pem")) + readFile(dir_.file("ca.pem")));
        writeFile(dir_.file("private.key"), readFile(dir_.file("server.key")));
        return true;
    }
    std::string folder() const { return dir_.path() + "/"; }
    std::string caFile() const { return dir_.file("ca.pem"); }
    const std::string& openssl() const { return openssl_; }

private:
    TempDir dir_;
    std::string openssl_;
};

// The worked example of the wire format, built with the packet writer: command 0x4003011E, text field
// kNVTextFieldId "cam1" and 32-bit field 0x40110005 = 7 (56 bytes, golden::kWorkedExample).
inline vms_common::network::TNVPacket workedExamplePacket()
{
    vms_common::network::TNVPacket packet(0x4003011E);
    packet.addField(vms_common::network::kNVTextFieldId, "cam1", 5, vms_common::network::NVKind::Field);
    const int32_t seven = 7;
    packet.addField(0x40110005, &seven, 4, vms_common::network::NVKind::Field);
    packet.finish();
    return packet;
}

// A packet with one text field, to tell packets apart.
inline vms_common::network::TNVPacket markerPacket(uint32_t command, const std::string& text)
{
    vms_common::network::TNVPacket packet(command);
    packet.addField(vms_common::network::kNVTextFieldId, text.c_str(), static_cast<int32_t>(text.size() + 1),
                    vms_common::network::NVKind::Field);
    packet.finish();
    return packet;
}

// A peer on its own io_context, driven synchronously by the test thread; every read has a time limit.
// Stream is a TCP or local socket, or a TLS stream over one.
template <typename Stream>
class TestPeer {
public:
    template <typename... Args>
    explicit TestPeer(Args&&... args) : stream_(context_, std::forward<Args>(args)...)
    {
    }

    Stream& stream() { return stream_; }
    boost::asio::io_context& context() { return context_; }

    // Exactly count bytes, or fewer when the time runs out or the connection ends.
    std::vector<uint8_t> read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::vector<uint8_t> bytes(count);
        size_t got = 0;
        bool done = false;
        boost::asio::async_read(stream_, boost::asio::buffer(bytes),
                                [&](const boost::system::error_code& error, size_t n) {
                                    got = n;
                                    done = true;
                                    lastError_ = error;
                                });
        run(timeout, done);
        bytes.resize(got);
        return bytes;
    }

    // One whole NVPacket (length word first); empty when none came in time.
    std::vector<uint8_t> readPacket(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::vector<uint8_t> head = read(4, timeout);
        if (head.size() != 4) {
            return {};
        }
        uint32_t length = 0;
        std::memcpy(&length, head.data(), 4);
        std::vector<uint8_t> rest = read(length, timeout);
        if (rest.size() != length) {
            return {};
        }
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }

    bool write(const std::vector<uint8_t>& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        bool done = false;
        boost::system::error_code result;
        boost::asio::async_write(stream_, boost::asio::buffer(bytes),
                                 [&](const boost::system::error_code& error, size_t) {
                                     result = error;
                                     done = true;
                                 });
        run(timeout, done);
        return done && !result;
    }

    // The error of the last read (end of file when the other side closed).
    const boost::system::error_code& lastError() const { return lastError_; }

private:
    void run(std::chrono::milliseconds timeout, bool& done)
    {
        context_.restart();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            context_.run_one_until(deadline);
        }
        if (!done) {
            boost::system::error_code ignored;
            lowest().cancel(ignored);
            context_.restart();
            context_.run();
        }
    }
    auto& lowest()
    {
        if constexpr (std::is_same_v<Stream, boost::asio::ip::tcp::socket> ||
                      std::is_same_v<Stream, boost::asio::local::stream_protocol::socket>) {
            return stream_;
        } else {
            return stream_.next_layer();
        }
    }

    boost::asio::io_context context_;
    Stream stream_;
    boost::system::error_code lastError_;
};

using TlsTcpStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
using TlsLocalStream = boost::asio::ssl::stream<boost::asio::local::stream_protocol::socket>;

// A TLS 1.2 client context that trusts only the test authority and checks the server's address.
inline boost::asio::ssl::context testClientContext(const std::string& caFile)
{
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    context.load_verify_file(caFile);
    context.set_verify_mode(boost::asio::ssl::verify_peer);
    return context;
}

// A TLS peer connected over TCP to 127.0.0.1:port, handshake done (check handshaken()); from another
// loopback address (127.0.0.2) when given, which the server sees as another host.
class TlsTcpPeer : public TestPeer<TlsTcpStream> {
public:
    TlsTcpPeer(boost::asio::ssl::context& context, uint16_t port, const std::string& from = std::string())
        : TestPeer<TlsTcpStream>(context)
    {
        boost::system::error_code error;
        if (!from.empty()) {
            stream().next_layer().open(boost::asio::ip::tcp::v4(), error);
            if (!error) {
                stream().next_layer().bind({boost::asio::ip::make_address(from), 0}, error);
            }
        }
        if (!error) {
            stream().next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
        }
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(stream().native_handle()), "127.0.0.1");
        if (!error) {
            stream().handshake(boost::asio::ssl::stream_base::client, error);
        }
        handshaken_ = !error;
        error_ = error;
    }
    bool handshaken() const { return handshaken_; }
    const boost::system::error_code& error() const { return error_; }

private:
    bool handshaken_ = false;
    boost::system::error_code error_;
};

// A TLS peer over a local socket (the server's certificate is not checked against a name here: a local
// socket has none; the chain still has to verify).
class TlsLocalPeer : public TestPeer<TlsLocalStream> {
public:
    TlsLocalPeer(boost::asio::ssl::context& context, const std::string& path) : TestPeer<TlsLocalStream>(context)
    {
        boost::system::error_code error;
        stream().next_layer().connect(boost::asio::local::stream_protocol::endpoint(path), error);
        if (!error) {
            stream().handshake(boost::asio::ssl::stream_base::client, error);
        }
        handshaken_ = !error;
    }
    bool handshaken() const { return handshaken_; }

private:
    bool handshaken_ = false;
};

// A plain TCP peer connected to 127.0.0.1:port.
class PlainTcpPeer : public TestPeer<boost::asio::ip::tcp::socket> {
public:
    explicit PlainTcpPeer(uint16_t port)
    {
        boost::system::error_code error;
        stream().connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
        connected_ = !error;
    }
    bool connected() const { return connected_; }

private:
    bool connected_ = false;
};

// A program started from an argument list with its standard input read from a file and its output
// written to another; waits for its end through a pidfd.
class FedProgram {
public:
    FedProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& inputFile,
               const std::string& outputFile)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ > 0) {
            // Through syscall: glibc's pidfd_open declaration lacks C linkage for C++ callers.
            pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        }
    }
    ~FedProgram()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (pidfd_ >= 0) {
            ::close(pidfd_);
        }
    }
    FedProgram(const FedProgram&) = delete;
    FedProgram& operator=(const FedProgram&) = delete;

    bool started() const { return pid_ > 0 && pidfd_ >= 0; }
    // The exit status once the program has ended within the time, else nothing.
    std::optional<int> wait(std::chrono::milliseconds timeout)
    {
        if (!started()) {
            return std::nullopt;
        }
        if (!exited_) {
            pollfd poller{pidfd_, POLLIN, 0};
            if (::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) {
                return std::nullopt;
            }
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace vexor::test
