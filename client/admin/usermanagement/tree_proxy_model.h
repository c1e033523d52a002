// The filter and sort proxy between a user-management tree model (roles, device groups) and its tree
// view. A row stays visible when it, one of its ancestors or one of its descendants contains the search
// text, so a match shows with the path down to it and everything below it; rows sort by their shown text,
// case-sensitively:
//
//   TreeProxyModel proxy;
//   proxy.setSourceModel(&groups);                       // a TreeModel: nodes through role 258
//   QObject::connect(filterEdit, &QLineEdit::textChanged,
//                    [&](const QString& text) { proxy.setFilterText(text.toStdString()); });
//
// Texts are compared lower-cased (as Unicode text), node texts after translation as the tree model shows
// them. UI thread only.
#pragma once

#include "common/translator/translator.h"

#include <QSortFilterProxyModel>

#include <string>

class TreeNode;

class TreeProxyModel : public QSortFilterProxyModel {
public:
    explicit TreeProxyModel(QObject* parent = nullptr);
    ~TreeProxyModel() override;

    // Stores the text (UTF-8) lower-cased and judges every row again.
    void setFilterText(const std::string& text);
    const std::string& filterText() const { return filterText_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The node or one of its descendants holds the filter text; each is translated in its parent's text.
    bool nodePasses(const TreeNode& node, const std::string& context) const;
    bool contains(const std::string& text) const;

    std::string filterText_;
    ryx::Translator translator_;
};
