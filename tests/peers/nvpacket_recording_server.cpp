#include "tests/peers/nvpacket_recording_server.h"

#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/payload/payload_login_records.h"

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace vexor::test {

namespace asio = boost::asio;
using generic_stream = asio::generic::stream_protocol;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;
using vms_common::network::AuthorizationRequest;
using vms_common::network::AuthorizationResponse;
using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::NVStreamHandle;
using vms_common::network::TNVPacket;
using vms_common::network::TNVPacketParser;

namespace {

constexpr uint32_t kCmdGreeting = 0x20020001;
constexpr uint32_t kCmdKeepAlive = 0x10020001;
constexpr uint32_t kCmdType4Authentication = 0x20020002;
constexpr uint32_t kCmdType4LoggedIn = 0x00110001;
constexpr uint32_t kFieldRegistration = 0x40020001;
constexpr uint32_t kFieldExtraText = 0x400E0006;
constexpr uint32_t kFieldOldUser = 0x400101F6;
constexpr uint32_t kFieldOldHashedPassword = 0x400101F7;

void addText(TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
}

template <typename T>
void addValue(TNVPacket& packet, uint32_t id, T value)
{
    packet.addField(id, &value, static_cast<int32_t>(sizeof(value)), NVKind::Field);
}

// The nth field's text up to its first zero byte, whatever its id.
std::string textAt(const TNVPacket& packet, size_t index)
{
    const auto& items = packet.items();
    if (index >= items.size() || items[index].data == nullptr) {
        return std::string();
    }
    const char* data = reinterpret_cast<const char*>(items[index].data);
    return std::string(data, strnlen(data, static_cast<size_t>(items[index].size)));
}

}  // namespace

TNVPacket NvRecordingServer::ReceivedPacket::packet() const
{
    NVStreamHandle stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket parsed{NVStreamHandle()};
    parsed.setStream(std::move(stream));
    return parsed;
}

// ---------------------------------------------------------------------------------------------------------

struct NvRecordingServer::Impl {
    struct Session;
    struct PushJob {
        explicit PushJob(asio::io_context& io) : timer(io) {}
        asio::steady_timer timer;
        Channel channel = Channel::Command;
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds interval{0};
        int remaining = 0;
    };

    explicit Impl(Options options) : options(std::move(options)) {}

    Options options;
    asio::io_context io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::vector<std::unique_ptr<asio::basic_socket_acceptor<generic_stream>>> acceptors;
    uint16_t commandPort = 0;
    uint16_t streamPort = 0;

    // Used on the server's thread only.
    std::vector<std::shared_ptr<Session>> sessions;
    // Stream answers for clients whose stream connection has not registered yet, by client number.
    std::map<uint32_t, std::deque<std::vector<uint8_t>>> unregistered;
    static constexpr size_t kMostWaiting = 200;
    std::vector<std::shared_ptr<PushJob>> pushJobs;

    // Guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<uint32_t, Action> script;
    std::map<uint32_t, Responder> responders;
    bool silent = false;
    bool refusing = false;
    std::function<void(Channel, uint32_t)> closedHandler;
    std::vector<ReceivedPacket> log;
    int accepted[2] = {0, 0};
    int closed[2] = {0, 0};
    std::vector<uint32_t> registrations;
    // Any thread.
    std::atomic<uint64_t> droppedPictures{0};
    std::atomic<uint64_t> floodedPackets{0};

    void start();
    void stop();
    uint16_t listen(Channel channel, const generic_stream::endpoint& endpoint, const generic_stream& protocol);
    void accept(asio::basic_socket_acceptor<generic_stream>* acceptor, Channel channel, bool local);
    void onPacket(const std::shared_ptr<Session>& session, TNVPacket* packet);
    void answerLogin(const std::shared_ptr<Session>& session, const TNVPacket& packet);
    const Account* findAccount(const std::string& username, const std::string& hashedPassword) const;
    void sessionClosed(Session* session);
    void runPush(const std::shared_ptr<PushJob>& job);
    std::vector<uint8_t> greeting(uint32_t number) const;
    // The open connections of the channel with the client number.
    void sendTo(Channel channel, uint32_t number, const std::vector<uint8_t>& bytes, bool droppable);
};

struct NvRecordingServer::Impl::Session : std::enable_shared_from_this<Session> {
    Session(Impl* owner, generic_stream::socket socket, Channel channel, bool local, int ordinal)
        : owner(owner), socket(std::move(socket)), channel(channel), local(local), ordinal(ordinal),
          parser(TNVPacketParser::kDefaultReuseThreshold)
    {
    }

    void start()
    {
        parser.OnReceivepacket = [this](TNVPacket* packet) { owner->onPacket(shared_from_this(), packet); };
        parser.OnFramingError = [this] { close(); };
        read();
    }

    void read()
    {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(buffer), [this, self](boost::system::error_code error, size_t n) {
            if (error) {
                close();
                return;
            }
            parser.feed(buffer.data(), static_cast<uint32_t>(n));
            if (socket.is_open()) {
                read();
            }
        });
    }

    void send(std::vector<uint8_t> bytes)
    {
        if (closed) {
            return;
        }
        queuedBytes += bytes.size();
        if (queuedBytes > kMostQueuedBytes) {
            close();
            return;
        }
        if (floodLeft > 0) {
            afterFlood.push_back(std::move(bytes));  // the flood's copies go first, in one run
            return;
        }
        outgoing.push_back(std::move(bytes));
        if (outgoing.size() == 1) {
            writeNext();
        }
    }

    void writeNext()
    {
        auto self = shared_from_this();
        asio::async_write(socket, asio::buffer(outgoing.front()),
                          [this, self](boost::system::error_code error, size_t) {
                              if (error || closed) {
                                  close();
                                  return;
                              }
                              queuedBytes -= outgoing.front().size();
                              outgoing.pop_front();
                              if (outgoing.empty()) {
                                  queueFlood();
                              }
                              if (!outgoing.empty()) {
                                  writeNext();
                              } else if (closeAfterWrite) {
                                  close();
                              }
                          });
    }

    // Starts sending count copies of the packet, a few hundred kilobytes at a time.
    void flood(const std::vector<uint8_t>& packet, uint64_t count)
    {
        if (closed || packet.empty()) {
            return;
        }
        floodPacket = packet;
        floodLeft = count;
        if (outgoing.empty()) {
            queueFlood();
            if (!outgoing.empty()) {
                writeNext();
            }
        }
    }

    // The next run of flooded copies, when any are left.
    void queueFlood()
    {
        if (floodLeft == 0 || closed) {
            return;
        }
        constexpr size_t kFloodChunkBytes = 256 * 1024;
        const uint64_t copies =
            std::min<uint64_t>(floodLeft, std::max<size_t>(1, kFloodChunkBytes / floodPacket.size()));
        std::vector<uint8_t> chunk;
        chunk.reserve(copies * floodPacket.size());
        for (uint64_t i = 0; i < copies; ++i) {
            chunk.insert(chunk.end(), floodPacket.begin(), floodPacket.end());
        }
        floodLeft -= copies;
        owner->floodedPackets.fetch_add(copies);
        queuedBytes += chunk.size();
        outgoing.push_back(std::move(chunk));
        if (floodLeft == 0) {
            for (auto& bytes : afterFlood) {
                outgoing.push_back(std::move(bytes));
            }
            afterFlood.clear();
        }
    }

    // Closes once the queued packets are written.
    void drop()
    {
        if (outgoing.empty()) {
            close();
        } else {
            closeAfterWrite = true;
        }
    }

    void close()
    {
        if (closed) {
            return;
        }
        closed = true;
        boost::system::error_code ignored;
        socket.shutdown(generic_stream::socket::shutdown_both, ignored);
        socket.close(ignored);
        owner->sessionClosed(this);
    }

    Impl* owner;  // Not owned; outlives every session.
    generic_stream::socket socket;
    Channel channel;
    bool local;
    int ordinal;
    TNVPacketParser parser;
    std::array<uint8_t, 16384> buffer{};
    std::deque<std::vector<uint8_t>> outgoing;
    size_t queuedBytes = 0;
    bool closeAfterWrite = false;
    bool closed = false;
    std::vector<uint8_t> floodPacket;
    uint64_t floodLeft = 0;
    // Packets sent while a flood runs, written after its last copy.
    std::deque<std::vector<uint8_t>> afterFlood;
    // The command connection's greeting number, the stream connection's registered one.
    uint32_t number = 0;
};

void NvRecordingServer::Impl::start()
{
    const auto loopback = asio::ip::make_address_v4(options.address);
    const generic_stream tcp(AF_INET, IPPROTO_TCP);
    commandPort =
        listen(Channel::Command, generic_stream::endpoint(asio::ip::tcp::endpoint(loopback, options.commandPort)), tcp);
    streamPort =
        listen(Channel::Stream, generic_stream::endpoint(asio::ip::tcp::endpoint(loopback, options.streamPort)), tcp);
    const generic_stream unix(AF_UNIX, 0);
    if (!options.commandSocketPath.empty()) {
        ::unlink(options.commandSocketPath.c_str());
        listen(Channel::Command,
               generic_stream::endpoint(asio::local::stream_protocol::endpoint(options.commandSocketPath)), unix);
    }
    if (!options.streamSocketPath.empty()) {
        ::unlink(options.streamSocketPath.c_str());
        listen(Channel::Stream,
               generic_stream::endpoint(asio::local::stream_protocol::endpoint(options.streamSocketPath)), unix);
    }
    work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io.get_executor());
    thread = std::thread([this] { io.run(); });
}

uint16_t NvRecordingServer::Impl::listen(Channel channel, const generic_stream::endpoint& endpoint,
                                         const generic_stream& protocol)
{
    auto acceptor = std::make_unique<asio::basic_socket_acceptor<generic_stream>>(io);
    acceptor->open(protocol);
    // A peer program started later must not inherit the listening socket: it would keep the port
    // accepting connections after this server stopped.
    ::fcntl(acceptor->native_handle(), F_SETFD, FD_CLOEXEC);
    if (protocol.family() != AF_UNIX) {
        // A server started again on the port of one just stopped finds the port free.
        acceptor->set_option(asio::socket_base::reuse_address(true));
    }
    acceptor->bind(endpoint);
    acceptor->listen();
    uint16_t port = 0;
    const bool local = protocol.family() == AF_UNIX;
    if (!local) {
        const auto bound = acceptor->local_endpoint();
        port = ntohs(reinterpret_cast<const sockaddr_in*>(bound.data())->sin_port);
    }
    accept(acceptor.get(), channel, local);
    acceptors.push_back(std::move(acceptor));
    return port;
}

void NvRecordingServer::Impl::accept(asio::basic_socket_acceptor<generic_stream>* acceptor, Channel channel, bool local)
{
    acceptor->async_accept([this, acceptor, channel, local](boost::system::error_code error,
                                                            generic_stream::socket socket) {
        if (error) {
            return;  // the acceptor was closed
        }
        int ordinal = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ordinal = ++accepted[static_cast<int>(channel)];
        }
        changed.notify_all();
        if (!local) {
            // Each answer leaves at once, as a recording server sends it: no wait to coalesce small packets
            // behind an unacknowledged one.
            const int on = 1;
            ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        }
        auto session = std::make_shared<Session>(this, std::move(socket), channel, local, ordinal);
        if (channel == Channel::Command) {
            session->number = options.numberConnections ? options.connectionNumber + static_cast<uint32_t>(ordinal - 1)
                                                        : options.connectionNumber;
        }
        sessions.push_back(session);
        bool quiet = false;
        bool refused = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quiet = silent;
            refused = refusing;
        }
        if (refused) {
            session->close();
            accept(acceptor, channel, local);
            return;
        }
        session->start();
        if (channel == Channel::Command && options.greet && !quiet) {
            session->send(greeting(session->number));
        }
        accept(acceptor, channel, local);
    });
}

std::vector<uint8_t> NvRecordingServer::Impl::greeting(uint32_t number) const
{
    TNVPacket packet(kCmdGreeting);
    addText(packet, 0x4011000F, options.version);
    addValue(packet, 0x40110005, number);
    addValue(packet, 0x40110012, static_cast<uint64_t>(options.serverId));
    addText(packet, 0x4011000F, options.greetingText);
    addValue(packet, 0x40110005, static_cast<int32_t>(0));
    if (!options.extraText.empty()) {
        addText(packet, kFieldExtraText, options.extraText);
    }
    return packetBytes(packet);
}

void NvRecordingServer::Impl::onPacket(const std::shared_ptr<Session>& session, TNVPacket* packet)
{
    ReceivedPacket record;
    record.channel = session->channel;
    record.connection = session->ordinal;
    record.local = session->local;
    record.command = packet->commandId();
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet->stream()->memory());
    record.bytes.assign(bytes, bytes + packet->stream()->size());
    record.time = std::chrono::steady_clock::now();

    std::optional<Action> scripted;
    Responder responder;
    std::optional<ReceivedPacket> copy;
    bool quiet = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (session->channel == Channel::Stream && record.command == kCmdGreeting) {
            uint32_t number = 0;
            if (packet->getValue(kFieldRegistration, number) >= 0) {
                registrations.push_back(number);
                session->number = number;
            }
        }
        record.clientNumber = session->number;
        auto answering = responders.find(packet->commandId());
        if (answering != responders.end()) {
            responder = answering->second;
            copy = record;
        }
        log.push_back(std::move(record));
        if (options.mostKept > 0 && log.size() > options.mostKept) {
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - options.mostKept / 2));
        }
        auto found = script.find(packet->commandId());
        if (found != script.end()) {
            scripted = found->second;
        }
        quiet = silent;
    }
    changed.notify_all();
    if (session->channel == Channel::Stream && packet->commandId() == kCmdGreeting) {
        const auto waiting = unregistered.find(session->number);
        if (waiting != unregistered.end()) {
            for (auto& bytes : waiting->second) {
                session->send(std::move(bytes));
            }
            unregistered.erase(waiting);
        }
    }
    if (quiet) {
        return;
    }
    if (responder) {
        copy->clientNumber = session->number;
        for (Answer& answer : responder(*copy)) {
            if (answer.channel == session->channel) {
                session->send(std::move(answer.bytes));
                continue;
            }
            // The client's own stream connection when connections are numbered and it has registered.
            bool registered = false;
            if (options.numberConnections) {
                for (auto& other : sessions) {
                    registered = registered || (other->channel == answer.channel && !other->closed &&
                                                other->number == session->number);
                }
            }
            if (options.numberConnections && !registered && answer.channel == Channel::Stream) {
                // The client's stream connection is still on its way: the answer waits for its registration.
                std::deque<std::vector<uint8_t>>& waiting = unregistered[session->number];
                if (waiting.size() >= kMostWaiting) {
                    waiting.pop_front();
                }
                waiting.push_back(std::move(answer.bytes));
                continue;
            }
            for (auto& other : sessions) {
                if (other->channel == answer.channel && !other->closed &&
                    (!registered || other->number == session->number)) {
                    other->send(answer.bytes);
                }
            }
        }
        return;
    }
    if (scripted) {
        for (auto& bytesToSend : scripted->packets) {
            session->send(bytesToSend);
        }
        if (scripted->drop) {
            session->drop();
        }
        return;
    }
    if (session->channel == Channel::Command && packet->commandId() == kCmdKeepAlive) {
        if (options.answerKeepAlive) {
            session->send(commandBytes(kCmdKeepAlive));
        }
        return;
    }
    if (session->channel == Channel::Command) {
        answerLogin(session, *packet);
    }
}

const NvRecordingServer::Account* NvRecordingServer::Impl::findAccount(const std::string& username,
                                                                       const std::string& hashedPassword) const
{
    for (const auto& account : options.accounts) {
        if (account.username == username && !account.hashedPassword.empty() &&
            account.hashedPassword == hashedPassword) {
            return &account;
        }
    }
    return nullptr;
}

void NvRecordingServer::Impl::answerLogin(const std::shared_ptr<Session>& session, const TNVPacket& packet)
{
    namespace nv = vms_common::network::nv;
    const uint32_t command = packet.commandId();
    const auto answerAuthentication = [&](const Account* account) {
        AuthenticationResponse response;
        if (account != nullptr) {
            response.success = true;
            response.userId = account->userId;
            response.username = account->username;
            response.isAdmin = account->isAdmin;
        }
        session->send(payloadBytes(response));
    };

    if (command == vms_common::network::kCmdAuthenticationRequest) {
        const bool oldForm = packet.itemAt(kFieldOldUser, 0) != nullptr;
        if (oldForm != isOldVersion(options.version)) {
            answerAuthentication(nullptr);
            return;
        }
        if (oldForm) {
            std::string username;
            std::string hashedPassword;
            packet.getString(kFieldOldUser, username);
            packet.getString(kFieldOldHashedPassword, hashedPassword);
            answerAuthentication(findAccount(username, hashedPassword));
            return;
        }
        AuthenticationRequest request;
        nv::readPayload(request, packet);
        answerAuthentication(findAccount(request.username, request.hashedPassword));
    } else if (command == vms_common::network::kCmdAuthenticationRequestOther) {
        AuthenticationRequest request;
        nv::readPayload(request, packet);
        const Account* match = nullptr;
        for (const auto& account : options.accounts) {
            if (!account.token.empty() && account.token == request.hashedPassword) {
                match = &account;
            }
        }
        answerAuthentication(match);
    } else if (command == vms_common::network::kCmdAuthorizationRequest) {
        AuthorizationRequest request;
        nv::readPayload(request, packet);
        AuthorizationResponse response;
        response.username = request.username;
        response.userId = request.userId;
        if (request.unixSocketAuthorization) {
            response.success = session->local;
        } else {
            for (const auto& account : options.accounts) {
                if (account.userId == request.userId && account.username == request.username) {
                    response.success = true;
                }
            }
        }
        if (!response.success) {
            response.error = "access denied";
        }
        session->send(payloadBytes(response));
    } else if (command == kCmdType4Authentication) {
        const std::string username = textAt(packet, 0);
        const std::string hashedPassword = textAt(packet, 1);
        const bool plainFields = packet.itemAt(kNVTextFieldId, 0) && packet.itemAt(kNVTextFieldId, 1);
        if (plainFields && findAccount(username, hashedPassword) && options.answerType4Login) {
            session->send(commandBytes(kCmdType4LoggedIn));
        }
    }
}

void NvRecordingServer::Impl::sessionClosed(Session* session)
{
    std::function<void(Channel, uint32_t)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++closed[static_cast<int>(session->channel)];
        handler = closedHandler;
    }
    changed.notify_all();
    if (session->channel == Channel::Command) {
        unregistered.erase(session->number);
    }
    if (handler) {
        handler(session->channel, session->number);
    }
    // Let go of the session after its current handler has finished.
    asio::post(io, [this, session] {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->get() == session) {
                sessions.erase(it);
                break;
            }
        }
    });
}

void NvRecordingServer::Impl::runPush(const std::shared_ptr<PushJob>& job)
{
    if (job->remaining <= 0) {
        return;
    }
    --job->remaining;
    for (auto& session : sessions) {
        if (session->channel == job->channel && !session->closed) {
            session->send(job->bytes);
        }
    }
    job->timer.expires_after(job->interval);
    job->timer.async_wait([this, job](boost::system::error_code error) {
        if (!error) {
            runPush(job);
        }
    });
}

void NvRecordingServer::Impl::stop()
{
    if (!thread.joinable()) {
        return;
    }
    asio::post(io, [this] {
        for (auto& acceptor : acceptors) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
        for (auto& job : pushJobs) {
            job->timer.cancel();
        }
        auto open = sessions;
        for (auto& session : open) {
            session->close();
        }
        work.reset();
    });
    if (thread.joinable()) {
        thread.join();
    }
    sessions.clear();
    pushJobs.clear();
    acceptors.clear();
    if (!options.commandSocketPath.empty()) {
        ::unlink(options.commandSocketPath.c_str());
    }
    if (!options.streamSocketPath.empty()) {
        ::unlink(options.streamSocketPath.c_str());
    }
}

// ---------------------------------------------------------------------------------------------------------

NvRecordingServer::NvRecordingServer() : NvRecordingServer(Options())
{
}

NvRecordingServer::NvRecordingServer(Options options) : impl_(std::make_shared<Impl>(std::move(options)))
{
    impl_->start();
}

NvRecordingServer::~NvRecordingServer()
{
    impl_->stop();
}

void NvRecordingServer::shutdown()
{
    impl_->stop();
}

uint16_t NvRecordingServer::commandPort() const
{
    return impl_->commandPort;
}

uint16_t NvRecordingServer::streamPort() const
{
    return impl_->streamPort;
}

void NvRecordingServer::on(uint32_t command, Action action)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->script[command] = std::move(action);
}

void NvRecordingServer::respond(uint32_t command, Responder responder)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->responders[command] = std::move(responder);
}

NvRecordingServer::Responder NvRecordingServer::responderOf(uint32_t command) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const auto found = impl_->responders.find(command);
    return found == impl_->responders.end() ? Responder() : found->second;
}

void NvRecordingServer::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->silent = silent;
}

void NvRecordingServer::push(Channel channel, std::vector<uint8_t> bytes)
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl, channel, bytes = std::move(bytes)] {
        for (auto& session : impl->sessions) {
            if (session->channel == channel && !session->closed) {
                session->send(bytes);
            }
        }
    });
}

void NvRecordingServer::Impl::sendTo(Channel channel, uint32_t number, const std::vector<uint8_t>& bytes,
                                     bool droppable)
{
    for (auto& session : sessions) {
        if (session->channel != channel || session->closed || session->number != number) {
            continue;
        }
        if (droppable && session->queuedBytes > kMostQueuedPictureBytes) {
            droppedPictures.fetch_add(1, std::memory_order_relaxed);
        } else {
            session->send(bytes);
        }
    }
}

uint64_t NvRecordingServer::droppedPictures() const
{
    return impl_->droppedPictures.load(std::memory_order_relaxed);
}

void NvRecordingServer::settle() const
{
    Impl* impl = impl_.get();
    auto handled = std::make_shared<std::promise<void>>();
    std::future<void> done = handled->get_future();
    asio::post(impl->io, [handled] { handled->set_value(); });
    // A server shut down meanwhile never runs the post.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (impl->io.stopped()) {
            return;
        }
    }
}

void NvRecordingServer::pushTo(Channel channel, uint32_t clientNumber, std::vector<uint8_t> bytes, bool droppable)
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl, channel, clientNumber, droppable, bytes = std::move(bytes)] {
        impl->sendTo(channel, clientNumber, bytes, droppable);
    });
}

void NvRecordingServer::setRefusing(bool refusing)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->refusing = refusing;
}

void NvRecordingServer::setClosedHandler(std::function<void(Channel, uint32_t)> handler)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->closedHandler = std::move(handler);
}

void NvRecordingServer::pushEvery(Channel channel, std::vector<uint8_t> bytes, std::chrono::milliseconds interval,
                                  int count)
{
    Impl* impl = impl_.get();
    auto job = std::make_shared<Impl::PushJob>(impl->io);
    job->channel = channel;
    job->bytes = std::move(bytes);
    job->interval = interval;
    job->remaining = count;
    asio::post(impl->io, [impl, job] {
        impl->pushJobs.push_back(job);
        impl->runPush(job);
    });
}

void NvRecordingServer::flood(Channel channel, std::vector<uint8_t> bytes, uint64_t count)
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl, channel, bytes = std::move(bytes), count] {
        for (auto& session : impl->sessions) {
            if (session->channel == channel && !session->closed) {
                session->flood(bytes, count);
            }
        }
    });
}

void NvRecordingServer::stopFlooding()
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl] {
        for (auto& session : impl->sessions) {
            session->floodLeft = 0;
            const bool idle = session->outgoing.empty();
            for (auto& bytes : session->afterFlood) {
                session->outgoing.push_back(std::move(bytes));
            }
            session->afterFlood.clear();
            if (idle && !session->outgoing.empty() && !session->closed) {
                session->writeNext();
            }
        }
    });
}

uint64_t NvRecordingServer::floodedPackets() const
{
    return impl_->floodedPackets.load();
}

void NvRecordingServer::stopPushing()
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl] {
        for (auto& job : impl->pushJobs) {
            job->remaining = 0;
            job->timer.cancel();
        }
        impl->pushJobs.clear();
    });
}

void NvRecordingServer::dropConnections(Channel channel)
{
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl, channel] {
        auto open = impl->sessions;
        for (auto& session : open) {
            if (session->channel == channel) {
                session->close();
            }
        }
    });
}

std::vector<NvRecordingServer::ReceivedPacket> NvRecordingServer::received() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

std::vector<NvRecordingServer::ReceivedPacket> NvRecordingServer::received(uint32_t command) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<ReceivedPacket> matching;
    for (const auto& packet : impl_->log) {
        if (packet.command == command) {
            matching.push_back(packet);
        }
    }
    return matching;
}

std::optional<NvRecordingServer::ReceivedPacket>
NvRecordingServer::waitForPacket(uint32_t command, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    std::optional<ReceivedPacket> found;
    impl_->changed.wait_for(lock, timeout, [&] {
        for (const auto& packet : impl_->log) {
            if (packet.command == command) {
                found = packet;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool NvRecordingServer::waitForPacketCount(uint32_t command, size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        size_t seen = 0;
        for (const auto& packet : impl_->log) {
            seen += packet.command == command ? 1 : 0;
        }
        return seen >= count;
    });
}

int NvRecordingServer::acceptedCount(Channel channel) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->accepted[static_cast<int>(channel)];
}

int NvRecordingServer::closedCount(Channel channel) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->closed[static_cast<int>(channel)];
}

bool NvRecordingServer::waitForAccepted(Channel channel, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->accepted[static_cast<int>(channel)] >= count; });
}

bool NvRecordingServer::waitForClosed(Channel channel, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->closed[static_cast<int>(channel)] >= count; });
}

std::vector<uint32_t> NvRecordingServer::registrationNumbers() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->registrations;
}

std::vector<uint8_t> NvRecordingServer::packetBytes(TNVPacket& packet)
{
    packet.finish();
    const auto* data = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    return std::vector<uint8_t>(data, data + packet.stream()->size());
}

std::vector<uint8_t> NvRecordingServer::payloadBytes(const vms_common::network::nv::Payload& payload)
{
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(payload, packet);
    return packetBytes(packet);
}

std::vector<uint8_t> NvRecordingServer::commandBytes(uint32_t command)
{
    TNVPacket packet(command);
    return packetBytes(packet);
}

std::vector<uint8_t> NvRecordingServer::noticeBytes(uint32_t command, const std::string& text)
{
    TNVPacket packet(command);
    addText(packet, 0x4011000F, text);
    return packetBytes(packet);
}

bool NvRecordingServer::isOldVersion(const std::string& version)
{
    int major = 0;
    int minor = 0;
    std::sscanf(version.c_str(), "%d.%d", &major, &minor);
    return major < 2 || (major == 2 && minor < 6);
}

}  // namespace vexor::test
