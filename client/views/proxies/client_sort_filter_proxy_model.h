// The sort and filter proxy between the client's table models and their views. A row is shown only when
// all six filters accept it; rows sort in natural order, by the column the view sorts or by a list of
// columns named by header text. Columns are source columns, found by header text with columnIndex.
//
//   ClientSortFilterProxyModel proxy;
//   proxy.setSourceModel(&records);
//   proxy.setBoolFilter(columnIndex(&records, "Name"), false);   // the search box searches "Name"
//   proxy.setFilterRegExp(searchBox->text());
//   proxy.setSubTypeFilter(2, true, true);                        // hide sub-type 2
//   proxy.setSortColumns({"Name", "Id"});
//
// The filters, in the order they are tested:
//   1. included texts: the cell (edit role) of every listed column holds its text, ignoring case; exact
//      texts: the cell (edit role) is the text, ignoring case (a key such as a server id);
//   2. excluded texts: no listed cell (display role) holds its text, ignoring case;
//   3. search columns: with a non-empty filter expression, some listed cell (display role) matches it;
//   4. exclusion search columns: with a non-empty expression, some listed cell does not match it;
//   5. included sub-types: the row's "SubType" equals an enabled entry;
//   6. excluded sub-types: the row's "SubType" differs from an enabled entry (one enabled entry hides its
//      sub-type; two or more hide nothing).
// An empty filter accepts. The filter expression is the base proxy's own (filterRegExp, or
// filterRegularExpression when that is the one set), with its syntax and case sensitivity.
//
// The texts of a flat source's cells that the filters and sorts read are read once per row and kept until
// the source announces a change of that row (or of its rows, columns or layout); a record model's change
// made with its signals blocked drops every kept text, as its revision shows it. A search text that only
// grows (plain text, the same case sensitivity) tests again only the rows the shorter one kept. Over a record
// model whose rows ascend by the sorted column already (AbstractBaseModel::naturalOrderColumn) rows compare
// by their row numbers, without reading a text.
//
// UI thread only.
#pragma once

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class AbstractBaseModel;

class ClientSortFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ClientSortFilterProxyModel(QObject* parent = nullptr);
    ~ClientSortFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel* sourceModel) override;

    // A negative column or an empty text is ignored. Otherwise the column's text is replaced in the
    // excluded (exclude) or included texts and the rows are filtered again.
    void setTextFilter(int column, const QString& text, bool exclude);
    // The same without filtering again; the caller filters later.
    void storeTextFilter(int column, const QString& text, bool exclude);
    void removeTextFilter(int column, bool exclude);
    // A negative column is ignored. Otherwise the column's exact text is replaced (an empty text removes
    // it) and the rows are filtered again: only rows whose cell is the whole text stay, so "4" does not
    // keep "42".
    void setExactTextFilter(int column, const QString& text);
    // Marks the column as an exclusion search column (exclude) or a search column; no filtering.
    void setBoolFilter(int column, bool exclude);
    // Removes the column from the search columns only; no filtering.
    void removeBoolFilter(int column);
    // Sub-type -1 is ignored. Otherwise stores the entry in the excluded (exclude) or included sub-types
    // and filters again.
    void setSubTypeFilter(int subType, bool enabled, bool exclude);
    void storeSubTypeFilter(int subType, bool enabled, bool exclude);
    void removeSubTypeFilter(int subType, bool exclude);
    // Enables every sub-type entry (keys kept) and empties the filter expression, which filters again.
    void resetFilters();
    // Empties all six filters (the sort columns stay); no filtering.
    void clearFilters();
    // Header texts of the sort columns, highest priority first. Used from the next sort on.
    virtual void setSortColumns(const QStringList& columns);
    const QStringList& sortColumns() const { return sortColumns_; }

    // Filters every row again.
    void invalidateFilter();
    // Filters and sorts every row again with its texts read anew: for records changed in place, which no
    // signal of the model tells.
    void invalidate();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    struct FilterExpression;
    class CellCache;

    // The expression of the filtering under way, made once for all its rows rather than for each.
    const FilterExpression& filterExpression() const;
    // Whether some search column's cell matches the expression.
    bool searchMatches(const FilterExpression& expression, int sourceRow, const QModelIndex& sourceParent) const;
    // The cell's text under the role, kept for a top-level row of the source.
    QString cellText(int sourceRow, int column, const QModelIndex& sourceParent, int role) const;
    void storeText(int column, const QString& text, bool exclude);
    void storeSubType(int subType, bool enabled, bool exclude);
    int rowSubType(int sourceRow, const QModelIndex& sourceParent) const;
    const std::vector<int>& sortColumnNumbers() const;
    void forgetColumnNumbers()
    {
        sortColumnNumbersValid_ = false;
        subTypeColumnValid_ = false;
    }

    QMap<int, QString> includedTexts_;
    QMap<int, QString> exactTexts_;
    QMap<int, QString> excludedTexts_;
    QMap<int, bool> searchColumns_;
    QMap<int, bool> exclusionSearchColumns_;
    QMap<int, bool> includedSubTypes_;
    QMap<int, bool> excludedSubTypes_;
    QStringList sortColumns_;

    // The source columns of sortColumns_ and of "SubType", looked up once per change of the source's
    // headers or columns rather than on every comparison or row.
    mutable std::vector<int> sortColumnNumbers_;
    mutable bool sortColumnNumbersValid_ = false;
    mutable int subTypeColumn_ = -1;
    mutable bool subTypeColumnValid_ = false;
    std::vector<QMetaObject::Connection> sourceConnections_;
    // Made again whenever the proxy's expression is another.
    mutable std::unique_ptr<FilterExpression> filterExpression_;
    // Counts the expressions that did not narrow the one before (see FilterExpression::epoch).
    mutable uint32_t searchEpochs_ = 0;
    mutable std::unique_ptr<CellCache> cells_;
    // The source when it is a record model, which tells when its rows already ascend by a column.
    QPointer<AbstractBaseModel> orderedSource_;
};
