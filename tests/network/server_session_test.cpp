// Server sessions over connected socket pairs: the write queue (order, limit, force, writes before
// start), the read loop and its end, close and its log lines, write errors, and the TLS session's
// handshake, deadline and orderly shutdown against TLS peers of the test's own.
#include "common/network/server/server_plain_session.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/server/server_ssl_session.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/network/server_test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace vms_common::tcp::server;
using vexor::test::TestPeer;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using namespace std::chrono_literals;
using SessionLocalPeer = TestPeer<boost::asio::local::stream_protocol::socket>;

// What a session's data handler received, and whether the session has been destroyed.
struct ServerSessionProbe {
    Waiter waiter;
    std::string received;
    bool destroyed = false;

    DataHandler handler()
    {
        return [this](const char* data, int length) {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                received.append(data, static_cast<size_t>(length));
            }
            waiter.notify();
        };
    }
    template <typename T>
    std::shared_ptr<T> own(T* session)
    {
        return std::shared_ptr<T>(session, [this](T* gone) {
            delete gone;
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                destroyed = true;
            }
            waiter.notify();
        });
    }
    bool waitDestroyed(std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [this] { return destroyed; });
    }
    bool waitReceived(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return received.size() >= count; });
    }
    std::string receivedText()
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        return received;
    }
};

class SessionFixture : public ::testing::Test {
protected:
    // A connected local socket pair: the server side on a strand of the pool, the peer on its own context.
    GenericSocket serverSide(SessionLocalPeer& peer)
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        GenericSocket socket(boost::asio::make_strand(pool_.ioContext().get_executor()));
        socket.assign(boost::asio::generic::stream_protocol(AF_UNIX, 0), fds[0]);
        peer.stream().assign(boost::asio::local::stream_protocol(), fds[1]);
        return socket;
    }

    WaitingLogCapture log_;
    // Outlives the pool: a session's last step may run while the pool is being joined.
    ServerSessionProbe probe_;
    vms_common::core::AsioThreadPool pool_{2, "SessionTest"};
};

// ---- Write queue ----------------------------------------------------------------------------------

class ServerSession : public SessionFixture {};

TEST_F(ServerSession, WritesBeforeStartLeaveInOrderOnceStarted)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    // A zero-byte block passes through the queue like any other; a block above the 64 KiB read size is
    // written whole.
    const std::vector<std::string> blocks = {"first", "", std::string(200000, 'x'), "last"};
    std::string expected;
    for (const std::string& block : blocks) {
        session->write(block.data(), static_cast<uint32_t>(block.size()), false);
        expected += block;
    }
    EXPECT_TRUE(peer.read(1, 200ms).empty()) << "nothing is written before start";
    session->start();
    const std::vector<uint8_t> got = peer.read(expected.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);
}

TEST_F(ServerSession, CopiesTheCallersBytesBeforeReturning)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    char buffer[] = "abc";
    session->write(buffer, 3, false);
    std::strcpy(buffer, "XYZ");
    session->start();
    const std::vector<uint8_t> got = peer.read(3);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abc");
}

struct SessionQueueLimitCase {
    const char* name;
    size_t limit;
    std::vector<std::pair<std::string, bool>> writes;  // bytes, forced
    std::string expected;
};

class ServerSessionLimit : public SessionFixture, public ::testing::WithParamInterface<SessionQueueLimitCase> {};

TEST_P(ServerSessionLimit, DropsUnforcedWritesBeyondTheLimit)
{
    const SessionQueueLimitCase& c = GetParam();
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    session->setMaxQueuedWrites(c.limit);
    for (const auto& [bytes, forced] : c.writes) {
        session->write(bytes.data(), static_cast<uint32_t>(bytes.size()), forced);
    }
    session->start();
    const std::vector<uint8_t> got = peer.read(c.expected.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), c.expected);
    EXPECT_TRUE(peer.read(1, 200ms).empty()) << "a dropped block came after all";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSessionLimit,
    ::testing::Values(
        SessionQueueLimitCase{
            "limit3", 3, {{"A", false}, {"B", false}, {"C", false}, {"D", false}, {"E", true}}, "ABCE"},
        SessionQueueLimitCase{
            "limit2", 2, {{"A", false}, {"B", false}, {"C", false}, {"D", true}, {"F", true}}, "ABDF"},
        SessionQueueLimitCase{
            "noLimit", 0, {{"A", false}, {"B", false}, {"C", false}, {"D", false}, {"E", false}}, "ABCDE"}),
    [](const ::testing::TestParamInfo<SessionQueueLimitCase>& info) { return std::string(info.param.name); });

TEST_F(ServerSession, StreamWritesTakeTheStreamItself)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    PooledStream stream = session->takeStream();
    stream->setSize(0, true);
    stream->write("pooled", 6);
    session->write(std::move(stream), false);
    session->start();
    const std::vector<uint8_t> got = peer.read(6);
    EXPECT_EQ(std::string(got.begin(), got.end()), "pooled");
}

TEST_F(ServerSession, UnownedSessionRefusesToStartWriteOrClose)
{
    SessionLocalPeer peer;
    Session session(
        serverSide(peer), [](const char*, int) {}, "Session a");
    EXPECT_THROW(session.start(), std::bad_weak_ptr);
    EXPECT_THROW(session.write("a", 1, false), std::bad_weak_ptr);
    EXPECT_THROW(session.close(), std::bad_weak_ptr);
}

// ---- Reading and ending ---------------------------------------------------------------------------

TEST_F(ServerSession, DeliversWhatArrivesInOrder)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    session->start();
    std::string sent;
    for (int i = 0; i < 50; ++i) {
        const std::string chunk(static_cast<size_t>(1000 + i * 997), static_cast<char>('a' + i % 26));
        ASSERT_TRUE(peer.write(std::vector<uint8_t>(chunk.begin(), chunk.end())));
        sent += chunk;
    }
    ASSERT_TRUE(probe.waitReceived(sent.size()));
    EXPECT_EQ(probe.receivedText(), sent);
}

TEST_F(ServerSession, PeerHalfCloseEndsReadingButNotTheSession)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
    session->start();
    peer.stream().shutdown(boost::asio::socket_base::shutdown_send);
    ASSERT_TRUE(log_.waitFor("Session a read error: End of file", 5s));
    // Not closed by the end of the peer's stream: the session still writes.
    session->write("x", 1, false);
    const std::vector<uint8_t> got = peer.read(1);
    EXPECT_EQ(std::string(got.begin(), got.end()), "x");
    EXPECT_EQ(log_.count("Session a read error"), 1u);
    EXPECT_FALSE(log_.contains("socket shutdown error"));
}

TEST_F(ServerSession, CloseEndsTheReadAndASecondCloseFindsTheSocketClosed)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    std::weak_ptr<Session> weak;
    {
        auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
        weak = session;
        session->start();
        session->close();
        // The shutdown may reach the pending read before the close cancels it.
        ASSERT_TRUE(log_.waitFor("Session a read error: ", 5s));
        EXPECT_TRUE(log_.contains("Session a read error: Operation canceled") ||
                    log_.contains("Session a read error: End of file"));
        EXPECT_FALSE(log_.contains("Session a socket shutdown error"));
        EXPECT_FALSE(log_.contains("Session a socket close error"));
        session->close();
        ASSERT_TRUE(log_.waitFor("Session a socket shutdown error: Bad file descriptor", 5s));
    }
    EXPECT_TRUE(probe.waitDestroyed());
    EXPECT_FALSE(log_.contains("Session a socket close error"));
    EXPECT_TRUE(peer.read(1, 1s).empty());
    EXPECT_EQ(peer.lastError(), boost::asio::error::eof);
}

TEST_F(ServerSession, EndsByItselfOnceReadingStoppedAndNothingIsPending)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    {
        auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
        session->start();
    }
    peer.stream().close();
    EXPECT_TRUE(probe.waitDestroyed());
}

TEST_F(ServerSession, WriteErrorIsLoggedOnceAndClosesTheSession)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    {
        auto session = probe.own(new Session(serverSide(peer), probe.handler(), "Session a"));
        session->start();
        peer.stream().close();
        // Three blocks: the first fails, the two behind it are never written.
        const std::string big(4 << 20, 'b');
        for (int i = 0; i < 3; ++i) {
            session->write(big.data(), static_cast<uint32_t>(big.size()), false);
        }
    }
    ASSERT_TRUE(probe.waitDestroyed());
    EXPECT_EQ(log_.count("Session a write error:"), 1u);
    EXPECT_TRUE(log_.contains("Session a read error"));
}

TEST_F(ServerSession, DataHandlerExceptionIsLoggedAndStopsReading)
{
    SessionLocalPeer peer;
    ServerSessionProbe& probe = probe_;
    {
        auto session = probe.own(new Session(
            serverSide(peer), [](const char*, int) { throw std::runtime_error("handler broke"); }, "Session a"));
        session->start();
    }
    ASSERT_TRUE(peer.write({1, 2, 3}));
    ASSERT_TRUE(probe.waitDestroyed());
    EXPECT_TRUE(log_.contains("Session a data handler failed with exception: handler broke"));
}

// ---- TLS context set-up ---------------------------------------------------------------------------

struct SessionContextCase {
    const char* name;
    bool chain;
    bool key;
    bool otherKey;  // a key that does not belong to the certificate
    bool ok;
    std::vector<std::string> failedSteps;
};

class ServerSslContext : public ::testing::TestWithParam<SessionContextCase> {};

TEST_P(ServerSslContext, ReportsEachFailedStepAndRunsTheRest)
{
    const SessionContextCase& c = GetParam();
    vexor::test::ServerCertificates good;
    vexor::test::ServerCertificates other;
    if (!good.make() || !other.make()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "openssl is needed";
        }
        GTEST_SKIP() << "openssl not installed";
    }
    vms_common::tcp::ssl::SslContextInitFields fields;
    fields.certificateChainFile = c.chain ? good.folder() + "fullchain.crt" : good.folder() + "missing.crt";
    fields.privateKeyFile = !c.key ? good.folder() + "missing.key"
                                   : (c.otherKey ? other.folder() + "private.key" : good.folder() + "private.key");
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_server);
    std::vector<std::string> steps;
    const bool ok =
        vms_common::tcp::ssl::initContext(context, fields, [&](std::string_view step, std::string_view text) {
            EXPECT_FALSE(text.empty());
            steps.emplace_back(step);
        });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(steps, c.failedSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSslContext,
    ::testing::Values(
        SessionContextCase{"loads", true, true, false, true, {}},
        SessionContextCase{"noChain", false, true, false, false, {"use_certificate_chain_file"}},
        SessionContextCase{"noKey", true, false, false, false, {"use_private_key_file"}},
        SessionContextCase{
            "neither", false, false, false, false, {"use_certificate_chain_file", "use_private_key_file"}},
        SessionContextCase{"keyOfAnotherCertificate", true, true, true, false, {"use_private_key_file"}}),
    [](const ::testing::TestParamInfo<SessionContextCase>& info) { return std::string(info.param.name); });

// ---- TLS session ----------------------------------------------------------------------------------

class ServerSslSession : public SessionFixture {
protected:
    void SetUp() override
    {
        if (!certificates_.make()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "openssl is needed";
            }
            GTEST_SKIP() << "openssl not installed";
        }
        vms_common::tcp::ssl::SslContextInitFields fields{certificates_.folder() + "fullchain.crt",
                                                          certificates_.folder() + "private.key", true};
        ASSERT_TRUE(vms_common::tcp::ssl::initContext(serverContext_, fields, nullptr));
        SSL_CTX_set_min_proto_version(serverContext_.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(serverContext_.native_handle(), TLS1_2_VERSION);
    }

    // A TLS session on the server side of a socket pair, and a TLS peer on the other side whose
    // handshake runs on a thread of its own (the session's runs on the pool).
    std::shared_ptr<SSLSession> makeSession(SessionLocalPeer& raw, ServerSessionProbe& probe, const std::string& name)
    {
        auto stream = std::make_unique<TlsStream>(serverSide(raw), serverContext_);
        return probe.own(new SSLSession(std::move(stream), probe.handler(), name));
    }

    vexor::test::ServerCertificates certificates_;
    boost::asio::ssl::context serverContext_{boost::asio::ssl::context::tls_server};
};

// The peer of a TLS session: a TLS client stream over the socket of a SessionLocalPeer.
class SessionTlsClientSide {
public:
    SessionTlsClientSide(const std::string& caFile, SessionLocalPeer& raw)
        : context_(vexor::test::testClientContext(caFile)), peer_(context_)
    {
        peer_.stream().next_layer().assign(boost::asio::local::stream_protocol(), raw.stream().release());
    }
    bool handshake()
    {
        boost::system::error_code error;
        peer_.stream().handshake(boost::asio::ssl::stream_base::client, error);
        return !error;
    }
    vexor::test::TestPeer<vexor::test::TlsLocalStream>& peer() { return peer_; }

private:
    boost::asio::ssl::context context_;
    vexor::test::TestPeer<vexor::test::TlsLocalStream> peer_;
};

TEST_F(ServerSslSession, HandshakeThenDataBothWaysWithEarlyWritesFirst)
{
    SessionLocalPeer raw;
    ServerSessionProbe& probe = probe_;
    auto session = makeSession(raw, probe, "SSLSession a");
    SessionTlsClientSide client(certificates_.caFile(), raw);
    session->write("early", 5, false);
    session->start();
    ASSERT_TRUE(client.handshake());
    ASSERT_TRUE(log_.waitFor("SSLSession a handshake done", 5s));
    const std::vector<uint8_t> early = client.peer().read(5);
    EXPECT_EQ(std::string(early.begin(), early.end()), "early");
    ASSERT_TRUE(client.peer().write({'p', 'i', 'n', 'g'}));
    ASSERT_TRUE(probe.waitReceived(4));
    EXPECT_EQ(probe.receivedText(), "ping");
}

TEST_F(ServerSslSession, PlainBytesEndTheSessionWithAHandshakeError)
{
    SessionLocalPeer raw;
    ServerSessionProbe& probe = probe_;
    {
        auto session = makeSession(raw, probe, "SSLSession a");
        session->start();
    }
    ASSERT_TRUE(raw.write({'G', 'E', 'T', ' ', '/', '\r', '\n', '\r', '\n'}));
    ASSERT_TRUE(probe.waitDestroyed());
    EXPECT_TRUE(log_.contains("SSLSession a handshake error: "));
    EXPECT_FALSE(log_.contains("SSLSession a handshake done"));
    EXPECT_FALSE(log_.contains("SSLSession a closing"));
    EXPECT_FALSE(log_.contains("SSLSession a read error"));
}

TEST_F(ServerSslSession, PeerThatNeverSpeaksIsClosedAtTheHandshakeDeadline)
{
    SessionLocalPeer raw;
    ServerSessionProbe& probe = probe_;
    {
        auto session = makeSession(raw, probe, "SSLSession a");
        session->setHandshakeTimeout(300ms);
        session->start();
    }
    ASSERT_TRUE(probe.waitDestroyed());
    const auto lines = log_.lines();
    const auto timeout = std::find(lines.begin(), lines.end(), "SSLSession a handshake timeout, closing socket");
    ASSERT_NE(timeout, lines.end());
    EXPECT_TRUE(std::any_of(timeout, lines.end(), [](const std::string& line) {
        return line.rfind("SSLSession a handshake error: ", 0) == 0;
    }));
    EXPECT_TRUE(raw.read(1, 2s).empty());
}

TEST_F(ServerSslSession, CloseWithAPeerThatAnswersShutsDownCleanly)
{
    SessionLocalPeer raw;
    ServerSessionProbe& probe = probe_;
    auto session = makeSession(raw, probe, "SSLSession a");
    SessionTlsClientSide client(certificates_.caFile(), raw);
    session->start();
    ASSERT_TRUE(client.handshake());
    ASSERT_TRUE(log_.waitFor("SSLSession a handshake done", 5s));
    session->close();
    // The peer sees the close_notify as the end of the stream and answers it.
    EXPECT_TRUE(client.peer().read(1, 5s).empty());
    EXPECT_EQ(client.peer().lastError(), boost::asio::error::eof);
    boost::system::error_code error;
    client.peer().stream().shutdown(error);
    ASSERT_TRUE(log_.waitFor("SSLSession a shutdown done", 5s));
    session.reset();
    ASSERT_TRUE(probe.waitDestroyed());
    EXPECT_TRUE(log_.contains("SSLSession a closing"));
    EXPECT_FALSE(log_.contains("shutdowntimer"));
    EXPECT_FALSE(log_.contains("SSLSession a socket shutdown error"));
    EXPECT_TRUE(log_.contains("SSLSession a read error: Operation canceled"));
}

TEST_F(ServerSslSession, CloseWithASilentPeerIsCutAfterThreeSeconds)
{
    SessionLocalPeer raw;
    ServerSessionProbe& probe = probe_;
    auto session = makeSession(raw, probe, "SSLSession a");
    SessionTlsClientSide client(certificates_.caFile(), raw);
    session->start();
    ASSERT_TRUE(client.handshake());
    ASSERT_TRUE(log_.waitFor("SSLSession a handshake done", 5s));
    const auto closedAt = std::chrono::steady_clock::now();
    session->close();
    session->close();  // ignored while the first runs
    ASSERT_TRUE(log_.waitFor("SSLSession a shutdowntimer timeout, closing socket", 6s));
    EXPECT_GE(std::chrono::steady_clock::now() - closedAt, 2900ms);
    session.reset();
    ASSERT_TRUE(probe.waitDestroyed());
    const auto lines = log_.lines();
    auto at = std::find(lines.begin(), lines.end(), "SSLSession a shutdowntimer timeout, closing socket");
    auto next = [&](const std::string& prefix) {
        at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return at != lines.end();
    };
    EXPECT_TRUE(next("SSLSession a shutdown error: "));
    EXPECT_TRUE(next("SSLSession a socket shutdown error: Bad file descriptor"));
    EXPECT_EQ(log_.count("SSLSession a closing"), 1u);
}

}  // namespace
