// Blocking stream-socket clients: plain TCP, a client whose kind (TCP or local socket) is chosen at run
// time, and a local-socket-only client. TLS is in socket_ssl_client.h.
//
//   GenericSocketClient client;                 // TCP
//   client.setHost("127.0.0.1");
//   client.setPort(51410);
//   client.setErrorHandler([](int code, const std::string& text) { ... });   // 10061 "Connection refused"
//   client.connect();                           // at most connectTimeout (3000 ms) after the attempt starts
//   if (client.isConnected()) {
//       int n = client.receive(buffer, sizeof(buffer));   // > 0 bytes, 0 nothing yet (timedOut()), -1 closed
//   }
//
// Failures are never thrown: each is reported once with its Windows Sockets code (errorHandler and, while
// verbose, a debug line "%s %s failed, network error %d (%s)"), closes the connection and leaves the
// client idle; only would-block (10035) and interrupted (10004) count as transient and close nothing.
//
// One thread drives a client; close() and the destructor may come from any thread. The handlers run on
// the thread of the operation that triggers them. Writes never raise SIGPIPE. interruptReceive() may come
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::network {

class ISocketConnector;

class RyxTcpClientInterface {
public:
    virtual ~RyxTcpClientInterface() = default;
    virtual void connect() = 0;
    virtual void close() = 0;
    // Bytes received, 0 (nothing within the receive time-out, or a transient error) or -1 (closed).
    virtual int receive(void* buffer, int size) = 0;
    // Bytes written by one system call (possibly fewer than length), 0 or -1.
    virtual int send(const void* data, int length) = 0;
    virtual bool isConnected() const = 0;
    virtual std::string host() const = 0;
    virtual void setHost(const std::string& host) = 0;
    virtual uint16_t port() const = 0;
    virtual void setPort(uint16_t port) = 0;
    virtual void setReceiveTimeout(int milliseconds) = 0;
    virtual bool timedOut() const = 0;
    virtual bool verbose() const = 0;
    virtual void setVerbose(bool verbose) = 0;
    virtual void setConnectTimeout(int milliseconds) = 0;
    virtual int setSendBufferSize(int bytes) = 0;
    virtual int setReceiveBufferSize(int bytes) = 0;
    virtual void updateName() = 0;
    virtual int receiveTimeout() const = 0;
    virtual void setKeepAlive(bool on) = 0;
};

using SocketConnectionHandler = std::function<void(bool connected)>;
using SocketErrorHandler = std::function<void(int code, const std::string& text)>;

class StreamSocketClient : public RyxTcpClientInterface {
public:
    StreamSocketClient();
    // Adopts a connected socket: Nagle off, connected set.
    explicit StreamSocketClient(int connectedSocket);
    ~StreamSocketClient() override;
    StreamSocketClient(const StreamSocketClient&) = delete;
    StreamSocketClient& operator=(const StreamSocketClient&) = delete;

    void connect() override {}
    void close() override;
    int receive(void* buffer, int size) override;
    int send(const void* data, int length) override;
    bool isConnected() const override { return connected_.load(); }
    std::string host() const override;
    void setHost(const std::string& host) override;
    uint16_t port() const override;
    void setPort(uint16_t port) override;
    void setReceiveTimeout(int milliseconds) override { receiveTimeout_.store(milliseconds); }
    bool timedOut() const override { return timedOut_.load(); }
    bool verbose() const override { return verbose_.load(); }
    void setVerbose(bool verbose) override { verbose_.store(verbose); }
    void setConnectTimeout(int milliseconds) override { connectTimeout_.store(milliseconds); }
    int setSendBufferSize(int bytes) override;
    int setReceiveBufferSize(int bytes) override;
    void updateName() override {}
    int receiveTimeout() const override { return receiveTimeout_.load(); }
    void setKeepAlive(bool) override {}

    // Set before connecting.
    void setConnectionHandler(SocketConnectionHandler handler) { connectionHandler_ = std::move(handler); }
    void setErrorHandler(SocketErrorHandler handler) { errorHandler_ = std::move(handler); }

    int socketHandle() const;
    // Ends a receive() that waits for data, or the next one when none waits, at once with 0 (nothing
    // yet), so that its thread can turn to other work; from any thread. Several calls before that receive
    // end it once.
    void interruptReceive();
    int lastError() const { return lastError_.load(); }
    // The local port of the open socket; 0 without one.
    uint16_t localPort() const;
    // The log prefix, "StreamSocketClient host:port" or "StreamSocketClient path".
    std::string name() const;

protected:
    // The open socket's descriptor held for one operation. close() from another thread shuts the socket
    // down at once, which ends a wait on it, but the descriptor itself is closed when the last holder lets
    // it go: otherwise its number could pass to a socket opened meanwhile by another thread, and the
    // operation would send to or read from that connection. fd() is -1 when no socket was open.
    class HandleUse {
    public:
        explicit HandleUse(const StreamSocketClient& client);
        ~HandleUse();
        HandleUse(const HandleUse&) = delete;
        HandleUse& operator=(const HandleUse&) = delete;
        int fd() const { return fd_; }

    private:
        const StreamSocketClient& client_;
        int fd_;
    };

    // The shared connect sequence over the connecter of the subclass.
    void connectWith(ISocketConnector& connector);
    void setName(std::string name);
    // Takes the current errno as the failure of the operation: true for a transient code (nothing
    // closed); otherwise logs, tells the error handler, closes and returns false.
    bool reportError(const char* operation);
    // The same for a known code.
    bool reportCode(const char* operation, int code);
    // Polls for readable data within the receive time-out: 1 readable; 0 nothing (timedOut set) or a
    // transient failure; -1 a reported failure (closed).
    int waitReadable(int fd);
    // Sets SO_KEEPALIVE on the open socket; a failure is reported as "setKeepAlive".
    void applyKeepAlive(bool on);
    // Marks the client connected and tells the handler.
    void markConnected();
    // Shut down and close the handle; no lock, no log, no handler.
    void closeHandle();

    std::atomic<int> lastError_{0};
    int socket_ = -1;  // Guarded by socketLock_.
    mutable std::mutex socketLock_;
    // Guarded by socketLock_: the operations holding a descriptor, and the descriptors closed while held.
    mutable int handleUses_ = 0;
    mutable std::vector<int> heldClosedHandles_;
    std::atomic<int> connectTimeout_{3000};
    std::atomic<bool> connected_{false};
    SocketConnectionHandler connectionHandler_;
    SocketErrorHandler errorHandler_;
    std::atomic<bool> verbose_{true};
    std::atomic<int> receiveTimeout_{50};
    std::atomic<bool> timedOut_{false};

private:
    // The eventfd interruptReceive() signals; -1 when none could be made (receives then wait their
    // time-out out).
    int wakeFd_ = -1;
    int setBufferSize(int option, int bytes);
    void closeHandleLocked();

    // Guarded by configLock_: written by the driving thread, read by log lines of any thread.
    mutable std::mutex configLock_;
    std::string host_;
    uint16_t port_ = 0;
    std::string name_;
};

class TRyxTcpClient : public StreamSocketClient {
public:
    void connect() override;
    void updateName() override;
    void setKeepAlive(bool on) override { applyKeepAlive(on); }
};

class UnixSocketClient : public StreamSocketClient {
public:
    void connect() override;
    void updateName() override;
};

class GenericSocketClient : public StreamSocketClient {
public:
    enum Kind : int32_t { LocalSocket = 0, Tcp = 1 };

    GenericSocketClient() = default;
    void connect() override;
    void updateName() override;
    void setKeepAlive(bool on) override;
    void setKind(int32_t kind);
    int32_t kind() const { return kind_.load(); }

private:
    std::atomic<int32_t> kind_{Tcp};
};

// Keeps the process ready for socket use while it lives. On Linux there is nothing to start; the guard
// makes sure a peer that goes away cannot kill the process with SIGPIPE.
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(WinsockSession&& other) noexcept;
    WinsockSession& operator=(WinsockSession&& other) noexcept;
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace vms_common::network
