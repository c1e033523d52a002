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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"

namespace kova {
class TRyxTimer;
}
namespace vms_common::kova_core {
class TDatabaseImage;
}

namespace vms_common::kova_core_client {

class TKovaServerList;

class ImageRequester {
public:
    struct Request {
        std::string uid;
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        int32_t width = 0;
        int32_t height = 0;
        kova::TDateTime requestTime;

        // The same request: every field but the time.
        bool sameAs(const Request& other) const
        {
            return uid == other.uid && serverId == other.serverId && deviceId == other.deviceId &&
                   width == other.width && height == other.height;
        }
    };

    // The cell of a row under a column header (the views' column lookup).
    using ColumnReader = std::function<QVariant(const QModelIndex& row, const QString& header)>;
    // Stores a device's thumbnail in its configuration record, by uid; called with the lock held.
    using ThumbnailStore = std::function<void(const std::string& uid, const QByteArray& jpeg)>;
    using Clock = std::function<kova::TDateTime()>;

    // Not owned; null sends nothing. The timer is built, not started.
    explicit ImageRequester(TKovaServerList* servers);
    // Stops the timer (waiting for an expiry step in progress) before the list goes.
    ~ImageRequester();
    ImageRequester(const ImageRequester&) = delete;
    ImageRequester& operator=(const ImageRequester&) = delete;

    // UI thread.
    void requestImage(const QModelIndex& row, const QSize& size);
    void onImageReceived(uint64_t serverId, const kova_core::TDatabaseImage& image);

    void setColumnReader(ColumnReader reader);
    void setThumbnailStore(ThumbnailStore store);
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
    void send(const Request& request);
    kova::TDateTime now() const;

    mutable std::mutex lock_;
    std::vector<Request> pending_;  // Guarded by lock_.
    TKovaServerList* const servers_;  // Not owned.
    ColumnReader columnReader_ = cellByHeader;
    ThumbnailStore thumbnailStore_;
    Clock clock_;  // Guarded by lock_ once the timer runs.
    std::unique_ptr<kova::TRyxTimer> timer_;
};

}  // namespace vms_common::kova_core_client
