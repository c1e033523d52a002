// Reads a tree node back in a record's terms: a default record of type T is presented to the convertor
// while it holds a node, and the convertor collects, under the record's member names and in their order,
// the values the node holds under those names (an invalid value where it holds none; "name" falls back
// to the node's "item" value). A list member takes the node's children as its elements when the node is
// that list's node (its column 0 is the list's name): one member list per child, one level deep.
//
//   VexorRole record;
//   TreeNodeToCollectionConvertor<VexorRole> convertor(listNode);   // the "users" node of a role
//   record.accept(convertor);
//   convertor.elements;   // [[("id", "u1"), ("name", "Alice")], ...]
//
// Nothing is written into the record's members; a list member gains one default element per child.
#pragma once

#include "common/marshalling/visitors/marshalling_number_visitor.h"

#include <QVariant>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TreeNode;

template <typename T>
class TreeNodeToCollectionConvertor : public vms_common::marshalling::NumberVisitor<TreeNodeToCollectionConvertor<T>> {
public:
    using Members = std::vector<std::pair<std::string, QVariant>>;

    // The node is not owned.
    explicit TreeNodeToCollectionConvertor(const TreeNode& node);

    void visitString(const std::string& name, std::string& text,
                     const vms_common::marshalling::Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& flag,
                   const vms_common::marshalling::Attributes<bool>& attributes) override;
    template <typename Number>
    void visitNumber(const std::string& name, Number& number,
                     const vms_common::marshalling::Attributes<Number>& attributes);
    // A nested record's members join this level's.
    void visitObject(const std::string& name, vms_common::marshalling::IObject& object,
                     const vms_common::marshalling::Attributes<std::string>& attributes) override;
    void visitArray(const std::string& name, std::unique_ptr<vms_common::marshalling::IVectorWrapper>& array,
                    const vms_common::marshalling::Attributes<std::string>& attributes) override;

    // The node's members in the record's order; duplicates stay.
    Members values;
    // One member list per child read through a list member.
    std::vector<Members> elements;

private:
    QVariant nodeValue(const std::string& name) const;

    const TreeNode* node_;
};

namespace vms_common::user_management_client {
class VexorDeviceGroup;
class VexorRole;
}  // namespace vms_common::user_management_client

extern template class TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorDeviceGroup>;
extern template class TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorRole>;
extern template class vms_common::marshalling::NumberVisitor<
    TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorDeviceGroup>>;
extern template class vms_common::marshalling::NumberVisitor<
    TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorRole>>;
