// The configuration controller of one record kind: all records of the kind in a table model, an optional
// status model kept in step by uid, and the record operations (add, insert, update, remove, copy) with
// uids, unique names, cascades to the child kinds' controllers and reports to an optional backend. A kind's
// controller derives from it and makes the kind's records:
//
//   class QPanelConfigCtrl : public QBaseConfigCtrl {
//   public:
//       QPanelConfigCtrl() : QBaseConfigCtrl(PanelConfig()) {}
//       Record createConfig() override { return std::make_shared<PanelConfig>(); }
//   };
//
// The registry owns the controllers and links parents to children (addChild) and the backend (setClient).
// Records are shared between the models, callers and the backend.
//
// UI thread only.
#pragma once

#include "client/config/controllers/config_client.h"
#include "client/config/controllers/crud_control.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

class QBaseConfigCtrl : public ICrudControl {
public:
    // The prototype is a default record of the kind: its members give the columns and its type the model's
    // name. With a status prototype the controller also keeps a status model.
    explicit QBaseConfigCtrl(const vms_common::config::BaseConfig& prototype);
    QBaseConfigCtrl(const vms_common::config::BaseConfig& prototype,
                    const vms_common::config::BaseConfig& statusPrototype);
    ~QBaseConfigCtrl() override;

    QBaseConfigCtrl(const QBaseConfigCtrl&) = delete;
    QBaseConfigCtrl& operator=(const QBaseConfigCtrl&) = delete;

    // ---- ICrudControl
    void add(const QString& parentUid) override;
    std::string add(const Record& record) override;
    // The new record goes to that row of the record model and its status to that row of the status model.
    void insert(int row, const QString& parentUid) override;
    void update(const Record& record, bool status, bool blockSignals) override;
    // Children first (when asked and there are child kinds), then the backend (when asked and there is
    // one), then the status, then the row.
    void remove(const QModelIndex& index, bool withChildren, bool fromBackend) override;
    void remove(const QString& uid, bool withChildren, bool fromBackend) override;
    void setData(const QModelIndex& index, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override;
    void setData(const QString& uid, const std::string& column, const QVariant& value, bool status,
                 bool blockSignals) override;
    void setData(const QModelIndex& index, const QVariant& value, bool status, bool blockSignals) override;
    void spareOperation() override {}
    // Kinds that can copy override it and end with copyConfig.
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override;
    std::vector<Record> query() override;
    QModelIndexList childIndexes(const QString& parentUid, bool status) override;
    QModelIndexList columnIndexes(const std::string& column) override;
    QVariant data(const QModelIndex& index, const std::string& column, bool status) override;
    QVariant data(const QString& uid, const std::string& column, bool status) override;
    QModelIndex index(const QModelIndex& index, const std::string& column, bool status) override;
    QModelIndex index(const QString& uid, const std::string& column, bool status) override;

    // ---- IConfigCtrl
    AbstractBaseModel* configurationModel() override;
    int configurationType() const override { return type_; }
    // Null here; every kind of the registry makes its own record.
    Record createConfig() override;
    void setConfigs(const std::vector<Record>& records) override;
    // Until the records are first asked for, the source is kept instead of its records: the first call
    // that hands out a model or reads or changes the records makes them with the source and sets them as
    // setConfigs does. Once they have been asked for, every source is set at once, since views may hold the
    // models. A later setConfigs or clear drops a kept source.
    void setConfigsWhenAsked(RecordSource source) override;

    // ---- Hooks of the kinds
    // The user's settings text at login; no kind uses it.
    virtual void loadUserSettings(const QString& settings);
    virtual void spareHook() {}
    virtual QString typeName() const { return QString(); }
    // The status record of the uid; null for kinds without statuses.
    virtual Record createStatus(const std::string& uid);
    // After every backend add and remove, with the record's uid and the result code.
    virtual void onBackendResult(const std::string& uid, int code);

    // ---- Wiring (the registry)
    // Not owned; removal and copying cascade to the children in the order added.
    void addChild(QBaseConfigCtrl* child) { children_.push_back(child); }
    const std::vector<QBaseConfigCtrl*>& children() const { return children_; }
    // Not owned; null for none.
    void setClient(IConfigClient* client) { client_ = client; }
    IConfigClient* client() const { return client_; }
    AbstractBaseModel* configModel() const;
    // Null for kinds without statuses.
    AbstractBaseModel* statusModel() const;
    // The record model as an object, without making kept records: for its thread and as the receiver of
    // queued calls. Any thread.
    QObject* recordModelObject() const;

    // ---- Record operations
    // Sets the model's headers, name and column count from the prototype's members.
    static void setHeaders(const vms_common::config::BaseConfig& prototype, AbstractBaseModel& model);
    void addConfig(const std::string& uid, const std::string& parentUid, int subType);
    // Appends all (random uids for empty ones) with their statuses, then reports each, in list order.
    void addConfigs(const std::vector<Record>& records);
    void addStatus(const std::string& uid);
    void insertStatus(const std::string& uid, int row);
    // Removes the status of the record-model index's record.
    void removeStatus(const QModelIndex& index);
    // Tells the backend (when there is one) and logs the outcome.
    void reportAdded(const Record& record);
    std::vector<Record> items(bool status) const;
    Record find(const QModelIndex& index, bool status) const;
    Record find(const QString& uid, bool status) const;
    void clear();
    // The status list in record order: a record's existing status object stays, new uids get a new one,
    // statuses of no record go.
    void rebuildStatuses();
    // Removes (children and from backend) every child kind's record whose parent is the index's record,
    // each child kind's rows last to first.
    void removeChildren(const QModelIndex& index);
    // Copies every child kind's record under the old parent to the new parent, with children.
    void copyChildren(const QString& oldParentUid, const QString& newParentUid);
    // The common end of copy: the copy (already made from the record) gets a random uid, a name unique
    // under the record's parent ("<name>_copy", "<name>_copy(2)", ...), the new parent when one is given,
    // copies of its children, and is appended with its status. Not reported to the backend.
    void copyConfig(const Record& copy, const QString& oldUid, const QString& newParentUid, bool withChildren);
    // base + suffix, or base + suffix + "(n)" with the smallest n from 2 that no record under the parent
    // (every record for an empty parent) has in the column. A column of texts is answered from an index
    // of the names that follows the record model, so that adding many records costs no walk of all records
    // per record; other columns are compared cell by cell as isTaken does.
    QString uniqueName(const QString& base, const QString& suffix, const std::string& column, const QString& parentUid);
    bool isTaken(const QVariant& value, const std::string& column, const QString& parentUid);

protected:
    // 3 for devices; 0 for the other kinds.
    void setConfigurationType(int type) { type_ = type; }

private:
    // Sets the kept source's records, if there is one, and marks the records as asked for. UI thread.
    void makePendingConfigs() const;
    // The status or record model; null for status on a kind without statuses.
    AbstractBaseModel* modelOf(bool status) const;
    // The same, but the record model for status on a kind without statuses (items and find).
    AbstractBaseModel* modelOfItems(bool status) const;
    // The record model rows whose record has the parent (every row for an empty parent), each replaced by
    // the first row holding the same uid; a record without a uid keeps its own row.
    std::vector<int> childRows(const std::string& parentUid) const;

    // The name indexes of uniqueName by column, made at its first call.
    struct NameIndexes;
    std::unique_ptr<NameIndexes> nameIndexes_;

    std::vector<QBaseConfigCtrl*> children_;  // Not owned.
    // Declared in this order so the status model goes first.
    std::unique_ptr<AbstractBaseModel> configModel_;
    std::unique_ptr<AbstractBaseModel> statusModel_;
    int type_ = 0;
    IConfigClient* client_ = nullptr;  // Not owned.
    // The source of setConfigsWhenAsked while its records were not asked for.
    mutable RecordSource pendingConfigs_;
    mutable bool configsAsked_ = false;
};
