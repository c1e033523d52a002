// What the role and page tests share: a seed with two roles ("Operators" R1 with users, multi-layouts and a
// default multi-layout; "admins" R2 without rights), the eight rights collections, and the role tree's
// walk by stored names.
#pragma once

#include "client/views/tree/tree_model.h"
#include "tests/admin/usermanagement/um_collections_support.h"

namespace umroles {

constexpr const char* kRoles = "/usermanagement/v1/roles";

inline nlohmann::json roleEntry(const std::string& id, const std::string& name)
{
    return {{"id", id}, {"name", name}};
}

inline nlohmann::json role(const std::string& id, const std::string& name, int ptz, const std::string& defaultLayout,
                           const nlohmann::json& users, const nlohmann::json& multiLayouts)
{
    nlohmann::json record{
        {"id", id}, {"name", name}, {"ptzPriority", ptz}, {"defaultMultiLayout", defaultLayout}, {"userScheme", ""}};
    for (const char* list :
         {"servers", "deviceGroups", "monitors", "layouts", "fixedLayouts", "viewerMacros", "functions"}) {
        record[list] = nlohmann::json::array();
    }
    record["users"] = users;
    record["multiLayouts"] = multiLayouts;
    return record;
}

// The users' seed plus roles and the rights collections.
inline nlohmann::json seed()
{
    nlohmann::json seed = umcoll::umSeed();
    seed["collections"][kRoles] = {
        {"type", "role"},
        {"items",
         {role("R1", "Operators", 1, "ML2", {roleEntry("U1", "Alice"), roleEntry("U2", "Bob")},
               {roleEntry("m1", "ML1"), roleEntry("m2", "ML2"), roleEntry("m3", "ML3")}),
          role("R2", "admins", 0, "", nlohmann::json::array(), nlohmann::json::array())}}};
    const std::vector<std::pair<std::string, std::string>> kinds{
        {"devicegroups", "devicegroup"}, {"servers", "server"},           {"multilayouts", "multilayout"},
        {"layouts", "layout"},           {"fixedlayouts", "fixedlayout"}, {"monitors", "monitor"},
        {"viewermacros", "viewermacro"}, {"functions", "function"}};
    for (const auto& [collection, kind] : kinds) {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 1; i <= 3; ++i) {
            items.push_back({{"id", kind + std::to_string(i)}, {"name", kind + " " + std::to_string(i)}});
        }
        seed["collections"]["/usermanagement/v1/" + collection] = {{"type", kind}, {"items", items}};
    }
    seed["collections"]["/usermanagement/v1/providers"] = {{"type", "provider"},
                                                           {"items", {{{"id", "p1"}, {"enabled", {{"vexor", true}}}}}}};
    return seed;
}

// The node of the role with that id; null when none.
template <typename T>
const TreeNode* roleNode(const TreeModel<T>& model, const std::string& id)
{
    for (const TreeNode& node : model.root().children) {
        if (node.name == id) {
            return &node;
        }
    }
    return nullptr;
}

// The list node of that stored name below the role; null when none.
inline const TreeNode* listNode(const TreeNode& role, const std::string& list)
{
    for (const TreeNode& node : role.children) {
        if (node.data(0).toString().toStdString() == list) {
            return &node;
        }
    }
    return nullptr;
}

// The entry node of that id below the list; null when none.
inline const TreeNode* entryNode(const TreeNode& list, const std::string& id)
{
    for (const TreeNode& node : list.children) {
        if (node.data(1).toString().toStdString() == id) {
            return &node;
        }
    }
    return nullptr;
}

}  // namespace umroles
