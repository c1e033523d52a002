// The table model behind every list of configuration records (layouts, panels, devices, device groups,
// multi-layouts, map images, map items, event clips) and of their status records: one row per record, one
// column per member of the record, in member order. The owning controller sets it up once from a
// prototype record of its kind:
//
//   AbstractBaseModel model;
//   for (const Member* member : prototype.members())
//       model.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
//   model.setTypeName("layout");
//   model.setColumnCount(int(prototype.members().size()));
//   model.setItems(records);
//
// Dragged rows travel as plain text, one line per row, "type;uid;name;subtype", lines joined by the four
// characters "/n/r" (drop targets split on exactly that). Cells are read-only for views; the controllers
// write them with setData under the edit role (blocking the model's signals when listeners must not hear).
//
// UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::config {
class BaseConfig;
class Member;
}  // namespace vms_common::config

class AbstractBaseModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Record = std::shared_ptr<vms_common::config::BaseConfig>;

    explicit AbstractBaseModel(QObject* parent = nullptr);
    ~AbstractBaseModel() override;

    // A cell of the table; invalid beyond its rows and columns or under a parent.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display and edit role only: the member's value by kind (Int int, String QString, Bool bool, Uint64
    // quint64, Double double, Buffer QByteArray of the stream's bytes).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Edit role only. Stores the value when it differs from the member's (a Buffer always counts as
    // changed) and then emits dataChanged unless the model's signals are blocked.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Horizontal: the header text of the section for every role; vertical: the Qt default.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Horizontal: announces headerDataChanged for the section, then appends the text to the headers
    // whatever the section: the owner calls it once per member, in member order. Vertical: Qt's default.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // "model/<type name>", or "model/unknown" while the model has no rows.
    QStringList mimeTypes() const override;
    // The drag text of the indexes' rows (see the top of this file); the caller owns the object.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Drop-enabled for the root; selectable, drag-enabled and enabled for a cell; never editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A member's value as data() gives it, by kind; what setData takes back for the same member.
    static QVariant memberValue(const vms_common::config::Member& member);
    // The stored UTF-8 of a text cell (a String member), the bytes data() shows as its QString, without
    // making that QString; null for a cell of another kind, a missing record or a cell outside the table.
    const std::string* storedText(int row, int column) const;

    QString typeName() const { return typeName_; }
    void setTypeName(const QString& typeName) { typeName_ = typeName; }
    // The number of columns views see; the owner sets it to the member count of its kind.
    void setColumnCount(int columns)
    {
        columns_ = columns;
        forgetNameColumn();
    }

    // The first record, in row order, whose "Uid" equals the text byte for byte; null when none.
    Record find(const QString& uid) const;
    // The record of the index's row, found by the "Uid" column of the index's own model (the index may
    // come from a proxy over this model); null for an invalid index.
    Record find(const QModelIndex& index) const;
    const std::vector<Record>& items() const { return items_; }

    // Every change of the rows or of a cell through setData counts one, whether or not the model's signals
    // are blocked (a setData that stores nothing counts too), so that what a reader drew from the records
    // can be kept until the count moves. rewrittenAt is the count at the last change that did more than
    // append one row at the end: up to it, a reader's rows and their cells are as it read them.
    uint64_t revision() const { return revision_; }
    uint64_t rewrittenAt() const { return rewrittenAt_; }

    // The column headed "Name" while the rows ascend by their names' display texts in natural order (the
    // order the sorting proxies sort in; equal names in any order), else -1. Kept up to date by every change
    // made through the model, each costing a comparison or two, so that a sorting proxy over thousands of
    // records handed in sorted need not compare their names again.
    int naturalOrderColumn() const;
    // Compares every row's name again: for records changed in place, which no call of the model tells.
    void checkNaturalOrder();
    // Puts the records in that order (stable: equal names keep theirs); null records go first.
    static void sortByName(std::vector<Record>& records);

    // Removes the record of the index's row; nothing for a row outside the model.
    void remove(const QModelIndex& index);
    // A reset that releases every record.
    void clear();
    // A reset to no rows, then one insertion of all the given rows (none for an empty vector).
    void setItems(const std::vector<Record>& items);
    void append(const Record& record);
    // Inserts the record at the row, clamped into 0 ... rowCount, announced as that row's insertion.
    void insert(const Record& record, int row);

private:
    // A change that appended one row at the end; else one that may have changed any row.
    void countAppend() { ++revision_; }
    void countRewrite() { rewrittenAt_ = ++revision_; }
    // The name of the row's record as its display text's UTF-8; null for a record without one (it breaks the
    // order).
    const std::string* orderName(size_t row, std::string& converted) const;
    // Whether the second row's name does not sort before the first's.
    bool inOrder(size_t first, size_t second) const;
    // Whether the row's name is in order with both of its neighbours'.
    bool inOrderWithNeighbours(size_t row) const;
    int nameColumn() const;
    void forgetNameColumn() { nameColumn_ = -2; }

    std::vector<Record> items_;
    uint64_t revision_ = 0;
    uint64_t rewrittenAt_ = 0;
    // Whether the rows ascend by name (see naturalOrderColumn); the empty model does.
    bool nameOrdered_ = true;
    // The column headed "Name", -1 for none, -2 until looked up.
    mutable int nameColumn_ = -2;
    int columns_ = 0;
    QString typeName_;
    QStringList headers_;
};
