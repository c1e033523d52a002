#include "common/http/rest_collection/rest_collection_client.h"

#include "common/base/strings/state_names.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/http/rest_collection/details/rest_collection_client_impl.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <thread>

namespace vms_common::rest_collection {

using http::client::CurlClient;
using http::client::Request;
using http::client::Response;
using http::client::UrlBuilder;

namespace {

bool restIsSuccess(int32_t status)
{
    return status / 100 == 2;
}

std::string restBodyText(const Response& response)
{
    return std::string(response.body.begin(), response.body.end());
}

// Deepest nesting of arrays and objects accepted in a reply. The parser itself keeps its own stack, but a
// parsed value is copied recursively (into the functions posted to the handlers), so a reply nested
// 100,000 deep would overflow the worker's stack; such a reply is treated as one that does not parse.
constexpr std::size_t kRestMaxDepth = 512;

nlohmann::json restParse(const Response& response)
{
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t bound = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                               nlohmann::json&) {
        if (static_cast<std::size_t>(depth) > kRestMaxDepth) {
            tooDeep = true;
            return false;  // not kept: nothing deeper is built
        }
        return true;
    };
    nlohmann::json reply = nlohmann::json::parse(response.body.begin(), response.body.end(), bound, false);
    if (tooDeep) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return reply;
}

VexorError restParseError(const std::string& type, const std::string& message, const std::string& body)
{
    VexorError error;
    error.type = type;
    error.status = 1000;
    error.statusMsg = kova::kJsonParseError;
    error.message = message;
    error.body = body;
    return error;
}

}  // namespace

Endpoint::~Endpoint()
{
    crypto::wipe(password);
    crypto::wipe(token);
}

// ---- Impl: construction and the owner's calls

Client::Impl::Impl(IConnectionHandler& handler) : Impl(handler, std::make_unique<CurlClient>(false))
{
}

Client::Impl::Impl(IConnectionHandler& handler, std::unique_ptr<http::client::IClient> httpClient)
    : connectionHandler_(handler), curlClient_(std::move(httpClient)),
      websocketClient_(std::make_unique<websocket::Client>(*this)), originId_(kova::createUuid()),
      alive_(std::make_shared<char>(0)), aliveWeak_(alive_)
{
}

void Client::Impl::beginClose()
{
    // Functions already handed to the owner run on its thread, which is this one: from now on they find
    // the client gone. What is still queued is dropped, and a request under way is abandoned.
    closing_->store(true);
    alive_.reset();
    // A reconnection waiting for its 3 s gives up at once; no new attempt is made.
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopRequested_ = true;
    }
    wakeup_.notify_all();
}

Client::Impl::~Impl()
{
    if (!closing_->load()) {
        beginClose();
    }
    std::unique_ptr<core::AsioWorker> worker;
    {
        std::lock_guard<std::mutex> lock(poolMutex_);
        worker = std::move(pool_);
        poolClosed_ = true;
    }
    // Joins once the step under way has ended (at most about a second for a request); the steps queued
    // behind it find the client closing and do nothing.
    worker.reset();
    // The members follow in reverse order: the handlers, then the websocket client, which closes its
    // connection (its reports find no worker any more), then the HTTP client.
}

void Client::Impl::releaseHandlers()
{
    std::map<std::string, std::shared_ptr<IModelHandler>> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released.swap(handlers_);
    }
    // Destroyed here, outside the lock: a handler's destructor may call into the client.
    released.clear();
}

void Client::Impl::queue(const char* what, std::function<void()> step)
{
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (poolClosed_) {
        return;
    }
    if (!pool_) {
        // The worker's thread starts with the first step: clients that never connect keep none.
        pool_ = std::make_unique<core::AsioWorker>("RestCollection");
    }
    boost::asio::post(pool_->ioContext(), [this, what, step = std::move(step), closing = closing_] {
        if (closing->load()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(stepMutex_);
            ++stepsRunning_;
        }
        try {
            step();
        } catch (...) {
            vms_common::logger::logCaughtException(what);
        }
        {
            std::lock_guard<std::mutex> lock(stepMutex_);
            --stepsRunning_;
        }
        stepChanged_.notify_all();
    });
}

std::shared_ptr<IModelHandler> Client::Impl::registered(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second;
}

void Client::Impl::subscribe(const std::shared_ptr<IModelHandler>& handler)
{
    if (!handler) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = handler->name();
    handlers_[name] = handler;
    if (connected_) {
        const std::string path = handler->path();
        const std::weak_ptr<IModelHandler> weak = handler;
        queue("rest_collection::Client::load", [this, path, weak] { load(path, weak); });
        sendTopics("subscribe", {name});
    }
}

void Client::Impl::unsubscribe(const std::shared_ptr<IModelHandler>& handler)
{
    if (!handler) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = handler->name();
    handlers_.erase(name);
    // Only over an open notification channel: without one there is no subscription to end, and the
    // websocket would refuse the command with an error ("call open first") that no one needs to read.
    if (connected_) {
        sendTopics("unsubscribe", {name});
    }
}

// ---- Impl: requests

std::string Client::Impl::restUrl(const ConnectionInfo& info, const std::string& path) const
{
    return UrlBuilder().setScheme(info.rest.scheme).setHost(info.rest.host).setPort(info.rest.port).setPath(path).str();
}

Request Client::Impl::buildRequest(int method, const std::string& path, const nlohmann::json& body)
{
    const ConnectionInfo info = connectionHandler_.connectionInfo();
    Request request(restUrl(info, path), false);
    request.method = static_cast<Request::Method>(method);
    if (!info.rest.token.empty()) {
        request.addHeader("authorization", "Bearer " + info.rest.token);
    } else {
        request.userName = info.rest.user;
        request.password = info.rest.password;
    }
    request.addHeader("vexor-originid", originId_);
    const bool empty = body.is_null() || ((body.is_object() || body.is_array()) && body.empty());
    if (!empty) {
        request.setContentType("application/json");
        request.setBody(body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return request;
}

void Client::Impl::reportSuccess(const std::weak_ptr<IModelHandler>& handler, uint64_t requestId)
{
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    IConnectionHandler* owner = &connectionHandler_;
    strong->post([handler, owner, requestId] {
        if (const auto live = handler.lock()) {
            live->requestFinished(1, "Successfully saved", requestId);
        }
        owner->onError(0, 1, "Successfully saved");
    });
}

void Client::Impl::reportError(const std::weak_ptr<IModelHandler>& handler, const nlohmann::json& reply,
                               const std::string& url, uint64_t requestId)
{
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    const VexorError error = marshalling::json::deserialize<VexorError>(reply);
    IConnectionHandler* owner = &connectionHandler_;
    strong->post([handler, owner, error, url, requestId] {
        if (const auto live = handler.lock()) {
            live->onError(1, error, requestId);
        }
        owner->onError(1, 1, url);
    });
}

void Client::Impl::reportParseError(const std::weak_ptr<IModelHandler>& handler, const std::string& text,
                                    const std::string& url, uint64_t requestId)
{
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    const VexorError error = restParseError(strong->name(), "", text);
    IConnectionHandler* owner = &connectionHandler_;
    strong->post([handler, owner, error, url, requestId] {
        if (const auto live = handler.lock()) {
            live->onError(1, error, requestId);
        }
        owner->onError(1, 1, url);
    });
}

void Client::Impl::load(const std::string& path, const std::weak_ptr<IModelHandler>& handler)
{
    // A handler of no collection (a log whose lines come only as notifications) has nothing to load: a GET of
    // the server's root would only fail and be reported as the handler's failure.
    if (path.empty()) {
        return;
    }
    Request request = buildRequest(Request::Get, path, nlohmann::json());
    Response response;
    perform(request, response);
    if (closing_->load()) {
        return;  // nothing of the owner's is there to tell
    }
    const nlohmann::json reply = restParse(response);
    if (reply.is_discarded()) {
        reportParseError(handler, restBodyText(response), request.url, 0);
        return;
    }
    if (!restIsSuccess(response.status)) {
        reportError(handler, reply, request.url, 0);
        return;
    }
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    const std::string text = "load model '" + strong->name() + "'";
    IConnectionHandler* owner = &connectionHandler_;
    strong->post([handler, owner, reply, text] {
        if (const auto live = handler.lock()) {
            live->saveViewState();
            live->clear();
            live->onLoad(reply);
            live->onLoaded();
            live->restoreViewState(std::nullopt);
            live->requestFinished(1, text, 0);
        }
        owner->onError(0, 1, text);
    });
}

std::string Client::Impl::get(const std::string& path, const std::shared_ptr<IModelHandler>& handler,
                              uint64_t requestId)
{
    const ConnectionInfo info = connectionHandler_.connectionInfo();
    std::string url = restUrl(info, path);
    for (std::size_t blank = url.find(' '); blank != std::string::npos; blank = url.find(' ', blank + 3)) {
        url.replace(blank, 1, "%20");
    }
    Request request(url, false);
    request.userName = info.rest.user;
    request.password = info.rest.password;
    request.token = info.rest.token;
    request.addHeader("vexor-originid", originId_);
    Response response;
    perform(request, response);
    if (closing_->load()) {
        return std::string();  // nothing of the owner's is there to tell
    }
    if (restIsSuccess(response.status)) {
        return restBodyText(response);
    }
    const nlohmann::json reply = restParse(response);
    const VexorError error = reply.is_discarded()
                                 ? restParseError("error", handler ? handler->name() : std::string(), "")
                                 : marshalling::json::deserialize<VexorError>(reply);
    if (handler) {
        const std::weak_ptr<IModelHandler> weak = handler;
        IConnectionHandler* owner = &connectionHandler_;
        handler->post([weak, owner, error, url, requestId] {
            if (const auto live = weak.lock()) {
                live->onError(1, error, requestId);
            }
            owner->onError(1, 1, url);
        });
    }
    return std::string();
}

void Client::Impl::perform(Request& request, Response& response)
{
    if (closing_->load()) {
        response.reset();
        return;
    }
    request.abandoned = closing_;
    {
        std::lock_guard<std::mutex> lock(stepMutex_);
        ++stepsInNetwork_;
    }
    stepChanged_.notify_all();
    curlClient_->execute(request, response);
    {
        std::lock_guard<std::mutex> lock(stepMutex_);
        --stepsInNetwork_;
    }
    stepChanged_.notify_all();
}

bool Client::Impl::waitForStepsOffTheOwner()
{
    std::unique_lock<std::mutex> lock(stepMutex_);
    stepChanged_.wait(lock, [this] { return stepsRunning_ == stepsInNetwork_; });
    return stepsInNetwork_ > 0;
}

void Client::Impl::getStep(const std::string& path, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId,
                           const std::function<void(std::string)>& answer)
{
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    // A failure has posted its error by now: the empty answer comes after it.
    auto body = std::make_shared<std::string>(get(path, strong, requestId));
    if (closing_->load()) {
        crypto::wipe(*body);
        return;
    }
    strong->post([handler, answer, body] {
        if (handler.lock() && answer) {
            answer(*body);
        }
        crypto::wipe(*body);
    });
}

// POST, PATCH and DELETE: any 2xx is a success, whatever the body; otherwise the reply says why.
void Client::Impl::changeStep(Request& request, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId)
{
    Response response;
    perform(request, response);
    if (closing_->load()) {
        return;
    }
    if (restIsSuccess(response.status)) {
        reportSuccess(handler, requestId);
        return;
    }
    const nlohmann::json reply = restParse(response);
    if (reply.is_discarded()) {
        reportParseError(handler, "", request.url, requestId);
        return;
    }
    reportError(handler, reply, request.url, requestId);
}

void Client::Impl::postStep(const std::string& path, const nlohmann::json& body,
                            const std::weak_ptr<IModelHandler>& handler, uint64_t requestId)
{
    Request request = buildRequest(Request::Post, path, body);
    changeStep(request, handler, requestId);
}

void Client::Impl::patchStep(const std::string& path, const nlohmann::json& body,
                             const std::weak_ptr<IModelHandler>& handler, uint64_t requestId)
{
    Request request = buildRequest(Request::Patch, path, body);
    changeStep(request, handler, requestId);
}

void Client::Impl::removeStep(const std::string& path, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId)
{
    Request request = buildRequest(Request::Delete, path, nlohmann::json());
    changeStep(request, handler, requestId);
}

// ---- Client

namespace {

// The clients whose last request still ends after their owner closed them, each taken down on a thread of
// its own. The process's end waits for them (at most about a second each, the time libcurl takes to see a
// request abandoned), so that none still runs while the libraries it uses are taken down.
class RestCollectionReapers {
public:
    ~RestCollectionReapers()
    {
        std::vector<Reaper> left;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            left.swap(reapers_);
        }
        for (Reaper& reaper : left) {
            reaper.thread.join();
        }
    }
    void add(std::unique_ptr<Client::Impl> impl)
    {
        std::vector<Reaper> finished;
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = reapers_.begin(); it != reapers_.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = reapers_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([impl = std::move(impl), done]() mutable {
            impl.reset();
            done->store(true);
        });
        reapers_.push_back({std::move(thread), std::move(done)});
        for (Reaper& reaper : finished) {
            reaper.thread.join();
        }
    }

private:
    struct Reaper {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Reaper> reapers_;  // Guarded by mutex_.
};

// Made at its first use, after the libraries its clients use have set up their own ends: it ends first.
RestCollectionReapers& restCollectionReapers()
{
    static RestCollectionReapers reapers;
    return reapers;
}

}  // namespace

Client::Client(IConnectionHandler& handler) : impl_(std::make_unique<Impl>(handler))
{
}

Client::~Client()
{
    // The handlers go first, with the client whole: the user-management services, for one, ask it to
    // disconnect when they are released, which must not meet a client half taken down.
    impl_->releaseHandlers();
    impl_->beginClose();
    // A request under way may wait on a server that does not answer (up to a second until libcurl sees it
    // abandoned): the owner, often the UI thread, does not wait for it. Once no step is doing its own work
    // (which may still read the owner's connection data), the rest of the client goes on a thread of its
    // own; the step waiting on the network touches nothing of the owner's when its request has ended.
    if (impl_->waitForStepsOffTheOwner()) {
        restCollectionReapers().add(std::move(impl_));
    }
}

void Client::connect(const std::string& notificationPath)
{
    impl_->connect(notificationPath);
}

void Client::disconnect()
{
    impl_->disconnect();
}

void Client::setReconnectWait(std::chrono::milliseconds wait)
{
    impl_->setReconnectWait(wait);
}

void Client::setHandshakeTimeout(std::chrono::milliseconds timeout)
{
    impl_->setHandshakeTimeout(timeout);
}

std::chrono::milliseconds Client::handshakeTimeout() const
{
    return impl_->handshakeTimeout();
}

void Client::subscribe(const std::shared_ptr<IModelHandler>& handler)
{
    impl_->subscribe(handler);
}

void Client::unsubscribe(const std::shared_ptr<IModelHandler>& handler)
{
    impl_->unsubscribe(handler);
}

void Client::load(const std::string& path, const std::shared_ptr<IModelHandler>& handler)
{
    Impl* impl = impl_.get();
    std::weak_ptr<IModelHandler> weak = handler;
    impl->queue("rest_collection::Client::load", [impl, path, weak] { impl->load(path, weak); });
}

std::string Client::get(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId)
{
    return impl_->get(path, handler, requestId);
}

void Client::getAsync(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId,
                      std::function<void(const std::string& body)> answer)
{
    Impl* impl = impl_.get();
    std::weak_ptr<IModelHandler> weak = handler;
    std::function<void(std::string)> then = [answer = std::move(answer)](const std::string& body) {
        if (answer) {
            answer(body);
        }
    };
    impl->queue("rest_collection::Client::getAsync",
                [impl, path, weak, requestId, then] { impl->getStep(path, weak, requestId, then); });
}

void Client::post(const std::string& path, const nlohmann::json& body, const std::shared_ptr<IModelHandler>& handler,
                  uint64_t requestId)
{
    Impl* impl = impl_.get();
    std::weak_ptr<IModelHandler> weak = handler;
    impl->queue("rest_collection::Client::post",
                [impl, path, body, weak, requestId] { impl->postStep(path, body, weak, requestId); });
}

void Client::patch(const std::string& path, const nlohmann::json& body, const std::shared_ptr<IModelHandler>& handler,
                   uint64_t requestId)
{
    Impl* impl = impl_.get();
    std::weak_ptr<IModelHandler> weak = handler;
    impl->queue("rest_collection::Client::patch",
                [impl, path, body, weak, requestId] { impl->patchStep(path, body, weak, requestId); });
}

void Client::remove(const std::string& path, const std::string&, const std::shared_ptr<IModelHandler>& handler,
                    uint64_t requestId)
{
    remove(path, handler, requestId);
}

void Client::remove(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId)
{
    Impl* impl = impl_.get();
    std::weak_ptr<IModelHandler> weak = handler;
    impl->queue("rest_collection::Client::remove",
                [impl, path, weak, requestId] { impl->removeStep(path, weak, requestId); });
}

}  // namespace vms_common::rest_collection
