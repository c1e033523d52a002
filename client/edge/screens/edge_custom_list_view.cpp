#include "client/edge/screens/edge_custom_list_view.h"

#include "client/edge/models/edge_list_model.h"
#include "client/edge/records/edge_recordings_records.h"

#include <QMouseEvent>

namespace edge_recording {

using kova::edge_recordings_scheme::Recording;

namespace {

Recording customListRecordingOf(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    return value.canConvert<Recording>() ? value.value<Recording>() : Recording();
}

}  // namespace

CustomListView::CustomListView(QWidget* parent) : QListView(parent)
{
    connect(this, &QListView::clicked, this, &CustomListView::toggleSelection);
    connect(this, &QListView::doubleClicked, this, &CustomListView::openPlayback);
    viewport()->setAttribute(Qt::WA_Hover, true);
}

void CustomListView::toggleSelection(const QModelIndex& index)
{
    if (!index.isValid() || model() == nullptr) {
        return;
    }
    const Recording record = customListRecordingOf(index);
    if (record.syncstate == "COMPLETED" || record.syncstate == "INCORRECT") {
        return;
    }
    const bool selected = index.data(ListModel::SelectedRole).toBool();
    model()->setData(index, !selected, ListModel::SelectedRole);
}

void CustomListView::openPlayback(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    const Recording record = customListRecordingOf(index);
    if (record.syncstate == "COMPLETED") {
        emit itemDoubleClicked(record.serverid, record.deviceid, record.id, record.start);
    }
}

void CustomListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        if (QModelIndex(hoveredIndex_) != index) {
            if (hoveredIndex_.isValid()) {
                closePersistentEditor(hoveredIndex_);
            }
            openPersistentEditor(index);
            hoveredIndex_ = index;
        }
        // The application's override cursor stays untouched: the hand is this view's own.
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        if (hoveredIndex_.isValid()) {
            closePersistentEditor(hoveredIndex_);
        }
        hoveredIndex_ = QPersistentModelIndex();
        viewport()->unsetCursor();
    }
    QListView::mouseMoveEvent(event);
}

}  // namespace edge_recording
