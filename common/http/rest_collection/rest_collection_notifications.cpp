// The websocket side of the REST collection client: opening and closing the notification channel, topic
// messages, notifications turned into handler calls, connection reports and the reconnection.
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/http/rest_collection/details/rest_collection_client_impl.h"
#include "common/marshalling/json/marshalling_json.h"

#include <chrono>

namespace vms_common::rest_collection {

using http::client::Request;
using http::client::Response;
using http::client::UrlBuilder;

void Client::Impl::connect(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notificationPath_ = path;
    }
    // A connect after a disconnect is a new start: its connection is kept up again when lost.
    stopRequested_ = false;
    queue("rest_collection::Client::connect", [this] { connectStep(); });
}

void Client::Impl::disconnect()
{
    // Set here, not on the worker: a reconnection waiting there must end now, not after its wait.
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopRequested_ = true;
    }
    // At once as well: a subscribe between this call and the socket's end must wait for the next
    // connection instead of sending its topics (and loading) over the socket being closed.
    connected_ = false;
    wakeup_.notify_all();
    queue("rest_collection::Client::disconnect", [this] { disconnectStep(); });
}

void Client::Impl::sendTopics(const char* action, const std::vector<std::string>& names)
{
    nlohmann::json message = nlohmann::json::object();
    message["action"] = action;
    message["topics"] = names;
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    IConnectionHandler* owner = &connectionHandler_;
    connectionHandler_.post([owner, text] { owner->onError(0, 2, text); });
    websocketClient_->sendTextMessage(text);
}

void Client::Impl::postToOwner(std::function<void()> function)
{
    std::weak_ptr<char> alive = aliveWeak_;
    connectionHandler_.post([alive, function = std::move(function)] {
        if (alive.lock()) {
            function();
        }
    });
}

void Client::Impl::connectStep()
{
    const ConnectionInfo info = connectionHandler_.connectionInfo();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = notificationPath_;
    }
    const Endpoint& endpoint = info.websocket;
    const std::string url =
        UrlBuilder().setScheme(endpoint.scheme).setHost(endpoint.host).setPort(endpoint.port).setPath(path).str();
    const uint64_t before = opens_;
    websocketClient_->open(url, endpoint.user, endpoint.password, endpoint.token, handshakeTimeout());
    // A reconnection whose open is refused before any state (the endpoints changed into an invalid URL)
    // tries again after the same wait instead of giving up for good.
    if (opens_ == before && reconnecting_ && waitBeforeReconnect()) {
        queue("rest_collection::Client::connect", [this] { connectStep(); });
    }
}

void Client::Impl::disconnectStep()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!handlers_.empty()) {
            std::vector<std::string> names;
            for (const auto& entry : handlers_) {
                names.push_back(entry.first);
            }
            sendTopics("unsubscribe", names);
        }
    }
    closedOnPurpose_ = opens_;
    websocketClient_->close();
}

bool Client::Impl::waitBeforeReconnect()
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeup_.wait_for(lock, std::chrono::milliseconds(reconnectWaitMs_.load()),
                     [this] { return stopRequested_.load(); });
    return !stopRequested_;
}

void Client::Impl::connectionStateChanged(const websocket::ConnectionState& state)
{
    if (state == websocket::ConnectionState::Connecting) {
        ++opens_;
    }
    const uint64_t session = opens_;
    queue("rest_collection::Client state", [this, state, session] { stateStep(state, session); });
}

void Client::Impl::receiveTextMessage(const std::string& text)
{
    queue("rest_collection::Client notification", [this, text] { messageStep(text); });
}

void Client::Impl::receiveBinaryMessage(const uint8_t*, std::size_t)
{
}

void Client::Impl::error(const websocket::Error& error)
{
    const std::string message = error.message;
    queue("rest_collection::Client websocket error", [this, message] {
        IConnectionHandler* owner = &connectionHandler_;
        connectionHandler_.post([owner, message] { owner->onError(1, 2, message); });
    });
}

int Client::Impl::logLevel() const
{
    // The websocket asks from its own thread, also while the client is taken down after its owner.
    if (closing_->load()) {
        return 0;
    }
    return connectionHandler_.logLevel();
}

void Client::Impl::stateStep(websocket::ConnectionState state, uint64_t session)
{
    using websocket::ConnectionState;
    IConnectionHandler* owner = &connectionHandler_;
    switch (state) {
    case ConnectionState::Connecting:
        reconnecting_ = false;
        connectionHandler_.post([owner] { owner->onError(0, 2, "opening connection"); });
        return;
    case ConnectionState::Closing:
        connectionHandler_.post([owner] { owner->onError(0, 2, "closing connection"); });
        return;
    case ConnectionState::Connected: {
        reconnecting_ = false;
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& entry : handlers_) {
                names.push_back(entry.first);
            }
        }
        sendTopics("subscribe", names);
        postToOwner([this] {
            connected_ = true;
            connectionHandler_.onConnected();
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& entry : handlers_) {
                const std::string path = entry.second->path();
                const std::weak_ptr<IModelHandler> weak = entry.second;
                queue("rest_collection::Client::load", [this, path, weak] { load(path, weak); });
            }
        });
        return;
    }
    case ConnectionState::Disconnected:
        break;
    }
    // A connection asked to end, or one that ended after a newer one was opened, is not retried. Its end
    // may be handled here only after the owner's next connect has cleared stopRequested_ (the worker
    // was busy with a notification's request meanwhile), so the closed connection's number tells too.
    if (stopRequested_ || session != opens_ || session == closedOnPurpose_) {
        postToOwner([this] {
            connected_ = false;
            connectionHandler_.onDisconnected(false);
        });
        return;
    }
    if (!reconnecting_) {
        postToOwner([this] {
            connected_ = false;
            connectionHandler_.onDisconnected(true);
        });
    }
    if (!waitBeforeReconnect() || reconnecting_) {
        return;
    }
    reconnecting_ = true;
    websocketClient_->close();
    queue("rest_collection::Client::connect", [this] { connectStep(); });
}

void Client::Impl::messageStep(const std::string& text)
{
    const nlohmann::json message = marshalling::json::parseText(text);
    if (message.is_discarded()) {
        return;
    }
    VexorNotification notification;
    marshalling::json::deserialize(message, 0, marshalling::json::ErrorCallback(), 0, notification);
    if (!notification.method.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = handlers_.find(notification.resource.type);
        if (found == handlers_.end()) {
            return;
        }
        IConnectionHandler* owner = &connectionHandler_;
        connectionHandler_.post([owner, text] { owner->onError(2, 2, text); });
        if (notification.method != "delete" &&
            !refetchesQueued_.emplace(notification.resource.type, notification.resource.href, notification.method)
                 .second) {
            return;
        }
        const std::weak_ptr<IModelHandler> weak = found->second;
        queue("rest_collection::Client notification",
              [this, notification, weak] { dispatchNotification(notification, weak); });
        return;
    }
    if (message.is_object() && message.contains("logger")) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = handlers_.find("logger");
        if (found == handlers_.end()) {
            return;
        }
        const std::weak_ptr<IModelHandler> weak = found->second;
        queue("rest_collection::Client log message",
              [this, weak, message] { deliverChange(weak, VexorNotification(), message, false); });
    }
}

void Client::Impl::dispatchNotification(const VexorNotification& notification,
                                        const std::weak_ptr<IModelHandler>& handler)
{
    // Held for the whole step, request included, so that notifications and (un)subscriptions take turns.
    std::lock_guard<std::mutex> lock(mutex_);
    // From now on a notification of the same change needs a GET of its own: this one may read the record
    // before that change.
    refetchesQueued_.erase(
        std::make_tuple(notification.resource.type, notification.resource.href, notification.method));
    // The handler is only looked at here, never held through the request: a handler that its owner lets go
    // meanwhile must not end on this thread (its destructor uses the client its owner is taking down).
    if (handler.expired()) {
        return;
    }
    if (notification.method == "delete") {
        const VexorResource resource = notification.resource;
        if (const std::shared_ptr<IModelHandler> strong = handler.lock()) {
            strong->post([handler, resource] {
                if (const auto live = handler.lock()) {
                    live->onRemoved(resource);
                }
            });
        }
        return;
    }
    Request request = buildRequest(Request::Get, notification.resource.href, nlohmann::json());
    Response response;
    perform(request, response);
    if (closing_->load()) {
        return;
    }
    const nlohmann::json reply = nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
    if (reply.is_discarded()) {
        reportParseError(handler, "", request.url, 0);
        return;
    }
    if (response.status / 100 != 2) {
        reportError(handler, reply, request.url, 0);
        return;
    }
    if (notification.method == "create") {
        deliverChange(handler, notification, reply, false);
    } else if (notification.method == "update") {
        deliverChange(handler, notification, reply, true);
    }
}

void Client::Impl::deliverChange(const std::weak_ptr<IModelHandler>& handler, const VexorNotification& notification,
                                 const nlohmann::json& item, bool updated)
{
    const std::shared_ptr<IModelHandler> strong = handler.lock();
    if (!strong) {
        return;
    }
    const bool own = notification.originId == originId_;
    strong->post([handler, item, own, updated] {
        if (const auto live = handler.lock()) {
            if (updated) {
                live->onUpdated(item, own);
            } else {
                live->onCreated(item, own);
            }
        }
    });
}

}  // namespace vms_common::rest_collection
