// The tile of one edge recording in the recording grid (260 x 271): the event time, a preview picture, the
// start and end times, the sync state and a Sync or Abort button, with a selection box for bulk syncs.
// Synchronised recordings show their own picture; the others show the camera's current picture greyed (or
// "No image preview"). A synchronised recording without its picture asks for it through requestImage.
//
//   EdgeRecordingDelegate tiles;
//   tiles.syncCallback = [&](int id) { service.syncRecording(id); };
//   tiles.abortCallback = [&](int id) { service.abortRecording(id); };
//   view.setItemDelegate(&tiles);   // the view keeps one editor open: the live button under the mouse
//
// Rows are read as the Recording their display role gives (a default one when they give none). Date-time
// texts are UTC and shown in local time. UI thread only.
#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace edge_recording {

// Holds the function through which a tile asks for its picture.
class ImageRequester : public QObject {
    Q_OBJECT

public:
    using RequestFunction =
        std::function<void(uint64_t serverId, int devId, const std::string& eventtime, int recordingId)>;

    explicit ImageRequester(QObject* parent = nullptr) : QObject(parent) {}

    RequestFunction requestFunction;
};

class EdgeRecordingDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kTileWidth = 260;
    static constexpr int kTileHeight = 271;

    explicit EdgeRecordingDelegate(QObject* parent = nullptr);
    ~EdgeRecordingDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 260 x 271 for every index.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A transparent container over the tile with the live "Sync" or "Abort" button (object name
    // "syncButton") in its bottom-right 100 x 50, or without a button for the other states.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The display text of a sync state ("Unknown" for a state outside the table).
    QString stateText(const std::string& syncstate) const;

    QMap<std::string, QString> stateTexts;
    // Both must be set for the editors' buttons to act.
    std::function<void(int recordingId)> abortCallback;
    std::function<void(int recordingId)> syncCallback;
    // The camera's current picture; null until the camera's picture arrived.
    QPixmap previewPixmap;
    ImageRequester imageRequester;

signals:
    void requestImage(uint64_t serverId, int devId, std::string eventtime, int recordingId);

private:
    // previewPixmap greyed, scaled into the picture area and dimmed at the pixel ratio; made again when the
    // picture (its cache key) or the ratio changes.
    const QPixmap& greyedPreview(qreal ratio) const;

    struct TileCache;
    const std::unique_ptr<TileCache> cache_;
    mutable QPixmap greyedPreview_;
    mutable qint64 greyedKey_ = 0;
    mutable qreal greyedRatio_ = 0;
};

}  // namespace edge_recording
