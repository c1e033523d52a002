/*
 * Walks one record's fields and grows a node's columns and children from them. Visits of plain
 * fields convert the value and end in plainField; a nested record or a list gets a child node and
 * a visitor of its own, so the recursion follows the record's nesting. Both kinds of child share
 * one row counter per visitor. A list's visitor gathers its elements' indexes, which visitArray
 * pairs with the list's own index.
 */
#include "client/views/tree/tree_node_visitor.h"

#include "client/views/tree/tree_model.h"
#include "client/views/tree/tree_node.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"

#include <type_traits>

template <typename T>
TreeNodeVisitor<T>::TreeNodeVisitor(const TreeModel<T>* model, TreeNode* node) : model_(model), node_(node)
{
}

template <typename T>
void TreeNodeVisitor<T>::plainField(const std::string& name, QVariant value)
{
    // Column 0 keeps its key and only its value changes: an element's column "item" filled from
    // its "name" field still has the key "item", which valuesToJson writes as "name".
    if (name == "item" || name == model_->nameKey()) {
        node_->setData(0, value);
    } else {
        node_->values.emplace_back(name, std::move(value));
    }
}

template <typename T>
void TreeNodeVisitor<T>::visitString(const std::string& name, std::string& text,
                                     const vms_common::marshalling::Attributes<std::string>&)
{
    plainField(name, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

template <typename T>
void TreeNodeVisitor<T>::visitBool(const std::string& name, bool& flag,
                                   const vms_common::marshalling::Attributes<bool>&)
{
    plainField(name, flag);
}

template <typename T>
template <typename Number>
void TreeNodeVisitor<T>::visitNumber(const std::string& name, Number& number,
                                     const vms_common::marshalling::Attributes<Number>&)
{
    if constexpr (std::is_floating_point_v<Number>) {
        plainField(name, number);
    } else if constexpr (std::is_same_v<Number, int64_t>) {
        // int64_t is long on some platforms and long long on others; the cast gives the one type
        // that valuesToJson handles.
        plainField(name, static_cast<qlonglong>(number));
    } else if constexpr (std::is_same_v<Number, uint64_t>) {
        plainField(name, static_cast<qulonglong>(number));
    } else if constexpr (std::is_same_v<Number, uint32_t>) {
        // Kept unsigned, since 4294967295 would not fit the int of the last branch.
        plainField(name, static_cast<unsigned int>(number));
    } else {
        plainField(name, static_cast<int>(number));
    }
}

template <typename T>
void TreeNodeVisitor<T>::visitObject(const std::string& name, vms_common::marshalling::IObject& object,
                                     const vms_common::marshalling::Attributes<std::string>&)
{
    TreeNode* child = node_->addChild(row_, std::string(), name, std::string());
    // The index carries the address of the child's id, so it still finds the child after later
    // siblings make the children move.
    objectChildren.append(model_->nodeIndex(*child));
    // The child pointer holds through the nested walk, which grows the child's own children and
    // never the list the child sits in.
    TreeNodeVisitor nested(model_, child);
    object.accept(nested);
    ++row_;
}

template <typename T>
void TreeNodeVisitor<T>::visitArray(const std::string& name,
                                    std::unique_ptr<vms_common::marshalling::IVectorWrapper>& array,
                                    const vms_common::marshalling::Attributes<std::string>&)
{
    // The list's child shows the list's name.
    TreeNode* child = node_->addChild(row_, std::string(), name, name);
    const QModelIndex childIndex = model_->nodeIndex(*child);
    TreeNodeVisitor nested(model_, child);
    // A null list still gets its child, its row and an entry in arrayChildren, with no elements.
    if (array) {
        array->acceptItems(nested);
    }
    arrayChildren.emplace_back(childIndex, nested.objectChildren);
    ++row_;
}

// The member bodies are visible only here, so another record type needs its own line in both
// groups.
template class TreeNodeVisitor<vms_common::user_management_client::VexorDeviceGroup>;
template class TreeNodeVisitor<vms_common::user_management_client::VexorRole>;
template class vms_common::marshalling::NumberVisitor<
    TreeNodeVisitor<vms_common::user_management_client::VexorDeviceGroup>>;
template class vms_common::marshalling::NumberVisitor<TreeNodeVisitor<vms_common::user_management_client::VexorRole>>;
