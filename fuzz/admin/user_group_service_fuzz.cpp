// Role collections and role notifications of the user-management service into the role service behind a
// tree view: the text as a collection load, then each of its items (and the text itself) as an updated and
// a created role, then the removal of the first. Nothing may crash; the tree holds one item per stored role,
// each with its nine rights lists; only entries named like their role's default multi-layout are marked;
// every item of the shown tree reads.
#include "client/admin/usermanagement/user_group_service.h"
#include "client/admin/usermanagement/user_service.h"
#include "common/marshalling/json/marshalling_json.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <QPushButton>
#include <QTreeView>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

class UgFuzzOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

void ugFuzzReadTree(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    fuzzCheck(depth <= 3);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        fuzzCheck(index.isValid());
        fuzzCheck(model.parent(index) == parent);
        model.data(index, Qt::DisplayRole).toString();
        model.data(index, Qt::FontRole);
        ugFuzzReadTree(model, index, depth + 1);
    }
}

void ugFuzzCheckRoles(UserGroupService& roles)
{
    const TreeModel<vms_common::user_management_client::VexorRole>& model = roles.model();
    fuzzCheck(model.count() == model.collection.items.size());
    for (size_t i = 0; i < model.root().children.size(); ++i) {
        const TreeNode& role = model.root().children[i];
        fuzzCheck(role.children.size() == 9);
        const auto& record = model.collection.items[i];
        fuzzCheck(role.name == record.id);
        for (const TreeNode& list : role.children) {
            for (const TreeNode& entry : list.children) {
                if (entry.marked) {
                    fuzzCheck(list.data(0).toString() == QLatin1String("multiLayouts"));
                    fuzzCheck(entry.data(0).toString().toStdString() == record.defaultMultiLayout);
                }
            }
        }
    }
    ugFuzzReadTree(roles.proxy(), QModelIndex(), 0);
}

}  // namespace

// Fontconfig keeps the caches of the first font lookup until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static auto* owner = new UgFuzzOwner();
    static auto* client = new vms_common::rest_collection::Client(*owner);
    static auto users = std::make_shared<UserService>(*client, nullptr, nullptr);
    static auto* view = new QTreeView();
    static auto* remove = new QPushButton();
    static auto roles = [] {
        auto made = std::make_shared<UserGroupService>(*client, nullptr, *users);
        made->init({view, nullptr, remove, nullptr}, {});
        return made;
    }();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json body = vms_common::marshalling::json::parseText(text);

    roles->clear();
    roles->onLoad(body);
    roles->onLoaded();
    ugFuzzCheckRoles(*roles);
    view->expandAll();
    if (body.is_object() && body.contains("items") && body["items"].is_array()) {
        for (const nlohmann::json& item : body["items"]) {
            roles->onUpdated(item, true);
            roles->onCreated(item, false);
            ugFuzzCheckRoles(*roles);
        }
    }
    roles->onUpdated(body, false);
    roles->onCreated(body, true);
    ugFuzzCheckRoles(*roles);
    if (!roles->model().collection.items.empty()) {
        vms_common::rest_collection::VexorResource resource;
        resource.id = roles->model().collection.items.front().id;
        roles->onRemoved(resource);
        ugFuzzCheckRoles(*roles);
    }
    return 0;
}
