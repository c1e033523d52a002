#include "common/network/sockets/socket_ssl_client.h"

#include "common/network/sockets/details/socket_poll.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/logger/logger.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;

int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for what a TLS call that would block asks for; false at the deadline or on a socket failure.
bool waitForTls(int fd, int sslError, std::chrono::steady_clock::time_point deadline)
{
    short revents = 0;
    const short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    return details::pollSocket(fd, events, millisecondsLeft(deadline), revents) > 0 && (revents & events) != 0;
}

// A TLS 1.3 server sends its session tickets after the handshake, when the client has just written its
// Finished, and a client that answers what it reads soon after reading it is taken for an interactive one:
// the kernel then holds back its acknowledgements (40 ms and more) to send them with the next answer. A
// server or TLS front that leaves Nagle's algorithm on holds its next message (the greeting, the next
// picture) until the acknowledgement comes. Asked after each read, the kernel acknowledges at once.
void acknowledgeAtOnce(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
}

}  // namespace

TRyxSslClient::TRyxSslClient()
{
    setKind(Tcp);
}

TRyxSslClient::~TRyxSslClient()
{
    TRyxSslClient::close();
    std::lock_guard<std::mutex> writer(writeLock_);
    dropKept();
}

void TRyxSslClient::connect()
{
    GenericSocketClient::connect();
    if (!isConnected()) {
        return;
    }
    if (!handshake()) {
        close();
    }
}

bool TRyxSslClient::handshake()
{
    const HandleUse use(*this);
    const int fd = use.fd();
    const std::string serverName = host();
    std::string error;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* session = nullptr;
    const auto fail = [&](const std::string& why) {
        Logger::instance().errorf("%s TLS handshake failed: %s", name().c_str(), why.c_str());
        if (session != nullptr) {
            SSL_free(session);
        }
        if (context != nullptr) {
            SSL_CTX_free(context);
        }
        return false;
    };
    if (context == nullptr) {
        return fail("cannot create a TLS context");
    }
    if (!tls::configureClientContext(context, error)) {
        return fail(error);
    }
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    session = SSL_new(context);
    if (session == nullptr || SSL_set_fd(session, fd) != 1) {
        return fail("cannot create a TLS session");
    }
    // One read takes in as much as the socket holds, not a record's header and then its body.
    SSL_set_read_ahead(session, 1);
    SSL_set_default_read_buffer_len(session, kReadAheadBytes);
    // Over a local socket there is no name to check; the peer's user was checked when connecting.
    if (kind() == Tcp && !tls::configureClientSession(session, serverName, error)) {
        return fail(error);
    }
    if (!details::setSocketBlocking(fd, false)) {
        return fail("cannot switch the socket to non-blocking mode");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeout_.load());
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(session);
        if (rc == 1) {
            break;
        }
        const int sslError = SSL_get_error(session, rc);
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            return fail(tls::handshakeFailureText(session));
        }
        if (!waitForTls(fd, sslError, deadline)) {
            return fail("no answer from the server within " + std::to_string(connectTimeout_.load()) + " ms");
        }
    }
    std::lock_guard<std::mutex> lock(sslLock_);
    context_ = context;
    session_ = session;
    partialRecord_ = false;
    failedAfterData_ = false;
    ++sessionNumber_;
    return true;
}

void TRyxSslClient::close()
{
    {
        std::lock_guard<std::mutex> lock(sslLock_);
        if (session_ != nullptr) {
            ERR_clear_error();
            SSL_shutdown(session_);  // best effort: the socket is non-blocking
            SSL_free(session_);
            session_ = nullptr;
        }
        if (context_ != nullptr) {
            SSL_CTX_free(context_);
            context_ = nullptr;
        }
        ERR_clear_error();
    }
    GenericSocketClient::close();
}

int TRyxSslClient::receive(void* buffer, int size)
{
    timedOut_.store(false);
    // The descriptor the waits below poll stays this connection's until they return.
    const HandleUse use(*this);
    {
        // Kept bytes move on without waiting whenever the connection is read, also when nothing else is
        // sent for a while; a writer busy on another thread sends them itself.
        std::unique_lock<std::mutex> writer(writeLock_, std::try_to_lock);
        if (writer.owns_lock() && keptOffset_ < kept_.size() && flushKept(std::chrono::steady_clock::now()) < 0) {
            return -1;
        }
    }
    int fd = -1;
    bool buffered = false;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(sslLock_);
        if (session_ == nullptr) {
            return -1;
        }
        failed = failedAfterData_;
        fd = SSL_get_fd(session_);
        // Read ahead, TLS may hold whole records the socket no longer shows; part of one waits for the socket.
        buffered = SSL_pending(session_) > 0 || (SSL_has_pending(session_) == 1 && !partialRecord_);
    }
    if (failed) {
        close();
        return -1;
    }
    if (!buffered) {
        const int readable = waitReadable(fd);
        if (readable <= 0) {
            return readable;
        }
    }
    int result = 0;
    int sslError = SSL_ERROR_NONE;
    {
        std::lock_guard<std::mutex> lock(sslLock_);
        if (session_ == nullptr) {
            return -1;
        }
        ERR_clear_error();
        result = SSL_read(session_, buffer, size);
        if (result > 0) {
            partialRecord_ = false;
            // The records that came with the same read follow without another wait.
            auto* bytes = static_cast<char*>(buffer);
            while (result < size && SSL_has_pending(session_) == 1) {
                const int more = SSL_read(session_, bytes + result, size - result);
                if (more <= 0) {
                    // Part of a record waits for the socket; a failure or the peer's close is reported by
                    // the next call, after these bytes.
                    const int error = SSL_get_error(session_, more);
                    partialRecord_ = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
                    failedAfterData_ =
                        error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN;
                    ERR_clear_error();
                    break;
                }
                result += more;
            }
        } else {
            sslError = SSL_get_error(session_, result);
            partialRecord_ = sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE;
            ERR_clear_error();
        }
        if (kind() == Tcp) {
            acknowledgeAtOnce(fd);
        }
        if (result > 0) {
            return result;
        }
    }
    if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
        timedOut_.store(true);  // a partial record: the rest comes with a later call
        return 0;
    }
    if (sslError == SSL_ERROR_SSL || sslError == SSL_ERROR_SYSCALL || sslError == SSL_ERROR_ZERO_RETURN) {
        close();
        return -1;
    }
    return result;
}

void TRyxSslClient::dropKept()
{
    if (!kept_.empty()) {
        OPENSSL_cleanse(kept_.data(), kept_.size());  // may be a login request
    }
    kept_.clear();
    keptOffset_ = 0;
}

int TRyxSslClient::flushKept(std::chrono::steady_clock::time_point deadline)
{
    while (keptOffset_ < kept_.size()) {
        int fd = -1;
        int sslError = SSL_ERROR_NONE;
        {
            std::lock_guard<std::mutex> lock(sslLock_);
            if (session_ == nullptr || keptSession_ != sessionNumber_) {
                // The connection they were meant for is gone; a new one starts clean.
                dropKept();
                return session_ == nullptr ? -1 : 1;
            }
            ERR_clear_error();
            // The same bytes at the same place as the write that asked for a retry (the buffer may move).
            const int result =
                SSL_write(session_, kept_.data() + keptOffset_, static_cast<int>(kept_.size() - keptOffset_));
            if (result > 0) {
                keptOffset_ += static_cast<size_t>(result);
                continue;
            }
            sslError = SSL_get_error(session_, result);
            fd = SSL_get_fd(session_);
            ERR_clear_error();
        }
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            dropKept();
            close();
            return -1;
        }
        if (!waitForTls(fd, sslError, deadline)) {
            return 0;
        }
    }
    dropKept();
    return 1;
}

int TRyxSslClient::send(const void* data, int length)
{
    std::lock_guard<std::mutex> writer(writeLock_);
    const HandleUse use(*this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    const int flushed = flushKept(deadline);
    if (flushed <= 0) {
        return flushed;
    }
    if (length <= 0) {
        return 0;
    }
    for (;;) {
        int fd = -1;
        int sslError = SSL_ERROR_NONE;
        uint64_t session = 0;
        {
            std::lock_guard<std::mutex> lock(sslLock_);
            if (session_ == nullptr) {
                return -1;
            }
            ERR_clear_error();
            const int result = SSL_write(session_, data, length);
            if (result > 0) {
                return result;
            }
            sslError = SSL_get_error(session_, result);
            fd = SSL_get_fd(session_);
            session = sessionNumber_;
            ERR_clear_error();
        }
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            close();
            return -1;
        }
        if (!waitForTls(fd, sslError, deadline)) {
            // TLS holds these bytes in a record that must be repeated before anything else goes out: they
            // are kept, count as written, and lead the next write.
            const auto* bytes = static_cast<const char*>(data);
            kept_.assign(bytes, bytes + length);
            keptOffset_ = 0;
            keptSession_ = session;
            return length;
        }
    }
}

}  // namespace vms_common::network
