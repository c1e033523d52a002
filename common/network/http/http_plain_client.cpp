#include "common/network/http/http_plain_client.h"

#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/network/sockets/socket_clients.h"
#include "common/network/sockets/socket_ssl_client.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;

// What a kept-open connection may still deliver of an old reply before the next request; beyond it the
// connection is opened afresh.
constexpr int kPlainClientMaxDrain = 1 << 20;

bool plainClientStartsWith(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() &&
           kova::sameText(std::string(line.substr(0, prefix.size())), std::string(prefix));
}

}  // namespace

THttpClient::THttpClient(bool tls, RyxTcpClientInterface* socket)
    : socket_(socket), tls_(tls), receiveBuffer_(new char[kReceiveBufferSize]),
      headerBuffer_(new char[kHeaderBufferSize])
{
    if (socket_ != nullptr) {
        externalSocket_ = true;
    } else if (tls_) {
        socket_ = new TRyxSslClient();
    } else {
        socket_ = new TRyxTcpClient();
    }
    socket_->setPort(static_cast<uint16_t>(port_));
}

THttpClient::~THttpClient()
{
    if (!externalSocket_) {
        socket_->close();
        delete socket_;
    }
    crypto::wipe(password_);
    crypto::wipe(authorization_);
    crypto::wipe(basicAuthorization_);
    crypto::wipe(bearerToken_);
}

void THttpClient::setPort(uint16_t port)
{
    port_ = port;
    socket_->setPort(port);
}

void THttpClient::setReceiveTimeout(int milliseconds)
{
    receiveTimeout_ = milliseconds;
    socket_->setReceiveTimeout(milliseconds);
}

void THttpClient::setUserName(const std::string& userName)
{
    userName_ = userName;
    buildBasicAuthorization();
}

void THttpClient::setPassword(const std::string& password)
{
    crypto::wipe(password_);
    password_ = password;
    buildBasicAuthorization();
}

void THttpClient::setConnection(const std::string& host, const std::string& userName, const std::string& password,
                                uint16_t port)
{
    host_ = host;
    setUserName(userName);
    setPassword(password);
    setPort(port);
}

std::string THttpClient::basicLine(const std::string& userName, const std::string& password) const
{
    std::string pair = userName + ":" + password;
    std::string line = "Authorization: Basic " + vms_common::core::base64Encode(pair) + "\r\n";
    crypto::wipe(pair);
    return line;
}

std::string THttpClient::preemptiveLine() const
{
    if (!bearerToken_.empty()) {
        return "Authorization: Bearer " + bearerToken_ + "\r\n";
    }
    return basicAuthorization_;
}

void THttpClient::buildBasicAuthorization()
{
    crypto::wipe(basicAuthorization_);
    basicAuthorization_ = basicLine(userName_, password_);
    if (tls_) {
        crypto::wipe(authorization_);
        authorization_ = preemptiveLine();
    }
}

void THttpClient::setBasicAuthorization(const std::string& userName, const std::string& password)
{
    crypto::wipe(basicAuthorization_);
    basicAuthorization_ = basicLine(userName, password);
    if (tls_) {
        crypto::wipe(authorization_);
        authorization_ = preemptiveLine();
    }
}

void THttpClient::setBearerToken(const std::string& token)
{
    crypto::wipe(bearerToken_);
    bearerToken_ = token;
    if (tls_) {
        crypto::wipe(authorization_);
        authorization_ = preemptiveLine();
    }
}

void THttpClient::setVerbose(bool verbose)
{
    socket_->setVerbose(verbose);
}

bool THttpClient::isConnected() const
{
    return socket_->isConnected();
}

void THttpClient::close()
{
    socket_->close();
}

void THttpClient::prepareCredentials()
{
    digest_.clear();
    crypto::wipe(basicAuthorization_);
    basicAuthorization_ = basicLine(userName_, password_);
    // Over plain TCP a password or token goes only in answer to a challenge.
    crypto::wipe(authorization_);
    authorization_ = tls_ ? preemptiveLine() : std::string();
}

bool THttpClient::answerChallenge(const std::string& method, const std::string& target)
{
    if (!bearerToken_.empty()) {
        // The token is the only credential: over TLS it went with the refused request already.
        if (tls_) {
            return false;
        }
        authorization_ = preemptiveLine();
        return true;
    }
    if (tls_ || digestOffered_) {
        digest_.uri = target;
        digest_.method = method;
        digest_.userName = userName_;
        digest_.password = password_;
        authorization_ = digest_.authorizationHeader();
        return true;
    }
    if (basicOffered_) {
        authorization_ = basicAuthorization_;
        return true;
    }
    return false;
}

// ---- Requests ----------------------------------------------------------------------------------------------

int THttpClient::get(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                     const std::string& extraHeaders)
{
    if (!tls_) {
        return challengedRequest("GET", target, output, keepOpen, keepAlive, extraHeaders, nullptr);
    }
    return sendRequest("GET", target, output, keepOpen, keepAlive, extraHeaders, nullptr);
}

int THttpClient::post(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                      const std::string& extraHeaders, TRyxMemoryStream* body)
{
    if (!tls_) {
        return challengedRequest("POST", target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    return sendRequest("POST", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::put(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                     const std::string& extraHeaders, TRyxMemoryStream* body)
{
    if (!tls_) {
        return challengedRequest("PUT", target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    return sendRequest("PUT", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::remove(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                        const std::string& extraHeaders, TRyxMemoryStream* body)
{
    if (!tls_) {
        return challengedRequest("DELETE", target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    return sendRequest("DELETE", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::authenticatedGet(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                                  const std::string& extraHeaders)
{
    return authenticatedRequest("GET", target, output, keepOpen, keepAlive, extraHeaders, nullptr);
}

int THttpClient::authenticatedPost(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                                   const std::string& extraHeaders, TRyxMemoryStream* body)
{
    return authenticatedRequest("POST", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::authenticatedPut(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                                  const std::string& extraHeaders, TRyxMemoryStream* body)
{
    return authenticatedRequest("PUT", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::authenticatedRemove(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                                     const std::string& extraHeaders, TRyxMemoryStream* body)
{
    return authenticatedRequest("DELETE", target, output, keepOpen, keepAlive, extraHeaders, body);
}

int THttpClient::authenticatedRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output,
                                      bool keepOpen, bool keepAlive, const std::string& extraHeaders,
                                      TRyxMemoryStream* body)
{
    prepareCredentials();
    DataCallback saved = std::move(dataCallback_);
    dataCallback_ = nullptr;
    int received = 0;
    try {
        received = sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    } catch (...) {
        dataCallback_ = std::move(saved);
        throw;
    }
    dataCallback_ = std::move(saved);
    if (statusCode_ == 401 && answerChallenge(method, target)) {
        if (output != nullptr) {
            output->setSize(0, false);
        }
        received = sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    return received;
}

int THttpClient::challengedRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output,
                                   bool keepOpen, bool keepAlive, const std::string& extraHeaders,
                                   TRyxMemoryStream* body)
{
    // Unlike the authenticated forms the data callback stays on: a reply that needs no credentials is
    // the only exchange.
    prepareCredentials();
    int received = sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    if (statusCode_ == 401 && answerChallenge(method, target)) {
        if (output != nullptr) {
            output->setSize(0, false);
        }
        received = sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    return received;
}

int THttpClient::request(const std::string& method, const std::string& target, TRyxMemoryStream* output, bool keepOpen,
                         bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body)
{
    prepareCredentials();
    DataCallback saved = dataCallback_;
    int recorded = 0;
    if (saved) {
        // The first exchange stops right after the head chunk: the rest of the body stays on the
        // connection for readUntilClose.
        dataCallback_ = [this, &recorded](const char*, int length) {
            recorded = length;
            reading_ = false;
        };
    }
    int received = 0;
    try {
        received = sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    } catch (...) {
        dataCallback_ = std::move(saved);
        throw;
    }
    dataCallback_ = std::move(saved);
    if (statusCode_ == 401 && answerChallenge(method, target)) {
        if (output != nullptr) {
            output->setSize(0, false);
        }
        return sendRequest(method, target, output, keepOpen, keepAlive, extraHeaders, body);
    }
    if (recorded > 0 && dataCallback_) {
        dataCallback_(headerBuffer_.get(), recorded);
    }
    return received;
}

int THttpClient::sendRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output,
                             bool keepOpen, bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body)
{
    if (socket_->host() != host_) {
        socket_->close();
    }
    socket_->setHost(host_);
    socket_->setPort(static_cast<uint16_t>(port_));
    replyHeaders_.clear();
    statusCode_ = 0;
    contentType_.clear();
    digestOffered_ = false;
    basicOffered_ = false;
    bodyRefused_ = false;

    std::string head =
        kova::format("%s %s HTTP/%s\r\nHost: %s\r\nAccept: %s\r\nUser-Agent: %s\r\n", method.c_str(), target.c_str(),
                     httpVersion_.c_str(), host_.c_str(), accept_.c_str(), userAgent_.c_str());
    head += authorization_;
    if (keepAlive) {
        head += "Connection: Keep-Alive\r\n";
    }
    head += extraHeaders;
    head += "\r\n";

    if (socket_->isConnected()) {
        // What is left of an earlier reply must not be read as this one's.
        const int previousTimeout = socket_->receiveTimeout();
        socket_->setReceiveTimeout(0);
        int drained = 0;
        int n = 0;
        while ((n = socket_->receive(receiveBuffer_.get(), kReceiveBufferSize)) > 0) {
            drained += n;
            if (drained > kPlainClientMaxDrain) {
                socket_->close();
                break;
            }
        }
        socket_->setReceiveTimeout(previousTimeout);
        if (!socket_->isConnected()) {
            socket_->connect();
        }
    } else {
        socket_->connect();
    }
    if (!socket_->isConnected() && socket_->verbose()) {
        Logger::instance().debugf("Could not establish HTTP connection to host %s:%d", socket_->host().c_str(),
                                  static_cast<int>(socket_->port()));
    }

    reading_ = true;
    std::string bytes = std::move(head);
    if (body != nullptr && body->size() > 0) {
        bytes.append(body->memory(), static_cast<std::size_t>(body->size()));
    }

    // A send may take only part of the bytes; the rest follows until all are out.
    bool sent = socket_->isConnected();
    for (std::size_t done = 0; sent && done < bytes.size();) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
        const int n = socket_->send(bytes.data() + done, chunk);
        if (n <= 0) {
            sent = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    crypto::wipe(bytes);
    if (!sent) {
        if (socket_->verbose()) {
            Logger::instance().debugf("Failed to send HTTP request to %s:%d", socket_->host().c_str(),
                                      static_cast<int>(socket_->port()));
        }
        socket_->close();
        return 0;
    }

    int received = 0;
    int64_t contentLength = -1;
    int filled = 0;
    bool complete = false;
    const auto headDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(receiveTimeout_);
    while (filled < kHeaderBufferSize) {
        const int n = socket_->receive(headerBuffer_.get() + filled, kHeaderBufferSize - filled);
        if (n == 0 && receiveTimeout_ > 0 && socket_->isConnected() &&
            std::chrono::steady_clock::now() < headDeadline) {
            // A TLS record without reply bytes (a TLS 1.3 session ticket) or a partial record reads as 0
            // before the time-out: the reply is still to come.
            continue;
        }
        if (n < 1) {
            break;
        }
        filled += n;
        if (parseReply(filled, contentLength, output, received)) {
            complete = true;
            break;
        }
    }

    if (complete) {
        if (dataCallback_) {
            dataCallback_(headerBuffer_.get(), filled);
        }
        if (bodyRefused_) {
            Logger::instance().debugf("HTTP reply from %s refused: body of %lld bytes", host_.c_str(),
                                      static_cast<long long>(contentLength));
        } else if (statusCode_ != 204 && reading_) {
            if (socket_->isConnected() && contentLength >= 0 && received < contentLength) {
                readBody(output, contentLength, received);
            } else if (socket_->isConnected() && contentLength == -1) {
                readUntilCloseInto(output, received);
            }
        }
    }

    if (bodyRefused_) {
        // The rest of the refused body is still on the connection; the reply counts as not received.
        socket_->close();
        statusCode_ = 0;
        return received;
    }
    if (!keepOpen || (connectionClose_ && contentType_.find("multipart") == std::string::npos)) {
        socket_->close();
    }
    return received;
}

bool THttpClient::parseReply(int filled, int64_t& contentLength, TRyxMemoryStream* output, int& received)
{
    connectionClose_ = false;
    contentLength = -1;
    if (filled < 4) {
        return false;
    }
    char* buffer = headerBuffer_.get();
    int lineStart = 0;
    int headEnd = -1;
    for (int i = 0; i + 3 < filled; ++i) {
        if ((buffer[i] != '\r' && buffer[i] != '\n') || buffer[i + 1] != '\n') {
            continue;
        }
        const bool crlf = buffer[i] == '\r';
        if (i >= lineStart) {
            const std::string_view line(buffer + lineStart, static_cast<std::size_t>(i - lineStart));
            if (plainClientStartsWith(line, "HTTP")) {
                const unsigned code = line.size() > 9 ? kova::strToUIntDef(std::string(line.substr(9, 3)), 0) : 0;
                statusCode_ = code <= 999 ? static_cast<int>(code) : 0;
            } else if (plainClientStartsWith(line, "WWW-Authenticate: Digest ")) {
                digest_.setChallenge(std::string(line.substr(25)));
                digestOffered_ = true;
            } else if (plainClientStartsWith(line, "WWW-Authenticate: Basic")) {
                basicOffered_ = true;
            } else if (plainClientStartsWith(line, "Content-Length:")) {
                const unsigned value = kova::strToUIntDef(kova::trim(std::string(line.substr(15))), 0xFFFFFFFFu);
                // Negative texts and values past the signed range are no length.
                contentLength = value > static_cast<unsigned>(INT_MAX) ? -1 : static_cast<int64_t>(value);
            } else if (plainClientStartsWith(line, "Content-Type: ")) {
                contentType_ = std::string(line.substr(14));
            } else if (plainClientStartsWith(line, "Connection: close")) {
                connectionClose_ = true;
            }
        }
        if (buffer[i + 2] == '\r' && buffer[i + 3] == '\n') {
            headEnd = i + 4;
            replyHeaders_.assign(buffer, static_cast<std::size_t>(i) + 2);
            break;
        }
        if (!crlf) {
            headEnd = i + 2;
            replyHeaders_.assign(buffer, static_cast<std::size_t>(i) + 2);
            replyHeaders_[static_cast<std::size_t>(i)] = '\r';
            break;
        }
        lineStart = i + 2;
    }
    if (headEnd < 0) {
        return false;
    }

    const int bodyBytes = filled - headEnd;
    if (output == nullptr) {
        received = bodyBytes;
    } else if (contentLength < 0) {
        output->setSize(0, false);
        output->seek(0);
        output->write(buffer + headEnd, bodyBytes);
        received = bodyBytes;
    } else if (contentLength > kMaxBodySize) {
        // Checked before the stream is sized: the reply is not read.
        bodyRefused_ = true;
        received = 0;
    } else {
        output->setSize(static_cast<uint64_t>(contentLength), true);
        output->seek(0);
        const int n = static_cast<int>(std::min<int64_t>(bodyBytes, contentLength));
        output->write(buffer + headEnd, n);
        received = n;
    }
    return true;
}

void THttpClient::readBody(TRyxMemoryStream* output, int64_t contentLength, int& received)
{
    reading_ = true;
    while (true) {
        int n = 0;
        if (output != nullptr) {
            const int64_t room = static_cast<int64_t>(output->size()) - received;
            if (room <= 0) {
                break;
            }
            char* target = output->memory() + received;
            n = socket_->receive(target, static_cast<int>(std::min<int64_t>(room, INT_MAX)));
            if (n > 0) {
                output->seek(output->position() + static_cast<uint64_t>(n));
                if (dataCallback_) {
                    dataCallback_(target, n);
                }
            }
        } else {
            // Never past the body: the next reply on a kept-open connection must stay unread.
            const int room = static_cast<int>(std::min<int64_t>(contentLength - received, kReceiveBufferSize));
            n = socket_->receive(receiveBuffer_.get(), room);
            if (n > 0 && dataCallback_) {
                dataCallback_(receiveBuffer_.get(), n);
            }
        }
        if (n < 1) {
            break;
        }
        received += n;
        if (received >= contentLength || !reading_) {
            break;
        }
    }
}

int THttpClient::readUntilClose(TRyxMemoryStream* output)
{
    int received = 0;
    readUntilCloseInto(output, received);
    return received;
}

void THttpClient::readUntilCloseInto(TRyxMemoryStream* output, int& received)
{
    reading_ = true;
    int timeouts = 0;
    int n = 0;
    do {
        n = socket_->receive(receiveBuffer_.get(), kReceiveBufferSize);
        if (n > 0) {
            if (dataCallback_) {
                dataCallback_(receiveBuffer_.get(), n);
            }
            if (output != nullptr) {
                if (static_cast<int64_t>(output->size()) + n > kMaxBodySize) {
                    Logger::instance().debugf("HTTP reply from %s refused: body over %lld bytes", host_.c_str(),
                                              static_cast<long long>(kMaxBodySize));
                    bodyRefused_ = true;
                    socket_->close();
                    reading_ = false;
                    break;
                }
                // The stream's own growth step is small: grow it geometrically so that a long body is
                // not copied again for every piece.
                const uint64_t size = output->size();
                if (output->capacity() < size + static_cast<uint64_t>(n)) {
                    const uint64_t wanted = std::max<uint64_t>(size + static_cast<uint64_t>(n),
                                                               std::max<uint64_t>(output->capacity() * 2, 65536));
                    output->setSize(std::min<uint64_t>(wanted, static_cast<uint64_t>(kMaxBodySize)), true);
                    output->setSize(size, true);
                }
                output->seek(size);
                output->write(receiveBuffer_.get(), n);
            }
            received += n;
        } else if (n == 0) {
            if (receiveTimeout_ == 0) {
                reading_ = false;
            } else if (socket_->timedOut() && ++timeouts >= 5) {
                socket_->close();
                reading_ = false;
            }
        }
    } while (n >= 0 && socket_->isConnected() && reading_);
}

// ---- Addresses ---------------------------------------------------------------------------------------------

bool THttpClient::isValidIpAddress(const std::string& text)
{
    return kova::isValidIpAddress(text);
}

std::string THttpClient::nextIpAddress(std::string& text)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return std::string();
    }
    address.s_addr = htonl(ntohl(address.s_addr) + 1);
    char buffer[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, buffer, sizeof(buffer)) == nullptr) {
        return std::string();
    }
    text = buffer;
    return text;
}

}  // namespace vms_common::network
