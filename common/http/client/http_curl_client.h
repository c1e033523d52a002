// The HTTP(S) client of every REST call, on libcurl. A request runs either on the calling thread or on
// the client's one worker thread, which drives all queued transfers of this client through one multi
// handle and is started by the first asynchronous request:
//
//   CurlClient client;
//   auto cancel = client.execute(std::make_unique<Request>(url), [](const Response& response) {
//       // on the worker thread; post the result to your own thread
//   });
//   ...
//   cancel();   // the callback does not run unless the completion was already being delivered
//
// HTTP/1.1 only. Certificates and host names are verified (SNI sent) against the trust of
// common/network/tls unless a request switches that off. Over TLS, until the answer starts, what arrives
// is acknowledged at once (the session tickets that come after the handshake). Over plain http, user and password go only
// in answer to a challenge (Digest when offered); over TLS Basic is sent at once. Bodies kept in memory
// are refused beyond Response::kMaxBodySize, header data beyond Response::kMaxHeaderBytes; a refused or
// broken transfer ends with status 0.
//
// The destructor stops and joins the worker; callbacks of unfinished requests do not run. It must not
// be called from one of the client's own callbacks.
#pragma once

#include "common/http/client/http_request.h"

#include <memory>

namespace vms_common::http::client {

class CurlClient : public IClient {
public:
    // reuseHandle: one easy handle for all synchronous requests, and TLS sessions and connections shared
    // with the worker. Two synchronous requests of such a client must not run at the same time.
    explicit CurlClient(bool reuseHandle = false);
    ~CurlClient() override;
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    int execute(Request& request, Response& response) override;
    std::function<void()> execute(std::unique_ptr<Request> request, ResponseCallback callback) override;
    std::function<void()> execute(std::unique_ptr<Request> request,
                                  std::shared_ptr<stream::IConsumer> consumer) override;
    void setLogLevel(int level) override;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vms_common::http::client
