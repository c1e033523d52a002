// Turns one record into a subtree of a tree model: each plain field becomes a column of the node (a field
// named "item" or after the model's name key sets column 0 instead), each nested record and each list a
// child node walked by a nested visitor; a list's child shows the list's name and holds one "item" child
// per element. It collects the indexes of the children it makes, for the model to announce:
//
//   TreeNodeVisitor<VexorRole> visitor(&model, &node);
//   role.accept(visitor);
//   for (const auto& [list, elements] : visitor.arrayChildren) { ... }
//
// The node must have a column 0 before a name-key field arrives (nodes made by addChild have one). Numbers
// become int (signed and unsigned up to 16 bits, signed 32), unsigned int (32), qlonglong and qulonglong.
#pragma once

#include "common/marshalling/visitors/marshalling_number_visitor.h"

#include <QList>
#include <QModelIndex>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TreeNode;
template <typename T>
class TreeModel;

template <typename T>
class TreeNodeVisitor : public vms_common::marshalling::NumberVisitor<TreeNodeVisitor<T>> {
public:
    // Neither is owned.
    TreeNodeVisitor(const TreeModel<T>* model, TreeNode* node);

    void visitString(const std::string& name, std::string& text,
                     const vms_common::marshalling::Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& flag,
                   const vms_common::marshalling::Attributes<bool>& attributes) override;
    template <typename Number>
    void visitNumber(const std::string& name, Number& number,
                     const vms_common::marshalling::Attributes<Number>& attributes);
    void visitObject(const std::string& name, vms_common::marshalling::IObject& object,
                     const vms_common::marshalling::Attributes<std::string>& attributes) override;
    void visitArray(const std::string& name, std::unique_ptr<vms_common::marshalling::IVectorWrapper>& array,
                    const vms_common::marshalling::Attributes<std::string>& attributes) override;

    // One pair per list field of this level: the list child's index and its element children's indexes.
    std::vector<std::pair<QModelIndex, QList<QModelIndex>>> arrayChildren;
    // The index of each nested-record child of this level.
    QList<QModelIndex> objectChildren;

private:
    void plainField(const std::string& name, QVariant value);

    const TreeModel<T>* model_;
    TreeNode* node_;
    int32_t row_ = 0;  // the row of the next child
};

namespace vms_common::user_management_client {
class VexorDeviceGroup;
class VexorRole;
}  // namespace vms_common::user_management_client

extern template class TreeNodeVisitor<vms_common::user_management_client::VexorDeviceGroup>;
extern template class TreeNodeVisitor<vms_common::user_management_client::VexorRole>;
extern template class vms_common::marshalling::NumberVisitor<
    TreeNodeVisitor<vms_common::user_management_client::VexorDeviceGroup>>;
extern template class vms_common::marshalling::NumberVisitor<
    TreeNodeVisitor<vms_common::user_management_client::VexorRole>>;
