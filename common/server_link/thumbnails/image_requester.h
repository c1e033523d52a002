// Thumbnails of the camera rows of the client's views: ImageRequester asks a device's recording server
// for a small still picture (0x400300E6), remembers each request until its picture comes back or five
// seconds have passed, and stores the picture as the "thumbnail" of the device's configuration record.
//
//   ImageRequester requester(&servers);
//   requester.setThumbnailStore([](const std::string& uid, const QByteArray& jpeg) { ... });
//   requester.requestImage(view->currentIndex(), QSize(160, 90));      // UI thread
//   ...for every device image a server reports (UI thread):
//   requester.onImageReceived(serverId, image);
//
// The row's cells are read by column header ("Uid", "ServerId", "DeviceId"). An equal request under way
// is not sent again; one that could not be sent (its server unknown yet) is not kept, so asking again
// sends it. The expiry step runs every second on the timer's own thread while requests are pending.
#pragma once

#include <QByteArray>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/server_link/thumbnails/device_image_requests.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {
class TDatabaseImage;
}

namespace vms_common::kova_core_client {

class ImageRequester {
public:
    using Request = DeviceImageRequest;

    // The cell of a row under a column header (the views' column lookup).
    using ColumnReader = std::function<QVariant(const QModelIndex& row, const QString& header)>;
    // Stores a device's thumbnail in its configuration record, by uid; called on the UI thread, with no
    // lock of the requester held.
    using ThumbnailStore = std::function<void(const std::string& uid, const QByteArray& jpeg)>;
    using Clock = DeviceImageRequests::Clock;

    // Not owned; null sends nothing. The timer is built, not started.
    explicit ImageRequester(TKovaServerList* servers);
    ImageRequester(const ImageRequester&) = delete;
    ImageRequester& operator=(const ImageRequester&) = delete;

    // UI thread.
    void requestImage(const QModelIndex& row, const QSize& size);
    void onImageReceived(uint64_t serverId, const kova_core::TDatabaseImage& image);

    void setColumnReader(ColumnReader reader);
    void setThumbnailStore(ThumbnailStore store);
    const ColumnReader& columnReader() const { return columnReader_; }
    const ThumbnailStore& thumbnailStore() const { return thumbnailStore_; }
    // Now in UTC; for tests of the five-second expiry.
    void setClock(Clock clock);

    // The expiry step (the timer's handler): stops the timer when nothing is pending, else drops the
    // requests older than five seconds.
    void expire();
    std::vector<Request> pendingRequests() const;
    bool timerRunning() const;

    // The header lookup of the views: the cell of the row in the first column whose horizontal header
    // text (display role) equals the name; invalid when there is none.
    static QVariant cellByHeader(const QModelIndex& row, const QString& header);

private:
    ColumnReader columnReader_ = cellByHeader;
    ThumbnailStore thumbnailStore_;
    DeviceImageRequests requests_;
};

}  // namespace vms_common::kova_core_client
