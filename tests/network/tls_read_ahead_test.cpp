// The TLS client's reads of a stream of records: the records that came together reach the caller in few
// receives, byte for byte and in order, whatever the caller's buffer size, and a whole record that TLS read
// ahead is handed on without waiting for the socket, which no longer shows it.
#include "common/network/sockets/socket_ssl_client.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/ticket_tls_peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::TicketTlsPeer;

constexpr size_t kStreamBytes = static_cast<size_t>(TicketTlsPeer::kRecords) * TicketTlsPeer::kRecordBytes;

class TlsReadAhead_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(openssl, folder_.path(), "IP:127.0.0.1,DNS:localhost"));
        trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", folder_.file("ca.pem").c_str());
        peer_ = std::make_unique<TicketTlsPeer>(folder_.file("server.pem"), folder_.file("server.key"),
                                                TicketTlsPeer::Records);
        client_.setHost("127.0.0.1");
        client_.setPort(peer_->port());
        // Longer than any read of bytes already there takes: a receive that comes back empty waited for
        // the socket although the bytes were at hand.
        client_.setReceiveTimeout(10000);
        client_.connect();
        ASSERT_TRUE(client_.isConnected());
        // Every record is written before the first receive.
        ASSERT_TRUE(peer_->waitServed(20s));
    }

    // Receives with buffers of that size until the whole stream is in; the receives that gave bytes.
    int receiveStream(int bufferSize, std::string& received)
    {
        std::vector<char> buffer(static_cast<size_t>(bufferSize));
        int receives = 0;
        while (received.size() < kStreamBytes) {
            const int count = client_.receive(buffer.data(), bufferSize);
            EXPECT_GT(count, 0) << "after " << received.size() << " bytes, the receive gave " << count;
            if (count <= 0) {
                break;
            }
            EXPECT_LE(count, bufferSize);
            received.append(buffer.data(), static_cast<size_t>(count));
            ++receives;
        }
        return receives;
    }

    static std::string expectedStream()
    {
        std::string stream(kStreamBytes, '\0');
        for (size_t n = 0; n < kStreamBytes; ++n) {
            stream[n] = TicketTlsPeer::recordByte(n);
        }
        return stream;
    }

    vexor::test::TempDir folder_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<TicketTlsPeer> peer_;
    vms_common::network::TRyxSslClient client_;
};

TEST_F(TlsReadAhead_peer, RecordsThatCameTogetherComeInFewReceives)
{
    std::string received;
    const int receives = receiveStream(64 * 1024, received);
    EXPECT_EQ(received, expectedStream());
    // Forty records of a thousand bytes, all at hand: one receive a record would be forty.
    EXPECT_LE(receives, 4);
}

TEST_F(TlsReadAhead_peer, RecordsReadAheadReachASmallBufferWithoutWaitingForTheSocket)
{
    // A hundred bytes at a time: most records come out of what TLS read from the socket long before.
    std::string received;
    const int receives = receiveStream(100, received);
    EXPECT_EQ(received, expectedStream());
    EXPECT_EQ(receives, static_cast<int>(kStreamBytes / 100));
}

TEST_F(TlsReadAhead_peer, ThePeerGoneAfterItsRecordsEndsTheConnection)
{
    std::string received;
    receiveStream(64 * 1024, received);
    ASSERT_EQ(received, expectedStream());
    peer_.reset();
    char buffer[256];
    EXPECT_EQ(client_.receive(buffer, sizeof(buffer)), -1);
    EXPECT_FALSE(client_.isConnected());
}

}  // namespace
