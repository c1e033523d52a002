// The NVPacket listening server of the client's command API: accepts TLS connections on a TCP port of
// all IPv4 interfaces and, when given a path, on a local socket; keeps one TBeastTcpClient per accepted
// connection and reports each new connection (which the owner may refuse), each packet and each end of a
// connection.
//
//   TKovaTcpServer server(listenPort);
//   server.connectionCallback = [](TBeastTcpClient* client, bool connected) { return true; };
//   server.packetCallback = [](TBeastTcpClient* client, TNVPacket* packet) { ... worker thread ... };
//   if (!server.Init(certificateFolder, localSocketPath)) { ... no certificate or key, or port 0 ... }
//   server.SendPacket(-1, &notice);      // to every connected client
//   server.Stop();                       // before the owner goes; never on one of the pool's threads
//
// Every accepted connection is TLS 1.2 (the command API's peers speak nothing else) with an NVPacket
// parser, named "Monitor <n>(<address>)" after a process-wide count per socket kind. Its session may queue
// at most kClientWriteQueueLimit blocks and kClientWriteQueueBytes bytes, so a peer that stops reading cannot
// grow memory without end; a write beyond that is dropped unless forced, and a connection whose queue stays
// full for kClientWriteStall is closed (one log line). A connection the owner refuses is kept 1000 ms (on a timer,
// no thread waits) and then closed and deleted. Connections are deleted on the pool once their teardown
// has run; no pool thread ever waits for another.
//
// The port listens on every interface, so what a peer can hold before it has shown anything is bounded: a
// connection's worker thread starts with its first bytes, after the TLS handshake; at most
// setConnectionLimits' count of connections are open from one source address (local-socket peers count
// as one source) and in total. A connection beyond either limit is closed at once, before the owner hears
// of it; reaching a limit is logged once. The owner's admission filter may refuse a source address before
// anything else is done for its connection (the connection is closed at once, nothing logged here).
//
// A server that requires authentication (the command API) admits strangers on terms of their own until
// the owner vouches for a connection with markAuthenticated: a stranger's packets are bounded by a small
// limit, it must authenticate within a deadline or is closed, and it counts against limits of
// unauthenticated connections apart from those of authenticated ones (setConnectionLimits), so that idle
// strangers never take the places of peers that authenticate. When a new connection finds its address's
// (or the server's) strangers at their limit, the oldest stranger of that address (or of the address
// holding the most strangers) is closed to make room: a peer that connects and authenticates gets in
// beside any number of idle ones. Broadcasts (SendPacket with -1) reach authenticated peers only.
//
// Threads: the "TCP Server Thread" pool runs accepts, session reads and writes, teardowns and deletions;
// each connection's worker thread runs packetCallback. connectionCallback(client, true) runs on the
// accepting thread before the connection starts and before the client is listed; (client, false) on the
// thread of the connection's teardown, always after (client, true), and no packet of that client arrives
// after it. SendPacket, SendPacketTo and removeClient may be
// called from any thread; Init and Stop from the owner's thread.
#pragma once

#include "common/base/guarded/guarded_object.h"
#include "common/network/server/server_tcp_client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {

class TNVPacket;

class TKovaTcpServer {
public:
    static constexpr std::size_t kClientWriteQueueLimit = 1024;
    static constexpr std::size_t kClientWriteQueueBytes = 16u * 1024u * 1024u;
    static constexpr std::chrono::milliseconds kClientWriteStall{10000};
    static constexpr std::chrono::milliseconds kRefusalDelay{1000};
    static constexpr std::size_t kConnectionsPerAddress = 32;
    static constexpr std::size_t kConnections = 256;

    // Builds the pool (threadCount threads; 0 means twice the hardware threads), the TLS 1.2 context
    // and the listener. Nothing listens yet; port 0 disables listening.
    explicit TKovaTcpServer(const int& port, uint32_t threadCount = 0);
    // Stop() first.
    ~TKovaTcpServer();

    TKovaTcpServer(const TKovaTcpServer&) = delete;
    TKovaTcpServer& operator=(const TKovaTcpServer&) = delete;

    // The terms of strangers on a server that requires authentication.
    struct AuthenticationRules {
        // A connection not authenticated by then is closed.
        std::chrono::milliseconds deadline{10000};
        // The largest packet, length word included, before and after authentication.
        uint32_t packetLimitBefore = 8 * 1024;
        uint32_t packetLimitAfter = 64u * 1024u * 1024u;
        // The most unauthenticated connections at once from one source address and in total.
        std::size_t strangersPerAddress = kConnectionsPerAddress;
        std::size_t strangers = kConnections;
        // An authenticated connection that sent no packet for this long (while no packet of its own is being
        // handled) is closed; zero: never.
        std::chrono::milliseconds idleTimeout{0};
    };

    // The most connections open at once from one source address and in total (with authentication
    // required: the most authenticated ones); before Init.
    void setConnectionLimits(std::size_t perAddress, std::size_t total);
    // The write-queue limit in bytes of every connection, and how long its queue may stay full; before Init.
    void setWriteQueueBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout);
    // From now on connections start unauthenticated under the rules; before Init.
    void requireAuthentication(const AuthenticationRules& rules);
    // The connection counts as authenticated from now on: its packet limit becomes packetLimitAfter and
    // its deadline is off. False, and nothing changed, when the server requires no authentication, the
    // client is not listed or already counts, or the authenticated limits of its address or in total are
    // reached (logged once per limit; the owner closes the connection). Any thread; from packetCallback the
    // new limit holds from the next packet on.
    bool markAuthenticated(TBeastTcpClient* client);

    // Loads "fullchain.crt" and "private.key" from the folder, then listens on "0.0.0.0":port and, with a
    // non-empty path, on that local socket. False, listening nowhere, for port 0, after Stop, and when the
    // certificate chain or the key cannot be loaded (logged). A port or path that cannot be bound yet is
    // logged and retried every 3 s; Init is then true.
    bool Init(const std::string& certificateFolder, const std::string& localSocketPath);
    // True once the TCP socket listens: Init opens it on the pool and may return before it does, so a
    // peer that connects at once can still be refused.
    bool isListening() const;
    // Stops listening, deletes every connection on the pool and joins the pool. A second call does
    // nothing; the server cannot listen again afterwards.
    void Stop();

    // Takes the client out of the list and deletes it on the pool once its teardown has run. A client
    // that is not listed changes nothing.
    void removeClient(TBeastTcpClient* client);

    // Finishes the packet and queues its bytes on the client's session. False when the session is gone.
    static bool SendPacketTo(TBeastTcpClient* client, TNVPacket* packet);
    // Sends the packet to the first listed client with the id, or to every listed client, oldest first,
    // for the id -1 (with authentication required: every authenticated one). The packet may be destroyed
    // as soon as the call returns.
    void SendPacket(int clientId, TNVPacket* packet);

    // Set by the owner before Init.
    std::function<bool(TBeastTcpClient*, bool)> connectionCallback;
    std::function<void(TBeastTcpClient*, TNVPacket*)> packetCallback;
    // Asked first for every accepted connection, with its source address ("local socket" for local
    // peers), on the accepting thread: false closes it at once. Empty: every source is admitted.
    std::function<bool(const std::string& source)> admissionFilter;
    // Raw bytes of connections without a parser; every connection of this server has one.
    std::function<void(const char*, int)> dataCallback;

private:
    struct Private;
    struct Accept;
    struct Admission;
    struct Ticket;

    // The accepted connections the owner kept, oldest first.
    ProtectedObject<std::vector<std::unique_ptr<TBeastTcpClient>>> clients_;
    const int port_;
    std::unique_ptr<Private> d_;
};

}  // namespace vms_common::network
