/*
 * Sends the edge recording calls to the REST endpoint and passes the answers to model handlers.
 * GET, POST and DELETE are queued on one worker thread, while a poller fetches updates on its own
 * thread. A queued call holds a copy of the endpoint and a weak pointer, so it does not keep its
 * handler alive, and a handler that is gone gets no report. Rows are handed to the handler
 * directly on the fetching thread, whereas finished and error reports go through the handler's
 * post(). The threads share the atomic number of the active request and the subscriber map, which
 * is guarded by a mutex.
 */
#include "client/edge/connection/edge_connection_handler.h"

#include "client/edge/connection/edge_update_handler.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace edge_recording {

using vms_common::http::client::CurlClient;
using vms_common::http::client::Request;
using vms_common::http::client::Response;
using vms_common::http::client::UrlBuilder;
using vms_common::rest_collection::Endpoint;
using vms_common::rest_collection::IConnectionHandler;
using vms_common::rest_collection::VexorError;

namespace {

// Polled updates go to the subscriber registered under this name; a handler whose name() differs
// gets none.
constexpr const char* kEdgeHandlerName = "findrecordings";
constexpr int kEdgeInformation = 0;
constexpr int kEdgeError = 1;
constexpr int kEdgeDebug = 2;
constexpr int kEdgeHttp = 1;
// Replies in log lines are cut to this many bytes (a camera may hold a thousand recordings).
constexpr size_t kEdgeLoggedReply = 1024;

bool edgeIsSuccess(int32_t status)
{
    // Integer division keeps the hundreds: 200 to 299 give 2 and count as success, while 304 gives
    // 3 and a status of 0 gives 0.
    return status / 100 == 2;
}

// The parsed reply, or a discarded value with the parser's text: no exception on any input.
// The implicit move cannot throw: nlohmann::json's and std::string's moves only take the other's storage.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct EdgeParsed {
    // Discarded after a parse error, so callers test is_discarded() before they use it.
    nlohmann::json value;
    std::string error;  // empty when the text was JSON
};

// A SAX handler building the value as the DOM parser does, keeping the text of a parse error.
class EdgeSaxParser {
public:
    // The false turns off the DOM parser's exceptions, so a bad text ends in parse_error() and a
    // false result. The value is filled by reference and must outlive this object.
    explicit EdgeSaxParser(nlohmann::json& value) : dom_(value, false) {}
    // The events are passed on unchanged, and so is the result, because returning false ends the
    // parse.
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(nlohmann::json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(nlohmann::json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(nlohmann::json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
    bool string(std::string& v) { return dom_.string(v); }
    bool binary(nlohmann::json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return dom_.start_object(n); }
    bool key(std::string& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex)
    {
        // The text is copied here because the exception object belongs to the parser and is gone
        // after the parse.
        error = ex.what();
        return dom_.parse_error(position, token, ex);
    }

    std::string error;

private:
    // This type lives in the library's detail namespace, which is not part of its public
    // interface, so a library update may change it.
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom_;
};

EdgeParsed edgeParse(const std::string& text)
{
    EdgeParsed parsed;
    EdgeSaxParser sax(parsed.value);
    // The true demands that the whole text is one JSON value, and the false makes comments an
    // error. So "{} x" fails, and an empty body fails as well.
    const bool ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
    if (!ok || !sax.error.empty()) {
        // Replaces whatever was built before the error, so no caller takes half a reply for a
        // whole one.
        parsed.value = nlohmann::json(nlohmann::json::value_t::discarded);
        parsed.error = sax.error.empty() ? std::string("JSON Parse error") : sax.error;
    }
    return parsed;
}

std::string edgeBodyText(const Response& response)
{
    return std::string(response.body.begin(), response.body.end());
}

std::string edgeCompact(const nlohmann::json& value)
{
    // By default dump() throws on text that is not valid UTF-8; with replace, the bad bytes become
    // the replacement character. The -1 puts everything on one line.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string edgeIndented(const nlohmann::json& value)
{
    return value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The text of a state member; false when the member is absent or not a text.
bool edgeStateText(const nlohmann::json& value, const char* member, std::string& text)
{
    if (!value.is_object()) {
        return false;
    }
    const auto found = value.find(member);
    if (found == value.end() || !found->is_string()) {
        return false;
    }
    text = found->get<std::string>();
    return true;
}

// A request to the endpoint's path; encodeSpaces writes the spaces of the URL as "%20".
Request edgeRequest(const Endpoint& endpoint, Request::Method method, const std::string& path, bool encodeSpaces)
{
    std::string url =
        UrlBuilder().setScheme(endpoint.scheme).setHost(endpoint.host).setPort(endpoint.port).setPath(path).str();
    // "/a b" becomes "/a%20b"; other characters stay as they are, so an existing "%20" is not
    // encoded twice. The two GET paths ask for this, POST and DELETE do not.
    if (encodeSpaces) {
        std::string encoded;
        encoded.reserve(url.size());
        for (char c : url) {
            if (c == ' ') {
                encoded += "%20";
            } else {
                encoded += c;
            }
        }
        url.swap(encoded);
    }
    Request request(url);
    request.method = method;
    request.userName = endpoint.user;
    request.password = endpoint.password;
    request.addHeader("Connection", "keep-alive");
    return request;
}

}  // namespace

ConnectionHandler::ConnectionHandler(IConnectionHandler& handler)
    : ConnectionHandler(handler, std::make_unique<CurlClient>(false))
{
}

// Takes the HTTP client from the caller and owns it from then on. Worker calls and polls both use
// it, so its execute() may be entered from two threads at once.
ConnectionHandler::ConnectionHandler(IConnectionHandler& handler,
                                     std::unique_ptr<vms_common::http::client::IClient> client)
    : connectionHandler_(handler), curlClient_(std::move(client)), originId_(kova::createUuid()),
      worker_(std::make_unique<vms_common::core::AsioWorker>("EdgeRecordings"))
{
    // The callback uses this object on the poller's thread, so the poller has to be stopped before
    // the members it reaches are destroyed.
    poller_.setCallback([this](const std::string& path) { fetchUpdate(path); });
}

ConnectionHandler::~ConnectionHandler()
{
    // Stopped before the worker goes, so that polling ends while the object is still whole.
    poller_.stop();
    // The tasks already queued run (their reports find their handlers or not), then the thread ends.
    worker_.reset();
}

void ConnectionHandler::get(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId)
{
    // Read when the call is made, not when the worker gets to it, so a later change of connection
    // does not redirect a request already queued.
    const Endpoint endpoint = connectionHandler_.connectionInfo().rest;
    std::weak_ptr<IModelHandler> weak = handler;
    boost::asio::post(worker_->ioContext(), [this, endpoint, path, weak, requestId] {
        vms_common::logger::guardedCall("Edge recording load", [&] { runGet(endpoint, path, weak, requestId); });
    });
}

void ConnectionHandler::post(const std::string& path, const std::shared_ptr<IModelHandler>& handler,
                             const nlohmann::json& body, uint64_t requestId)
{
    postRequest(path, handler, &body, requestId);
}

void ConnectionHandler::post(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId)
{
    postRequest(path, handler, nullptr, requestId);
}

// Success is reported as "stopped" and any other status through reportFailure(). The active
// request number is left alone here; an accepted POST or the reply to a GET changes it.
void ConnectionHandler::remove(const std::string& path, const std::shared_ptr<IModelHandler>& handler,
                               uint64_t requestId)
{
    logToOwner(kEdgeInformation, path);
    const Endpoint endpoint = connectionHandler_.connectionInfo().rest;
    std::weak_ptr<IModelHandler> weak = handler;
    boost::asio::post(worker_->ioContext(), [this, endpoint, path, weak, requestId] {
        vms_common::logger::guardedCall("Edge recording request", [&] {
            Request request = edgeRequest(endpoint, Request::Delete, path, false);
            Response response;
            curlClient_->execute(request, response);
            logToOwner(kEdgeInformation, "Status: " + std::to_string(response.status));
            if (edgeIsSuccess(response.status)) {
                reportFinished(weak, "stopped", requestId);
            } else {
                reportFailure(weak, requestId);
            }
        });
    });
}

void ConnectionHandler::requestUpdate(const std::string& path)
{
    poller_.start(path);
}

void ConnectionHandler::stopUpdate()
{
    poller_.stop();
}

void ConnectionHandler::subscribe(const std::shared_ptr<IModelHandler>& handler)
{
    if (!handler) {
        return;
    }
    std::lock_guard<std::mutex> lock(subscribersMutex_);
    // Subscribing again under the same name replaces the earlier handler. The map holds weak
    // pointers, so a subscription does not keep its handler alive.
    subscribers_[handler->name()] = handler;
}

void ConnectionHandler::unsubscribe(const std::shared_ptr<IModelHandler>& handler)
{
    if (!handler) {
        return;
    }
    // Waits while fetchUpdate() hands over an update, so no update arrives after this returns. The
    // mutex is not recursive, so a handler must not call this from inside onUpdated(). The entry
    // is removed by name, whichever handler holds it.
    std::lock_guard<std::mutex> lock(subscribersMutex_);
    subscribers_.erase(handler->name());
}

void ConnectionHandler::setDeviceId(int32_t deviceId)
{
    // The ids are stored and loaded atomically, so the setters and getters need no lock.
    deviceId_.store(deviceId);
}

void ConnectionHandler::setServerId(uint64_t serverId)
{
    serverId_.store(serverId);
}

int32_t ConnectionHandler::deviceId() const
{
    return deviceId_.load();
}

uint64_t ConnectionHandler::serverId() const
{
    return serverId_.load();
}

uint64_t ConnectionHandler::activeRequest() const
{
    // After an accepted POST this is that request's id. After a GET it follows the states in the
    // reply: 1 for syncing, 2 for searching, 0 for another request state.
    return activeRequest_.load();
}

const std::string& ConnectionHandler::originId() const
{
    return originId_;
}

bool ConnectionHandler::isPolling() const
{
    return poller_.isRunning();
}

void ConnectionHandler::postRequest(const std::string& path, const std::shared_ptr<IModelHandler>& handler,
                                    const nlohmann::json* body, uint64_t requestId)
{
    // The body is turned into text before queuing, because the pointer refers to the caller's
    // object and need not be valid when the task runs. For the same reason the task gets hasBody
    // and not the pointer.
    const std::string bodyText = body != nullptr ? edgeCompact(*body) : std::string();
    logToOwner(kEdgeInformation, body != nullptr ? bodyText : path);
    const Endpoint endpoint = connectionHandler_.connectionInfo().rest;
    std::weak_ptr<IModelHandler> weak = handler;
    const bool hasBody = body != nullptr;
    boost::asio::post(worker_->ioContext(), [this, endpoint, path, weak, requestId, hasBody, bodyText] {
        vms_common::logger::guardedCall("Edge recording request", [&] {
            Request request = edgeRequest(endpoint, Request::Post, path, false);
            if (hasBody) {
                request.setBody(bodyText);
                request.setContentType("application/json");
            }
            Response response;
            curlClient_->execute(request, response);
            if (edgeIsSuccess(response.status)) {
                // Stored before the report is posted, so a handler that asks for activeRequest()
                // while it handles "started" sees this request.
                activeRequest_.store(requestId);
                reportFinished(weak, "started", requestId);
            } else {
                reportFailure(weak, requestId);
            }
        });
    });
}

// On the poller's thread.
bool ConnectionHandler::fetchUpdate(const std::string& path)
{
    // Read afresh on each poll, so a changed connection takes effect with the next one.
    const Endpoint endpoint = connectionHandler_.connectionInfo().rest;
    Request request = edgeRequest(endpoint, Request::Get, path, true);
    request.addHeader("vexor-originid", originId_);
    Response response;
    curlClient_->execute(request, response);
    if (!edgeIsSuccess(response.status)) {
        return false;  // the next poll tries again
    }
    const EdgeParsed parsed = edgeParse(edgeBodyText(response));
    if (parsed.value.is_discarded()) {
        logToOwnerHere(kEdgeDebug, "update reply is no JSON: " + parsed.error);
        return false;
    }
    std::shared_ptr<IModelHandler> handler;
    {
        // The update is handed over under the lock that unsubscribing takes: a handler that unsubscribes
        // (and empties its rows) while this reply was on its way never gets it, so no row of a camera left
        // comes back behind the emptying.
        std::lock_guard<std::mutex> lock(subscribersMutex_);
        const auto found = subscribers_.find(kEdgeHandlerName);
        if (found != subscribers_.end()) {
            // The strong pointer keeps the handler alive beyond the locked block, for the report
            // posted further down.
            handler = found->second.lock();
        }
        if (!handler) {
            return false;
        }
        // A reply without "recordings" leaves the rows untouched but is still logged and reported
        // as finished.
        if (parsed.value.is_object() && parsed.value.contains("recordings")) {
            handler->onUpdated(parsed.value, false);
        }
    }
    // Formatting can take long for a big reply, so it is done after the lock is released.
    const std::string indented = edgeIndented(parsed.value);
    // The log line is clipped, while the handler gets the full text below.
    logToOwnerHere(kEdgeDebug, vms_common::marshalling::json::clipForLog(indented, kEdgeLoggedReply));
    std::weak_ptr<IModelHandler> weak = handler;
    handler->post([this, weak, indented] {
        if (const std::shared_ptr<IModelHandler> strong = weak.lock()) {
            // The active request is read when the task runs, not when it is queued, so the handler
            // gets the latest number.
            strong->requestFinished(1, indented, activeRequest_.load());
        }
    });
    return true;
}

void ConnectionHandler::runGet(const Endpoint& endpoint, const std::string& path,
                               const std::weak_ptr<IModelHandler>& weak, uint64_t requestId)
{
    Request request = edgeRequest(endpoint, Request::Get, path, true);
    request.addHeader("vexor-originid", originId_);
    logToOwner(kEdgeInformation, request.url);
    Response response;
    curlClient_->execute(request, response);
    // Parsed before the status is looked at, because both outcomes need the body: a success for
    // its rows, a failure for its error record.
    const EdgeParsed parsed = edgeParse(edgeBodyText(response));
    if (edgeIsSuccess(response.status)) {
        const std::shared_ptr<IModelHandler> handler = weak.lock();
        if (!handler) {
            return;  // the screen went: nothing is cleared, read or reported
        }
        // The old rows are dropped only after a successful status, so a failed GET leaves the view
        // as it was.
        handler->clear();
        if (parsed.value.is_discarded()) {
            // A success without a readable body: the view is empty, and the failure is told.
            VexorError error;
            error.type = handler->name();
            // Lies outside the three-digit HTTP statuses, so it cannot be mistaken for one the
            // server sent.
            error.status = 1000;
            error.statusMsg = "JSON Parse error";
            error.message = parsed.error;
            // The empty URL keeps the error line from the owner; the handler alone is told.
            reportError(weak, error, requestId, "");
            return;
        }
        if (parsed.value.is_object() && parsed.value.contains("recordings")) {
            handler->onCreated(parsed.value, false);
            // Comes after onCreated() because clear() has emptied the view and the state can be
            // restored only once the rows are back.
            handler->restoreViewState(std::string(kEdgeHandlerName));
        }
        logToOwner(kEdgeInformation,
                   vms_common::marshalling::json::clipForLog(edgeCompact(parsed.value), kEdgeLoggedReply));
        std::string state;
        if (edgeStateText(parsed.value, "request_state", state)) {
            // Any word other than the two known ones resets the number to 0, while a reply without
            // "request_state" keeps the earlier number.
            activeRequest_.store(state == "syncing" ? 1 : state == "searching" ? 2 : 0);
        }
        // A running sync wins over the request state: "searching" together with a sync state of
        // "syncing" first stores 2 and then 1. Other sync states change nothing.
        if (edgeStateText(parsed.value, "sync_state", state) && state == "syncing") {
            activeRequest_.store(1);
        }
        handler->post([this, weak] {
            if (const std::shared_ptr<IModelHandler> strong = weak.lock()) {
                strong->requestFinished(1, "started", activeRequest_.load());
            }
        });
        return;
    }
    nlohmann::json value;
    // A failure whose body is not JSON, such as an HTML error page, gives two reports: this one
    // about the parsing, with request id 0 and no URL, and then the one at the end with the real
    // id and the URL.
    if (parsed.value.is_discarded()) {
        if (const std::shared_ptr<IModelHandler> handler = weak.lock()) {
            VexorError error;
            error.type = handler->name();
            error.status = 1000;
            error.statusMsg = "JSON Parse error";
            error.message = parsed.error;
            reportError(weak, error, 0, "");
        }
    } else {
        value = parsed.value;
    }
    VexorError error;
    // Without a JSON object there is nothing to read, and the error goes out with its default
    // fields.
    if (value.is_object()) {
        vms_common::marshalling::json::deserialize(value, 0, vms_common::marshalling::json::ErrorCallback(), 0, error);
    }
    reportError(weak, error, requestId, request.url);
}

// Through the handler's post: onError when it still exists, then (with a URL) the error line.
void ConnectionHandler::reportError(const std::weak_ptr<IModelHandler>& weak, const VexorError& error,
                                    uint64_t requestId, const std::string& url)
{
    const std::shared_ptr<IModelHandler> handler = weak.lock();
    // When the handler is already gone, the owner's error line is dropped too, since it travels in
    // the same task.
    if (!handler) {
        return;
    }
    IConnectionHandler* owner = &connectionHandler_;
    handler->post([weak, error, requestId, url, owner] {
        if (const std::shared_ptr<IModelHandler> strong = weak.lock()) {
            strong->onError(1, error, requestId);
        }
        // Outside the check above, so the line is still written when the handler disappears
        // between posting and running.
        if (!url.empty()) {
            owner->onError(kEdgeError, kEdgeHttp, url);
        }
    });
}

void ConnectionHandler::reportFinished(const std::weak_ptr<IModelHandler>& weak, const char* message,
                                       uint64_t requestId)
{
    const std::shared_ptr<IModelHandler> handler = weak.lock();
    if (!handler) {
        return;
    }
    // Copied into a string because the task runs after this function has returned.
    const std::string text = message;
    handler->post([weak, text, requestId] {
        if (const std::shared_ptr<IModelHandler> strong = weak.lock()) {
            strong->requestFinished(1, text, requestId);
        }
    });
}

// The fixed record of a failed POST or DELETE: status 1000, the handler's name as status text.
void ConnectionHandler::reportFailure(const std::weak_ptr<IModelHandler>& weak, uint64_t requestId)
{
    const std::shared_ptr<IModelHandler> handler = weak.lock();
    if (!handler) {
        return;
    }
    handler->post([weak, requestId] {
        if (const std::shared_ptr<IModelHandler> strong = weak.lock()) {
            // Built inside the task, where the handler is known to exist and can be asked for its
            // name. The HTTP status and the body of the reply are not passed on.
            VexorError error;
            error.status = 1000;
            error.statusMsg = strong->name();
            strong->onError(1, error, requestId);
        }
    });
}

// A log line through the owner, on the owner's thread.
void ConnectionHandler::logToOwner(int severity, const std::string& text)
{
    // The task captures the owner and a copy of the text but not this object, so a line still
    // queued does not depend on this object being alive.
    IConnectionHandler* owner = &connectionHandler_;
    connectionHandler_.post([owner, severity, text] { owner->onError(severity, kEdgeHttp, text); });
}

// A log line through the owner, on this thread (the owner's onError is safe on any thread).
void ConnectionHandler::logToOwnerHere(int severity, const std::string& text)
{
    connectionHandler_.onError(severity, kEdgeHttp, text);
}

}  // namespace edge_recording
