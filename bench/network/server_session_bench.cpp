// The accepting side's write path.
//
// Session::write of 1 GiB in 1, 16 and 64 KiB blocks from a caller thread to a loopback reader, against
// two plain Boost.Asio references on the same socket kind: an async_write loop on the I/O thread that
// writes one block after another (no copy, no hand-over between threads: the floor), and the usual
// hand-over from a caller thread (post a copied vector per block, a deque on the I/O thread, one
// async_write at a time). Heap allocations per write after warm-up are counted with a counting
// operator new.
//
// SendPacket(-1) of a 4 KiB packet to 64 TLS clients of the listening server, each until every client has
// read it, in time per client, against 64 memcpy of the same bytes into buffers of their own.
//
// Every side's CPU time is the process's, so what only waits costs nothing: the writer and the final
// check block until the reader has taken enough (a thread that spun on yield() over the window would be
// counted for every moment it waited, more the more idle cores the machine had), and the 64 TLS clients
// that read and decipher the fan-out are a child process of their own (their work is the peers', not
// the server's that is judged).
#include "bench/bench_allocator.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/server/server_nvpacket_server.h"
#include "common/network/server/server_plain_session.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/counting_new.h"
#include "tests/network/connection_test_support.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace vms_common;
using namespace std::chrono_literals;

constexpr uint64_t kTotalBytes = uint64_t{1} << 30;
constexpr uint64_t kWarmUpBytes = 64u << 20;
// At most this much is written and not yet read, so the queue stays bounded on every path.
constexpr uint64_t kWindow = 8u << 20;

// A loopback TCP connection: the accepted side for the writer, a reader thread on the other that
// counts what arrives.
struct LoopbackPair {
    LoopbackPair()
    {
        vexor::test::RawListener listener;
        readerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(readerFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            throw std::runtime_error("cannot connect to the benchmark's listener");
        }
        writerFd = listener.accept();
        reader = std::thread([this] {
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const ssize_t n = ::recv(readerFd, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    return;
                }
                const uint64_t total = received.fetch_add(static_cast<uint64_t>(n)) + static_cast<uint64_t>(n);
                // A waiter is woken once, when what it waits for has come. The lock is taken and let go
                // before the wake-up, so a waiter that has just found too little read is already waiting.
                if (total >= wanted.load()) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                    }
                    arrived.notify_all();
                }
            }
        });
    }
    ~LoopbackPair()
    {
        ::shutdown(readerFd, SHUT_RDWR);
        reader.join();
        ::close(readerFd);
    }
    // Blocks until the reader has taken this many bytes.
    void waitReceived(uint64_t bytes)
    {
        if (received.load() >= bytes) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        wanted.store(bytes);
        arrived.wait(lock, [&] { return received.load() >= bytes; });
        wanted.store(kNobodyWaits);
    }
    // With more than kWindow written and not yet read, blocks until half of it is read.
    void waitWindow(uint64_t written)
    {
        if (written - received.load(std::memory_order_acquire) > kWindow) {
            waitReceived(written - kWindow / 2);
        }
    }

    static constexpr uint64_t kNobodyWaits = ~uint64_t{0};
    int readerFd = -1;
    int writerFd = -1;  // handed to the writer, which owns it from then on
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> wanted{kNobodyWaits};  // what the waiter waits for
    std::mutex mutex;
    std::condition_variable arrived;
    std::thread reader;
};

// The posted copies' 64 KiB blocks come from the heap, below glibc's mmap threshold; glibc gives the heap's top
// back to the kernel once a free leaves more than its trim threshold there, and raises both thresholds when a
// block above the mmap threshold is freed (each connection's 1 MiB reader buffer, the first time at the end of
// the first transfer). How many of the copies landed on fresh pages (a page fault every 4 KiB, each page
// zeroed by the kernel) thus depended on what the process had run before: 52,000 faults for 1 GiB in 64 KiB
// copies as a process's first transfer, 17,000 after the 1 KiB copies, 6,800 after the write loop, and 2,700
// with both thresholds fixed, whatever ran before. The session writes from its pool of buffers, which the
// heap's history does not reach (2,900). Every benchmark here runs with the thresholds fixed, so that the
// pairs compare the hand-over and the copies rather than the allocator's state.
void serverSessionBenchFixAllocator()
{
    vexor::bench::fixAllocatorThresholds(64 << 20, 128 << 20);
}

void reportAllocations(benchmark::State& state, uint64_t allocations, uint64_t writes)
{
    state.counters["allocs_per_write"] = writes == 0 ? 0.0 : static_cast<double>(allocations) / writes;
}

void BM_SessionWrite(benchmark::State& state)
{
    serverSessionBenchFixAllocator();
    const size_t block = static_cast<size_t>(state.range(0));
    const std::vector<char> bytes(block, 'x');
    core::AsioThreadPool pool(1, "BenchIo");
    uint64_t allocations = 0;
    uint64_t measuredWrites = 0;
    for (auto _ : state) {
        LoopbackPair pair;
        tcp::server::GenericSocket socket(pool.ioContext().get_executor());
        socket.assign(boost::asio::generic::stream_protocol(AF_INET, IPPROTO_TCP), pair.writerFd);
        auto session = std::make_shared<tcp::server::Session>(
            std::move(socket), [](const char*, int) {}, "bench");
        session->start();
        uint64_t written = 0;
        uint64_t countFrom = 0;
        bool counting = false;
        while (written < kTotalBytes) {
            if (!counting && written >= kWarmUpBytes) {
                counting = true;
                countFrom = vexor::test::allocationCount();
            }
            pair.waitWindow(written);
            session->write(bytes.data(), static_cast<uint32_t>(block), false);
            written += block;
            if (counting) {
                ++measuredWrites;
            }
        }
        pair.waitReceived(kTotalBytes);
        allocations += vexor::test::allocationCount() - countFrom;
        session->close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    reportAllocations(state, allocations, measuredWrites);
}

// The floor: one async_write after another on the I/O thread, always the same block.
void BM_AsioWriteLoop(benchmark::State& state)
{
    serverSessionBenchFixAllocator();
    const size_t block = static_cast<size_t>(state.range(0));
    const std::vector<char> bytes(block, 'x');
    boost::asio::io_context context;
    for (auto _ : state) {
        LoopbackPair pair;
        boost::asio::ip::tcp::socket socket(context);
        socket.assign(boost::asio::ip::tcp::v4(), pair.writerFd);
        uint64_t written = 0;
        std::function<void(const boost::system::error_code&, size_t)> next = [&](const boost::system::error_code& error,
                                                                                 size_t) {
            if (error || written >= kTotalBytes) {
                return;
            }
            written += block;
            boost::asio::async_write(socket, boost::asio::buffer(bytes), next);
        };
        next({}, 0);
        context.restart();
        context.run();
        pair.waitReceived(kTotalBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

// The usual hand-over from a caller thread: a copied vector per block posted to a strand, a deque of
// them, one async_write at a time.
void BM_AsioPostedCopies(benchmark::State& state)
{
    serverSessionBenchFixAllocator();
    const size_t block = static_cast<size_t>(state.range(0));
    const std::vector<char> bytes(block, 'x');
    core::AsioThreadPool pool(1, "BenchIo");
    uint64_t allocations = 0;
    uint64_t measuredWrites = 0;
    for (auto _ : state) {
        LoopbackPair pair;
        auto strand = boost::asio::make_strand(pool.ioContext().get_executor());
        boost::asio::ip::tcp::socket socket(strand);
        socket.assign(boost::asio::ip::tcp::v4(), pair.writerFd);
        std::deque<std::vector<char>> queue;
        // Strand only: the run ends once the queue is empty and no write is in flight, so that nothing
        // on the I/O thread touches this iteration's locals after they are gone.
        bool ending = false;
        std::promise<void> ended;
        auto endWhenIdle = [&] {
            if (ending && queue.empty()) {
                socket.close();
                ended.set_value();
            }
        };
        std::function<void()> writeFront = [&] {
            boost::asio::async_write(socket, boost::asio::buffer(queue.front()),
                                     [&](const boost::system::error_code& error, size_t) {
                                         queue.pop_front();
                                         if (!error && !queue.empty()) {
                                             writeFront();
                                             return;
                                         }
                                         endWhenIdle();
                                     });
        };
        uint64_t written = 0;
        uint64_t countFrom = 0;
        bool counting = false;
        while (written < kTotalBytes) {
            if (!counting && written >= kWarmUpBytes) {
                counting = true;
                countFrom = vexor::test::allocationCount();
            }
            pair.waitWindow(written);
            boost::asio::post(strand, [&, copy = std::vector<char>(bytes)]() mutable {
                queue.push_back(std::move(copy));
                if (queue.size() == 1) {
                    writeFront();
                }
            });
            written += block;
            if (counting) {
                ++measuredWrites;
            }
        }
        pair.waitReceived(kTotalBytes);
        allocations += vexor::test::allocationCount() - countFrom;
        boost::asio::post(strand, [&] {
            ending = true;
            endWhenIdle();
        });
        ended.get_future().wait();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    reportAllocations(state, allocations, measuredWrites);
}

// One iteration a repetition: a transfer of 1 GiB after its own warm-up is 16,384 to a million writes
// already, and a second one per repetition only doubled the program's time.
BENCHMARK(BM_SessionWrite)
    ->Arg(1 << 10)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_AsioWriteLoop)
    ->Arg(1 << 10)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_AsioPostedCopies)
    ->Arg(1 << 10)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// ---- Fan-out ----------------------------------------------------------------------------------------

constexpr int kClients = 64;
constexpr size_t kPacketBytes = 4096;

// What one client of the fan-out has read: the NVPackets framed by their length words (little-endian, the
// packet's size less 4), and how many of them had the measured packet's size.
struct FanOutFraming {
    std::array<uint8_t, 4> lengthBytes{};
    size_t lengthHave = 0;
    uint64_t packetBytes = 0;
    uint64_t bodyLeft = 0;
    uint64_t measured = 0;

    // Frames the bytes just read; true when a measured packet ended among them.
    bool take(const char* data, size_t count, uint64_t measuredBytes)
    {
        bool ended = false;
        size_t at = 0;
        while (at < count) {
            if (lengthHave < lengthBytes.size()) {
                lengthBytes[lengthHave++] = static_cast<uint8_t>(data[at++]);
                if (lengthHave == lengthBytes.size()) {
                    bodyLeft = uint64_t{lengthBytes[0]} | uint64_t{lengthBytes[1]} << 8 |
                               uint64_t{lengthBytes[2]} << 16 | uint64_t{lengthBytes[3]} << 24;
                    packetBytes = bodyLeft + 4;
                }
            } else {
                const uint64_t step = std::min<uint64_t>(bodyLeft, count - at);
                at += static_cast<size_t>(step);
                bodyLeft -= step;
            }
            if (lengthHave == lengthBytes.size() && bodyLeft == 0) {
                lengthHave = 0;
                if (packetBytes == measuredBytes) {
                    ++measured;
                    ended = true;
                }
            }
        }
        return ended;
    }
};

// The 64 TLS clients of the fan-out, in the child process: each connects, shakes hands and reads and frames
// everything until its connection ends. Once every one of them has read its first bytes (the server writes
// only after its side of the handshake), a byte on `report` says so; after that, one byte each time every
// client has read one more packet of `measuredBytes`. False when one could not connect.
bool readFanOutInChild(const std::string& folder, uint16_t port, int report, uint64_t measuredBytes)
{
    boost::asio::io_context context;
    boost::asio::ssl::context clientContext{boost::asio::ssl::context::tls_client};
    clientContext.set_verify_mode(boost::asio::ssl::verify_peer);
    clientContext.load_verify_file(folder + "/ca.pem");
    std::vector<std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>> streams;
    std::deque<std::vector<char>> buffers;
    for (int i = 0; i < kClients; ++i) {
        auto stream = std::make_unique<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>(context, clientContext);
        boost::system::error_code error;
        // The server takes at most kConnectionsPerAddress connections from one address: each group of
        // clients comes from a loopback address of its own (127.0.0.2, 127.0.0.3...).
        const auto from = boost::asio::ip::address_v4(
            0x7F000002u + static_cast<uint32_t>(i / network::TKovaTcpServer::kConnectionsPerAddress));
        stream->next_layer().open(boost::asio::ip::tcp::v4(), error);
        if (!error) {
            stream->next_layer().bind({from, 0}, error);
        }
        if (!error) {
            stream->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
        }
        if (!error) {
            stream->handshake(boost::asio::ssl::stream_base::client, error);
        }
        if (error) {
            return false;
        }
        streams.push_back(std::move(stream));
    }
    int notReading = kClients;
    std::vector<FanOutFraming> framing(kClients);
    uint64_t roundsReported = 0;
    // A round is over when every client has read its packet of it.
    auto reportRounds = [&] {
        uint64_t rounds = framing.front().measured;
        for (const FanOutFraming& client : framing) {
            rounds = std::min(rounds, client.measured);
        }
        for (; roundsReported < rounds; ++roundsReported) {
            const char done = 1;
            (void)!::write(report, &done, 1);
        }
    };
    std::function<void(size_t, bool)> readLoop = [&](size_t client, bool first) {
        streams[client]->async_read_some(boost::asio::buffer(buffers[client]),
                                         [&, client, first](const boost::system::error_code& error, size_t n) {
                                             if (error) {
                                                 return;
                                             }
                                             if (first && --notReading == 0) {
                                                 const char reading = 1;
                                                 (void)!::write(report, &reading, 1);
                                             }
                                             if (framing[client].take(buffers[client].data(), n, measuredBytes)) {
                                                 reportRounds();
                                             }
                                             readLoop(client, false);
                                         });
    };
    for (size_t client = 0; client < streams.size(); ++client) {
        buffers.emplace_back(1 << 16);
        readLoop(client, true);
    }
    context.run();
    return true;
}

// The listening server with 64 TLS clients in a child process.
struct FanOut {
    // The clients report each packet of measuredBytes that every one of them has read (waitRound).
    explicit FanOut(uint64_t measuredBytes)
    {
        const std::string openssl = "/usr/bin/openssl";
        char pattern[] = "/tmp/vexor-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        ok = ::access(openssl.c_str(), X_OK) == 0 && vexor::test::makeTestCertificates(openssl, folder, "IP:127.0.0.1");
        if (!ok) {
            return;
        }
        std::filesystem::copy_file(folder + "/server.pem", folder + "/fullchain.crt");
        std::filesystem::copy_file(folder + "/server.key", folder + "/private.key");
        const uint16_t port = vexor::test::freeLoopbackPort();
        // The child is made before the server has threads; it starts its clients once told the server
        // listens (a byte on the pipe), and ends when told nothing (the pipe closed).
        int ready[2] = {-1, -1};
        int reading[2] = {-1, -1};
        ok = ::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(reading, O_CLOEXEC) == 0;
        if (!ok) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            ::close(ready[1]);
            ::close(reading[0]);
            char go = 0;
            if (::read(ready[0], &go, 1) != 1) {
                ::_exit(2);
            }
            ::_exit(readFanOutInChild(folder, port, reading[1], measuredBytes) ? 0 : 1);
        }
        ::close(ready[0]);
        ::close(reading[1]);
        ok = child > 0;
        if (ok) {
            server = std::make_unique<network::TKovaTcpServer>(port);
            server->connectionCallback = [this](network::TBeastTcpClient*, bool up) {
                connected += up ? 1 : 0;
                return true;
            };
            ok = server->Init(folder + "/", "") && vexor::test::waitForListening(port, 5s);
        }
        const char go = 1;
        ok = ok && ::write(ready[1], &go, 1) == 1;
        ::close(ready[1]);
        // The probe of waitForListening is one connection; the clients are the rest.
        while (ok && connected.load() < kClients + 1) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                ok = false;
                break;
            }
            std::this_thread::yield();
        }
        // An accepted client may still be shaking hands, its key exchange on the server's threads: the
        // measured loop would count it. A packet to all that are through, again until the clients say every
        // one of them has read one, leaves only the fan-out to count.
        if (ok) {
            network::TNVPacket first(0x40030010);
            const char text[] = "first";
            first.addField(network::kNVTextFieldId, text, static_cast<int32_t>(sizeof(text)), network::NVKind::Field);
            first.finish();
            const auto until = std::chrono::steady_clock::now() + 60s;
            pollfd wait{reading[0], POLLIN, 0};
            char all = 0;
            int ready = 0;
            while (ready == 0 && std::chrono::steady_clock::now() < until) {
                server->SendPacket(-1, &first);
                ready = ::poll(&wait, 1, 20);
            }
            ok = ready == 1 && ::read(reading[0], &all, 1) == 1;
        }
        rounds = reading[0];
    }
    ~FanOut()
    {
        // The clients go first, killed: ended by the server's stop, the child would exit on its own, and
        // under callgrind leave a count of its own among the benchmark's.
        if (child > 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        if (server) {
            server->Stop();
        }
        if (rounds >= 0) {
            ::close(rounds);
        }
        std::filesystem::remove_all(folder);
    }
    // Blocks until every client has read one more measured packet; false when none came within 10 s
    // (a packet lost, or the clients gone).
    bool waitRound() const
    {
        pollfd wait{rounds, POLLIN, 0};
        char done = 0;
        return ::poll(&wait, 1, 10000) == 1 && ::read(rounds, &done, 1) == 1;
    }

    bool ok = false;
    pid_t child = -1;
    // Connections the server has taken (its callback runs on the server's threads until it stops).
    std::atomic<int> connected{0};
    // The clients' reports: the read end of their pipe.
    int rounds = -1;
    std::string folder;
    std::unique_ptr<network::TKovaTcpServer> server;
};

// SendPacket only queues: a loop that never waited would count the server's writes only while they kept up
// with it (the rest running after the loop, or dropped at the queue limit), not the 64 records of every
// packet. So at most kRoundsInFlight packets are on their way at once (far below the queue limit), and the
// loop ends once every client has read every packet. The waits cost no CPU of this process; the clients'
// framing and reports are the child's.
constexpr int64_t kRoundsInFlight = 8;

void BM_SendPacketToAll(benchmark::State& state)
{
    serverSessionBenchFixAllocator();
    network::TNVPacket packet(0x40030010);
    std::vector<char> body(kPacketBytes - 32, 'p');
    packet.addField(network::kNVTextFieldId, body.data(), static_cast<int32_t>(body.size()), network::NVKind::Field);
    packet.finish();
    FanOut fanOut(packet.stream()->size());
    if (!fanOut.ok) {
        state.SkipWithError(
            "no listening server with 64 TLS clients (openssl missing, or the clients' process failed)");
        return;
    }
    int64_t sent = 0;
    int64_t read = 0;
    bool lost = false;
    for (auto _ : state) {
        fanOut.server->SendPacket(-1, &packet);
        ++sent;
        while (!lost && sent - read > kRoundsInFlight) {
            lost = !fanOut.waitRound();
            ++read;
        }
        // The last iteration waits for every packet, inside the loop that is timed.
        while (!lost && read < sent && sent == static_cast<int64_t>(state.max_iterations)) {
            lost = !fanOut.waitRound();
            ++read;
        }
        if (lost) {
            state.SkipWithError("a client did not read its packet within 10 s");
            break;
        }
    }
    state.counters["time_per_client"] = benchmark::Counter(static_cast<double>(state.iterations()) * kClients,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MemcpyToAll(benchmark::State& state)
{
    serverSessionBenchFixAllocator();
    std::vector<char> packet(kPacketBytes, 'p');
    std::vector<std::vector<char>> copies(kClients, std::vector<char>(kPacketBytes));
    for (auto _ : state) {
        for (auto& copy : copies) {
            // The copies escape, so the compiler cannot drop the stores nobody reads.
            benchmark::DoNotOptimize(copy.data());
            std::memcpy(copy.data(), packet.data(), packet.size());
        }
        benchmark::ClobberMemory();
    }
    state.counters["time_per_client"] = benchmark::Counter(static_cast<double>(state.iterations()) * kClients,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SendPacketToAll)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MemcpyToAll)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
