#include "common/server_link/thumbnails/image_requester.h"

#include <QAbstractItemModel>

#include "common/base/text/text_conversions.h"
#include "common/model/analytics/images/database_image.h"

namespace vms_common::kova_core_client {

ImageRequester::ImageRequester(TKovaServerList* servers) : requests_(servers)
{
}

void ImageRequester::setColumnReader(ColumnReader reader)
{
    columnReader_ = std::move(reader);
}

void ImageRequester::setThumbnailStore(ThumbnailStore store)
{
    thumbnailStore_ = std::move(store);
}

void ImageRequester::setClock(Clock clock)
{
    requests_.setClock(std::move(clock));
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
    requests_.request(request);
}

void ImageRequester::expire()
{
    requests_.expire();
}

void ImageRequester::onImageReceived(uint64_t serverId, const kova_core::TDatabaseImage& image)
{
    const std::optional<Request> answered = requests_.take(serverId, image);
    if (!answered || !thumbnailStore_) {
        return;  // another requester's picture, another size, or a reply after expiry
    }
    const TRyxMemoryStream& data = image.jpegData();
    thumbnailStore_(answered->uid, QByteArray(data.memory(), static_cast<int>(data.size())));
}

std::vector<ImageRequester::Request> ImageRequester::pendingRequests() const
{
    return requests_.pending();
}

bool ImageRequester::timerRunning() const
{
    return requests_.timerRunning();
}

}  // namespace vms_common::kova_core_client
