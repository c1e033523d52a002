// The device groups page of the setup mode: the tree of device groups of the user server with the selected
// group's fields, and a tree of every device of the connected recording servers, arranged by location
// under an extra branch "All", from which devices are dragged onto a group. The page owns its REST
// collection client and the group service (DeviceGroupModelService); the device tree is its own:
//
//   TfoDeviceGroup page;
//   page.loadDevices(&deviceNames);   // after each rebuild of the setup mode's device list
//   page.show();                      // connects, then subscribes the groups; enabled once connected
//
// A group member's id is "<serverId>:<deviceId>" ("12:5"), so that server 1 device 25 and server 12
// device 5 stay two members. Status strip as on the users page. The Delete key removes the selection;
// every other key stays on the page. UI thread only; the client's threads reach it through post.
#pragma once

#include "client/admin/usermanagement/tree_proxy_model.h"
#include "client/admin/usermanagement/um_connected_page.h"
#include "client/admin/usermanagement/vexor_data_dropped_handler.h"
#include "client/views/tree/tree_model.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/base/lists/typed_list.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/model/devices/device_name_lookup.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DeviceGroupModelService;
class Ui_foDeviceGroup;

class TfoDeviceGroup : public UmServicePage<Ui_foDeviceGroup, DeviceGroupModelService> {
public:
    using Record = vms_common::user_management_client::VexorDeviceGroup;
    using DeviceList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

    static constexpr const char* kAllBranch = "All";

    // The id of a device in a group: "<serverId>:<deviceId>".
    static std::string deviceKey(uint64_t serverId, int32_t deviceId);

    // Built without parent; the argument is not used.
    explicit TfoDeviceGroup(QWidget* parent = nullptr);
    ~TfoDeviceGroup() override;
    TfoDeviceGroup(const TfoDeviceGroup&) = delete;
    TfoDeviceGroup& operator=(const TfoDeviceGroup&) = delete;

    // Rebuilds the device tree from the list (read under its shared lock; null: only an empty "All") and
    // hands the device names to the group service.
    void loadDevices(DeviceList* list);

    DeviceGroupModelService& groups() { return *service; }
    TreeModel<Record>& deviceModel() { return devices; }
    TreeProxyModel& deviceFilter() { return filter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    VexorDataDroppedHandler dropHandler;
    TreeModel<Record> devices;
    TreeProxyModel filter;
    ValidatorLineEdit nameField;
    ValidatorCheckBox sequenceField;
    ValidatorSpinBox intervalField;
};
