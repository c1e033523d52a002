// The drop handler of the user-management trees: records dragged onto a role or a device group become one
// REST POST per record, to the target record's sub-collection of the dragged kind. The kind comes from the
// drag's marker format ("vexor/user", "vexor/device", ...), the records from its "application/json"
// collection:
//
//   VexorDataDroppedHandler drops([this](const std::string& path, const nlohmann::json& body) {
//       client.post(path, body, self, 0);            // "/usermanagement/v1/devicegroups/G1/devices"
//   });
//   TreeModel<VexorDeviceGroup> groups("devicegroup", &drops);
//
// Data that is no JSON, a drop without a known marker and an empty collection send nothing. UI thread only.
#pragma once

#include "client/views/tree/tree_drop_handler.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

class VexorDataDroppedHandler : public IDropDataHandler {
public:
    // The target path and one record's body.
    using Callback = std::function<void(const std::string&, const nlohmann::json&)>;

    explicit VexorDataDroppedHandler(Callback callback);
    ~VexorDataDroppedHandler();
    VexorDataDroppedHandler(VexorDataDroppedHandler&&) = default;
    VexorDataDroppedHandler& operator=(VexorDataDroppedHandler&&) = default;

    // The target path: collectionHref, "/", recordId, "/", the kind's sub-collection ("users", "devices",
    // "deviceGroups", "servers", "layouts", "multilayouts", "fixedlayouts", "monitors", "viewermacros",
    // "functions").
    void dataDropped(const QMimeData& data, const std::string& collectionHref, const std::string& recordId) override;

private:
    Callback callback;
};
