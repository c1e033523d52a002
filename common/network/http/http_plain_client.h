// A small blocking HTTP/1.x client that writes its requests and reads the replies itself over one socket
// client of the transport (plain TCP or TLS). It keeps the connection open between requests when asked,
// streams long bodies into a memory stream or to a data callback, and answers a 401 reply with Digest:
//
//   THttpClient client(true);                        // TLS
//   client.setConnection(host, user, password, 443);
//   client.setReceiveTimeout(3000);
//   TRyxMemoryStream body;
//   int n = client.authenticatedGet("/rest/monitors", &body, true, false, "");
//   if (client.statusCode() / 100 == 2) { ... n bytes in body ... }
//
// Credentials: over TLS a Basic line goes with every request, as devices expect. Over plain TCP nothing
// goes until the server asks: a 401 is answered once with Digest when offered, else with Basic. A bearer
// token, when set, takes the place of the user's credentials: over TLS its line goes with every request
// and a 401 is final; over plain TCP it goes only in answer to a 401, once.
//
// Bounds: a reply head must fit in 4096 bytes; a body read into a stream is refused beyond
// kMaxBodySize (checked against Content-Length before the stream is sized). Bodies handed to the data
// callback are not limited. Used by one thread at a time; the callback runs on it.
#pragma once

#include "common/network/http/http_digest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TRyxMemoryStream;

namespace vms_common::network {

class RyxTcpClientInterface;

class THttpClient {
public:
    static constexpr int kHeaderBufferSize = 4096;
    static constexpr int kReceiveBufferSize = 16384;
    static constexpr int64_t kMaxBodySize = 64ll << 20;

    using DataCallback = std::function<void(const char* data, int length)>;

    // Creates a TLS or plain socket client unless one is given; a given client stays the caller's (not
    // closed, not deleted) and tls then says what kind it is.
    explicit THttpClient(bool tls, RyxTcpClientInterface* socket = nullptr);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    void setHost(const std::string& host) { host_ = host; }
    const std::string& host() const { return host_; }
    void setPort(uint16_t port);
    int port() const { return port_; }
    void setReceiveTimeout(int milliseconds);
    int receiveTimeout() const { return receiveTimeout_; }
    void setUserName(const std::string& userName);
    const std::string& userName() const { return userName_; }
    void setPassword(const std::string& password);
    const std::string& password() const { return password_; }
    void setConnection(const std::string& host, const std::string& userName, const std::string& password,
                       uint16_t port);
    // The Basic line of the given user and password, without storing them.
    void setBasicAuthorization(const std::string& userName, const std::string& password);
    // A token sent as "Authorization: Bearer <token>" instead of the user name and password; empty (the
    // default) goes back to them. Secret: wiped when replaced and with the client.
    void setBearerToken(const std::string& token);
    bool hasBearerToken() const { return !bearerToken_.empty(); }
    void setHttpVersion(const std::string& version) { httpVersion_ = version; }
    const std::string& httpVersion() const { return httpVersion_; }
    void setAccept(const std::string& accept) { accept_ = accept; }
    const std::string& accept() const { return accept_; }
    void setUserAgent(const std::string& userAgent) { userAgent_ = userAgent; }
    const std::string& userAgent() const { return userAgent_; }
    void setDataCallback(DataCallback callback) { dataCallback_ = std::move(callback); }
    // Clearing it ends the body loops after the chunk being handled (callable from the data callback).
    void setReading(bool reading) { reading_ = reading; }
    bool isReading() const { return reading_; }
    void setVerbose(bool verbose);

    int statusCode() const { return statusCode_; }
    const std::string& replyHeaders() const { return replyHeaders_; }
    const std::string& contentType() const { return contentType_; }
    bool isConnected() const;
    void close();

    // Requests: target is the path and query; the reply body goes to output when given; keepOpen keeps
    // the connection for the next request; keepAlive sends "Connection: Keep-Alive"; extraHeaders are
    // whole lines, each ending in CR LF. The result is the number of body bytes received.
    int get(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
            const std::string& extraHeaders);
    int post(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
             const std::string& extraHeaders, TRyxMemoryStream* body);
    int put(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
            const std::string& extraHeaders, TRyxMemoryStream* body);
    int remove(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
               const std::string& extraHeaders, TRyxMemoryStream* body);
    // The same, answering a 401 once with a Digest line.
    int authenticatedGet(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                         const std::string& extraHeaders);
    int authenticatedPost(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                          const std::string& extraHeaders, TRyxMemoryStream* body);
    int authenticatedPut(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                         const std::string& extraHeaders, TRyxMemoryStream* body);
    int authenticatedRemove(const std::string& target, TRyxMemoryStream* output, bool keepOpen, bool keepAlive,
                            const std::string& extraHeaders, TRyxMemoryStream* body);
    // The Digest-capable request that stops after the head chunk when a data callback is set: the callback
    // then gets the head chunk once and the rest stays on the connection for readUntilClose.
    int request(const std::string& method, const std::string& target, TRyxMemoryStream* output, bool keepOpen,
                bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body);
    // Reads on the open connection until the peer closes or goes quiet, sending nothing.
    int readUntilClose(TRyxMemoryStream* output);

    // A dotted IPv4 address other than 0.0.0.0 and 255.255.255.255.
    static bool isValidIpAddress(const std::string& text);
    // The next address (10.0.0.255 gives 10.0.1.0); the text is replaced by the result as well.
    static std::string nextIpAddress(std::string& text);

private:
    enum class Credentials { Preemptive, Probe };

    int sendRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output, bool keepOpen,
                    bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body);
    int authenticatedRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output,
                             bool keepOpen, bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body);
    // The plain-TCP form of get, post, put and remove: first without credentials, then once more answering
    // the challenge of a 401.
    int challengedRequest(const std::string& method, const std::string& target, TRyxMemoryStream* output, bool keepOpen,
                          bool keepAlive, const std::string& extraHeaders, TRyxMemoryStream* body);
    // After a 401: the line answering the challenge; false when there is nothing to answer with.
    bool answerChallenge(const std::string& method, const std::string& target);
    // Before the first exchange of a request: the Basic line over TLS, none over plain TCP.
    void prepareCredentials();
    bool parseReply(int filled, int64_t& contentLength, TRyxMemoryStream* output, int& received);
    void readBody(TRyxMemoryStream* output, int64_t contentLength, int& received);
    void readUntilCloseInto(TRyxMemoryStream* output, int& received);
    void buildBasicAuthorization();
    std::string basicLine(const std::string& userName, const std::string& password) const;
    // The line sent before any challenge over TLS: the bearer line with a token, else the Basic line.
    std::string preemptiveLine() const;

    RyxTcpClientInterface* socket_;
    bool tls_;
    std::unique_ptr<char[]> receiveBuffer_;
    std::unique_ptr<char[]> headerBuffer_;
    std::string authorization_;  // the line (with CR LF) inserted into requests; empty for none
    std::string basicAuthorization_;  // the Basic line of the stored user, sent when it may be
    std::string bearerToken_;  // secret; empty: the user's credentials are used
    DigestAuthentication digest_;
    std::string host_;
    int port_ = 80;
    int receiveTimeout_ = 0;
    std::string userName_;
    std::string password_;
    bool reading_ = false;
    std::string httpVersion_ = "1.1";
    int statusCode_ = 0;
    std::string replyHeaders_;
    std::string accept_ = "text/html, */*";
    std::string userAgent_ = "Mozilla/5.0 (compatible; Vexor Library; 2.7.9.2)";
    std::string contentType_;
    bool connectionClose_ = false;
    bool digestOffered_ = false;  // the last reply offered Digest
    bool basicOffered_ = false;  // the last reply offered Basic
    bool bodyRefused_ = false;  // the reply's body exceeded kMaxBodySize
    DataCallback dataCallback_;
    bool externalSocket_ = false;
};

}  // namespace vms_common::network
