// The device groups of the user-management service as the device-groups page shows and edits them: a tree
// of groups ("/usermanagement/v1/devicegroups"), each with its "devices" list and the member devices under
// it. The page's REST collection client loads the collection and delivers the server's notifications;
// this service only sends (POST a new group, PATCH a detail field, DELETE groups and members, POST dropped
// devices), and the tree follows when the server's notification comes back:
//
//   auto groups = std::make_shared<DeviceGroupModelService>(client, page);
//   groups->init({ui.tree, ui.add, ui.remove, ui.filter}, {{&nameField, &sequenceField, &intervalField}});
//   groups->deviceNames[{serverId, deviceId}] = "Entrance";
//   // show: client.connect("/usermanagement/v1/notifications"); groups->subscribe();
//   // hide: groups->unsubscribe(); client.disconnect();
//
// The receiver (the page) runs the functions the client posts: it hands FunctionEvent to
// FunctionEvent::dispatch in its customEvent. Everything else runs on the UI thread. The service is made by
// std::make_shared (it hands itself to the client); without a shared owner its requests throw
// std::bad_weak_ptr.
#pragma once

#include "client/admin/usermanagement/tree_proxy_model.h"
#include "client/admin/usermanagement/treeview_state.h"
#include "client/admin/usermanagement/vexor_data_dropped_handler.h"
#include "client/views/tree/tree_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QObject;
class ValidatorWidget;

// The page's master widgets; none is owned.
struct DeviceGroupModelMaster {
    QAbstractItemView* treeView = nullptr;
    QAbstractButton* addButton = nullptr;
    QAbstractButton* removeButton = nullptr;
    QLineEdit* filterEdit = nullptr;
};

// The page's detail form: each field edits the group field its "field" property names. Not owned.
struct DeviceGroupModelDetail {
    std::vector<ValidatorWidget*> fields;
};

class DeviceGroupModelService : public vms_common::rest_collection::IModelHandler,
                                public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Record = vms_common::user_management_client::VexorDeviceGroup;
    // (server id, device id) to the device's name.
    using DeviceNames = std::map<std::pair<uint64_t, int>, std::string>;

    static constexpr const char* kPath = "/usermanagement/v1/devicegroups";

    // client: the page's, not owned, outlives the service. receiver: not owned, runs the posted functions.
    DeviceGroupModelService(vms_common::rest_collection::Client& client, QObject* receiver);
    // Disconnects the client first.
    ~DeviceGroupModelService() override;
    DeviceGroupModelService(const DeviceGroupModelService&) = delete;
    DeviceGroupModelService& operator=(const DeviceGroupModelService&) = delete;

    // Once, with the page's widgets: the tree view shows the proxy and takes drops; the detail fields start
    // disabled.
    void init(const DeviceGroupModelMaster& master, const DeviceGroupModelDetail& detail);
    void subscribe();
    void unsubscribe();
    // The remove action (also the page's Delete key): the selected groups and member devices, after the
    // operator answered Yes.
    void removeSelected();
    // Whether no group has that name, letters compared without regard to case.
    bool isUnique(const std::string& field, const std::string& value, bool flag) const;
    // PATCH of the group.
    void update(const std::string& groupId, const nlohmann::json& body, uint64_t requestId);

    // ---- IModelHandler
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
    // Names the member devices after deviceNames ("Unknown" when missing), rebuilds the tree and sorts it.
    void onLoaded() override;
    // Restores the expansion; with an id, selects that group.
    void restoreViewState(const std::optional<std::string>& id) override;
    // Any thread.
    std::string name() const override;
    std::string path() const override;

    TreeModel<Record>& model() { return model_; }
    TreeProxyModel& proxy() { return proxy_; }
    // The last PATCH request id handed out (0 before the first).
    uint64_t lastRequestId() const { return requestId; }
    // PATCHes not yet confirmed, by request id.
    const std::map<uint64_t, ValidatorWidget*>& openEdits() const { return pendingEdits; }

    // Written by the page.
    DeviceNames deviceNames;

private:
    void currentChanged(const QModelIndex& current);
    void fieldEdited(const std::string& groupId, ValidatorWidget* field, const QVariant& value);
    void addGroup();
    void postDropped(const std::string& path, const nlohmann::json& body);
    // The node behind an index of the proxy; null when none.
    TreeNode* nodeOf(const QModelIndex& proxyIndex) const;

    vms_common::rest_collection::Client& client;  // Not owned.
    VexorDataDroppedHandler dropHandler;
    TreeModel<Record> model_;
    TreeProxyModel proxy_;
    QObject* receiver;  // Not owned.
    QAbstractItemView* treeView = nullptr;  // Not owned.
    QAbstractButton* addButton = nullptr;  // Not owned.
    QAbstractButton* removeButton = nullptr;  // Not owned.
    QLineEdit* filterEdit = nullptr;  // Not owned.
    std::vector<ValidatorWidget*> detailWidgets;  // Not owned.
    std::vector<QMetaObject::Connection> connections;  // the detail fields' edits of the group shown
    std::vector<QMetaObject::Connection> widgetConnections;  // made by init
    TreeviewState viewState;
    uint64_t requestId = 0;
    std::map<uint64_t, ValidatorWidget*> pendingEdits;  // the detail field of each PATCH not yet confirmed
};
