#include "client/admin/usermanagement/tree_proxy_model.h"

#include "client/views/tree/tree_model.h"
#include "client/views/tree/tree_node.h"

namespace {

std::string treeProxyLower(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toStdString();
}

std::string treeProxyShown(const QModelIndex& index)
{
    return index.isValid() ? index.data(Qt::DisplayRole).toString().toStdString() : std::string();
}

}  // namespace

TreeProxyModel::TreeProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

TreeProxyModel::~TreeProxyModel() = default;

void TreeProxyModel::setFilterText(const std::string& text)
{
    filterText_ = treeProxyLower(text);
    invalidateFilter();
}

bool TreeProxyModel::contains(const std::string& text) const
{
    return text.find(filterText_) != std::string::npos;
}

bool TreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (filterText_.empty()) {
        return true;
    }
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr) {
        return true;
    }
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    const std::string context = treeProxyShown(sourceParent);
    // Everything below a match stays visible.
    if (sourceParent.isValid() && contains(treeProxyLower(context))) {
        return true;
    }
    for (QModelIndex ancestor = sourceParent.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        const std::string shown = treeProxyLower(treeProxyShown(ancestor));
        if (contains(treeProxyLower(translator_.translate(context, shown)))) {
            return true;
        }
    }
    const auto* node = static_cast<const TreeNode*>(index.data(kTreeRoleNode).value<void*>());
    // A row without a node is judged by its own shown text.
    if (node == nullptr) {
        return contains(treeProxyLower(treeProxyShown(index)));
    }
    return nodePasses(*node, context);
}

bool TreeProxyModel::nodePasses(const TreeNode& node, const std::string& context) const
{
    const std::string text = node.data(0).toString().toStdString();
    for (const TreeNode& child : node.children) {
        if (nodePasses(child, text)) {
            return true;
        }
    }
    return contains(treeProxyLower(translator_.translate(context, text)));
}

bool TreeProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString a = left.model() != nullptr ? left.data(Qt::DisplayRole).toString() : QString();
    const QString b = right.model() != nullptr ? right.data(Qt::DisplayRole).toString() : QString();
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}
