// Writes over TLS to a peer that stops reading: a write that cannot finish in time has already put its
// bytes into a TLS record, so whatever the connection reports as written must arrive, and what it reports
// as not written must not, whichever path (direct or queued) the next packet takes. The peer is an
// OpenSSL server on a thread of the test, trusted through a throw-away CA in SSL_CERT_FILE.
#include "common/network/client/network_client_thread.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::TempDir;
using vexor::test::Waiter;
using namespace std::chrono_literals;

constexpr uint32_t kStallHelloCommand = 0x40030100;
constexpr uint32_t kStallFirstCommand = 0x40030200;
constexpr uint32_t kStallFollowUpCommand = 0x40030FFF;

TNVPacket stallTestPacket(uint32_t command, size_t payloadBytes)
{
    TNVPacket packet(command);
    std::vector<uint8_t> payload(payloadBytes, static_cast<uint8_t>(command));
    packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    packet.finish();
    return packet;
}

// One TLS connection: handshake, one packet read, then nothing read until resume(); afterwards every
// packet is framed and recorded. Its receive buffer is small, so a writer stalls soon.
class StallingTlsPeer {
public:
    StallingTlsPeer(const std::string& certificate, const std::string& key) : certificate_(certificate), key_(key)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 1);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~StallingTlsPeer()
    {
        stop_.store(true);
        resume();
        thread_.join();
        ::close(listener_);
    }

    uint16_t port() const { return port_; }
    // True once the first packet has been read (the peer then reads nothing more until resumed).
    bool waitForHello(std::chrono::milliseconds timeout)
    {
        return waiter_.waitFor(timeout, [&] { return !commands_.empty(); });
    }
    void resume()
    {
        {
            std::lock_guard<std::mutex> lock(waiter_.mutex());
            resumed_ = true;
        }
        waiter_.notify();
    }
    bool waitForCommand(uint32_t command, std::chrono::milliseconds timeout)
    {
        return waiter_.waitFor(timeout, [&] {
            return framingFailed_ || std::find(commands_.begin(), commands_.end(), command) != commands_.end();
        });
    }
    std::vector<uint32_t> commands()
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex());
        return commands_;
    }
    bool framingFailed()
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex());
        return framingFailed_;
    }

private:
    void run()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) <= 0) {
            return;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL* session = nullptr;
        if (fd >= 0 && context != nullptr && SSL_CTX_use_certificate_chain_file(context, certificate_.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(context, key_.c_str(), SSL_FILETYPE_PEM) == 1) {
            session = SSL_new(context);
            SSL_set_fd(session, fd);
            if (SSL_accept(session) == 1) {
                serve(session, fd);
            }
        }
        if (session != nullptr) {
            SSL_free(session);
        }
        SSL_CTX_free(context);
        ERR_clear_error();
        if (fd >= 0) {
            ::close(fd);
        }
    }

    void serve(SSL* session, int fd)
    {
        TNVPacketParser parser(
            [this](TNVPacket* packet) {
                {
                    std::lock_guard<std::mutex> lock(waiter_.mutex());
                    commands_.push_back(packet->commandId());
                }
                waiter_.notify();
            },
            TNVPacketParser::kDefaultReuseThreshold);
        parser.OnFramingError = [this] {
            {
                std::lock_guard<std::mutex> lock(waiter_.mutex());
                framingFailed_ = true;
            }
            waiter_.notify();
        };
        uint8_t buffer[16384];
        bool reading = true;
        while (!stop_.load()) {
            if (!reading) {
                waiter_.waitFor(10min, [&] { return resumed_; });
                reading = true;
                continue;
            }
            if (SSL_pending(session) == 0) {
                pollfd readable{fd, POLLIN, 0};
                if (::poll(&readable, 1, 50) <= 0) {
                    continue;
                }
            }
            const int count = SSL_read(session, buffer, sizeof(buffer));
            if (count <= 0) {
                return;
            }
            parser.feed(buffer, static_cast<uint32_t>(count));
            std::lock_guard<std::mutex> lock(waiter_.mutex());
            // After the first packet the peer stops reading until it is resumed.
            reading = resumed_ || commands_.empty();
        }
    }

    const std::string certificate_;
    const std::string key_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    Waiter waiter_;
    // Guarded by waiter_.mutex().
    std::vector<uint32_t> commands_;
    bool framingFailed_ = false;
    bool resumed_ = false;
    std::thread thread_;
};

enum class FollowUp { Direct, Queued };

class TlsWriteStall_peer : public ::testing::TestWithParam<FollowUp> {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(openssl, folder_.path(), "IP:127.0.0.1,DNS:localhost"));
    }
    TempDir folder_;
};

// Direct writes until one is refused for time, then the peer reads again and one more packet follows.
TEST_P(TlsWriteStall_peer, EveryPacketReportedWrittenArrivesAndNothingElse)
{
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", folder_.file("ca.pem").c_str());
    StallingTlsPeer peer(folder_.file("server.pem"), folder_.file("server.key"));
    TNetworkClientThread thread(true, true);
    thread.setServer("127.0.0.1", GenericSocketClient::Tcp);
    thread.setPort(peer.port());
    thread.setSendingEnabled(true);
    TNVPacket hello = stallTestPacket(kStallHelloCommand, 16);
    thread.send(hello);  // queued: goes out once the handshake is done
    thread.SetActive(true);
    ASSERT_TRUE(peer.waitForHello(10s));

    std::vector<uint32_t> reported{kStallHelloCommand};
    bool refused = false;
    for (uint32_t i = 0; i < 8192 && !refused; ++i) {
        TNVPacket packet = stallTestPacket(kStallFirstCommand + i, 1000);
        const int written = thread.sendDirect(packet);
        ASSERT_GE(written, 0) << "the connection failed at packet " << i;
        if (written == 0) {
            refused = true;
        } else {
            ASSERT_EQ(written, static_cast<int>(packet.stream()->size()));
            reported.push_back(packet.commandId());
        }
    }
    ASSERT_TRUE(refused) << "the peer never stopped taking data";

    peer.resume();
    TNVPacket followUp = stallTestPacket(kStallFollowUpCommand, 1500);
    if (GetParam() == FollowUp::Direct) {
        EXPECT_EQ(thread.sendDirect(followUp), static_cast<int>(followUp.stream()->size()));
    } else {
        thread.send(followUp);
    }
    reported.push_back(kStallFollowUpCommand);
    EXPECT_TRUE(peer.waitForCommand(kStallFollowUpCommand, 20s));
    thread.Terminate();
    EXPECT_FALSE(peer.framingFailed());
    EXPECT_EQ(peer.commands(), reported);
}

INSTANTIATE_TEST_SUITE_P(NextPacket, TlsWriteStall_peer, ::testing::Values(FollowUp::Direct, FollowUp::Queued),
                         [](const ::testing::TestParamInfo<FollowUp>& info) {
                             return info.param == FollowUp::Direct ? "Direct" : "Queued";
                         });

}  // namespace
