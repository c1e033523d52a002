// The full operation set of a configuration controller (the per-kind holder of configuration records and
// their statuses), beyond what the generic views need of it (IConfigCtrl). QBaseConfigCtrl is its one
// implementation; see there for the behaviour.
//
// "status" picks the status model (true) or the record model (false); a column is a header text.
//
// UI thread only.
#pragma once

#include "client/views/generic/config_ctrl.h"

#include <QModelIndex>

class ICrudControl : public IConfigCtrl {
public:
    using IConfigCtrl::Record;

    ~ICrudControl() override = default;

    void add(const QString& parentUid) override = 0;
    // Appends the record (a new random uid when its "Uid" is empty); returns its uid.
    virtual std::string add(const Record& record) = 0;
    // Puts a new record with a random uid under the parent at the row (clamped into the model).
    virtual void insert(int row, const QString& parentUid) = 0;
    // Writes every member of the record into the row of the record's uid, member by member.
    virtual void update(const Record& record, bool status, bool blockSignals) = 0;
    // Removes the record-model row of the index.
    virtual void remove(const QModelIndex& index, bool withChildren, bool fromBackend) = 0;
    void remove(const QString& uid, bool withChildren, bool fromBackend) override = 0;
    void setData(const QModelIndex& index, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override = 0;
    void setData(const QString& uid, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override = 0;
    // Writes the value at exactly that index of the chosen model.
    virtual void setData(const QModelIndex& index, const QVariant& value, bool status, bool blockSignals) = 0;
    // Does nothing; kept for the controllers' common operation order.
    virtual void spareOperation() = 0;
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override = 0;
    // The records the backend holds; empty without one.
    virtual std::vector<Record> query() = 0;
    QModelIndexList childIndexes(const QString& parentUid, bool status) override = 0;
    // The column's index in every row of the record model, top to bottom (invalid ones for an unknown column).
    virtual QModelIndexList columnIndexes(const std::string& column) = 0;
    QVariant data(const QModelIndex& index, const std::string& column, bool status) override = 0;
    QVariant data(const QString& uid, const std::string& column, bool status) override = 0;
    // The cell of the column in the row of the first record whose "Uid" is the uid of the index's row.
    virtual QModelIndex index(const QModelIndex& index, const std::string& column, bool status) = 0;
    // The cell of the column in the first row, from the top, whose "Uid" is the text; invalid when none.
    virtual QModelIndex index(const QString& uid, const std::string& column, bool status) = 0;
};
