// The list view of the edge-recording grid: a click toggles the selection of a tile (not of synchronised
// recordings or ones that cannot be synced), a double-click on a synchronised recording asks for its
// playback, and the tile under the mouse keeps its editor (the live Sync or Abort button) open, with the
// pointing-hand cursor over it. UI thread only.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <cstdint>
#include <string>

namespace edge_recording {

class CustomListView : public QListView {
    Q_OBJECT

public:
    explicit CustomListView(QWidget* parent = nullptr);

    // The tile whose editor is open; invalid when none.
    QModelIndex hoveredIndex() const { return hoveredIndex_; }

signals:
    void itemDoubleClicked(uint64_t serverId, int deviceId, int recordingid, std::string startdatetime);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void toggleSelection(const QModelIndex& index);
    void openPlayback(const QModelIndex& index);

    QPersistentModelIndex hoveredIndex_;
};

}  // namespace edge_recording
