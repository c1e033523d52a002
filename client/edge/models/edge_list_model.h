// The recordings of the chosen camera as rows of the edge-recording grid, and the proxy that orders them by
// start time. The model service feeds the list model through its two slots and reads its selection; the
// grid and its tile painter read the rows through the proxy.
//
//   ListModel rows("findrecordings");
//   rows.onAddMultiple(answer);            // a load: every valid recording appended
//   rows.onUpdateMultiple(polled);         // rows updated by id, new ones appended
//   rows.setData(index, true, ListModel::SelectedRole);
//   rows.selectedIds();                    // for a bulk sync
//
// Display and edit role: the row's whole Recording (its meta-type); SelectedRole: the selected flag. Only
// valid recordings (id, device and server set) enter the model. UI thread only.
#pragma once

#include "client/edge/records/edge_recordings_records.h"
#include "common/marshalling/visitors/marshalling_model.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <QSortFilterProxyModel>

#include <vector>

namespace kova {
class TDateTime;
}

namespace edge_recording {

class ListModel : public QAbstractListModel, public vms_common::marshalling::IModel {
    Q_OBJECT

public:
    static constexpr int SelectedRole = Qt::UserRole + 1;

    // The name is not kept.
    explicit ListModel(const QString& name = QString(), QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // SelectedRole only: the selection of the first row with the index's recording id.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Selectable, editable, drag and drop enabled, enabled (47) for every row; drop enabled for the root.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes every row (announced as the removal of rows 0 to count - 1).
    void clear() override;
    void announceLoadedRows() override {}
    bool isUnique(const std::string& value, const std::string& field, bool caseSensitive) const override;
    int64_t count() const override;

    // 0 when the model changed, -1 when not.
    int addRecording(const kova::edge_recordings_scheme::Recording& recording);
    int updateRecording(const kova::edge_recordings_scheme::Recording& recording);

    // Some row's (some selected row's) sync state is "SYNCING" or "PENDING".
    bool hasRowInProgress() const;
    bool hasSelectedInProgress() const;
    std::vector<int32_t> selectedIds() const;
    int selectedCount() const;
    // The first row whose event time is the time gets the picture as JPEG bytes.
    void setPreviewPixmap(const kova::TDateTime& time, const QPixmap& pixmap);

    const std::vector<kova::edge_recordings_scheme::Recording>& recordings() const { return rows_; }
    // While false, onUpdateMultiple ignores what it receives (the service switches it with polling).
    bool updatesEnabled = true;

public slots:
    void onAddMultiple(kova::edge_recordings_scheme::EdgeRecordings recordings);
    void onUpdateMultiple(kova::edge_recordings_scheme::EdgeRecordings recordings);

private:
    std::vector<kova::edge_recordings_scheme::Recording> rows_;
};

// Orders rows by start time, reversed: in Qt::DescendingOrder the earliest start comes first.
class ProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Whether the sync state counts as under way ("SYNCING", "PENDING").
bool isSyncInProgress(const std::string& syncstate);

}  // namespace edge_recording
