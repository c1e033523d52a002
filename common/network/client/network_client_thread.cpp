#include "common/network/client/network_client_thread.h"

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"
#include "common/network/sockets/socket_ssl_client.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;

constexpr int kSendBufferBytes = 65536;
constexpr int kReceiveBufferBytes = 131072;
// The longest an idle connection waits for data before its loop looks again. The keep-alive's and the
// answer deadline's times bound the wait; whatever else needs the loop (a packet queued, sending switched
// on, a pause, the end) cuts it short, so a quiet connection wakes a few times a second, not a hundred.
constexpr int kIdleReceiveTimeoutMs = 250;
// The longest a run step waits for the parser thread to make room in its backlog: the step then goes on
// with the keep-alive and the sending, which a held-back reading must not stop.
constexpr auto kBacklogRoomWait = std::chrono::milliseconds(20);

}  // namespace

TNetworkClientThread::TNetworkClientThread(bool parseInThread, bool useTls)
    : TNetworkClientThread(parseInThread,
                           useTls ? std::make_unique<TRyxSslClient>() : std::make_unique<GenericSocketClient>())
{
}

TNetworkClientThread::TNetworkClientThread(bool parseInThread, std::unique_ptr<GenericSocketClient> client)
    : client_(std::move(client)), parseInThread_(parseInThread), streamPool_(10), keepAlivePacket_(kKeepAliveCommand)
{
    setName("NetworkClientThread");
    keepAlivePacket_.finish();
    client_->setHost(host_);
    client_->setPort(port_);
    client_->setReceiveTimeout(kIdleReceiveTimeoutMs);
    client_->setConnectionHandler([this](bool connected) { onClientConnection(connected); });
    client_->setErrorHandler([this](int code, const std::string& text) { onClientError(code, text); });
}

TNetworkClientThread::~TNetworkClientThread()
{
    Terminate();
    clearHandlers();
    client_->close();
    clearQueue();
    threadParser_ = nullptr;
    parser_.reset();
}

void TNetworkClientThread::clearHandlers()
{
    connectionHandler_ = nullptr;
    errorHandler_ = nullptr;
    packetHandler_ = nullptr;
    heldBackHandler_ = nullptr;
}

void TNetworkClientThread::setReceiveLimits(const ReceiveLimits& limits)
{
    std::lock_guard<std::mutex> lock(serverLock_);
    receiveLimits_ = limits;
}

ReceiveLimits TNetworkClientThread::receiveLimits() const
{
    std::lock_guard<std::mutex> lock(serverLock_);
    return receiveLimits_;
}

void TNetworkClientThread::setServer(const std::string& host, int32_t socketKind)
{
    std::lock_guard<std::mutex> lock(serverLock_);
    host_ = host;
    socketKind_ = socketKind;
}

void TNetworkClientThread::setPort(uint16_t port)
{
    std::lock_guard<std::mutex> lock(serverLock_);
    port_ = port;
}

std::string TNetworkClientThread::serverHost() const
{
    std::lock_guard<std::mutex> lock(serverLock_);
    return host_;
}

uint16_t TNetworkClientThread::serverPort() const
{
    std::lock_guard<std::mutex> lock(serverLock_);
    return port_;
}

void TNetworkClientThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
        ++wakeCount_;
    }
    wake_.notify_all();
    // No further wait for data: the step in progress ends at once and none follows it.
    terminating_.store(true);
    client_->interruptReceive();
    kova::TThread::Terminate();
}

void TNetworkClientThread::setSendingEnabled(bool on)
{
    if (!sendingEnabled_.exchange(on) && on) {
        client_->interruptReceive();
    }
}

// ---- run step

void TNetworkClientThread::Execute()
{
    if (terminating_.load()) {
        return;
    }
    int received = 0;
    if (client_->isConnected() && pauseCount() != connectionPauses_) {
        // Paused and resumed again within one run step: the pause still ends the connection of the
        // earlier activation, so that the next one starts afresh as after any pause.
        onPause();
        return;
    }
    if (framingFailed_.exchange(false) && client_->isConnected()) {
        closeConnection();
    }
    if (client_->isConnected()) {
        dropWhenAnswerLate();
    }
    if (client_->isConnected()) {
        dropWhenSilent();
    }
    if (client_->isConnected()) {
        received = receiveWithinBacklog();
        closeWhenFlooding();
        sendKeepAliveIfDue();
        if (sendingEnabled_.load() || frontStarted()) {
            sendNext();
        } else {
            client_->setReceiveTimeout(idleReceiveTimeout());
        }
    } else if (!connectToServer()) {
        pauseBeforeReconnect();
    }
    if (bandwidthLogging_.load()) {
        countBandwidth(received);
    }
}

int TNetworkClientThread::receiveWithinBacklog()
{
    if (threadParser_ != nullptr && !threadParser_->waitForRoom(kBacklogRoomWait)) {
        // The handler is behind: what the peer sends waits in the socket, and TCP holds the peer back. The
        // peer is not silent meanwhile, the client is slow.
        lastReceived_ = kova::tickCount();
        if (!heldBackReported_) {
            heldBackReported_ = true;
            if (heldBackHandler_) {
                heldBackHandler_();
            }
        }
        return 0;
    }
    const int received = client_->receive(receiveBuffer_, sizeof(receiveBuffer_));
    if (received <= 0) {
        return 0;
    }
    lastReceived_ = kova::tickCount();
    if (parser_) {
        parser_->feed(receiveBuffer_, static_cast<uint32_t>(received));
    }
    if (threadParser_ != nullptr) {
        const uint64_t peak = threadParser_->backlog().peakBytes;
        if (peak > peakBacklogBytes_.load(std::memory_order_relaxed)) {
            peakBacklogBytes_.store(peak);
        }
    }
    return received;
}

void TNetworkClientThread::closeWhenFlooding()
{
    if (activeLimits_.floodPacketsPerSecond == 0 || !parser_) {
        return;
    }
    const uint32_t now = kova::tickCount();
    const uint32_t elapsed = kova::tickDiff(floodSecondStart_, now);
    if (elapsed < 1000) {
        return;
    }
    const uint64_t framed = parser_->framedPackets();
    const uint64_t perSecond = (framed - floodSecondPackets_) * 1000 / elapsed;
    floodSecondStart_ = now;
    floodSecondPackets_ = framed;
    floodSeconds_ = perSecond > activeLimits_.floodPacketsPerSecond ? floodSeconds_ + 1 : 0;
    if (floodSeconds_ < kFloodSeconds) {
        return;
    }
    floodSeconds_ = 0;
    // One line for each close: a flood on a later connection is told again, with its own rate.
    Logger::instance().warningf("%s %s:%u: %llu packets a second, far beyond any server's rate: connection closed",
                                name().c_str(), serverHost().c_str(), static_cast<unsigned>(serverPort()),
                                static_cast<unsigned long long>(perSecond));
    closeConnection();
}

void TNetworkClientThread::dropWhenSilent()
{
    if (activeLimits_.silentKeepAlives == 0 || !keepAlive_.load()) {
        return;
    }
    const uint64_t limit = uint64_t(activeLimits_.silentKeepAlives) * keepAliveIntervalMs_.load();
    const uint32_t silence = kova::tickDiff(lastReceived_, kova::tickCount());
    if (silence <= limit) {
        return;
    }
    Logger::instance().warningf("%s %s:%u: nothing received for %u ms, the connection is lost", name().c_str(),
                                serverHost().c_str(), static_cast<unsigned>(serverPort()), silence);
    closeConnection();
}

void TNetworkClientThread::closeConnection()
{
    std::lock_guard<std::mutex> lock(sendLock_);
    client_->close();
}

bool TNetworkClientThread::connectToServer()
{
    std::string host;
    int32_t kind = 0;
    uint16_t port = 0;
    {
        std::lock_guard<std::mutex> lock(serverLock_);
        host = host_;
        kind = socketKind_;
        port = port_;
        activeLimits_ = receiveLimits_;
    }
    if (!parser_) {
        if (parseInThread_) {
            parser_ = std::make_unique<TNVPacketParser>(packetHandler_, TNVPacketParser::kDefaultReuseThreshold);
            threadParser_ = nullptr;
        } else {
            auto threaded = std::make_unique<TNVPacketParserThread>(packetHandler_);
            threadParser_ = threaded.get();
            parser_ = std::move(threaded);
        }
        // A stream that cannot be framed any more is given up; the next connection starts afresh. Closed
        // by the network thread, which then reports the loss before it connects again.
        parser_->OnFramingError = [this] {
            framingFailed_.store(true);
            client_->interruptReceive();
        };
    }
    parser_->setMaxPacketSize(activeLimits_.maxPacketBytes);
    if (threadParser_ != nullptr) {
        threadParser_->setBacklogLimits(activeLimits_.backlogBytes, activeLimits_.backlogPackets);
    }
    heldBackReported_ = false;
    framingFailed_.store(false);
    floodSeconds_ = 0;
    floodSecondPackets_ = parser_->framedPackets();
    client_->setKind(kind);
    client_->setHost(host);
    client_->setPort(port);
    connectionPauses_ = pauseCount();
    client_->connect();
    lastKeepAlive_ = kova::tickCount();
    lastReceived_ = lastKeepAlive_;
    floodSecondStart_ = lastKeepAlive_;
    client_->setSendBufferSize(kSendBufferBytes);
    return client_->isConnected();
}

void TNetworkClientThread::setAnswerDeadline(std::chrono::milliseconds time)
{
    answerTimeMs_.store(time.count());
    answerDeadline_.store((std::chrono::steady_clock::now() + time).time_since_epoch().count());
    // A wait for data in progress may outlast the new deadline: the next one is measured to it.
    client_->interruptReceive();
}

void TNetworkClientThread::clearAnswerDeadline()
{
    answerDeadline_.store(0);
}

void TNetworkClientThread::dropWhenAnswerLate()
{
    int64_t deadline = answerDeadline_.load();
    if (deadline == 0 || std::chrono::steady_clock::now().time_since_epoch().count() < deadline) {
        return;
    }
    // Not when the owner cleared or replaced the deadline meanwhile.
    if (!answerDeadline_.compare_exchange_strong(deadline, 0)) {
        return;
    }
    // A server that accepts the connection and then stays silent would otherwise hold the owner's wait
    // for ever: drop it, and the next run step connects again.
    Logger::instance().warningf("%s %s:%u: no answer within %lld ms, connecting again", name().c_str(),
                                serverHost().c_str(), static_cast<unsigned>(serverPort()),
                                static_cast<long long>(answerTimeMs_.load()));
    // Under the send lock, as writeAll closes: a direct write in progress on another thread (a login
    // request) ends first and none starts on the descriptor once it is closed.
    std::lock_guard<std::mutex> lock(sendLock_);
    client_->close();
}

void TNetworkClientThread::pauseBeforeReconnect()
{
    std::unique_lock<std::mutex> lock(wakeLock_);
    const uint64_t seen = wakeCount_;
    wake_.wait_for(lock, std::chrono::milliseconds(reconnectPauseMs_.load()), [&] { return wakeCount_ != seen; });
}

int TNetworkClientThread::idleReceiveTimeout() const
{
    int64_t wait = kIdleReceiveTimeoutMs;
    if (keepAlive_.load()) {
        // Due once more than the interval has passed since the last one.
        const int64_t since = kova::tickDiff(lastKeepAlive_, kova::tickCount());
        wait = std::min(wait, std::max<int64_t>(1, int64_t(keepAliveIntervalMs_.load()) + 1 - since));
    }
    if (const int64_t deadline = answerDeadline_.load(); deadline != 0) {
        const std::chrono::nanoseconds left(deadline - std::chrono::steady_clock::now().time_since_epoch().count());
        wait = std::min(wait, std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    return static_cast<int>(wait);
}

void TNetworkClientThread::sendKeepAliveIfDue()
{
    if (!keepAlive_.load()) {
        return;
    }
    const uint32_t now = kova::tickCount();
    if (kova::tickDiff(lastKeepAlive_, now) <= keepAliveIntervalMs_.load() || frontStarted()) {
        return;  // a partly written packet is finished first
    }
    sendDirect(keepAlivePacket_);
    lastKeepAlive_ = now;
}

// ---- sending

bool TNetworkClientThread::send(TNVPacket& packet)
{
    packet.finish();
    auto stream = streamPool_.acquire();
    stream->setSize(0, true);
    stream->seek(0);
    const TRyxMemoryStream* source = packet.stream();
    if (source != nullptr) {
        stream->write(source->memory(), static_cast<int>(source->size()));
    }
    return enqueue(std::move(stream));
}

bool TNetworkClientThread::sendStream(TNVPacket& packet)
{
    packet.finish();
    NVStreamHandle stream = packet.takeStream();
    if (!stream) {
        return true;
    }
    return enqueue(std::move(stream));
}

int TNetworkClientThread::sendDirect(TNVPacket& packet)
{
    packet.finish();
    const TRyxMemoryStream* stream = packet.stream();
    if (stream == nullptr) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(sendLock_);
    if (!client_->isConnected()) {
        return -1;
    }
    if (!partialDone_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return !frontStarted(); })) {
        return 0;  // a queued packet is still partly written; writing now would split it
    }
    return writeAll(reinterpret_cast<const uint8_t*>(stream->memory()), static_cast<int>(stream->size()));
}

int TNetworkClientThread::writeAll(const uint8_t* data, int length)
{
    int written = 0;
    while (written < length) {
        const int result = client_->send(data + written, length - written);
        if (result <= 0) {
            if (written > 0) {
                // Part of the packet is on the wire and the rest cannot follow: the stream would lose
                // its framing, so the connection is given up.
                client_->close();
                return written;
            }
            return result;
        }
        written += result;
    }
    return written;
}

bool TNetworkClientThread::frontStarted() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return !sendQueue_.empty() && sendQueue_.front().started;
}

void TNetworkClientThread::sendNext()
{
    // Held from taking the items to putting back what is left, so that a direct write never finds a
    // partly written packet out of the queue and writes into the middle of it.
    std::unique_lock<std::mutex> sendGuard(sendLock_);
    uint64_t connection = 0;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (sendQueue_.empty()) {
            // A queue emptied by a lost connection must not leave the next connection's receives
            // without their wait, or the thread would spin until the next packet.
            client_->setReceiveTimeout(idleReceiveTimeout());
            return;
        }
        connection = queueConnection_;
        // The front one, and the whole packets after it while together they fit a send buffer: small
        // packets leave in one write, where a write each cost a call each and a receive between them.
        uint64_t bytes = 0;
        do {
            bytes += sendQueue_.front().unsent();
            queuedBytes_ -= sendQueue_.front().unsent();
            taken_.push_back(std::move(sendQueue_.front()));
            sendQueue_.pop_front();
        } while (!sendQueue_.empty() && bytes + sendQueue_.front().unsent() <= kSendBufferBytes);
        client_->setReceiveTimeout(sendQueue_.empty() ? idleReceiveTimeout() : 0);
    }
    const char* data = taken_.front().stream->memory() + taken_.front().sent;
    int size = static_cast<int>(taken_.front().unsent());
    if (taken_.size() > 1) {
        gathered_.clear();
        for (const QueuedItem& item : taken_) {
            gathered_.insert(gathered_.end(), item.stream->memory() + item.sent,
                             item.stream->memory() + item.stream->size());
        }
        data = gathered_.data();
        size = static_cast<int>(gathered_.size());
    }
    const int sent = client_->send(data, size);
    queueChanged_.notify_all();
    if (sent <= 0) {
        // Nothing of them went out (a TLS write that must be repeated counts as written).
        if (taken_.front().started && !client_->isConnected()) {
            Logger::instance().debug("NetworkClientThread dropped a partly sent packet of the lost connection");
        } else {
            requeueFront(0, connection);
        }
    } else if (sent < size) {
        // The packets written whole are done; the one the write ended in keeps its place at the front.
        uint64_t left = static_cast<uint64_t>(sent);
        size_t next = 0;
        while (left >= taken_[next].unsent()) {
            left -= taken_[next].unsent();
            ++next;
        }
        if (left > 0) {
            taken_[next].sent += left;
            taken_[next].started = true;
        }
        requeueFront(next, connection);
        client_->setReceiveTimeout(0);
    }
    taken_.clear();
    sendGuard.unlock();
    partialDone_.notify_all();
}

void TNetworkClientThread::requeueFront(size_t from, uint64_t takenOnConnection)
{
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (takenOnConnection == queueConnection_) {
            for (size_t i = taken_.size(); i > from; --i) {
                queuedBytes_ += taken_[i - 1].unsent();
                sendQueue_.push_front(std::move(taken_[i - 1]));
            }
            return;
        }
    }
    // The connection went while the items were being written (a close from the parser thread, say).
    if (taken_[from].started) {
        Logger::instance().debug("NetworkClientThread dropped a partly sent packet of the lost connection");
    }
}

bool TNetworkClientThread::enqueue(NVStreamHandle stream)
{
    if (!stream) {
        return true;
    }
    bool dropped = false;
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        // The thread takes the last item and sets its long receive wait under this lock, so a packet
        // that finds the queue empty is the one the thread may be waiting for; any other is taken by a
        // step that does not wait.
        wasEmpty = sendQueue_.empty();
        queuedBytes_ += stream->size();
        sendQueue_.push_back(QueuedItem{std::move(stream), false});
        while (sendQueue_.size() > kMaxQueuedPackets || (queuedBytes_ > kMaxQueuedBytes && sendQueue_.size() > 1)) {
            // A partly written packet must be completed; the oldest one after it goes instead.
            auto oldest = sendQueue_.begin();
            if (oldest->started) {
                ++oldest;
            }
            queuedBytes_ -= oldest->unsent();
            sendQueue_.erase(oldest);
            dropped = true;
        }
    }
    if (wasEmpty && sendingEnabled_.load()) {
        client_->interruptReceive();
    }
    if (dropped) {
        Logger::instance().debug("NetworkClientThread maximum sendbuffer size/count reached");
    }
    return true;
}

void TNetworkClientThread::clearQueue()
{
    std::deque<QueuedItem> dropped;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        dropped.swap(sendQueue_);
        queuedBytes_ = 0;
        ++queueConnection_;
    }
    queueChanged_.notify_all();
    partialDone_.notify_all();
}

void TNetworkClientThread::waitForQueue()
{
    std::unique_lock<std::mutex> lock(queueLock_);
    queueChanged_.wait_for(lock, std::chrono::milliseconds(100), [this] { return sendQueue_.empty(); });
}

size_t TNetworkClientThread::queuedCount() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return sendQueue_.size();
}

uint64_t TNetworkClientThread::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return queuedBytes_;
}

// ---- reactions

void TNetworkClientThread::onClientConnection(bool connected)
{
    // A deadline belongs to the connection it was set on.
    clearAnswerDeadline();
    if (connected) {
        client_->setKeepAlive(true);
        if (parser_) {
            parser_->reset();
        }
        client_->setReceiveBufferSize(kReceiveBufferBytes);
    } else {
        clearQueue();
    }
    if (connectionHandler_) {
        connectionHandler_(client_->isConnected());
    }
}

void TNetworkClientThread::onClientError(int code, const std::string& text)
{
    if (errorHandler_) {
        errorHandler_(code, text);
    }
}

void TNetworkClientThread::onActiveChanged()
{
    // A pause is seen by the loop between run steps: a wait for data in progress ends now.
    client_->interruptReceive();
    bandwidthStart_.store(kova::tickCount());
    bandwidthSteps_.store(0);
    bandwidth_.store(0.0);
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
        ++wakeCount_;
    }
    wake_.notify_all();
}

void TNetworkClientThread::onPause()
{
    threadParser_ = nullptr;
    parser_.reset();
    client_->close();
}

void TNetworkClientThread::countBandwidth(int bytes)
{
    bandwidthBytes_ += bytes;
    if (bandwidthSteps_.load() < 999) {
        bandwidthSteps_.fetch_add(1);
        return;
    }
    bandwidthSteps_.store(0);
    const uint32_t now = kova::tickCount();
    const uint32_t interval = kova::tickDiff(bandwidthStart_.exchange(now), now);
    const double seconds = (interval == 0 ? 1u : interval) / 1000.0;
    const double megabits = static_cast<double>(bandwidthBytes_) * 8.0 / 1024.0 / 1024.0 / seconds;
    bandwidth_.store(megabits);
    bandwidthBytes_ = 0;
    Logger::instance().debugf("%s:%d Bandwidth: %s MBit", serverHost().c_str(), serverPort(),
                              kova::fixedToStr(megabits, 2).c_str());
}

}  // namespace vms_common::network
