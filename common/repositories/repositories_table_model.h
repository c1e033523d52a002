// The Qt table model over one REST collection of data-dictionary records, and at the same time the data
// model its REST repository fills. Its columns are the reflected members of T in name order (byte-wise:
// "cloudDevice" before "cloudDeviceId"), followed by columns added with insertColumns; header texts are
// the member names, so views find a column by its name. Rows stay in insertion order.
//
//   TableModel<EdgeServers> model;
//   model.setName("edgeservers");
//   model.setUrl("https://h:443/edge/servers");
//   model.add(record);                                   // one row, announced
//   model.data(model.index(0, 0), kRoleRecordId);        // the record's id on any cell
//
// Lives on the UI thread (it emits Qt's model signals); only create may be called elsewhere.
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/repositories/repositories_data_model.h"

namespace vms_common::repositories {

// Item data roles beside Qt::DisplayRole (translated text cells) and Qt::EditRole (stored text).
constexpr int kRoleRecordId = Qt::UserRole + 1;  // the record's id, any column
constexpr int kRoleCollectionName = Qt::UserRole + 2;  // the collection name, any index
constexpr int kRoleHasUrl = Qt::UserRole + 3;  // whether a URL is set, any index
constexpr int kRoleUrl = Qt::UserRole + 4;  // the collection URL, any index
constexpr int kRoleRecordPointer = Qt::UserRole + 13;  // the stored record as void*, valid until rows change
// Written, not read: a delegate announces the column it edits, which flags reports editable from then on.
constexpr int kRoleEditableColumn = Qt::UserRole + 14;

template <typename T>
class TableModel : public QAbstractTableModel, public IDataModel {
public:
    TableModel();
    ~TableModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // A table: rows and columns only under the invisible root.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Renames a column whatever the orientation and role; a renamed member column shows no value.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    // Text "<collection>;<id>" per dragged record, joined by the four characters "/n/r". Caller owns it.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Inserts default records. False for a position outside 0..rowCount or a parent that is an item.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Adds unnamed columns; they always go behind the existing ones, so only column == columnCount is taken.
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    // False, removing nothing, when the rows reach outside the existing ones.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool hasUrl() const override;
    void setUrl(std::string url) override;
    std::string url() const override;
    void setName(std::string name) override;
    const std::string& name() const override;
    void clear() override;
    int addAll(const std::vector<Record>& records) override;
    int add(const Record& record) override;
    using IDataModel::update;
    int update(const Record& record, const UpdatePredicate& predicate) override;
    int remove(const Record& record) override;
    bool isUnique(const std::string& value, const std::string& member, bool caseSensitive) const override;
    int count() const override;
    void forEach(const std::function<bool(Object*)>& visitor) override;
    void forEach(const std::function<bool(const Object&)>& visitor) const override;
    std::shared_ptr<Object> create() const override;

private:
    int memberCount() const;
    int findRow(const std::string& id) const;
    // The column's name, or null for a column out of range.
    const std::string* columnName(int column) const;
    // Cell value of a member column for Qt::DisplayRole or Qt::EditRole.
    QVariant memberValue(int row, int column, int role) const;
    bool setMemberText(const QModelIndex& index, const QVariant& value);

    std::vector<std::string> memberColumns_;
    std::vector<std::string> extraColumns_;
    std::vector<T> records_;
    std::vector<std::vector<QVariant>> extraCells_;  // one entry per record, one value per added column
    std::string url_;
    std::string name_;
    std::vector<int> editableColumns_;  // each once, in order of announcement
};

extern template class TableModel<data_dict::resources::EdgeDevices>;
extern template class TableModel<data_dict::resources::EdgeRequest>;
extern template class TableModel<data_dict::resources::EdgeServers>;
extern template class TableModel<data_dict::resources::OnvifAudioDevice>;

}  // namespace vms_common::repositories
