// The HTTP side of the edge-recording screen: the REST requests of the model service to the edge-recording
// service of the current login, their completions handed to the requesting model handler on its own thread
// (the UI thread), and the poller that follows a search or a sync.
//
//   ConnectionHandler connection(widget);                 // widget: the IConnectionHandler (endpoint, post)
//   connection.subscribe(service);                        // found by its name, "findrecordings"
//   connection.get("edge/recordings/7/5", service, 0);    // load: clear, onCreated, then "started"
//   connection.post("edge/recordings/7/5", service, {{"start", s}, {"end", e}}, 2);
//   connection.requestUpdate("edge/sync/recordings/update/7/5");
//   connection.stopUpdate();
//
// Paths are relative to the REST endpoint, without a leading "/". The request id (operation kind) comes back
// with every report: 0 load, 1 sync, 2 search. GET, POST and DELETE run one at a time in the order asked for
// on the handler's worker thread; the update request runs on the poller's thread. Every 2xx status is
// success: "started" for GET and POST, "stopped" for DELETE; any other status, or no reply, is an error
// report (kind 1). Model handlers are held weakly: one released meanwhile gets nothing. Replies are read
// without exceptions; texts that are not UTF-8 are written with replacement characters.
//
// The front's operations are called from one thread (the UI thread). The destructor stops the poller, lets
// the queued requests run, then joins the worker; reports still on their way to the UI thread then find
// nothing to call.
#pragma once

#include "client/edge/connection/edge_update_handler.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vms_common::core {
class AsioWorker;
}
namespace vms_common::http::client {
class IClient;
}

namespace edge_recording {

class ConnectionHandler {
public:
    using IModelHandler = vms_common::rest_collection::IModelHandler;

    // handler: the owner's endpoint, thread hand-over and log reports; not owned, outlives this object.
    // Requests go through a libcurl client of the handler's own.
    explicit ConnectionHandler(vms_common::rest_collection::IConnectionHandler& handler);
    // The same over another HTTP client (the fuzz targets answer from their input); not null.
    ConnectionHandler(vms_common::rest_collection::IConnectionHandler& handler,
                      std::unique_ptr<vms_common::http::client::IClient> client);
    ~ConnectionHandler();
    ConnectionHandler(const ConnectionHandler&) = delete;
    ConnectionHandler& operator=(const ConnectionHandler&) = delete;

    void get(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);
    void post(const std::string& path, const std::shared_ptr<IModelHandler>& handler, const nlohmann::json& body,
              uint64_t requestId);
    void post(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);
    void remove(const std::string& path, const std::shared_ptr<IModelHandler>& handler, uint64_t requestId);

    // Polls the path (its replies go to the handler subscribed as "findrecordings"); a running poller only
    // takes the new path.
    void requestUpdate(const std::string& path);
    // Returns once the poller's thread has ended (at most one request under way).
    void stopUpdate();

    // Stored by name, replacing a handler of the same name; unsubscribe erases the name.
    void subscribe(const std::shared_ptr<IModelHandler>& handler);
    void unsubscribe(const std::shared_ptr<IModelHandler>& handler);

    void setDeviceId(int32_t deviceId);
    void setServerId(uint64_t serverId);
    int32_t deviceId() const;
    uint64_t serverId() const;

    // The kind of the request under way as the reports read it: set by a load's reply and a successful POST.
    uint64_t activeRequest() const;
    // The 32 hexadecimal digits every GET sends as "vexor-originid"; made once per handler.
    const std::string& originId() const;
    bool isPolling() const;

private:
    // POST with the compact text of the body as JSON, or without a body (null).
    void postRequest(const std::string& path, const std::shared_ptr<IModelHandler>& handler, const nlohmann::json* body,
                     uint64_t requestId);
    // One poll, on the poller's thread: the reply goes to the subscribed "findrecordings" handler; false when
    // nothing was handed over.
    bool fetchUpdate(const std::string& path);
    // The load on the worker's thread: the handler is cleared and given the recordings, or told the error.
    void runGet(const vms_common::rest_collection::Endpoint& endpoint, const std::string& path,
                const std::weak_ptr<IModelHandler>& weak, uint64_t requestId);
    void reportError(const std::weak_ptr<IModelHandler>& weak, const vms_common::rest_collection::VexorError& error,
                     uint64_t requestId, const std::string& url);
    void reportFinished(const std::weak_ptr<IModelHandler>& weak, const char* message, uint64_t requestId);
    void reportFailure(const std::weak_ptr<IModelHandler>& weak, uint64_t requestId);
    void logToOwner(int severity, const std::string& text);
    void logToOwnerHere(int severity, const std::string& text);

    UpdateHandler poller_;
    std::atomic<int32_t> deviceId_{-1};
    std::atomic<uint64_t> serverId_{0};
    std::atomic<uint64_t> activeRequest_{0};
    vms_common::rest_collection::IConnectionHandler& connectionHandler_;
    // Each synchronous call is a transfer of its own: the worker and the poller send at the same time.
    std::unique_ptr<vms_common::http::client::IClient> curlClient_;
    std::mutex subscribersMutex_;
    std::map<std::string, std::weak_ptr<IModelHandler>> subscribers_;  // Guarded by subscribersMutex_.
    const std::string originId_;
    // Declared last of the members its tasks use, so it is taken down (and its tasks run) first.
    std::unique_ptr<vms_common::core::AsioWorker> worker_;
};

}  // namespace edge_recording
