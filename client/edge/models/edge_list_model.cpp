/*
 * Keeps recordings in a vector and shows them to Qt views as a flat list, with a proxy that
 * compares rows by start time. Loads append through onAddMultiple, while polled answers go through
 * onUpdateMultiple, which tries an update by id before appending. Both routes pass through the
 * same validity test and the same progress check before a row is stored. Changes are announced
 * with Qt's begin/end calls or dataChanged, so the vector must not be altered without them. The
 * selection and the preview picture live in the rows themselves and survive an update, except that
 * a completed sync drops the selection.
 */
#include "client/edge/models/edge_list_model.h"

#include "common/system/datetime/date_time.h"

#include <QBuffer>
#include <QDateTime>

namespace edge_recording {

using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;

namespace {

// A recording as sent, with the state "INCORRECT" when it cannot be synced (negative progress).
Recording listModelChecked(const Recording& recording)
{
    Recording copy = recording;
    // Progress -1 with state "SYNCING" is stored as "INCORRECT", so isSyncInProgress no longer
    // counts that row; progress 0 keeps the state as sent.
    if (copy.progress < 0) {
        copy.syncstate = "INCORRECT";
    }
    return copy;
}

Recording listModelRecordingOf(const QModelIndex& index)
{
    // Reads through the index's own model, so it works for proxy indexes as well as this list's.
    // An index that yields no Recording gives a default-constructed one.
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.canConvert<Recording>()) {
        return value.value<Recording>();
    }
    return Recording();
}

}  // namespace

bool isSyncInProgress(const std::string& syncstate)
{
    return syncstate == "SYNCING" || syncstate == "PENDING";
}

ListModel::ListModel(const QString&, QObject* parent) : QAbstractListModel(parent)
{
    kova::edge_recordings_scheme::registerEdgeRecordingsMetaTypes();
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children (item views and Qt's model checks rely on it).
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(rows_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    // Once this check has passed, the cast to size_t below cannot wrap and the vector access stays
    // in range.
    if (index.row() < 0 || index.row() >= rowCount()) {
        return QVariant();
    }
    const Recording& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return QVariant::fromValue(row);
    }
    if (role == SelectedRole) {
        return row.selected;
    }
    return QVariant();
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr || role != SelectedRole) {
        return false;
    }
    // The row is found by recording id, not by the index's row number, which may differ in a
    // sorted model.
    const Recording shown = listModelRecordingOf(index);
    for (Recording& row : rows_) {
        if (row.id == shown.id) {
            row.selected = value.toBool();
            emit dataChanged(index, index);
            return true;
        }
    }
    return false;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;  // the root, as Qt's views and model checks expect of a list
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemIsEnabled;
}

void ListModel::clear()
{
    // With no rows the range below would be 0 to -1, which beginRemoveRows does not accept.
    if (rows_.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    rows_.clear();
    endRemoveRows();
}

bool ListModel::isUnique(const std::string&, const std::string&, bool) const
{
    return false;
}

int64_t ListModel::count() const
{
    return static_cast<int64_t>(rows_.size());
}

int ListModel::addRecording(const Recording& recording)
{
    if (!recording.isValid()) {
        return -1;
    }
    // The count before the insertion is the new row's position: with 3 rows held, row 3 is
    // announced and then filled. Ids are not compared here; only onUpdateMultiple looks for an
    // existing row first.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(listModelChecked(recording));
    endInsertRows();
    return 0;
}

int ListModel::updateRecording(const Recording& recording)
{
    if (!recording.isValid()) {
        return -1;
    }
    for (size_t row = 0; row < rows_.size(); ++row) {
        Recording& held = rows_[row];
        if (held.id != recording.id) {
            continue;
        }
        // The fifteen members the server sends; the picture and the selection stay the row's own.
        const Recording update = listModelChecked(recording);
        // Saved before the assignment below, which overwrites the whole record.
        QByteArray imageData = held.imageData;
        const bool selected = held.selected;
        const std::string identifier = held.identifier;
        const std::string typeName = held.typeName;
        const std::string href = held.href;
        held = update;
        held.imageData = imageData;
        held.selected = selected;
        held.identifier = identifier;
        held.typeName = typeName;
        held.href = href;
        // Must follow the restoring of the selection, which would otherwise set it again: a
        // selected row updated to "COMPLETED" ends unselected and drops out of selectedIds.
        if (held.syncstate == "COMPLETED") {
            held.selected = false;
        }
        const QModelIndex changed = index(static_cast<int>(row), 0);
        emit dataChanged(changed, changed);
        return 0;
    }
    return -1;
}

void ListModel::onAddMultiple(EdgeRecordings recordings)
{
    for (const Recording& recording : recordings.recordings) {
        addRecording(recording);
    }
}

void ListModel::onUpdateMultiple(EdgeRecordings recordings)
{
    if (!updatesEnabled) {
        return;
    }
    for (const Recording& recording : recordings.recordings) {
        // -1 also comes back for an invalid recording; addRecording then rejects it too, so
        // nothing is appended.
        if (updateRecording(recording) == -1) {
            addRecording(recording);
        }
    }
}

bool ListModel::hasRowInProgress() const
{
    for (const Recording& row : rows_) {
        if (isSyncInProgress(row.syncstate)) {
            return true;
        }
    }
    return false;
}

bool ListModel::hasSelectedInProgress() const
{
    for (const Recording& row : rows_) {
        if (row.selected && isSyncInProgress(row.syncstate)) {
            return true;
        }
    }
    return false;
}

std::vector<int32_t> ListModel::selectedIds() const
{
    // Ids come in the order of the stored rows, not in the proxy's sorted order.
    std::vector<int32_t> ids;
    for (const Recording& row : rows_) {
        if (row.selected) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

int ListModel::selectedCount() const
{
    int selected = 0;
    for (const Recording& row : rows_) {
        selected += row.selected ? 1 : 0;
    }
    return selected;
}

void ListModel::setPreviewPixmap(const kova::TDateTime& time, const QPixmap& pixmap)
{
    for (size_t row = 0; row < rows_.size(); ++row) {
        // Compares parsed times rather than texts, and stops at the first match, so a later row
        // with the same event time keeps its picture.
        if (!(kova::TDateTime(rows_[row].eventtime) == time)) {
            continue;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixmap.save(&buffer, "JPG", -1);
        rows_[row].imageData = bytes;
        const QModelIndex changed = index(static_cast<int>(row), 0);
        emit dataChanged(changed, changed);
        return;
    }
}

ProxyModel::ProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

bool ProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid()) {
        return false;
    }
    const QString pattern = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const Recording leftRow = listModelRecordingOf(left);
    const Recording rightRow = listModelRecordingOf(right);
    const QDateTime leftStart = QDateTime::fromString(QString::fromStdString(leftRow.start), pattern);
    const QDateTime rightStart = QDateTime::fromString(QString::fromStdString(rightRow.start), pattern);
    // The operands are swapped: for left 10:00 and right 09:00 the result is true, so the later
    // start counts as the lesser. Equal starts give false both ways, as a strict ordering
    // requires.
    return rightStart < leftStart;
}

}  // namespace edge_recording
