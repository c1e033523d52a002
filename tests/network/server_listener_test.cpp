// Listeners and acceptors on loopback: opening, the 3-second retry of a port or path in use, stop and
// destruction, local socket files (stale files, mode, other users), the back-off after accept errors,
// and the server base that waits for its sessions.
#include "common/network/server/server_acceptors.h"
#include "common/network/server/server_listener.h"
#include "common/network/server/server_plain_session.h"
#include "common/network/server/server_tcp_base.h"
#include "common/network/utils/network_endpoint_text.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/network/server_test_support.h"

#include <boost/asio/strand.hpp>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::tcp::server;
using vexor::test::ScopedProgram;
using vexor::test::TempDir;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using namespace std::chrono_literals;

// Counts the sockets a listener hands over; keeps them open until the test ends.
struct ListenerAcceptProbe {
    // The waiter's mutex guards both vectors: the handlers run on the pool's threads while the
    // test waits on its own. A handler releases the mutex before it notifies, so a woken test can
    // take it at once.
    Waiter waiter;
    std::vector<boost::asio::ip::tcp::socket> tcp;
    std::vector<boost::asio::local::stream_protocol::socket> local;

    // The returned handler holds a plain pointer to this probe, so the probe must outlive the
    // listener. The tests declare the probe first, which destroys the listener before it.
    SharedListener::TcpHandler tcpHandler()
    {
        return [this](boost::asio::ip::tcp::socket socket) {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                tcp.push_back(std::move(socket));
            }
            waiter.notify();
        };
    }
    SharedListener::UnixHandler unixHandler()
    {
        return [this](boost::asio::local::stream_protocol::socket socket) {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                local.push_back(std::move(socket));
            }
            waiter.notify();
        };
    }
    // The count is the total since the probe was made, not the number of new sockets: after
    // waitTcp(1), waitTcp(2) waits for one more. The connection that waitForListening makes counts
    // too.
    bool waitTcp(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return tcp.size() >= count; });
    }
    bool waitLocal(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return local.size() >= count; });
    }
};

// A blocking local-socket connect; the connected descriptor, or -errno.
int listenerConnectLocal(const std::string& path)
{
    // A blocking connect returns once the kernel has queued the connection, before anyone accepts
    // it. A descriptor from here therefore proves only that something listens; whether the
    // listener handed the socket over has to be read from the probe.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is left out of the copy, so the path stays terminated at
    // any length. A path that does not fit is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Saved first, because close may overwrite errno. The negative value keeps errors apart
        // from descriptors, which start at 0, and lets a caller compare with one error, such as
        // -EACCES.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

// A blocking TCP connect to 127.0.0.1; the descriptor or -errno.
int listenerConnectTcp(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Kept across the close, as in the local variant.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

// Gives each test a log capture and a pool of its own. Much of what the listener does shows only
// in its log lines, so the tests wait for and count those.
class ListenerFixture : public ::testing::Test {
protected:
    boost::asio::any_io_executor executor() { return pool_.ioContext().get_executor(); }

    WaitingLogCapture log_;
    // Declared after the log capture and so destroyed before it: the capture is still there while
    // the pool goes down. The second thread keeps work moving when a handler blocks the first.
    vms_common::core::AsioThreadPool pool_{2, "ListenerTest"};
};

// ---- Opening and retrying -------------------------------------------------------------------------

class ServerListener : public ListenerFixture {};

TEST_F(ServerListener, GoodAcceptorListensAtOnceWhileOnlyTheFailingOneIsRetried)
{
    ListenerAcceptProbe probe;
    TempDir dir;
    const uint16_t port = vexor::test::freeLoopbackPort();
    auto listener = std::make_unique<Listener>(executor());
    listener->addTcpSocket("127.0.0.1", port, probe.tcpHandler());
    // The folder does not exist, so each bind fails with "No such file or directory". This
    // acceptor keeps failing through the whole test, beside one that works.
    listener->addUnixSocket(dir.file("missing/folder/socket"), probe.unixHandler());
    listener->start();
    ASSERT_TRUE(log_.waitFor("Server bind error: No such file or directory", 5s));
    const int fd = listenerConnectTcp(port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(probe.waitTcp(1));
    EXPECT_TRUE(listener->isOpen());
    // The second attempt 3 s later retries the local socket only.
    ASSERT_TRUE(log_.waitFor("Server bind error: No such file or directory", 5s, 2));
    // Two failures of the local socket have been logged by now, yet the TCP address was bound
    // once: the retry left the open acceptor alone.
    EXPECT_EQ(log_.count("Server bind to 127.0.0.1:" + std::to_string(port)), 1u);
    // Destroyed here and not at the end of the scope, so that the closing lines can be checked.
    // Both must be in the log by the time the destructor returns.
    listener.reset();
    EXPECT_TRUE(log_.contains("Closing listensocket: 127.0.0.1:" + std::to_string(port)));
    EXPECT_TRUE(log_.contains("Closed listensocket: 127.0.0.1:" + std::to_string(port)));
    ::close(fd);
}

TEST_F(ServerListener, AHostWithSeveralAddressesIsBoundOnTheFirstOnly)
{
    ListenerAcceptProbe probe;
    const uint16_t port = vexor::test::freeLoopbackPort();
    Listener listener(executor());
    listener.addTcpSocket("localhost", port, probe.tcpHandler());
    listener.start();
    ASSERT_TRUE(vexor::test::pollUntil([&] { return listener.isOpen(); }, 5s));
    EXPECT_EQ(log_.count("Server bind to "), 1u);
    const bool v4 = log_.contains("Server bind to 127.0.0.1:" + std::to_string(port));
    const bool v6 = log_.contains("Server bind to ::1:" + std::to_string(port));
    EXPECT_TRUE(v4 || v6);
    if (v4) {
        const int fd = listenerConnectTcp(port);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(probe.waitTcp(1));
        ::close(fd);
    }
}

TEST_F(ServerListener, StopWhileARetryWaitsEndsTheRetries)
{
    TempDir dir;
    ListenerAcceptProbe probe;
    auto listener = std::make_unique<Listener>(executor());
    listener->addUnixSocket(dir.file("missing/socket"), probe.unixHandler());
    listener->start();
    ASSERT_TRUE(log_.waitFor("Server bind error", 5s));
    EXPECT_FALSE(listener->isOpen());
    // Destroys the listener right after the first failure, while the next attempt is still about 3
    // s away. A retry that survived would log its second error within the 3.5 s waited below.
    listener.reset();
    // Longer than one retry interval: no attempt after the stop.
    EXPECT_FALSE(log_.waitFor("Server bind error", 3500ms, 2));
}

TEST_F(ServerListener, AnEmptyHandlerAcceptsAndDropsTheSocket)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    Listener listener(executor());
    listener.addTcpSocket("127.0.0.1", port, SharedListener::TcpHandler());
    listener.start();
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    const int fd = listenerConnectTcp(port);
    ASSERT_GE(fd, 0);
    char byte = 0;
    // A recv of 0 is the orderly end of the stream: with no handler to take the accepted socket,
    // it was closed instead of being kept open without an owner.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the accepted socket is closed";
    ::close(fd);
}

TEST_F(ServerListener, AHandlerExceptionIsLoggedAndAcceptingGoesOn)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    std::atomic<int> calls{0};
    Listener listener(executor());
    listener.addTcpSocket("127.0.0.1", port, [&](boost::asio::ip::tcp::socket) {
        // The connection made by waitForListening gets count 0 and throws; the test's own gets 1
        // and returns. Its socket parameter is then destroyed, which is the end that the recv
        // below sees. The counter is atomic because handlers run on pool threads.
        if (calls++ == 0) {
            throw std::runtime_error("refused here");
        }
    });
    listener.start();
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));  // the first connection
    ASSERT_TRUE(log_.waitFor("Server accept handler failed with exception: refused here", 5s));
    const int fd = listenerConnectTcp(port);
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    EXPECT_GE(calls.load(), 2);
    ::close(fd);
}

TEST_F(ServerListener, DestructionWaitsForAHandlerThatStillRuns)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    // A promise can be set only once, so the handler may run for one connection only: the one
    // waitForListening makes. The test opens no other.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> gotSocket{false};
    auto listener = std::make_unique<Listener>(executor());
    listener->addTcpSocket("127.0.0.1", port, [&](boost::asio::ip::tcp::socket socket) {
        gotSocket = socket.is_open();
        entered.set_value();
        released.wait();
    });
    listener->start();
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    entered.get_future().wait();
    // The destructor is expected to block, so it runs on a thread of its own. Still waiting after
    // 300 ms shows that it waits for the handler; once release is set it must finish.
    auto destroyed = std::async(std::launch::async, [&] { listener.reset(); });
    EXPECT_EQ(destroyed.wait_for(300ms), std::future_status::timeout) << "returned while its handler ran";
    release.set_value();
    EXPECT_EQ(destroyed.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(gotSocket.load());
}

TEST_F(ServerListener, AcceptErrorsAreLoggedOnceAndBackedOff)
{
    ListenerAcceptProbe probe;
    const uint16_t port = vexor::test::freeLoopbackPort();
    Listener listener(executor());
    listener.addTcpSocket("127.0.0.1", port, probe.tcpHandler());
    listener.start();
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    ASSERT_TRUE(probe.waitTcp(1));

    // A peer in another process connects while this process cannot open one more descriptor.
    int ready[2];
    // The child blocks on this pipe until the parent has lowered its limit. The pipe is opened
    // before the descriptors are counted, so it is part of the count.
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    size_t open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++open;
    }
    // Forked before the limit is lowered: limits belong to a process, so the child keeps the old
    // one and can still open its socket. It then pauses with the connection open until it is
    // killed, which leaves the connection waiting to be accepted.
    const pid_t child = ::fork();
    if (child == 0) {
        char go = 0;
        (void)!::read(ready[0], &go, 1);
        const int fd = listenerConnectTcp(port);
        ::pause();
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    rlimit low = saved;
    // With 12 descriptors open the loop counts 13, and the limit becomes 12. That allows the
    // numbers 0 to 11, all taken when the numbering has no gaps, so the next accept fails.
    low.rlim_cur = open - 1;  // the count included the directory iterator's own descriptor
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    (void)!::write(ready[1], "g", 1);
    // Kept in a variable and checked later: an assertion that returned here would leave the
    // lowered limit in force for the tests that follow in this process.
    const bool logged = log_.waitFor("Server accept error: Too many open files", 5s);
    // Let the error last: without a back-off the accept would be retried in a busy loop meanwhile.
    std::this_thread::sleep_for(1500ms);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // User and system time together in milliseconds: 1 s and 250000 µs give 1250. RUSAGE_SELF
    // covers all threads of this process but not the child.
    const auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    EXPECT_TRUE(logged);
    EXPECT_EQ(log_.count("Server accept error"), 1u);
    // The error lasted at least 1.5 s. One thread retrying without a pause would use up most of
    // that as processor time, far beyond 300 ms.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 300.0);
    // Once descriptors are free again the waiting connection is accepted.
    EXPECT_TRUE(probe.waitTcp(2, 5s));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

class ServerListener_peer : public ListenerFixture {};

TEST_F(ServerListener_peer, PortHeldByAnotherProgramIsRetriedEveryThreeSecondsThenServed)
{
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    const uint16_t port = vexor::test::freeLoopbackPort();
    auto holder = std::make_unique<ScopedProgram>(
        socat,
        std::vector<std::string>{"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,fork", "EXEC:/bin/true"});
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    ListenerAcceptProbe probe;
    Listener listener(executor());
    listener.addTcpSocket("0.0.0.0", port, probe.tcpHandler());
    listener.start();
    ASSERT_TRUE(log_.waitFor("Server bind error: Address already in use", 5s));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(log_.waitFor("Server bind error: Address already in use", 5s, 2));
    const auto interval = std::chrono::steady_clock::now() - first;
    // The interval runs between the moments the test noticed the two log lines, not between the
    // attempts themselves, so the bounds leave room around the 3 seconds.
    EXPECT_GE(interval, 2800ms);
    EXPECT_LE(interval, 4000ms);
    holder.reset();
    // The next retry binds, with no further call. (A connect alone cannot tell: until the holder's socket
    // has gone with its last process, the kernel may still queue a connection there.)
    ASSERT_TRUE(vexor::test::pollUntil([&] { return listener.isOpen(); }, 10s));
    const int client = listenerConnectTcp(port);
    EXPECT_GE(client, 0);
    EXPECT_TRUE(probe.waitTcp(1));
    if (client >= 0) {
        ::close(client);
    }
}

// ---- Local sockets --------------------------------------------------------------------------------

class ServerListenerLocal : public ListenerFixture {};

TEST_F(ServerListenerLocal, ReplacesAStaleSocketFileAndKeepsTheNewOneToItsOwner)
{
    TempDir dir;
    const std::string path = dir.file("api.sock");
    {
        // An earlier run's socket file: bound, then its process went away.
        boost::asio::io_context context;
        // Constructing the acceptor binds and listens; destroying it closes the socket but does
        // not remove the file. What remains is a path that exists with nobody behind it.
        boost::asio::local::stream_protocol::acceptor stale(context,
                                                            boost::asio::local::stream_protocol::endpoint(path));
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    ListenerAcceptProbe probe;
    Listener listener(executor());
    listener.addUnixSocket(path, probe.unixHandler());
    listener.start();
    ASSERT_TRUE(vexor::test::pollUntil([&] { return listener.isOpen(); }, 5s));
    const int fd = listenerConnectLocal(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(probe.waitLocal(1));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. On Linux a connect needs write permission on the socket
    // file, so 0600 keeps out other users, root excepted.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
}

TEST_F(ServerListenerLocal, LeavesAnythingElseAtThePathAlone)
{
    TempDir dir;
    const std::string file = dir.file("not-a-socket");
    vexor::test::writeFile(file, "keep me");
    const std::string live = dir.file("live.sock");
    boost::asio::io_context context;
    // Its context is never run and nothing is accepted, but the socket listens, so the kernel
    // queues connects to it. That is enough to make the path a live one.
    boost::asio::local::stream_protocol::acceptor owner(context, boost::asio::local::stream_protocol::endpoint(live));

    ListenerAcceptProbe probe;
    Listener listener(executor());
    listener.addUnixSocket(file, probe.unixHandler());
    listener.addUnixSocket(live, probe.unixHandler());
    listener.start();
    // The file and the live socket are refused with the same text, so the test waits for the
    // second such line.
    ASSERT_TRUE(log_.waitFor("Server bind error: Address already in use", 5s, 2));
    EXPECT_EQ(vexor::test::readFile(file), "keep me");
    EXPECT_FALSE(listener.isOpen());
    // The live listener still owns its path.
    const int fd = listenerConnectLocal(live);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The connect above went to the live socket's owner. Had the listener taken over the path, the
    // probe would have received it.
    EXPECT_FALSE(probe.waitLocal(1, 200ms));
}

TEST_F(ServerListenerLocal, APathOverTheLimitIsRefusedAndTheRestStillWorks)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    ListenerAcceptProbe probe;
    auto listener = std::make_unique<Listener>(executor());
    // The prefix "/tmp/" adds five characters to a name that already has the maximum length, so
    // the whole path is five bytes over the limit.
    listener->addUnixSocket("/tmp/" + std::string(UnixSocketAcceptor::kMaxPathLength, 'p'), probe.unixHandler());
    listener->addTcpSocket("127.0.0.1", port, probe.tcpHandler());
    listener->start();
    ASSERT_TRUE(log_.waitFor("Server bind error: local socket path longer than 107 bytes", 5s));
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));
    EXPECT_TRUE(probe.waitTcp(1));
    EXPECT_TRUE(listener->isOpen());
    listener.reset();
}

// A folder under /tmp that another user may enter, removed with everything in it.
class ListenerSharedTempDir {
public:
    ListenerSharedTempDir()
    {
        // An array and not a string constant, because mkdtemp writes the chosen name into it. The
        // folder it creates is open to its owner only, hence the chmod to 0755 that follows.
        char pattern[] = "/tmp/vexor-peer-XXXXXX";
        path_ = ::mkdtemp(pattern) ? pattern : "";
        ::chmod(path_.c_str(), 0755);
    }
    ~ListenerSharedTempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Connects from a child running under user id 65534. Exit codes: 0 connected and the server closed the
// connection, 2 the connect was refused by the file's mode, 3 other failures, 4 the connection stayed open.
int listenerConnectAsOtherUser(const std::string& path)
{
    // The user id is changed in a child because the change cannot be undone: the test process
    // stays root. The child leaves through _exit, so it runs none of the parent's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is no longer root's, the process may not change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int fd = listenerConnectLocal(path);
        if (fd == -EACCES) {
            ::_exit(2);
        }
        if (fd < 0) {
            ::_exit(3);
        }
        pollfd poller{fd, POLLIN, 0};
        // An end of the stream makes the descriptor readable too, so poll returns early when the
        // server closes. Five quiet seconds mean that the connection was left open.
        if (::poll(&poller, 1, 5000) <= 0) {
            ::_exit(4);
        }
        char byte = 0;
        ::_exit(::recv(fd, &byte, 1, 0) == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that a signal ended has no exit code and gives -1, which matches none of the listed
    // results.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ServerListenerLocal, RefusesPeersOfAnotherUser)
{
    if (::geteuid() != 0) {
        if (vexor::test::runningInCi()) {
            FAIL() << "the tests run as root in CI";
        }
        GTEST_SKIP() << "needs root to connect under another user id";
    }
    // This folder is used because user 65534 must be able to enter it. Otherwise the connect could
    // fail at the folder, and the socket file's own mode would not be tested.
    ListenerSharedTempDir dir;
    const std::string path = dir.file("api.sock");
    ListenerAcceptProbe probe;
    Listener listener(executor());
    listener.addUnixSocket(path, probe.unixHandler());
    listener.start();
    ASSERT_TRUE(vexor::test::pollUntil([&] { return listener.isOpen(); }, 5s));
    // The file's mode keeps other users out...
    EXPECT_EQ(listenerConnectAsOtherUser(path), 2);
    // ...and when it does not, the peer's user id does.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Exit code 0 means that the connect succeeded and the server then closed the connection, so
    // the refusal came after the accept. The log line and the empty probe confirm it.
    EXPECT_EQ(listenerConnectAsOtherUser(path), 0);
    EXPECT_TRUE(log_.contains("Server refused local peer of user id 65534"));
    EXPECT_FALSE(probe.waitLocal(1, 200ms));
    // The owner's own connection is handed over.
    const int fd = listenerConnectLocal(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(probe.waitLocal(1));
    ::close(fd);
}

// ---- Server base ----------------------------------------------------------------------------------

// Echoes every byte back; records the sessions that closed.
class ListenerEchoServer : public TcpServerBase<ISession> {
public:
    explicit ListenerEchoServer(boost::asio::any_io_executor executor) : TcpServerBase(executor) {}
    ~ListenerEchoServer() override
    {
        // Stopped here and not left to the base: once this destructor has finished, the override
        // of onSessionClosed and the members it writes are gone. An exception leaving a destructor
        // would end the program, so it becomes a test failure. Tests that stop the server
        // themselves make this a second stop.
        try {
            stop();
        } catch (...) {
            ADD_FAILURE() << "the server's stop threw";
        }
    }

    // Registers a session on a given socket without starting it; the caller does that. The
    // returned reference counts: while the caller holds it the session is not destroyed, which the
    // slow-session test uses to hold up stop.
    std::shared_ptr<ISession> adopt(GenericSocket socket, ConnectionInfo info)
    {
        auto* session = new Session(std::move(socket), DataHandler(), "Session " + std::to_string(info.id));
        std::shared_ptr<ISession> owned(session, getSessionDeleter(info.id));
        addSession(info, owned);
        return owned;
    }

    std::vector<int> closedIds()
    {
        std::lock_guard<std::mutex> lock(closedMutex_);
        return closed_;
    }
    size_t registered()
    {
        // The map belongs to the base class, so its own mutex is taken, shared because this only
        // reads.
        boost::shared_lock<boost::shared_mutex> lock(mutex_);
        return sessions_.size();
    }

protected:
    void onTcpAccept(boost::asio::ip::tcp::socket socket) override
    {
        // Read before the socket is moved into the session below, as a moved-from socket has no
        // endpoint to ask. The counter is raised first, so ids start at 1.
        ConnectionInfo info{vms_common::network::endpointText(socket), socket.remote_endpoint().port(), ++nextId_};
        // The data handler needs its session, which does not exist until after the handler is
        // made. This shared cell is filled once the session has its owner and before it starts. It
        // holds a weak reference: a strong one would have the session own itself through its
        // handler, and stop would wait for it forever.
        auto session = std::make_shared<std::weak_ptr<Session>>();
        auto* raw = new Session(
            GenericSocket(std::move(socket)),
            [session](const char* data, int length) {
                if (auto self = session->lock()) {
                    self->write(data, static_cast<uint32_t>(length), false);
                }
            },
            "Session " + std::to_string(info.id));
        std::shared_ptr<Session> owned(raw, getSessionDeleter(info.id));
        *session = owned;
        addSession(info, owned);
        owned->start();
    }
    void onUnixAccept(boost::asio::local::stream_protocol::socket) override {}
    void onSessionClosed(int id) override
    {
        // Sessions may end on different threads, and closedIds reads the list from the test's,
        // hence the lock.
        std::lock_guard<std::mutex> lock(closedMutex_);
        closed_.push_back(id);
    }

private:
    std::atomic<int> nextId_{0};
    std::mutex closedMutex_;
    std::vector<int> closed_;
};

class ServerTcpBase : public ListenerFixture {
protected:
    GenericSocket serverSide(int& peerFd)
    {
        int fds[2];
        // An expectation and not an assertion, since gtest's fatal assertions work only in
        // functions that return void.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // The pool has two threads; the strand keeps handlers of this socket from running at the
        // same time. The socket takes over fds[0], while the other end belongs to the test, which
        // must close it.
        GenericSocket socket(boost::asio::make_strand(executor()));
        socket.assign(boost::asio::generic::stream_protocol(AF_UNIX, 0), fds[0]);
        peerFd = fds[1];
        return socket;
    }
};

TEST_F(ServerTcpBase, StopWithNothingReturnsAtOnceAfterItsTwoLines)
{
    ListenerEchoServer server(executor());
    server.stop();
    EXPECT_TRUE(log_.contains("TcpServerBase::stop waiting for sessions to finish"));
    EXPECT_TRUE(log_.contains("TcpServerBase::stop all sessions finished"));
    EXPECT_FALSE(server.isListening());
}

TEST_F(ServerTcpBase, ServesEchoesAndStopClosesEverySession)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    ListenerEchoServer server(executor());
    server.addTcpSocket("127.0.0.1", port);
    server.start();
    ASSERT_TRUE(vexor::test::waitForListening(port, 5s));  // session 1, closed by the peer at once
    vexor::test::PlainTcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.write({'e', 'c', 'h', 'o'}));
    const std::vector<uint8_t> back = peer.read(4);
    EXPECT_EQ(std::string(back.begin(), back.end()), "echo");
    EXPECT_TRUE(server.isListening());
    server.stop();
    EXPECT_EQ(server.registered(), 0u);
    EXPECT_TRUE(peer.read(1, 2s).empty());
    auto closed = server.closedIds();
    // Session 1 is the connection of waitForListening and session 2 the test's peer. They may end
    // in either order, so the ids are sorted before they are compared.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
    EXPECT_FALSE(server.isListening());
}

TEST_F(ServerTcpBase, StopReturnsOnlyAfterASlowSessionIsDestroyed)
{
    ListenerEchoServer server(executor());
    int peerFd = -1;
    std::shared_ptr<ISession> held = server.adopt(serverSide(peerFd), ConnectionInfo{"", 0, 7});
    held->start();
    // stop blocks while the session lives, and the test holds the last reference it waits for. On
    // the test's own thread the reset below would never be reached.
    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    ASSERT_TRUE(log_.waitFor("TcpServerBase::stop waiting for sessions to finish", 5s));
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout);
    held.reset();  // the session's last step ends: it is destroyed now
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(server.closedIds(), std::vector<int>{7});
    ::close(peerFd);
}

TEST_F(ServerTcpBase, StopAgainstSessionsEndingOnOtherThreadsNeverHangs)
{
    // Each round ends a few sessions from the peer side while stop() walks them; a session whose last
    // reference goes during the walk must not deadlock the walk.
    auto rounds = std::async(std::launch::async, [&] {
        for (int round = 0; round < 1000; ++round) {
            ListenerEchoServer server(executor());
            std::vector<int> peers(4, -1);
            for (int i = 0; i < 4; ++i) {
                // The returned reference goes at the end of the statement, so the test keeps no
                // session alive. The peer's close and the server's stop alone decide when each one
                // ends. The ids are 1 to 4.
                server.adopt(serverSide(peers[static_cast<size_t>(i)]), ConnectionInfo{"", 0, i + 1})->start();
            }
            std::thread closer([&] {
                for (int fd : peers) {
                    ::close(fd);
                }
            });
            server.stop();
            // Joined before the round ends, because the closer reads the vector of descriptors by
            // reference.
            closer.join();
            if (server.registered() != 0) {
                return false;
            }
        }
        return true;
    });
    // A hang cannot be reported as an ordinary failure: the destructor of a future from std::async
    // waits for its thread, so leaving the test would block as well. Aborting ends the run with a
    // message.
    if (rounds.wait_for(120s) != std::future_status::ready) {
        std::fprintf(stderr, "TcpServerBase::stop hung\n");
        std::abort();
    }
    EXPECT_TRUE(rounds.get());
}

}  // namespace
