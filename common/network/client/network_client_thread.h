// The worker thread behind one NVPacket connection: keeps the connection up (a new attempt after a
// pause whenever it is down), feeds what arrives to a packet parser, sends a keep-alive at an interval and
// writes queued packets while sending is enabled: in a run step the front one, with the whole packets after
// it that fit a send buffer together, in one write.
//
//   TNetworkClientThread thread(false, tls::nvPacketTlsEnabled());
//   thread.setServer("127.0.0.1", GenericSocketClient::Tcp);
//   thread.setPort(51410);
//   thread.setPacketHandler([](TNVPacket* packet) { ... });   // on the parser's thread
//   thread.SetActive(true);                                    // connects and reconnects by itself
//   thread.send(packet);                                       // queued copy, written once sending is on
//   thread.setSendingEnabled(true);
//   ...
//   thread.Terminate();                                        // before the owner goes
//
// The queue holds at most 1024 packets and 10 MiB (oldest dropped first, except a lone packet) and is
// emptied when the connection goes. A packet is never split across connections: one that was partly
// written when the connection broke is dropped, so the new connection starts at a packet boundary. While
// a queued packet is partly written, no other write (keep-alive, direct send) comes between its pieces.
//
// While its queue is empty the thread waits for data from the server; a packet queued then ends that
// wait, so it goes out at once rather than after the receive time-out.
//
// An owner that waits for an answer (a login step) sets an answer deadline: when it passes with the
// connection still up, the connection is dropped and made again, as after any loss.
//
// What a peer may make the thread hold is bounded by its receive limits (ReceiveLimits): a packet beyond
// the packet limit ends the connection; packets read but not yet handled (the parser thread's backlog)
// beyond the backlog limits stop the reading, so that TCP holds the peer back until the handler caught
// up; a peer that keeps sending far more packets than any server sends is closed, with one log line for
// each close; a connection that received nothing for some keep-alive intervals is taken as lost.
//
// Lock order: the send lock, then the queue lock, then the stream pool's lock.
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/sockets/socket_clients.h"
#include "common/system/threads/named_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::network {

class TNVPacketParser;
class TNVPacketParserThread;

using NVPacketHandler = std::function<void(TNVPacket*)>;

// What one connection takes from its peer. The defaults are the codec's own bounds; each link sets its
// own in one place.
struct ReceiveLimits {
    // The largest packet, length word included; a larger one closes the connection.
    uint32_t maxPacketBytes = 64u * 1024u * 1024u;
    // The parser thread's backlog: the buffers' bytes and the packets read but not yet handled.
    uint64_t backlogBytes = 4u * 1024u * 1024u;
    size_t backlogPackets = 4096;
    // More packets a second than this, for kFloodSeconds seconds running, close the connection; 0: no
    // such limit.
    uint64_t floodPacketsPerSecond = 0;
    // Nothing received for this many keep-alive intervals (keep-alive on) drops the connection, which is
    // then made again as after any loss; 0: no such limit.
    uint32_t silentKeepAlives = 0;
};

class TNetworkClientThread : public kova::TThread {
public:
    static constexpr uint32_t kKeepAliveCommand = 0x10020001;
    static constexpr size_t kMaxQueuedPackets = 1024;
    static constexpr uint64_t kMaxQueuedBytes = 10485760;
    // The seconds a flood must last before the connection is closed: a burst is no flood.
    static constexpr uint32_t kFloodSeconds = 3;

    // parseInThread: parse and call the packet handler on this thread (else on a parser thread of its
    // own). useTls: a TLS client, else plain TCP or local socket.
    TNetworkClientThread(bool parseInThread, bool useTls);
    // Over the given client instead (for instance one that tests wrap around the plain client).
    TNetworkClientThread(bool parseInThread, std::unique_ptr<GenericSocketClient> client);
    ~TNetworkClientThread() override;

    // Before the first SetActive.
    void setThreadName(std::string name) { setName(std::move(name)); }
    void setConnectionHandler(std::function<void(bool)> handler) { connectionHandler_ = std::move(handler); }
    void setErrorHandler(SocketErrorHandler handler) { errorHandler_ = std::move(handler); }
    void setPacketHandler(NVPacketHandler handler) { packetHandler_ = std::move(handler); }
    // Drops the handlers; only after Terminate().
    void clearHandlers();

    // Used at the next connect.
    void setServer(const std::string& host, int32_t socketKind);
    void setPort(uint16_t port);
    std::string serverHost() const;
    uint16_t serverPort() const;

    void setKeepAlive(bool on) { keepAlive_.store(on); }
    // 5000 ms unless changed.
    void setKeepAliveInterval(uint32_t milliseconds) { keepAliveIntervalMs_.store(milliseconds); }
    // Pause after a failed connect, 500 ms unless changed.
    void setReconnectPause(uint32_t milliseconds) { reconnectPauseMs_.store(milliseconds); }
    void setBandwidthLogging(bool on) { bandwidthLogging_.store(on); }
    // From any thread; used from the next connection on.
    void setReceiveLimits(const ReceiveLimits& limits);
    ReceiveLimits receiveLimits() const;
    // Called on the network thread the first time in a connection that the backlog held the reading back.
    void setHeldBackHandler(std::function<void()> handler) { heldBackHandler_ = std::move(handler); }
    // The most the parser thread's backlog has held since the thread was made (bytes of its buffers).
    uint64_t peakBacklogBytes() const { return peakBacklogBytes_.load(); }
    // Turning sending on wakes the thread for what is queued.
    void setSendingEnabled(bool on);
    // From any thread: drop the connection unless the deadline is cleared within the time (a later call
    // replaces an earlier deadline). The deadline ends with the connection.
    void setAnswerDeadline(std::chrono::milliseconds time);
    void clearAnswerDeadline();
    bool sendingEnabled() const { return sendingEnabled_.load(); }
    // MBit per second received over the last 1000 run steps.
    double bandwidth() const { return bandwidth_.load(); }

    // Queues a copy of the finished packet. Always true.
    bool send(TNVPacket& packet);
    // Queues the finished packet's own stream, leaving the packet cleared without a stream. True.
    bool sendStream(TNVPacket& packet);
    // Writes the finished packet now, on the calling thread: the bytes written, 0 when nothing could be
    // written in time, -1 when not connected or the connection failed.
    int sendDirect(TNVPacket& packet);
    // Adds a stream at the back of the queue, dropping the oldest beyond the limits. True.
    bool enqueue(NVStreamHandle stream);
    // Returns when the queue is empty, or 100 ms after the call.
    void waitForQueue();

    bool isSocketConnected() const { return client_->isConnected(); }
    size_t queuedCount() const;
    uint64_t queuedBytes() const;
    RyxTcpClientInterface& client() { return *client_; }

    void Terminate() override;

protected:
    void Execute() override;
    void onActiveChanged() override;
    void onPause() override;

private:
    struct QueuedItem {
        NVStreamHandle stream;
        bool started = false;  // some of its bytes are on the wire
        // The bytes on the wire already: the rest follows from there, without moving it to the front.
        uint64_t sent = 0;
        uint64_t unsent() const { return stream->size() - sent; }
    };
    using StreamPool =
        ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
                  ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::MutexLockPolicy>;

    bool connectToServer();
    void sendNext();
    void sendKeepAliveIfDue();
    // How long an idle run step waits for data: at most until the keep-alive is due or the answer
    // deadline passes, and never longer than the idle limit.
    int idleReceiveTimeout() const;
    // Writes the whole buffer; sendLock_ is held by the caller. The bytes written, or the failed result
    // when nothing was written. A packet cut off half-way closes the connection.
    int writeAll(const uint8_t* data, int length);
    // Whether the oldest queued packet is partly written.
    bool frontStarted() const;
    // Puts the taken items from `from` on back at the front, in order, unless the connection they were
    // taken for has gone meanwhile (the queue was emptied then, and a new connection must not start
    // inside a packet).
    void requeueFront(size_t from, uint64_t takenOnConnection);
    void clearQueue();
    void countBandwidth(int bytes);
    void onClientConnection(bool connected);
    void onClientError(int code, const std::string& text);
    void pauseBeforeReconnect();
    // Drops the connection when the answer deadline has passed.
    void dropWhenAnswerLate();
    // Drops the connection when nothing arrived for the limit's keep-alive intervals.
    void dropWhenSilent();
    // Closes the connection of a peer that floods it (network thread).
    void closeWhenFlooding();
    // Reads and parses what has arrived unless the backlog is full; the bytes read.
    int receiveWithinBacklog();
    // Closes under the send lock, so that a direct write in progress on another thread ends first.
    void closeConnection();

    std::unique_ptr<GenericSocketClient> client_;
    // The pause count when the current connection was made (network thread only): a pause requested
    // since then ends it even when the loop never saw the pause.
    uint64_t connectionPauses_ = 0;
    const bool parseInThread_;
    // Made and deleted on the network thread only; threadParser_ is parser_ when it has a thread.
    std::unique_ptr<TNVPacketParser> parser_;
    TNVPacketParserThread* threadParser_ = nullptr;
    // Network thread only: the limits of the current connection, the time of its last data, its flood
    // count (the packets framed when the current second began, the seconds of flood running) and whether
    // its reading was held back yet.
    ReceiveLimits activeLimits_;
    uint32_t lastReceived_ = 0;
    uint32_t floodSecondStart_ = 0;
    uint64_t floodSecondPackets_ = 0;
    uint32_t floodSeconds_ = 0;
    bool heldBackReported_ = false;
    std::atomic<uint64_t> peakBacklogBytes_{0};
    // Set by the parser when the stream lost its framing: the network thread closes the connection.
    std::atomic<bool> framingFailed_{false};

    std::mutex sendLock_;
    // Signalled when a partly written packet was completed or dropped.
    std::condition_variable partialDone_;

    uint32_t lastKeepAlive_ = 0;
    StreamPool streamPool_;
    TNVPacket keepAlivePacket_;

    mutable std::mutex queueLock_;
    std::condition_variable queueChanged_;
    // Guarded by queueLock_.
    std::deque<QueuedItem> sendQueue_;
    uint64_t queuedBytes_ = 0;
    // Counts the times the queue was emptied for a lost connection.
    uint64_t queueConnection_ = 0;

    uint8_t receiveBuffer_[65536];
    // Network thread only, kept for their capacity: the items one step writes, and their bytes together
    // when they are several.
    std::vector<QueuedItem> taken_;
    std::vector<char> gathered_;

    // Reset from the activating thread, counted on the network thread.
    std::atomic<uint32_t> bandwidthStart_{0};
    std::atomic<int32_t> bandwidthSteps_{0};
    int64_t bandwidthBytes_ = 0;  // network thread only
    std::atomic<double> bandwidth_{0.0};

    mutable std::mutex serverLock_;
    // Guarded by serverLock_.
    ReceiveLimits receiveLimits_;
    std::string host_ = "127.0.0.1";
    int32_t socketKind_ = 1;
    uint16_t port_ = 51410;

    std::atomic<bool> sendingEnabled_{false};
    std::atomic<bool> terminating_{false};
    std::atomic<bool> bandwidthLogging_{false};
    std::atomic<bool> keepAlive_{false};
    std::atomic<uint32_t> keepAliveIntervalMs_{5000};
    std::atomic<uint32_t> reconnectPauseMs_{500};
    // Steady-clock time of the answer deadline since the clock's epoch, in nanoseconds; 0 for none.
    std::atomic<int64_t> answerDeadline_{0};
    std::atomic<int64_t> answerTimeMs_{0};  // the time the deadline was set with, for the log

    std::function<void(bool)> connectionHandler_;
    SocketErrorHandler errorHandler_;
    NVPacketHandler packetHandler_;
    std::function<void()> heldBackHandler_;

    std::mutex wakeLock_;
    std::condition_variable wake_;
    uint64_t wakeCount_ = 0;  // Guarded by wakeLock_.
};

}  // namespace vms_common::network
