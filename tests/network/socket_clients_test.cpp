// Socket clients against loopback peers of the test's own: connect failures with their codes, peer close,
// time-outs, names, buffer sizes and local sockets with the peer-user check.
#include "common/base/files/file_functions.h"
#include "common/network/sockets/socket_clients.h"
#include "common/network/sockets/socket_connectors.h"
#include "tests/common/recording_log_sink.h"
#include "tests/network/connection_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::RawListener;
using vexor::test::ScopedLogCapture;
using Clock = std::chrono::steady_clock;

// Keeps what one client reports as plain strings in order of arrival, so a test can compare the
// whole sequence at once: a missing, doubled or reordered report makes the comparison fail. The
// mutex lets a handler add an event while another thread reads the list.
struct HandlerLog {
    std::mutex mutex;
    std::vector<std::string> events;  // "error:<code>:<text>", "connected", "disconnected"
    void add(std::string event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }
    // Returns a copy made under the lock, so the caller can compare it at leisure while further
    // events are still being added.
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// The handlers hold the log by reference, so it has to exist for as long as the client can still
// report. An error with an empty text keeps its last colon: code 0 without text is stored as
// "error:0:".
void attach(StreamSocketClient& client, HandlerLog& log)
{
    client.setConnectionHandler([&log](bool up) { log.add(up ? "connected" : "disconnected"); });
    client.setErrorHandler(
        [&log](int code, const std::string& text) { log.add("error:" + std::to_string(code) + ":" + text); });
}

// Returns no result, because the tests also use it for connects that are meant to fail; the caller
// checks isConnected() itself.
void connectTo(StreamSocketClient& client, uint16_t port)
{
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.connect();
}

// A missing text gives lines.size(), one past the last index. Two results can therefore be
// compared for order, and the later one checked against the size to show that both lines exist.
size_t indexOf(const std::vector<vexor::test::RecordingLogSink::Line>& lines, const std::string& part)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.find(part) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

TEST(SocketClient, EmptyHostLogsAndOpensNothing)
{
    ScopedLogCapture capture;
    TRyxTcpClient client;
    HandlerLog log;
    attach(client, log);
    client.connect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_LT(client.socketHandle(), 0);
    EXPECT_TRUE(capture->contains("debug", "StreamSocketClient attempting to connect, but no host address set!"));
    // A missing host is logged but does not reach the error handler, so the caller sees it only
    // through isConnected().
    EXPECT_TRUE(log.all().empty());
}

TEST(SocketClient, RefusedPortIsReportedOnceWithItsCode)
{
    const uint16_t port = vexor::test::freeLoopbackPort();  // nothing listens there
    ScopedLogCapture capture;
    TRyxTcpClient client;
    HandlerLog log;
    attach(client, log);
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.connect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_LT(client.socketHandle(), 0);
    // 10061 is the Winsock number for a refused connection; Linux itself uses 111. Callers compare
    // with the Winsock numbers on this platform too.
    EXPECT_EQ(client.lastError(), 10061);
    // Comparing the whole list also shows that no "disconnected" follows: a connection that never
    // came up is not reported as lost.
    EXPECT_EQ(log.all(), std::vector<std::string>{"error:10061:Connection refused"});
    EXPECT_TRUE(capture->contains("debug", "StreamSocketClient 127.0.0.1:" + std::to_string(port) +
                                               " connect failed, network error 10061 (Connection refused)"));
}

TEST(SocketClient, UnansweredConnectTimesOutWith10060)
{
    // A listener whose accept queue is full drops further connection requests, so the connect waits.
    RawListener listener(0);
    std::vector<int> fillers;
    // Nobody accepts these connections, so they use up the queue before the client under test
    // tries to connect. Their descriptors are kept so that they can be closed after the timed
    // connect.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Non-blocking: the connection is still in progress when the call returns.
        static_cast<void>(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        fillers.push_back(fd);
    }
    TRyxTcpClient client;
    HandlerLog log;
    attach(client, log);
    client.setHost("127.0.0.1");
    client.setPort(listener.port());
    client.setConnectTimeout(300);
    const auto start = Clock::now();
    client.connect();
    const auto elapsed = Clock::now() - start;
    for (int fd : fillers) {
        ::close(fd);
    }
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(log.all(), std::vector<std::string>{"error:10060:Connection timed out"});
    // The two bounds show that the 300 ms limit ended the attempt. The kernel's own limit for an
    // unanswered connect is far longer, so a client that ignored the setting would miss the upper
    // bound.
    EXPECT_GE(elapsed, std::chrono::milliseconds(280));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    EXPECT_LT(client.socketHandle(), 0);
}

TEST(SocketClient, PeerCloseReportsErrorThenLoss)
{
    RawListener listener;
    ScopedLogCapture capture;
    GenericSocketClient client;
    HandlerLog log;
    attach(client, log);
    client.setHost("127.0.0.1");
    client.setPort(listener.port());
    client.setReceiveTimeout(2000);
    client.connect();
    ASSERT_TRUE(client.isConnected());
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ::close(peer);
    char buffer[16];
    // An orderly close by the peer gives -1, while 0 is kept for a receive that ended without data
    // on a connection that is still up (time-out or interrupt).
    EXPECT_EQ(client.receive(buffer, sizeof(buffer)), -1);
    EXPECT_FALSE(client.isConnected());
    // The error handler runs before the loss is announced, even for a normal close, which carries
    // code 0 and no text. A handler for "disconnected" can thus rely on the error having been
    // reported.
    EXPECT_EQ(log.all(), (std::vector<std::string>{"connected", "error:0:", "disconnected"}));
    const auto lines = capture->lines();
    const size_t closing = indexOf(lines, " closing connection");
    const size_t closed = indexOf(lines, " closed connection");
    // Together with the next check this gives closing < closed < lines.size(), so both lines are
    // present and in this order. If " closed connection" were missing, its index would equal the
    // size and the second check would fail.
    EXPECT_LT(closing, closed);
    EXPECT_LT(closed, lines.size());
    // Code 0 has no failure line.
    EXPECT_FALSE(capture->contains("network error 0"));
}

TEST(SocketClient, ReceiveTimesOutWithoutData)
{
    RawListener listener;
    TRyxTcpClient client;
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    const int peer = listener.accept();
    char buffer[16];
    // A limit of 0 has to return at once with the time-out flag set instead of waiting for ever;
    // with 60 the call may not come back before 60 ms have passed.
    for (const int timeout : {0, 60}) {
        client.setReceiveTimeout(timeout);
        const auto start = Clock::now();
        EXPECT_EQ(client.receive(buffer, sizeof(buffer)), 0);
        EXPECT_TRUE(client.timedOut());
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(timeout));
    }
    ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
    client.setReceiveTimeout(2000);
    EXPECT_EQ(client.receive(buffer, sizeof(buffer)), 3);
    // The flag describes the latest receive only: the 3 bytes clear what the two time-outs before
    // them had set.
    EXPECT_FALSE(client.timedOut());
    ::close(peer);
}

TEST(SocketClient, InterruptEndsAWaitingReceiveOnce)
{
    RawListener listener;
    TRyxTcpClient client;
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    char buffer[16];
    // A receive that would wait a minute ends as soon as another thread interrupts it.
    client.setReceiveTimeout(60000);
    const auto start = Clock::now();
    // The pause makes it likely that the interrupt meets a waiting receive. Should it come first,
    // the receive still ends, because an interrupt is remembered until the next receive takes it.
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets the receive start waiting
        client.interruptReceive();
    });
    EXPECT_EQ(client.receive(buffer, sizeof(buffer)), 0);
    interrupter.join();
    // Half of the 60 s limit leaves ample room for a slow machine and still proves that the
    // time-out did not end the wait.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(client.isConnected());
    // Interrupts given while nobody waits end the next receive only, and only once.
    client.interruptReceive();
    client.interruptReceive();
    EXPECT_EQ(client.receive(buffer, sizeof(buffer)), 0);
    client.setReceiveTimeout(60);
    // The receive before this one used up both interrupts. If one were left over, this receive
    // would return at once and miss the lower bound of 60 ms.
    const auto again = Clock::now();
    EXPECT_EQ(client.receive(buffer, sizeof(buffer)), 0);
    EXPECT_GE(Clock::now() - again, std::chrono::milliseconds(60));
    // Data that waits together with an interrupt is still read.
    ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
    client.interruptReceive();
    client.setReceiveTimeout(2000);
    int got = client.receive(buffer, sizeof(buffer));
    // Either order is accepted: the first receive may return the data, or it may return 0 for the
    // interrupt, and then the second one has to deliver the 3 bytes. What may not happen is that
    // the interrupt discards them.
    if (got == 0) {
        got = client.receive(buffer, sizeof(buffer));
    }
    EXPECT_EQ(got, 3);
    ::close(peer);
}

TEST(SocketClient, SendWithoutSocketAndDoubleClose)
{
    TRyxTcpClient idle;
    HandlerLog idleLog;
    attach(idle, idleLog);
    // Sending without a socket fails through the return value alone; the empty log below shows
    // that neither this nor the close of an unopened client calls a handler.
    EXPECT_EQ(idle.send("x", 1), -1);
    idle.close();
    EXPECT_TRUE(idleLog.all().empty());

    RawListener listener;
    TRyxTcpClient client;
    HandlerLog log;
    attach(client, log);
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    // This works although the test never accepts: the kernel completes the handshake for a
    // listening socket and buffers the bytes.
    EXPECT_EQ(client.send("hello", 5), 5);
    client.close();
    // The second close finds nothing open, so "disconnected" appears once in the list.
    client.close();
    EXPECT_EQ(log.all(), (std::vector<std::string>{"connected", "disconnected"}));
}

// A client whose test holds the descriptor as an operation in flight (a send waiting for room) does.
class HeldSocketClient : public TRyxTcpClient {
public:
    using TRyxTcpClient::HandleUse;
};

TEST(SocketClient, ADescriptorInUseOutlivesACloseFromAnotherThread)
{
    RawListener listener;
    HeldSocketClient client;
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    const int peer = listener.accept();
    int held = -1;
    {
        // While this object lives, the client's descriptor counts as in use; the inner block
        // exists so that its end marks the moment of release.
        const HeldSocketClient::HandleUse use(client);
        held = use.fd();
        ASSERT_GE(held, 0);
        // Joining here also proves that close() does not wait for the use to end: if it did, the
        // test would hang, since the use is released by this same thread further down.
        std::thread([&client] { client.close(); }).join();
        EXPECT_FALSE(client.isConnected());
        // Shut down at once: the peer sees the end, and a wait on the descriptor would end.
        char byte = 0;
        EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
        // The number stays taken while the operation holds it: a socket opened meanwhile gets another one,
        // so the operation can never write into that socket's connection.
        const int other = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(other, 0);
        // The system gives a new socket the lowest free number, so a number released too early
        // could come straight back here.
        EXPECT_NE(other, held);
        EXPECT_NE(::fcntl(held, F_GETFD), -1);
        ::close(other);
    }
    // The last use closed it.
    errno = 0;
    EXPECT_EQ(::fcntl(held, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    ::close(peer);
}

TEST(SocketClient, WriteToVanishedPeerFailsInsteadOfKillingTheProcess)
{
    RawListener listener;
    TRyxTcpClient client;
    HandlerLog log;
    attach(client, log);
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    const int peer = listener.accept();
    // Lingering switched on with a time of zero makes close() send a reset instead of the normal
    // end of stream, so the client's writes fail rather than being accepted for a half-closed
    // connection.
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(peer);  // reset
    std::vector<char> data(65536, 'x');
    int result = 0;
    // A send can still succeed before the reset has been noticed, so it is repeated up to 50 times
    // and stops at the first failure. Without protection, a write to a broken connection raises
    // SIGPIPE, whose default action ends the process.
    for (int i = 0; i < 50 && result >= 0; ++i) {
        result = client.send(data.data(), static_cast<int>(data.size()));
    }
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(client.isConnected());
    const auto events = log.all();
    // The size is asserted first because the next line reads index 1, which comes after
    // "connected". 10054 is the Winsock number for a reset connection.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "error:10054:Connection reset by peer");
}

TEST(SocketClient, NamesFollowHostPortAndKind)
{
    TRyxTcpClient tcp;
    tcp.setHost("10.0.0.5");
    tcp.setPort(51410);
    EXPECT_EQ(tcp.name(), "StreamSocketClient 10.0.0.5:51410");

    UnixSocketClient local;
    local.setHost("/run/user/1000/vexorcommand");
    EXPECT_EQ(local.name(), "StreamSocketClient /run/user/1000/vexorcommand");

    GenericSocketClient generic;
    generic.setHost("/tmp/x");
    generic.setPort(7);
    EXPECT_EQ(generic.name(), "StreamSocketClient /tmp/x:7");
    // The kind decides whether the port is part of the name, not the look of the host: the same
    // path was written with ":7" a moment ago. The name also follows a kind that is set after host
    // and port.
    generic.setKind(GenericSocketClient::LocalSocket);
    EXPECT_EQ(generic.name(), "StreamSocketClient /tmp/x");
}

// The RTSP control connection switches keep-alive on its open socket; before a connect there is nothing to
// switch and the code of the last failure stays for the caller to read.
TEST(SocketClient, KeepAliveActsOnTheOpenSocketOnly)
{
    HandlerLog log;  // outlives the client, whose destruction reports the close
    TRyxTcpClient client;
    attach(client, log);
    // The port of a listener that has just gone away: it was valid, but now nothing answers there,
    // so the connect fails and leaves a code to look for.
    uint16_t closedPort = 0;
    {
        RawListener gone;
        closedPort = gone.port();
    }
    connectTo(client, closedPort);
    ASSERT_FALSE(client.isConnected());
    const int failure = client.lastError();
    ASSERT_NE(failure, 0);
    client.setKeepAlive(true);
    EXPECT_EQ(client.lastError(), failure);

    RawListener listener;
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    // Switching on and then off shows that the argument is passed through. The value is read back
    // from the kernel, and it starts at -1 so that an untouched variable matches neither case.
    for (const bool on : {true, false}) {
        client.setKeepAlive(on);
        EXPECT_EQ(client.lastError(), 0);
        int value = -1;
        socklen_t length = sizeof(value);
        ASSERT_EQ(::getsockopt(client.socketHandle(), SOL_SOCKET, SO_KEEPALIVE, &value, &length), 0);
        EXPECT_EQ(value, on ? 1 : 0);
    }
    EXPECT_TRUE(client.isConnected());
}

TEST(SocketClient, TcpNameWritesThePortInDecimal)
{
    // No connect is needed, as the name comes from the settings alone. Port 0 is written out
    // rather than left away, and 65535 is the largest value the type holds.
    const std::pair<uint16_t, const char*> cases[] = {
        {554, "StreamSocketClient 10.0.0.5:554"},
        {5, "StreamSocketClient 10.0.0.5:5"},
        {0, "StreamSocketClient 10.0.0.5:0"},
        {65535, "StreamSocketClient 10.0.0.5:65535"},
    };
    for (const auto& [port, name] : cases) {
        TRyxTcpClient client;
        client.setHost("10.0.0.5");
        client.setPort(port);
        EXPECT_EQ(client.name(), name);
    }
}

TEST(SocketClient, UnknownKindDoesNothing)
{
    RawListener listener;
    GenericSocketClient client;
    HandlerLog log;
    attach(client, log);
    client.setHost("127.0.0.1");
    client.setPort(listener.port());
    // Host, port and listener are all good, so the kind is the only thing that can prevent the
    // connection.
    client.setKind(5);
    client.connect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(log.all().empty());
    // The listener's view confirms it: no connection arrives within 50 ms, so none was opened and
    // dropped silently.
    EXPECT_EQ(listener.accept(std::chrono::milliseconds(50)), -1);
}

TEST(SocketClient, BufferSizesNeedASocket)
{
    TRyxTcpClient client;
    // Without a socket the size calls and localPort() answer 0, not a negative error value.
    EXPECT_EQ(client.setSendBufferSize(65536), 0);
    EXPECT_EQ(client.localPort(), 0);
    RawListener listener;
    connectTo(client, listener.port());
    ASSERT_TRUE(client.isConnected());
    // Linux reports twice the size asked for (its bookkeeping share).
    EXPECT_GE(client.setSendBufferSize(65536), 65536);
    EXPECT_GE(client.setReceiveBufferSize(131072), 131072);
    EXPECT_EQ(client.lastError(), 0);
    // The client chose no local port; the system assigned one during the connect.
    EXPECT_NE(client.localPort(), 0);
}

TEST(SocketClient, ConnectionToItselfIsRefusedByVerify)
{
    // A socket bound to a port and connected to that same port is connected to itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one; getsockname then writes it into
    // the same address, which makes the following connect aim at the socket's own end. TCP allows
    // this, and it can happen by chance when a client tries a local port nobody listens on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    InetSocketConnecter self;
    ASSERT_TRUE(self.resolve("127.0.0.1", ntohs(address.sin_port)));
    EXPECT_FALSE(self.verify(fd));
    InetSocketConnecter other;
    // The same descriptor passes once the target is the next port, so the refusal above comes from
    // comparing the socket's own address with the resolved target, not from the state of the
    // socket.
    ASSERT_TRUE(other.resolve("127.0.0.1", static_cast<uint16_t>(ntohs(address.sin_port) + 1)));
    EXPECT_TRUE(other.verify(fd));
    ::close(fd);
}

TEST(SocketClient, LocalSocketPathIsCutTo107Bytes)
{
    UnixSocketConnecter connector;
    const std::string longPath(150, 'p');
    ASSERT_TRUE(connector.resolve(longPath, 0));
    // The path field holds 108 bytes on Linux and one is needed for the terminating zero, which
    // leaves 107 of the 150 characters.
    EXPECT_EQ(std::string(connector.address().sun_path), longPath.substr(0, 107));
    // Resolving again with a shorter path must not leave the tail of the long one behind it.
    ASSERT_TRUE(connector.resolve("/short", 0));
    EXPECT_EQ(std::string(connector.address().sun_path), "/short");
}

// A listening local socket that owns its file. Binding fails when the path already exists, so a
// file left by an earlier run is removed first, and the destructor removes the file again. Clients
// can connect without an accept, since the kernel queues them.
class LocalListener {
public:
    explicit LocalListener(const std::string& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and the last byte is never written, so the path stays
        // terminated even when it is cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~LocalListener()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

TEST(SocketClient, LocalSocketInRuntimeFolderChecksThePeerUser)
{
    const std::string folder = kova::GetTempDirectory();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "vexor-socket-test";
    LocalListener listener(path);

    UnixSocketClient client;
    HandlerLog log;
    attach(client, log);
    client.setHost(path);
    client.connect();
    EXPECT_TRUE(client.isConnected());
    client.close();

    // A peer of another user is refused like a connection without listener.
    UnixSocketConnecter foreign(::getuid() + 1);
    const int fd = foreign.createSocket();
    ASSERT_TRUE(foreign.resolve(path, 0));
    // The connect itself succeeds; the user is checked by verify() as a separate step afterwards,
    // so a caller that skipped it would talk to the wrong peer.
    ASSERT_EQ(foreign.connect(fd), 0);
    EXPECT_FALSE(foreign.verify(fd));
    UnixSocketConnecter own;
    // The same connection passes with a default connector, which shows that the expected user
    // alone made the difference.
    EXPECT_TRUE(own.verify(fd));
    ::close(fd);
}

TEST(SocketClient, WinsockSessionFlagMovesWithTheGuard)
{
    WinsockSession first;
    EXPECT_TRUE(first.started());
    WinsockSession second(std::move(first));
    EXPECT_FALSE(first.started());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(second.started());
    WinsockSession third;
    // Covers assignment as well as construction: the flag leaves the source and ends up in the
    // target, so it is never set in both.
    third = std::move(second);
    EXPECT_FALSE(second.started());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(third.started());
}

}  // namespace
