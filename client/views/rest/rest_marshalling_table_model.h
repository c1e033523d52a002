// The generic table model over one REST collection of records T (users, role items, device groups,
// identity providers, failover records, user schemes...): one row per record, one column per plain field
// that a default T presents (texts, truth values and numbers, in presentation order), then the columns an
// owner adds. Cells are read through a TableCellVisitor and written by handing a one-field JSON object to
// the record's JSON reader, so the model has no per-type code:
//
//   MarshallingTableModel<VexorUser> users("user", {});
//   users.setMimeType("application/json");          // rows dragged as JSON
//   users.loadCollection(std::move(loaded));        // a whole collection from the server, announced
//   users.setData(users.index(0, users.columnIndex("email")), QString("a@b.c"), Qt::EditRole);
//
// The model lives on the UI thread and has no locks. Record addresses handed out through RecordRole and
// the internal pointers of its indexes are valid until the rows change.
//
// The 14 record types of the setup screens are compiled once (rest_marshalling_table_model.cpp); another
// T includes rest_marshalling_table_model_impl.h.
#pragma once

#include "client/views/tree/tree_table_cell_visitor.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/marshalling/records/failover_records.h"
#include "common/marshalling/visitors/marshalling_model.h"
#include "common/translator/translator.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace views::rest {

// The record a new row starts from: most records start from their own defaults. A new identity provider
// points at the installation's own provider (token and user-query addresses on port 8080 of the host that
// the client option "IdentityProviderHost" names, its client id), which an administrator then adjusts.
template <typename T>
T newTableRecord()
{
    return T();
}

template <>
vms_common::user_management_client::IdentityProvider
newTableRecord<vms_common::user_management_client::IdentityProvider>();

// The data role whose value is the address of the row's record (a void pointer), on every column.
constexpr int kRecordRole = Qt::UserRole + 13;

}  // namespace views::rest

template <typename T>
class MarshallingTableModel : public QAbstractTableModel, public vms_common::marshalling::IModel {
public:
    using FlagsFunction = std::function<Qt::ItemFlags(const QModelIndex&)>;
    using RecordFunction = std::function<QVariant(const T&)>;
    using Collection = vms_common::user_management_client::VexorCollection<T>;

    // name: the item kind ("user", "devicegroup"...), translation context of the cells and the marker of
    // drag data. flags: when set, answers flags for every valid index.
    MarshallingTableModel(std::string name, FlagsFunction flags);
    ~MarshallingTableModel() override;
    MarshallingTableModel(const MarshallingTableModel&) = delete;
    MarshallingTableModel& operator=(const MarshallingTableModel&) = delete;

    // ---- Reading
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every row (from row 0, no wrap) whose cell in start's column equals value, whatever role, hit count
    // and flags say.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
    QStringList mimeTypes() const override;
    // JSON form when mimeType is "application/json": {"count":n,"items":[...],"type":name}, compact with
    // sorted keys, credentials ("password", "digest", "oldPasswords", "clientSecret") left out, plus the
    // marker "vexor/<name>". Plain-text form when mimeType is empty. The caller owns the result.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Position of the plain field among the record columns; -1 when absent (added columns are not searched).
    int columnIndex(const std::string& key) const;

    // ---- Writing
    // Writes one field of one record (EditRole only, record columns only). False, with nothing changed and
    // no signal, when the record does not take the value (wrong kind, out of range, no such field).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Renames a record or added column; the record column then shows and edits the field of the new name.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // count default records at row (0 to rowCount); false for positions outside.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Appends count unnamed columns behind all columns, whatever column says.
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    // false for a range that is not within the rows.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // ---- IModel
    void clear() override;
    // Gives every row its added-column values and tells the views that every row is new (one model
    // reset); nothing when there are no rows.
    void announceLoadedRows() override;
    // Compares the field's text (bool "true"/"false", numbers decimal); case-insensitive folds ASCII only
    // and ends at a zero byte.
    bool isUnique(const std::string& value, const std::string& field, bool caseSensitive) const override;
    int64_t count() const override;

    // ---- The owner's access to the rows
    const Collection& collection() const { return collection_; }
    // Replaces the whole collection (href, count, items): the rows are dropped (one reset) when there are
    // any, and the new ones announced as one insertion of rows 0 to n-1.
    void loadCollection(Collection&& loaded);
    // Appends one record as the last row, announced as an insertion.
    void appendRecord(T record);
    // Replaces the record of row; dataChanged for each record column whose shown text changed.
    void replaceRecord(int row, T record);
    // Removes one row, announced as a removal; nothing for a row outside.
    void removeRecord(int row);
    // The first row whose record's "id" text equals id; -1 when none.
    int rowOfId(const std::string& id) const;
    // A record whose id is listed replaces that row (a create notification repeated, or crossing a load, must
    // not show it twice); any other, and one without an id, is appended. The record's row.
    int upsertRecord(T record);
    // Removes every row of the id (none: nothing).
    void removeRecordsOfId(const std::string& id);

    // ---- Settings
    const std::string& name() const { return name_; }
    const std::string& mimeType() const { return mimeType_; }
    void setMimeType(std::string mimeType) { mimeType_ = std::move(mimeType); }
    const std::vector<std::string>& columnNames() const { return columnNames_; }
    const std::vector<std::string>& extraColumnNames() const { return extraColumnNames_; }
    const std::vector<std::vector<QVariant>>& extraValues() const { return extraValues_; }
    const FlagsFunction& flagsFunction() const { return flagsFunction_; }
    // Without a flags function, these columns are editable.
    const std::vector<int32_t>& editableColumns() const { return editableColumns_; }
    void setEditableColumns(std::vector<int32_t> columns) { editableColumns_ = std::move(columns); }
    // Answer the foreground, background and font roles of a row's record columns, when set.
    const RecordFunction& foregroundFunction() const { return foregroundFunction_; }
    void setForegroundFunction(RecordFunction function) { foregroundFunction_ = std::move(function); }
    const RecordFunction& backgroundFunction() const { return backgroundFunction_; }
    void setBackgroundFunction(RecordFunction function) { backgroundFunction_ = std::move(function); }
    const RecordFunction& fontFunction() const { return fontFunction_; }
    void setFontFunction(RecordFunction function) { fontFunction_ = std::move(function); }

private:
    // The record's plain fields as (name, value) pairs, in presentation order.
    static std::vector<std::pair<std::string, QVariant>> cellsOf(const T& record);
    // The value of the plain field named key; invalid when the record has none.
    static QVariant cellOf(const T& record, const std::string& key);
    // The UTF-8 text of that value's QVariant::toString; false when the record has no such field.
    static bool cellTextOf(const T& record, const std::string& key, std::string& text);
    std::vector<QVariant> newExtraRow() const;
    QMimeData* jsonMimeData(const QModelIndexList& indexes) const;
    QMimeData* textMimeData(const QModelIndexList& indexes) const;

    std::vector<std::string> columnNames_;
    std::vector<std::string> extraColumnNames_;
    Collection collection_;
    // Entry r holds row r's added-column values, one per added column; as long as the items.
    std::vector<std::vector<QVariant>> extraValues_;
    ryx::Translator translator_;
    std::string name_;
    std::string mimeType_;
    FlagsFunction flagsFunction_;
    std::vector<int32_t> editableColumns_;
    RecordFunction foregroundFunction_;
    RecordFunction backgroundFunction_;
    RecordFunction fontFunction_;
};

extern template class MarshallingTableModel<vms_common::failover::FailoverClient>;
extern template class MarshallingTableModel<vms_common::failover::FailoverOptions>;
extern template class MarshallingTableModel<vms_common::failover::MonitoredServer>;
extern template class MarshallingTableModel<vms_common::failover::FailoverTimeouts>;
extern template class MarshallingTableModel<vms_common::failover::Backup>;
extern template class MarshallingTableModel<vms_common::failover::Logger>;
extern template class MarshallingTableModel<vms_common::failover::Status>;
extern template class MarshallingTableModel<vms_common::data_dict::resources::UserScheme>;
extern template class MarshallingTableModel<vms_common::user_management_client::ForeignUser>;
extern template class MarshallingTableModel<vms_common::user_management_client::VexorRoleItem>;
extern template class MarshallingTableModel<vms_common::user_management_client::PasswordHistory>;
extern template class MarshallingTableModel<vms_common::user_management_client::IdentityProvider>;
extern template class MarshallingTableModel<vms_common::user_management_client::VexorDeviceGroup>;
extern template class MarshallingTableModel<vms_common::user_management_client::VexorUser>;
