// Whether any device group of the user-management service holds a device, for code that is no REST page
// (the camera setup asks before a camera is deleted), and the removal of a device from every group that
// holds it. Each query opens the service's own REST collection client, loads the filtered collection
// ("/usermanagement/v1/devicegroups?deviceid=D&serverid=S") and closes the client again; the answer comes
// on the UI thread, at most the deadline (5 s) after the query:
//
//   auto groups = std::make_shared<DeviceGroupQueryService>();
//   groups->query({{"deviceid", "5"}, {"serverid", "42"}}, [](DeviceGroupMembership answer) {
//       // Unknown: the service was silent, failed or answered with an error; the caller words it as
//       // "in a group".
//   });
//   ...
//   groups->removeDevice(42, 5);   // DELETE <group href>/devices/<item id> for each group of the last answer
//
// Each query empties the model first; a new query drops the previous one's answer (its callback is never
// called). Queries, answers and removals run on the UI thread; the client's worker only hands results over
// to it. The service is made by std::make_shared (query and removeDevice throw std::bad_weak_ptr
// otherwise) and destroyed on the UI thread.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

enum class DeviceGroupMembership {
    NotMember,
    Member,
    Unknown,
};

class DeviceGroupQueryService : public vms_common::rest_collection::IConnectionHandler,
                                public vms_common::rest_collection::IModelHandler,
                                public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Answer = std::function<void(DeviceGroupMembership)>;
    using Parameters = std::map<std::string, std::string>;

    static constexpr const char* kPath = "/usermanagement/v1/devicegroups";
    static constexpr std::chrono::milliseconds kDeadline{5000};

    struct Settings {
        // Where and as whom; asked on the client's worker. By default the logged-in user's connection.
        std::function<vms_common::rest_collection::ConnectionInfo()> connectionInfo;
        std::string notificationPath = "/usermanagement/v1/notifications";
        std::chrono::milliseconds deadline = kDeadline;
    };

    DeviceGroupQueryService();
    explicit DeviceGroupQueryService(Settings settings);
    ~DeviceGroupQueryService() override;
    DeviceGroupQueryService(const DeviceGroupQueryService&) = delete;
    DeviceGroupQueryService& operator=(const DeviceGroupQueryService&) = delete;

    // Returns at once; the answer reaches the callback on the UI thread once: Member when at least one
    // group came back, NotMember when none did, Unknown when the load failed, was refused or did not come
    // within the deadline.
    void query(const Parameters& parameters, Answer answer);
    // Deletes the device from every group of the last answer that holds it (the first matching member per
    // group): server id compared as decimal text, device id as a number. Not awaited.
    void removeDevice(uint64_t serverId, int deviceId);
    // "/usermanagement/v1/devicegroups", then "?" and key=value pairs joined by "&", in key order; keys and
    // values percent-encoded (digits and "-" stay as they are).
    static std::string queryPathOf(const Parameters& parameters);
    bool isQuerying() const { return active_; }

    // ---- IConnectionHandler and IModelHandler: one post for both, any thread.
    void post(std::function<void()> function) override;
    // ---- IConnectionHandler (any thread)
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    void onError(int severity, int source, const std::string& text) override;

    // ---- IModelHandler (UI thread, except name and path)
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    // No effect: a query's results reach it through the query's own handler.
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // Ends a running query whose load arrived.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    std::string name() const override;
    // The path of the current query.
    std::string path() const override;

    MarshallingTableModel<vms_common::user_management_client::VexorDeviceGroup>& model() { return model_; }

    class QueryHandler;
    class RemovalHandler;

private:
    void finish(DeviceGroupMembership answer);
    // The current query's load failed or was refused: Unknown.
    void queryFailed();
    // Unsubscribes the query's handler and closes the client; the handler's late results are dropped.
    void stopQuery();

    const Settings settings_;
    // Before the client: it outlives the worker that posts to it.
    std::unique_ptr<QObject> receiver_;
    vms_common::rest_collection::Client client;
    MarshallingTableModel<vms_common::user_management_client::VexorDeviceGroup> model_;
    QTimer deadline_;
    // UI thread only.
    uint64_t generation_ = 0;
    bool active_ = false;
    bool loadSeen_ = false;  // the current query's load reached onLoad
    bool loadMalformed_ = false;  // ... and was no collection
    Answer answer_;
    std::shared_ptr<QueryHandler> handler_;
    std::shared_ptr<RemovalHandler> removals_;
    mutable std::mutex mutex;
    std::string queryPath;  // Guarded by mutex
};
