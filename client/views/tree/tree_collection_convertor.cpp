#include "client/views/tree/tree_collection_convertor.h"

#include "client/views/tree/tree_node.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"

template <typename T>
TreeNodeToCollectionConvertor<T>::TreeNodeToCollectionConvertor(const TreeNode& node) : node_(&node)
{
}

template <typename T>
QVariant TreeNodeToCollectionConvertor<T>::nodeValue(const std::string& name) const
{
    const int at = node_->valueIndex(name);
    return at < 0 ? QVariant() : node_->data(at);
}

template <typename T>
void TreeNodeToCollectionConvertor<T>::visitString(const std::string& name, std::string&,
                                                   const vms_common::marshalling::Attributes<std::string>&)
{
    // The tree visitor keeps an element's "item" text as the node's own value.
    if (name == "name" && node_->valueIndex(name) < 0) {
        values.emplace_back(name, nodeValue("item"));
        return;
    }
    values.emplace_back(name, nodeValue(name));
}

template <typename T>
void TreeNodeToCollectionConvertor<T>::visitBool(const std::string& name, bool&,
                                                 const vms_common::marshalling::Attributes<bool>&)
{
    values.emplace_back(name, nodeValue(name));
}

template <typename T>
template <typename Number>
void TreeNodeToCollectionConvertor<T>::visitNumber(const std::string& name, Number&,
                                                   const vms_common::marshalling::Attributes<Number>&)
{
    values.emplace_back(name, nodeValue(name));
}

template <typename T>
void TreeNodeToCollectionConvertor<T>::visitObject(const std::string&, vms_common::marshalling::IObject& object,
                                                   const vms_common::marshalling::Attributes<std::string>&)
{
    this->visit(object);
}

template <typename T>
void TreeNodeToCollectionConvertor<T>::visitArray(const std::string& name,
                                                  std::unique_ptr<vms_common::marshalling::IVectorWrapper>& array,
                                                  const vms_common::marshalling::Attributes<std::string>&)
{
    if (!array || node_->data(0).toString().toStdString() != name) {
        return;
    }
    for (const TreeNode& child : node_->children) {
        TreeNodeToCollectionConvertor element(child);
        array->appendItem(element);
        elements.push_back(std::move(element.values));
    }
}

template class TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorDeviceGroup>;
template class TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorRole>;
template class vms_common::marshalling::NumberVisitor<
    TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorDeviceGroup>>;
template class vms_common::marshalling::NumberVisitor<
    TreeNodeToCollectionConvertor<vms_common::user_management_client::VexorRole>>;
