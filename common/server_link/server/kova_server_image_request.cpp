// One recorded picture of a device, fetched synchronously: the request waits on the calling worker thread
// for the server's answer (0x40030119), which the packet thread stores, then decodes, masks, scales and
// encodes it as JPEG.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/base/scaling/picture_size_limit.h"
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

namespace {

constexpr int imageJpegQuality = 75;
// A reply's record times are compared with the requested window this loosely (one millisecond).
constexpr double imageTimeSlack = 1.0 / 86400000.0;
// Flushes tried when the last record's decoder still holds its picture.
constexpr int imageFlushTries = 8;

const char* imageResultText(int code)
{
    switch (code) {
    case 1:
        return "Server did not respond";
    case 2:
        return "No image received";
    case 3:
        return "A decode error occured";
    case 4:
        return "Encoding the bitmap failed";
    case 6:
        return "Timestamp is in the future";
    default:
        return "";
    }
}

template <typename T>
T imageReadLittle(const uint8_t* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// A 0x4003011B record: time, value, two bytes, frame type, data size and the data; false when the item is
// shorter than its head or than the size it claims.
bool imageReadRecord(const network::NVItem& item, KovaServerImageRequest::ReplyRecord& record)
{
    constexpr size_t head = 8 + 4 + 2 + 4 + 4;
    if (item.data == nullptr || item.size < 0 || static_cast<size_t>(item.size) < head) {
        return false;
    }
    const uint8_t* data = item.data;
    record.time = imageReadLittle<double>(data);
    record.value = imageReadLittle<int32_t>(data + 8);
    record.bytes = {data[12], data[13]};
    record.frameType = imageReadLittle<int32_t>(data + 14);
    const auto size = imageReadLittle<uint32_t>(data + 18);
    if (size > static_cast<size_t>(item.size) - head) {
        return false;
    }
    record.data.assign(data + head, data + head + size);
    return true;
}

int imageRotation(int32_t value)
{
    return value == 90 || value == 180 || value == 270 ? value : 0;
}

// The picture of the records (the last one that decodes), as BGR24; false when none decodes.
bool imageDecodeRecords(const std::vector<KovaServerImageRequest::ReplyRecord>& records, graphics::RyxBitmap& picture)
{
    graphics::VideoDecoderSet decoders("", 0);
    bool decoded = false;
    for (size_t index = 0; index < records.size(); ++index) {
        const KovaServerImageRequest::ReplyRecord& record = records[index];
        graphics::TVideoDataStream frame;
        frame.setFrameType(record.frameType);
        if (!record.data.empty()) {
            frame.write(record.data.data(), static_cast<int>(record.data.size()));
        }
        frame.seek(0);
        const int rotation = imageRotation(record.value);
        const bool halfHeight = record.bytes[0] != 0;
        const bool interlaced = record.bytes[1] != 0;
        graphics::RyxBitmap bitmap;
        bitmap.setFormat(graphics::BGR24);
        int result =
            decoders.decode(&frame, record.frameType, bitmap, rotation, 1, halfHeight, interlaced, -1, nullptr);
        const bool last = index + 1 == records.size();
        for (int tries = 0; last && tries < imageFlushTries &&
                            (result == graphics::DecodeSendAgain || result == graphics::DecodeNoPicture);
             ++tries) {
            result = decoders.flush(record.frameType, bitmap, rotation, halfHeight, interlaced);
        }
        if (result == graphics::DecodeOk && bitmap.width() > 0 && bitmap.height() > 0) {
            picture.swap(bitmap);
            decoded = true;
        } else if (last) {
            decoded = false;
        }
    }
    return decoded;
}

}  // namespace

KovaServerImageRequest::KovaServerImageRequest(network::NVPacketFactory& packets, network::NVMessageClient& connection,
                                               std::function<std::string()> hostForLog)
    : packets_(packets), connection_(connection), hostForLog_(std::move(hostForLog))
{
}

std::string KovaServerImageRequest::ErrorText() const
{
    std::lock_guard<std::mutex> lock(replyLock_);
    return errorText_;
}

int KovaServerImageRequest::Fetch(Request& request, TRyxMemoryStream& out, bool noPrivacyMask,
                                  const kova::TDateTime& endTime)
{
    // One request at a time per session: the reply fields are shared.
    std::lock_guard<std::mutex> serial(requestSerial_);
    out.clear();
    const auto finish = [this](int code) {
        if (code != 0 && code != 7) {
            std::lock_guard<std::mutex> lock(replyLock_);
            errorText_ = imageResultText(code);
        }
        return code;
    };
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        replyReceived_ = false;
        replies_.clear();
    }
    if (request.time.value() >= kova::TDateTime::nowUtc().value()) {
        return finish(6);
    }
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        errorText_.clear();
        windowStart_ = request.time.value() - imageTimeSlack;
        windowEnd_ = endTime.value() >= request.time.value() ? endTime.value() + imageTimeSlack : 0.0;
        requestOpen_ = true;
        openRequest_ = ++requestsSent_;
    }
    network::NVPacketHandle packet = packets_.create(0x40030118);
    const int32_t deviceId = request.deviceId;
    const double times[2] = {request.time.value(), endTime.value()};
    packet->addField(0x00110003, &deviceId, 4, network::NVKind::Field);
    packet->addField(0x00110004, &times[0], 8, network::NVKind::Field);
    packet->addField(0x00110004, &times[1], 8, network::NVKind::Field);
    connection_.sendPooled(std::move(packet));

    std::vector<ReplyRecord> records;
    {
        std::unique_lock<std::mutex> lock(replyLock_);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, request.timeoutMs));
        replyCondition_.wait_until(lock, deadline, [this] { return replyReceived_; });
        requestOpen_ = false;
        if (!replyReceived_) {
            lock.unlock();
            return finish(1);
        }
        if (!errorText_.empty()) {
            return 7;
        }
        records.swap(replies_);
    }

    graphics::RyxBitmap picture;
    if (records.empty() || !imageDecodeRecords(records, picture)) {
        return finish(3);
    }
    if (!records.back().privacyMask.empty() && !noPrivacyMask) {
        graphics::ImagePrivacyMask mask(0, 0, picture.width(), picture.height());
        mask.apply(records.back().privacyMask, &picture);
    }
    if (request.width <= 0 && request.height <= 0) {
        return finish(2);
    }
    // The missing side follows the picture's aspect ratio; a side beyond the largest picture made is refused
    // before it is stored, as a very wide or tall picture could otherwise overflow the 32-bit size.
    constexpr double imageLargestSide = kova::kMaxPictureSide;
    if (request.width <= 0) {
        const double width = static_cast<double>(request.height) / picture.height() * picture.width();
        request.width = width <= imageLargestSide ? static_cast<int32_t>(width) : 0;
    } else {
        const double height = static_cast<double>(request.width) / picture.width() * picture.height();
        request.height = height <= imageLargestSide ? static_cast<int32_t>(height) : 0;
    }
    if (!kova::pictureSizeAllowed(request.width, request.height)) {
        return finish(2);
    }
    graphics::RyxBitmap scaled;
    bool scaledOk = true;
    if (request.width != picture.width() || request.height != picture.height()) {
        graphics::ScaleTarget target{request.width, request.height, graphics::BGR24};
        SwsContext* context = nullptr;
        scaledOk = graphics::convertBitmap(context, picture, scaled, graphics::Bilinear, &target);
        graphics::freeScaleContext(context);
    } else {
        scaled.swap(picture);  // the picture's own size: nothing to scale
    }
    graphics::JpegEncoder encoder;
    if (!scaledOk || encoder.encode(out, scaled, imageJpegQuality) != 1) {
        out.clear();
        return finish(4);
    }
    return 0;
}

void KovaServerImageRequest::ProcessReply(network::TNVPacket& packet)
{
    std::vector<ReplyRecord> records;
    std::string mask;
    std::string errorText;
    bool hasError = false;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == 0x4003011B) {
            ReplyRecord record;
            if (imageReadRecord(item, record)) {
                records.push_back(std::move(record));
            }
        } else if (item.id == 0x40110182) {
            std::string text = details::itemText(item);
            if (!text.empty()) {
                mask = std::move(text);
            }
        } else if (item.id == 0x4003011A) {
            errorText = details::itemText(item);
            hasError = true;
        }
    }
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(replyLock_);
        // The request this reply answers by its place; 0 when more replies came than requests went out.
        const uint64_t answers = repliesRead_ < requestsSent_ ? ++repliesRead_ : 0;
        const auto inWindow = [this](const ReplyRecord& record) {
            return record.time >= windowStart_ && (windowEnd_ == 0.0 || record.time <= windowEnd_);
        };
        if (requestOpen_ && !hasError && !records.empty()) {
            // Pictures name their request by their times: those of the open request's window are its answer,
            // whatever the count says (the requests before it went unanswered), the others answer an earlier
            // one.
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&](const ReplyRecord& record) { return !inWindow(record); }),
                          records.end());
            taken = !records.empty();
            if (taken && repliesRead_ < openRequest_) {
                repliesRead_ = openRequest_;
            }
        } else {
            // An error or an empty answer names nothing: its place in the order tells.
            taken = requestOpen_ && answers == openRequest_;
        }
        if (taken) {
            if (!mask.empty() && !records.empty()) {
                records.back().privacyMask = mask;
            }
            replies_ = std::move(records);
            if (hasError) {
                errorText_ = errorText;
            }
            replyReceived_ = true;
        }
    }
    if (!taken) {
        logger::Logger::instance().debugf("ProcessImageReply: a late reply from %s ignored", hostForLog_().c_str());
        return;
    }
    replyCondition_.notify_all();
}

void KovaServerImageRequest::ForgetReplies()
{
    std::lock_guard<std::mutex> lock(replyLock_);
    repliesRead_ = requestsSent_;
}

}  // namespace vms_common::kova_core_client
