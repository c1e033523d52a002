// The REST collection client: keeps server-side collections (users, roles, device groups, failover
// settings...) in step with a REST service. Each collection is loaded once with GET, changed with POST,
// PATCH and DELETE, and kept current by the service's websocket notifications.
//
//   class UsersPage : public rest_collection::IConnectionHandler { ... };      // endpoints, UI-thread post
//   rest_collection::Client client(page);
//   client.subscribe(usersModel);                      // an IModelHandler named "users", path ".../users"
//   client.connect("/usermanagement/v1/notifications");
//   client.post("/usermanagement/v1/users", body, usersModel, 0);   // result through usersModel->post
//   ...
//   client.unsubscribe(usersModel);
//   client.disconnect();
//
// Threads: the owner's thread (the UI thread) calls every operation; get blocks it for one HTTP exchange
// (getAsync does not).
// One worker thread of the client runs the loads, the requests (one after another, in the order they were
// asked for), the opening and closing of the websocket and the notifications. Every result reaches a
// handler as a function given to that handler's post, so handler code runs on the handler's own thread.
// Queued work holds handlers only weakly: a handler released meanwhile gets nothing.
//
// Handlers: one per collection name, the last subscribed wins. While connected, subscribing loads the
// collection and subscribes its name; after a connection comes up every registered collection is
// subscribed and loaded again. A lost connection is opened again after 3 s until disconnect is called.
#pragma once

#include "common/http/rest_collection/rest_collection_records.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vms_common::rest_collection {

// Where a service is and who logs in there. Credentials are overwritten when released.
struct Endpoint {
    Endpoint() = default;
    Endpoint(const Endpoint&) = default;
    Endpoint(Endpoint&&) = default;
    Endpoint& operator=(const Endpoint&) = default;
    Endpoint& operator=(Endpoint&&) = default;
    ~Endpoint();

    std::string scheme;  // "http"/"https" for REST, "ws"/"wss" for notifications
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;  // secret
    std::string token;  // secret; wins over user and password
};

struct ConnectionInfo {
    Endpoint rest;
    Endpoint websocket;
};

// One collection on the owner's side (a table model, a service).
class IModelHandler {
public:
    virtual ~IModelHandler() = default;
    // The whole reply of a load.
    virtual void onLoad(const nlohmann::json& reply) = 0;
    // own: the change came from this client's own request.
    virtual void onCreated(const nlohmann::json& item, bool own) = 0;
    virtual void onUpdated(const nlohmann::json& item, bool own) = 0;
    virtual void onRemoved(const VexorResource& resource) = 0;
    // Before a load's reply is applied.
    virtual void clear() = 0;
    // Runs the function later on the handler's own thread.
    virtual void post(std::function<void()> function) = 0;
    // status 1: a request succeeded or a load was applied.
    virtual void requestFinished(int status, const std::string& text, uint64_t requestId) = 0;
    // kind 1: an HTTP request failed.
    virtual void onError(int kind, const VexorError& error, uint64_t requestId) = 0;
    virtual void saveViewState() = 0;
    virtual void onLoaded() = 0;
    virtual void restoreViewState(const std::optional<std::string>& state) = 0;
    // The collection's name: its key, its websocket topic and the type its notifications name.
    virtual std::string name() const = 0;
    // The collection's REST path (loaded when subscribed while connected).
    virtual std::string path() const = 0;
};

// The owner of a client (a page, a dialog, the login controller).
class IConnectionHandler {
public:
    virtual ~IConnectionHandler() = default;
    // Runs the function later on the owner's thread.
    virtual void post(std::function<void()> function) = 0;
    // Asked anew for every request and every connection attempt.
    virtual ConnectionInfo connectionInfo() = 0;
    virtual void onConnected() = 0;
    // lost: the connection went without disconnect being called.
    virtual void onDisconnected(bool lost) = 0;
    // severity 0 information, 1 error, 2 debug; source 1 HTTP, 2 websocket.
    virtual void onError(int severity, int source, const std::string& text) = 0;
    // Verbosity of the websocket client, asked once when the client is made.
    virtual int logLevel() const { return 0; }
};

class Client {
public:
    // handler: kept by reference; it outlives the client. No connection is made yet.
    explicit Client(IConnectionHandler& handler);
    // Runs every step already asked for, then stops the worker and closes the websocket.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the websocket to the notification path of the handler's websocket endpoint (on the worker).
    void connect(const std::string& notificationPath);
    // Unsubscribes every registered collection and closes the websocket; the handlers stay registered.
    void disconnect();
    // How long a lost connection waits before it is opened again (3 s; tests lengthen it so that a
    // disconnect surely meets the wait). Applies to waits that start afterwards.
    void setReconnectWait(std::chrono::milliseconds wait);
    void subscribe(const std::shared_ptr<IModelHandler>& handler);
    // Removes whatever handler is registered under the handler's name.
    void unsubscribe(const std::shared_ptr<IModelHandler>& handler);

    void load(const std::string& path, const std::shared_ptr<IModelHandler>& handler);
    // On the calling thread: the reply body on success (2xx), else "" with the error reported to the handler.
    std::string get(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);
    // The same GET on the worker, after the requests asked for before it; returns at once. The answer runs
    // through the handler's post with the reply body on success, or with "" after the error went to the
    // handler's onError; not at all once the handler is gone. The body is wiped after the answer ran.
    void getAsync(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId,
                  std::function<void(const std::string& body)> answer);
    void post(const std::string& path, const nlohmann::json& body, const std::shared_ptr<IModelHandler>& handler,
              uint64_t requestId);
    void patch(const std::string& path, const nlohmann::json& body, const std::shared_ptr<IModelHandler>& handler,
               uint64_t requestId);
    // DELETE of the path; the item id does not enter the request.
    void remove(const std::string& path, const std::string& id, const std::shared_ptr<IModelHandler>& handler,
                uint64_t requestId);
    void remove(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vms_common::rest_collection
