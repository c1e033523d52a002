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

#include "client/admin/usermanagement/um_group_tree_service.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

// The page's master widgets: the group tree view, the add and remove buttons and the search field.
using DeviceGroupModelMaster = UmGroupTreeWidgets;
// The page's detail form: the name, sequence and interval fields.
using DeviceGroupModelDetail = UmGroupTreeDetail;

class DeviceGroupModelService : public UmGroupTreeService<vms_common::user_management_client::VexorDeviceGroup,
                                                          vms_common::user_management_client::DeviceGroupItem> {
public:
    using Record = vms_common::user_management_client::VexorDeviceGroup;
    // (server id, device id) to the device's name.
    using DeviceNames = std::map<std::pair<uint64_t, int>, std::string>;

    static constexpr const char* kPath = "/usermanagement/v1/devicegroups";

    // client: the page's, not owned, outlives the service. receiver: not owned, runs the posted functions.
    DeviceGroupModelService(vms_common::rest_collection::Client& client, QObject* receiver);
    // Disconnects the client first.
    ~DeviceGroupModelService() override;

    // The remove action (also the page's Delete key): the selected groups and member devices, after the
    // operator answered Yes.
    void removeSelected() override;
    // Whether no group has that name, letters compared without regard to case.
    bool isUnique(const std::string& field, const std::string& value, bool flag) const;
    // PATCH of the group.
    void update(const std::string& groupId, const nlohmann::json& body, uint64_t requestId);

    // ---- IModelHandler
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    // Names the member devices after deviceNames ("Unknown" when missing), rebuilds the tree and sorts it.
    void onLoaded() override;
    // Restores the expansion; with an id, selects that group.
    void restoreViewState(const std::optional<std::string>& id) override;

    // PATCHes not yet confirmed, by request id.
    const std::map<uint64_t, ValidatorWidget*>& openEdits() const { return pending_; }

    // Written by the page.
    DeviceNames deviceNames;

private:
    void fieldEdited(const std::string& groupId, ValidatorWidget* field, const QVariant& value) override;
    void addRecord() override;
    void postDropped(const std::string& path, const nlohmann::json& body) override;
};
