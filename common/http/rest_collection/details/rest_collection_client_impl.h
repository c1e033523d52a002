// The engine behind rest_collection::Client: the worker, the handler map, the HTTP client of the requests
// and the websocket client of the notifications. Internal to the http library and its tests.
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"
#include "common/http/websocket/websocket_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vms_common::core {
class AsioWorker;
}

namespace vms_common::http::client {
class IClient;
class Request;
class Response;
}  // namespace vms_common::http::client

namespace vms_common::rest_collection {

class Client::Impl : public websocket::IClientHandler {
public:
    explicit Impl(IConnectionHandler& handler);
    // With another HTTP client than libcurl's (tests and fuzz targets that answer requests themselves).
    Impl(IConnectionHandler& handler, std::unique_ptr<http::client::IClient> httpClient);
    ~Impl() override;

    // Owner's thread.
    void connect(const std::string& path);
    // Drops every registered handler while the client still works (a handler released last here may ask
    // the client to disconnect from its destructor).
    void releaseHandlers();
    void disconnect();
    void setReconnectWait(std::chrono::milliseconds wait) { reconnectWaitMs_ = wait.count(); }
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { handshakeTimeoutMs_ = timeout.count(); }
    std::chrono::milliseconds handshakeTimeout() const { return std::chrono::milliseconds(handshakeTimeoutMs_.load()); }
    void subscribe(const std::shared_ptr<IModelHandler>& handler);
    void unsubscribe(const std::shared_ptr<IModelHandler>& handler);
    std::string get(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);
    // The worker's step of getAsync.
    void getStep(const std::string& path, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId,
                 const std::function<void(std::string)>& answer);
    // Runs the step on the worker, after every step queued before it.
    void queue(const char* what, std::function<void()> step);
    // The owner is closing the client (its thread, before the destructor): functions already handed to the
    // owner find the client gone, the steps still queued are dropped and a request under way is abandoned.
    void beginClose();
    // After beginClose: waits until every running worker step is either done or waiting on the network (a
    // step does its own work quickly; only a server can make it wait), and tells whether one waits on the
    // network, in which case the destructor would wait for its request to end.
    bool waitForStepsOffTheOwner();

    // Worker steps.
    void load(const std::string& path, const std::weak_ptr<IModelHandler>& handler);
    void postStep(const std::string& path, const nlohmann::json& body, const std::weak_ptr<IModelHandler>& handler,
                  uint64_t requestId);
    void patchStep(const std::string& path, const nlohmann::json& body, const std::weak_ptr<IModelHandler>& handler,
                   uint64_t requestId);
    void removeStep(const std::string& path, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId);

    // websocket::IClientHandler, on the websocket's thread: each hands its work to the worker.
    void connectionStateChanged(const websocket::ConnectionState& state) override;
    void receiveTextMessage(const std::string& text) override;
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override;
    void error(const websocket::Error& error) override;
    int logLevel() const override;

    const std::string& originId() const { return originId_; }
    // The handler registered under the name, or null.
    std::shared_ptr<IModelHandler> registered(const std::string& name) const;
    bool connected() const { return connected_; }

private:
    http::client::Request buildRequest(int method, const std::string& path, const nlohmann::json& body);
    std::string restUrl(const ConnectionInfo& info, const std::string& path) const;
    void sendTopics(const char* action, const std::vector<std::string>& names);
    void reportSuccess(const std::weak_ptr<IModelHandler>& handler, uint64_t requestId);
    void reportError(const std::weak_ptr<IModelHandler>& handler, const nlohmann::json& reply, const std::string& url,
                     uint64_t requestId);
    // A reply that did not parse (or did not come): the handler's onError with the request's id, then the
    // owner's, so that the page says what its log says.
    void reportParseError(const std::weak_ptr<IModelHandler>& handler, const std::string& text, const std::string& url,
                          uint64_t requestId);
    void changeStep(http::client::Request& request, const std::weak_ptr<IModelHandler>& handler, uint64_t requestId);
    // Every request of the client goes through here: once the client is closing, a request still to come is
    // not sent and the one under way ends without waiting on the server (status 0).
    void perform(http::client::Request& request, http::client::Response& response);

    void connectStep();
    void disconnectStep();
    // session: how many connections had been opened when the state was reported.
    void stateStep(websocket::ConnectionState state, uint64_t session);
    void messageStep(const std::string& text);
    void dispatchNotification(const VexorNotification& notification, const std::weak_ptr<IModelHandler>& handler);
    void deliverChange(const std::weak_ptr<IModelHandler>& handler, const VexorNotification& notification,
                       const nlohmann::json& item, bool updated);
    // Waits the reconnection wait (3 s) unless a disconnect comes; true when the client is to go on
    // connecting.
    bool waitBeforeReconnect();
    // Hands the function to the owner's post; it does nothing when it runs after the client is gone.
    void postToOwner(std::function<void()> function);

    IConnectionHandler& connectionHandler_;  // Not owned.
    // Set once, when the owner closes the client: the queued steps are dropped and the running request is
    // abandoned, so that closing never waits on a server that does not answer. Before the members below,
    // whose threads read it from their construction on.
    const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    // Guards pool_: the websocket's thread queues work while the destructor takes the worker down.
    std::mutex poolMutex_;
    // Wakes a reconnection waiting on wakeMutex_ (a lock of its own: the handler map's lock is held during
    // notification requests, and disconnect must not wait for one).
    std::mutex wakeMutex_;
    std::condition_variable wakeup_;
    // Guards handlers_ and notificationPath_.
    mutable std::mutex mutex_;
    std::unique_ptr<http::client::IClient> curlClient_;
    std::unique_ptr<websocket::Client> websocketClient_;
    std::map<std::string, std::shared_ptr<IModelHandler>> handlers_;  // Guarded by mutex_.
    // The refetches queued and not yet begun, as (type, href, method): a notification of the same change
    // while one waits adds none, since that GET reads the record after it anyway. Without this a record
    // notified faster than the server answers its GET piles up refetches on the worker without end, and
    // a collection's load queued behind them waits for all of them. Guarded by mutex_.
    std::set<std::tuple<std::string, std::string, std::string>> refetchesQueued_;
    std::atomic<bool> stopRequested_{false};
    // Worker steps running, and how many of them wait on a request; both guarded by stepMutex_.
    std::mutex stepMutex_;
    std::condition_variable stepChanged_;
    int stepsRunning_ = 0;
    int stepsInNetwork_ = 0;
    std::atomic<bool> reconnecting_{false};
    std::atomic<bool> connected_{false};
    std::atomic<uint64_t> opens_{0};  // connections started (Connecting reports)
    // The connection a disconnect closed on purpose (its number in opens_); its loss is never retried,
    // even when a connect that followed at once has already cleared stopRequested_. Worker only.
    uint64_t closedOnPurpose_ = 0;
    std::atomic<int64_t> reconnectWaitMs_{3000};
    std::atomic<int64_t> handshakeTimeoutMs_{30000};
    std::string notificationPath_;  // Guarded by mutex_.
    const std::string originId_;
    // Functions handed to the owner's post check it before they touch this object. The destructor
    // releases alive_ while worker steps may still run, so they take their reference from the weak copy,
    // which never changes after construction.
    std::shared_ptr<char> alive_;
    const std::weak_ptr<char> aliveWeak_;
    // Made by the first queued step; joined first by the destructor, while everything its steps use is
    // still there; null from then on, and never made again (poolClosed_).
    std::unique_ptr<core::AsioWorker> pool_;  // Guarded by poolMutex_.
    bool poolClosed_ = false;  // Guarded by poolMutex_.
};

}  // namespace vms_common::rest_collection
