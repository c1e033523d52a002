// Which rows of a user-management tree view are expanded, kept across a rebuild of the tree from the
// server's data. Rows are matched by position and display value only: a row renamed or moved meanwhile
// is left as it is.
//
//   state.store(view);        // before the model is rebuilt
//   ... rebuild ...
//   state.apply(view);        // expands again what still stands where it stood
//
// Neither the current row, the selection nor the scroll position is kept. UI thread only.
#pragma once

#include <QVariant>

#include <vector>

class QModelIndex;
class QTreeView;

struct TreeNodeState {
    QVariant value;  // column 0, DisplayRole, when stored; invalid for a row a filter hid
    bool expanded = false;
    std::vector<TreeNodeState> children;  // by row
};

class TreeviewState {
public:
    // Replaces the stored state with the view's; nothing for a null view or one without a model.
    void store(const QTreeView* view);
    // Expands and collapses the view's rows after the stored state; nothing for a null view.
    void apply(QTreeView* view) const;

    std::vector<TreeNodeState> nodes;

private:
    static TreeNodeState stateOf(const QTreeView& view, const QModelIndex& index);
    static void restoreChildren(QTreeView& view, const QModelIndex& index, const TreeNodeState& state);
};
