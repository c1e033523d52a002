#include "common/server_link/thumbnails/image_requester.h"

#include <QAbstractItemModel>

#include <algorithm>

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/asio/ryx_timer.h"

namespace vms_common::kova_core_client {

namespace {

constexpr uint32_t thumbnailRequestCommand = 0x400300E6;
constexpr double thumbnailLifetimeDays = 5.0 / 86400.0;

void thumbnailAddInt(network::TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, network::NVKind::Field);
}

}  // namespace

ImageRequester::ImageRequester(TKovaServerList* servers)
    : servers_(servers), clock_([] { return kova::TDateTime::nowUtc(); }), timer_(std::make_unique<kova::TRyxTimer>())
{
    timer_->setInterval(1000);
    timer_->setHandler([this] { expire(); });
}

ImageRequester::~ImageRequester()
{
    timer_.reset();
}

void ImageRequester::setColumnReader(ColumnReader reader)
{
    columnReader_ = std::move(reader);
}

void ImageRequester::setThumbnailStore(ThumbnailStore store)
{
    std::lock_guard<std::mutex> guard(lock_);
    thumbnailStore_ = std::move(store);
}

void ImageRequester::setClock(Clock clock)
{
    std::lock_guard<std::mutex> guard(lock_);
    clock_ = std::move(clock);
}

kova::TDateTime ImageRequester::now() const
{
    return clock_();
}

QVariant ImageRequester::cellByHeader(const QModelIndex& row, const QString& header)
{
    const QAbstractItemModel* model = row.model();
    if (model == nullptr) {
        return QVariant();
    }
    for (int column = 0; column < model->columnCount(row.parent()); ++column) {
        if (model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == header) {
            return model->index(row.row(), column, row.parent()).data(Qt::DisplayRole);
        }
    }
    return QVariant();
}

void ImageRequester::requestImage(const QModelIndex& row, const QSize& size)
{
    Request request;
    request.uid = columnReader_(row, QStringLiteral("Uid")).toString().toStdString();
    request.serverId = kova::strToUInt64(columnReader_(row, QStringLiteral("ServerId")).toString().toStdString());
    bool isNumber = false;
    const int deviceId = columnReader_(row, QStringLiteral("DeviceId")).toInt(&isNumber);
    request.deviceId = isNumber ? deviceId : 0;
    request.width = size.width();
    request.height = size.height();
    {
        std::lock_guard<std::mutex> guard(lock_);
        request.requestTime = now();
        const auto same = [&request](const Request& held) { return held.sameAs(request); };
        if (std::any_of(pending_.begin(), pending_.end(), same)) {
            return;  // an equal request is under way
        }
        pending_.push_back(request);
    }
    send(request);
}

void ImageRequester::send(const Request& request)
{
    bool sent = false;
    if (servers_ != nullptr) {
        kova::TReadLocker reader(*servers_->lock);
        if (TKovaServer* server = servers_->FindById(request.serverId)) {
            network::TNVPacket packet(thumbnailRequestCommand);
            thumbnailAddInt(packet, 0x00110003, request.deviceId);
            thumbnailAddInt(packet, 0x40010029, 0);
            thumbnailAddInt(packet, 0x401100F2, request.width);
            thumbnailAddInt(packet, 0x401100F3, request.height);
            const uint8_t one = 1;
            packet.addField(0x40110164, &one, 1, network::NVKind::Field);
            server->SendPacket(&packet);
            sent = true;
        }
    }
    if (!sent) {
        // Not kept: a request that never left would hold back every equal one until some other send
        // started the expiry.
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = std::find_if(pending_.begin(), pending_.end(), [&request](const Request& held) {
            return held.sameAs(request) && held.requestTime.value() == request.requestTime.value();
        });
        if (found != pending_.end()) {
            pending_.erase(found);
        }
        return;
    }
    // Under the lock, so that an expiry step that finds the list empty cannot stop the timer after this
    // send found it running.
    std::lock_guard<std::mutex> guard(lock_);
    if (!timer_->isEnabled()) {
        timer_->setEnabled(true);
    }
}

void ImageRequester::expire()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (pending_.empty()) {
        timer_->setEnabled(false);
        return;
    }
    const double limit = now().value() - thumbnailLifetimeDays;
    for (size_t index = pending_.size(); index-- > 0;) {
        if (pending_[index].requestTime.value() < limit) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

void ImageRequester::onImageReceived(uint64_t serverId, const kova_core::TDatabaseImage& image)
{
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const Request& held) {
        return held.uid == image.cameraUid && held.serverId == serverId && held.deviceId == image.deviceId &&
               held.width == image.width && held.height == image.height;
    });
    if (found == pending_.end()) {
        return;  // another requester's picture, another size, or a reply after expiry
    }
    if (thumbnailStore_) {
        const TRyxMemoryStream& data = image.jpegData();
        thumbnailStore_(found->uid, QByteArray(data.memory(), static_cast<int>(data.size())));
    }
    pending_.erase(found);
}

std::vector<ImageRequester::Request> ImageRequester::pendingRequests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return pending_;
}

bool ImageRequester::timerRunning() const
{
    return timer_->isEnabled();
}

}  // namespace vms_common::kova_core_client
