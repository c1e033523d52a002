// The Citilog settings of the logged-in server: the host and port of the Citilog traffic-analytics system,
// one small REST collection ("citilog" at "/vexorcitilog/v1/config"). The service fills the page's two form
// fields from each load and writes every committed change of a field back at once, one PATCH with only that
// field's member per change; a field is marked saved when the server confirms its request:
//
//   auto service = std::make_shared<CitilogService>(&client, page);
//   service->init({&hostField, &portField});     // once, the fields' final homes
//   // show: service->subscribe(); ... hide: service->unsubscribe();   (which empties both fields)
//
// The client calls post, name and path on its own thread; everything else runs on the UI thread, where the
// receiver runs the posted functions (FunctionEvent::dispatch in its customEvent). Made by std::make_shared
// (subscribe and patch hand the client a shared reference). The client must outlive the service: the
// destructor closes the client's notification connection.
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QVariant;
class ValidatorWidget;

namespace vms_common::marshalling {
class IVisitor;
}

// The settings record as the service sends and loads it.
class CitilogCon {
public:
    void accept(vms_common::marshalling::IVisitor& visitor);

    std::string citilogHost;
    int32_t citilogPort = 44000;
};

// The page's field bindings, host field first, then port field. Not owned.
using citilogDetail = std::vector<ValidatorWidget*>;

class CitilogService : public vms_common::rest_collection::IModelHandler,
                       public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    static constexpr int32_t kDefaultPort = 44000;

    // client: not owned, outlives the service. receiver: not owned, runs the posted functions.
    CitilogService(vms_common::rest_collection::Client* client, QObject* receiver);
    ~CitilogService() override;
    CitilogService(const CitilogService&) = delete;
    CitilogService& operator=(const CitilogService&) = delete;

    // Binds the fields: each committed change is sent on its own. A later call replaces the bindings.
    void init(const citilogDetail& detail);
    void subscribe();
    // Ends the subscription and empties every bound field.
    void unsubscribe();
    void patch(const nlohmann::json& body, uint64_t requestId);

    // ---- IModelHandler (UI thread, except post, name and path)
    // Reads host and port from the body; members that are absent, of another type or out of range keep
    // "" and 44000.
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread.
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // Shows host and port in the fields, without reporting a change.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    // Any thread.
    std::string name() const override;
    std::string path() const override;

    const std::string& host() const { return host_; }
    int32_t port() const { return port_; }
    uint64_t lastRequestId() const { return requestCounter_; }
    // Requests sent and not yet confirmed, by id.
    const std::map<uint64_t, ValidatorWidget*>& pendingRequests() const { return pending_; }

    // The server's error record of the last failed request, taken once: whether the request was a save (a
    // field's change) and the record's own message ("" when it gave none).
    struct Failure {
        bool save = false;
        std::string message;
    };
    std::optional<Failure> takeFailure();
    // Called with a failure no report of the client's follows: a reply that could not be read.
    std::function<void(const Failure&)> onUnreadableReply;

private:
    void fieldChanged(ValidatorWidget* field, const QVariant& value);

    vms_common::rest_collection::Client* client_;  // Not owned.
    QObject* receiver_;  // Not owned.
    std::string host_;
    int32_t port_ = kDefaultPort;
    citilogDetail fields_;  // Not owned.
    std::vector<QMetaObject::Connection> connections_;
    uint64_t requestCounter_ = 0;
    std::map<uint64_t, ValidatorWidget*> pending_;
    std::optional<Failure> failure_;
};
