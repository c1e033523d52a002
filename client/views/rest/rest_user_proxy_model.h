// The filter and sort proxy between a REST collection's table model and the list, table or combo box that
// shows it: rows are kept when the search text, lower-cased as Unicode text, occurs in the lower-cased
// shown text of one of the chosen source columns, and sorted in natural order of their shown texts:
//
//   UserProxyModel proxy;
//   proxy.setSourceModel(&users);
//   proxy.filterColumns.push_back(users.columnIndex("username"));
//   QObject::connect(edit, &QLineEdit::textChanged,
//                    [&](const QString& text) { proxy.setFilterText(text.toStdString()); });
//   proxy.sort(users.columnIndex("username"), Qt::AscendingOrder);
//
// UI thread only.
#pragma once

#include <QSortFilterProxyModel>

#include <cstdint>
#include <string>
#include <vector>

class UserProxyModel : public QSortFilterProxyModel {
public:
    explicit UserProxyModel(QObject* parent = nullptr);
    ~UserProxyModel() override;

    // Stores the text (UTF-8) as typed and judges every row again.
    void setFilterText(const std::string& text);
    const std::string& filterText() const { return filterText_; }

    // Source columns searched, in order; filled by the owner after the source model is set. With a search
    // text and no column, every row is hidden.
    std::vector<uint32_t> filterColumns;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    std::string filterText_;
    // filterText_ lower-cased, kept beside it so that each row's test does not fold it again.
    QString foldedFilter_;
};
