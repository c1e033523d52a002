// The roles (user groups) of the user-management service ("/usermanagement/v1/roles") as the users and
// roles page shows and edits them: a tree with one item per role, under it its nine rights lists and under
// each list its entries. The page's REST collection client loads the collection and hands over the
// server's notifications; this service only sends requests (a field's PATCH, a new role, deletes of roles
// and rights entries, dropped rights) and the tree follows when the notification comes back:
//
//   auto roles = std::make_shared<UserGroupService>(client, page, *users);
//   roles->init({ui.twUserGroups, ui.pbAddGroup, ui.pbRemoveGroup, ui.leGroupFilter}, {{&name, &ptz, &ml, &us}});
//   // show: roles->subscribe(); ... client.connect(...);   hide: roles->unsubscribe();
//
// Each role's default multi-layout is marked among its multi-layouts, and the user list of the user service
// is kept sorted by user name. The receiver (the page) runs the posted functions (FunctionEvent::dispatch
// in its customEvent). UI thread only, except post. Made by std::make_shared: requests throw
// std::bad_weak_ptr otherwise. The client and the user service outlive the service; the destructor closes
// the client's websocket.
#pragma once

#include "client/admin/usermanagement/um_group_tree_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QObject;
class UserService;
class ValidatorWidget;

// The role tree and its controls; none is owned. The tree view and the remove button are required.
using UserGroupMaster = UmGroupTreeWidgets;
// The role detail fields in the page's order; each edits the role field its "field" property names.
using UserGroupDetail = UmGroupTreeDetail;

class UserGroupService : public UmGroupTreeService<vms_common::user_management_client::VexorRole,
                                                   vms_common::user_management_client::VexorRoleItem> {
public:
    using Record = vms_common::user_management_client::VexorRole;

    static constexpr const char* kPath = "/usermanagement/v1/roles";

    // The modal dialogs of the service; tests replace them.
    struct Dialogs {
        // The add-node dialog with the uniqueness check; the entered name when accepted.
        std::function<std::optional<std::string>(const std::function<bool(const std::string&)>& isUnique)> addRole;
        // "Are you sure you want to delete this item?" with Yes and No; true for Yes.
        std::function<bool()> confirmDelete;
    };

    // client, userService: not owned, outlive the service. receiver: not owned, runs the posted functions.
    UserGroupService(vms_common::rest_collection::Client& client, QObject* receiver, UserService& userService);
    // Disconnects the client first.
    ~UserGroupService() override;

    // Whether no role has that name, ASCII letters compared without regard to case.
    bool isUnique(const std::string& name) const;
    // PATCH of the role with a one-member body.
    void patchRole(const std::string& roleId, const nlohmann::json& body, uint64_t requestId);
    // The remove action (also the page's Delete key): the selected roles and rights entries, after a Yes.
    void removeSelected() override;
    // The default multi-layout choices of that role node ("-" and its multi-layouts) into the field.
    void fillDefaultMultiLayouts(const TreeNode& role);

    // ---- IModelHandler
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    // Echoes "roles loaded", marks the default multi-layouts, sorts the users and the roles.
    void onLoaded() override;
    // Restores the expansion; with an id, selects that role.
    void restoreViewState(const std::optional<std::string>& id) override;

    const std::map<uint64_t, ValidatorWidget*>& pendingFields() const { return pending_; }

    Dialogs dialogs;

private:
    void showingRecord(TreeNode& role) override;
    void fieldEdited(const std::string& roleId, ValidatorWidget* field, const QVariant& value) override;
    void addRecord() override;
    void postDropped(const std::string& path, const nlohmann::json& body) override;

    UserService& userService;  // Not owned.
};
