// A TCP client that speaks TLS (1.2 or newer) once the TCP connection stands. The server's certificate
// is verified against the trust of tls_trust.h and its name against the host; a refused certificate or
// any other failed handshake is logged as an error and closes the connection.
//
//   TRyxSslClient client;
//   client.setHost("localhost");
//   client.setPort(51410);
//   client.connect();   // connectionHandler(true) when TCP stands; (false) again when the handshake fails
//
// The socket stays non-blocking, so neither the handshake (bounded by the connect time-out) nor a read
// or write waits longer than its time-out. Reads and writes of several threads are serialised on the
// TLS session. A read takes in whatever the socket holds, up to kReadAheadBytes, in one system call, and a
// receive hands on every whole record that came with it, up to the caller's size: a stream of pictures
// costs a wait and a read for each burst, not for each record. After each receive the kernel is asked to
// acknowledge at once, so that a server that leaves Nagle's algorithm on does not hold its next message
// for a held-back acknowledgement.
//
// A TLS write that cannot finish in time has already put its bytes into a record, and TLS demands that
// exactly that write is repeated before any other. So such bytes are never reported as unsent: send()
// keeps a copy, reports them written, and sends them out first, at the next send() or, without waiting,
// at the next receive(). Only when they still cannot go out does send() answer 0 for the new bytes.
#pragma once

#include "common/network/sockets/socket_clients.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace vms_common::network {

class TRyxSslClient : public GenericSocketClient {
public:
    // What one read from the socket takes at most (the size of TLS's receive buffer).
    static constexpr size_t kReadAheadBytes = 128 * 1024;

    TRyxSslClient();
    ~TRyxSslClient() override;

    void connect() override;
    void close() override;
    // Data already decrypted, and a whole record already read from the socket, count as readable. A TLS
    // failure or the peer's close closes and gives -1 (after the bytes that came before it).
    int receive(void* buffer, int size) override;
    // Bytes taken by TLS (possibly fewer than length, or all of them kept to be repeated); 0 when the bytes
    // kept from an earlier call could not go out within 1000 ms, so none of these were taken; -1 on failure.
    int send(const void* data, int length) override;

private:
    bool handshake();
    // Writes the kept bytes of the current session until the deadline: 1 when none are left, 0 when some
    // still wait, -1 when the connection failed (closed). Caller holds writeLock_.
    int flushKept(std::chrono::steady_clock::time_point deadline);
    void dropKept();

    // One write at a time, so that kept bytes always go out before anything written after them.
    std::mutex writeLock_;
    // Guarded by writeLock_: bytes already reported written that TLS still has to send, from keptOffset_
    // on, and the session they belong to.
    std::string kept_;
    size_t keptOffset_ = 0;
    uint64_t keptSession_ = 0;

    std::mutex sslLock_;
    // Guarded by sslLock_; present only while connected. sessionNumber_ counts handshakes.
    ssl_ctx_st* context_ = nullptr;
    ssl_st* session_ = nullptr;
    uint64_t sessionNumber_ = 0;
    // Guarded by sslLock_: the last read found only part of a record (or TLS must write first); what TLS
    // holds is not readable on its own, and the next receive waits for the socket.
    bool partialRecord_ = false;
    // Guarded by sslLock_: a read after the bytes a receive handed on failed or met the peer's close; the
    // next receive reports it.
    bool failedAfterData_ = false;
};

}  // namespace vms_common::network
