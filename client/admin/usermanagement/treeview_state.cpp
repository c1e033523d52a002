#include "client/admin/usermanagement/treeview_state.h"

#include "client/views/tree/tree_model.h"
#include "client/views/tree/tree_node.h"

#include <QTreeView>

TreeNodeState TreeviewState::stateOf(const QTreeView& view, const QModelIndex& index)
{
    TreeNodeState state;
    state.value = index.data(Qt::DisplayRole);
    state.expanded = index.isValid() && view.isExpanded(index);
    const QVariant address = index.data(kTreeRoleNode);
    if (!address.canConvert<void*>()) {
        return state;
    }
    const auto* node = static_cast<const TreeNode*>(address.value<void*>());
    if (node == nullptr) {
        return state;
    }
    // The count is the node's: under a filtering proxy the rows it hides give invalid indexes, whose state
    // never matches.
    const QAbstractItemModel* model = view.model();
    for (size_t i = 0; i < node->children.size(); ++i) {
        state.children.push_back(stateOf(view, model->index(static_cast<int>(i), 0, index)));
    }
    return state;
}

void TreeviewState::store(const QTreeView* view)
{
    nodes.clear();
    if (view == nullptr || view->model() == nullptr) {
        return;
    }
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(QModelIndex()); ++row) {
        nodes.push_back(stateOf(*view, model->index(row, 0, QModelIndex())));
    }
}

void TreeviewState::restoreChildren(QTreeView& view, const QModelIndex& index, const TreeNodeState& state)
{
    const QAbstractItemModel* model = view.model();
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows && static_cast<size_t>(row) < state.children.size(); ++row) {
        const QModelIndex child = model->index(row, 0, index);
        const TreeNodeState& stored = state.children[static_cast<size_t>(row)];
        if (!stored.value.isValid() || child.data(Qt::DisplayRole) != stored.value) {
            continue;
        }
        view.setExpanded(child, stored.expanded);
        restoreChildren(view, child, stored);
    }
}

void TreeviewState::apply(QTreeView* view) const
{
    if (view == nullptr || view->model() == nullptr) {
        return;
    }
    const QAbstractItemModel* model = view->model();
    const int rows = model->rowCount(QModelIndex());
    for (int row = 0; row < rows && static_cast<size_t>(row) < nodes.size(); ++row) {
        const QModelIndex index = model->index(row, 0, QModelIndex());
        const TreeNodeState& stored = nodes[static_cast<size_t>(row)];
        if (!stored.value.isValid() || index.data(Qt::DisplayRole) != stored.value || !stored.expanded) {
            continue;
        }
        view->setExpanded(index, true);
        restoreChildren(*view, index, stored);
    }
}
