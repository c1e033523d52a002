// One REST call and its reply, and the client interface that runs it.
//
//   Request request(UrlBuilder().setScheme("https").setHost(host).setPort(443).setPath("/api/items").str());
//   request.method = Request::Post;
//   request.setContentType("application/json");
//   request.setBody(json.dump());
//   Response response;
//   if (client.execute(request, response) == 0 && response.status / 100 == 2) { ... response.body ... }
//
// A call has failed only when no status line came (status 0); HTTP status codes are the caller's to
// judge. The password and the token of a request and both bodies are overwritten with zeros when
// released. One thread fills a request; after an asynchronous execute only the client touches it.
#pragma once

#include "common/http/client/http_secure_buffer.h"
#include "common/network/tls/tls_trust.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::http::client {

using HeaderPair = std::pair<std::string, std::string>;

class Request {
public:
    enum Method : int32_t { Get = 0, Post = 1, Put = 2, Patch = 3, Delete = 4, Head = 5, Options = 6 };
    // How userName and password are offered. Negotiate authenticates as the user of the session (the
    // Kerberos ticket) and uses neither.
    enum AuthType : int32_t { None = 0, Basic = 1, Digest = 2, Negotiate = 3, Any = 4 };

    // With keepAlive the request has no time limit and stays with the asynchronous worker after it has
    // completed, until it is cancelled.
    explicit Request(std::string url, bool keepAlive = false);
    Request(const Request& other) = default;
    Request& operator=(const Request& other) = default;
    ~Request();

    // Appends the pair; "Connection" with "keep-alive" (exact case) also sets keepAlive.
    void addHeader(const HeaderPair& header);
    void addHeader(const std::string& name, const std::string& value);
    // Copies the text into the body from offset 0 and appends the pair "Content-Length" with the body size.
    void setBody(const std::string& text);
    // Takes the buffer over and appends the "Content-Length" pair.
    void setBody(SecureBuffer&& buffer);
    void setContentType(const std::string& type) { addHeader("Content-Type", type); }
    // The upload source: copies up to count body bytes from bodyOffset and moves it on; 0 at the end.
    std::size_t readBody(void* destination, std::size_t count);

    Method method = Get;
    AuthType authType = Basic;
    std::string url;
    // True switches off the check of the server's certificate and host name. Callers only.
    bool insecure = false;
    std::string userName;
    std::string password;  // wiped on release
    // Bearer token: used when authType is None or a user or password is missing; never with Negotiate.
    std::string token;  // wiped on release
    std::vector<HeaderPair> headers;
    SecureBuffer body;
    int32_t timeoutMs = 3000;  // whole transfer; 0 means no limit
    std::size_t bodyOffset = 0;
    std::string unixSocketPath;  // when set, the connection goes to this local socket
    bool keepAlive = false;
    // When set and true, the transfer ends within about a second as a failure (status 0), also while it waits
    // on a silent server: the owner that would take its answer is going.
    std::shared_ptr<const std::atomic<bool>> abandoned;
};

namespace stream {

// Receives the body of a streamed request piece by piece, on the client's worker thread.
class IConsumer {
public:
    virtual ~IConsumer() = default;
    // The count taken; any other count than length ends the transfer.
    virtual std::size_t write(const void* data, std::size_t length) = 0;
};

}  // namespace stream

class Response {
public:
    // Bodies kept in memory are refused beyond this size (a consumer takes any length).
    static constexpr std::size_t kMaxBodySize = 64u << 20;
    // Header lines of one transfer are refused beyond this many bytes.
    static constexpr std::size_t kMaxHeaderBytes = 1u << 20;

    // Removes the header pairs, empties the body (keeping its storage), status and writeOffset to 0; the
    // consumer stays.
    void reset();
    void addHeader(const HeaderPair& header) { headers.push_back(header); }
    void addHeader(HeaderPair&& header) { headers.push_back(std::move(header)); }
    // The sink of received body bytes: to the consumer when set, else into body at writeOffset.
    std::size_t write(const void* data, std::size_t length);

    int32_t status = 0;  // code of the last status line; 0 when no reply came
    // Set when the transfer failed because the server's certificate was refused.
    network::tls::CertificateFault certificateFault = network::tls::CertificateFault::None;
    std::vector<HeaderPair> headers;  // every header line in arrival order, all replies of the transfer
    SecureBuffer body;
    std::size_t writeOffset = 0;
    std::shared_ptr<stream::IConsumer> consumer;
};

using ResponseCallback = std::function<void(const Response&)>;

class IClient {
public:
    virtual ~IClient() = default;
    // Runs the request on the calling thread: 0 when a status line arrived (whatever its code), -1 when
    // none did (no connection, time-out, TLS failure).
    virtual int execute(Request& request, Response& response) = 0;
    // Queues the request; the callback runs once on the client's worker thread when the transfer has
    // ended, also when it failed (status 0). The returned function cancels: a cancelled request is
    // dropped without its callback. A null request gives an empty function.
    virtual std::function<void()> execute(std::unique_ptr<Request> request, ResponseCallback callback) = 0;
    // The same, with the body going to the consumer as it arrives and no completion reported.
    virtual std::function<void()> execute(std::unique_ptr<Request> request,
                                          std::shared_ptr<stream::IConsumer> consumer) = 0;
    // 0 quiet; above 0 the worker logs libcurl's codes; above 1 every transfer is traced (secrets masked,
    // no bodies).
    virtual void setLogLevel(int level) = 0;
};

// Percent-encodes every byte but ASCII letters, digits and "-", ".", "_", "~" ("%2F" for "/"); empty when
// encoding fails.
std::string urlEncode(const std::string& text);

}  // namespace vms_common::http::client
