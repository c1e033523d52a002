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
// TLS session.
#pragma once

#include "common/network/sockets/socket_clients.h"

#include <mutex>

struct ssl_ctx_st;
struct ssl_st;

namespace vms_common::network {

class TRyxSslClient : public GenericSocketClient {
public:
    TRyxSslClient();
    ~TRyxSslClient() override;

    void connect() override;
    void close() override;
    // Data already decrypted counts as readable. A TLS failure or the peer's close closes and gives -1.
    int receive(void* buffer, int size) override;
    // One TLS write (possibly partial); 0 when the socket stayed unwritable for 1000 ms, -1 on failure.
    int send(const void* data, int length) override;

private:
    bool handshake();

    std::mutex sslLock_;
    // Guarded by sslLock_; present only while connected.
    ssl_ctx_st* context_ = nullptr;
    ssl_st* session_ = nullptr;
};

}  // namespace vms_common::network
