/*
 * Answers a client's requests for camera thumbnails on the demonstration recording server. The
 * constructor registers two responders that share one state: one stores the current picture number
 * as the reference of a camera and image number, the other looks that reference up, has the camera
 * draw the picture and sends it back as a JPEG of the requested size. Until a reference is set,
 * the picture number taken at construction stands in. A request that fails its checks gets an
 * empty answer list. The destructor replaces both responders with null, so the server has to
 * outlive this object.
 */
#include "tests/peers/demo_site/demo_site_thumbnails.h"

#include "common/base/streams/memory_stream.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

// The first four values name whole packets (two requests, two answers); those ending in Field name
// items inside them. Requests and answers use the same ids for device, number, width and height.
constexpr uint32_t kThumbnailsRequest = 0x400300E6;
constexpr uint32_t kThumbnailsSetReference = 0x401100EE;
constexpr uint32_t kThumbnailsChanged = 0x40010031;
constexpr uint32_t kThumbnailsImage = 0x40010028;
constexpr uint32_t kThumbnailsDeviceField = 0x00110003;
constexpr uint32_t kThumbnailsNumberField = 0x40010029;
constexpr uint32_t kThumbnailsWidthField = 0x401100F2;
constexpr uint32_t kThumbnailsHeightField = 0x401100F3;
constexpr uint32_t kThumbnailsDataField = 0x00090001;
constexpr int kThumbnailsQuality = 85;

// A field of exactly four bytes; nothing otherwise.
std::optional<int32_t> thumbnailsInt(const TNVPacket& packet, uint32_t id)
{
    const NVItem* item = packet.findItem(id);
    if (item == nullptr || item->data == nullptr || item->size != 4) {
        return std::nullopt;
    }
    // The item's data is raw bytes with no promise of alignment, so it is copied out rather than
    // read through an int pointer.
    int32_t value = 0;
    std::memcpy(&value, item->data, sizeof value);
    return value;
}

}  // namespace

// Owned jointly by the object and both responders through a shared_ptr. The clock and the start
// picture are set before the responders are registered and not replaced afterwards, so only the
// map changes while requests are served.
struct DemoThumbnails::State {
    std::function<int64_t()> clock;
    // The picture number of the site's start: every camera's reference images until one is set.
    int64_t startFrame = 0;
    std::mutex mutex;
    // The picture number each camera's image number took as its reference image. Guarded by mutex.
    std::map<std::pair<int32_t, int32_t>, int64_t> references;
};

DemoThumbnails::DemoThumbnails(NvRecordingServer& server, DemoCameras& cameras, std::function<int64_t()> clock)
    : server_(server), state_(std::make_shared<State>())
{
    // Calling an empty std::function throws, so a missing clock is replaced by the site's own
    // here, before its first use on the next line.
    state_->clock = clock ? std::move(clock) : std::function<int64_t()>(demoFrameNow);
    state_->startFrame = state_->clock();
    // The responders hold the state, not this object: a call already under way may outlive it.
    server_.respond(kThumbnailsRequest, [&cameras, state = state_](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        const TNVPacket packet = received.packet();
        const std::optional<int32_t> device = thumbnailsInt(packet, kThumbnailsDeviceField);
        const std::optional<int32_t> width = thumbnailsInt(packet, kThumbnailsWidthField);
        const std::optional<int32_t> height = thumbnailsInt(packet, kThumbnailsHeightField);
        // Width and height are checked separately, each from 1 to the camera picture's own, so a
        // thumbnail is never larger than its source, but its proportions are the client's choice.
        if (!device || !width || !height || *device < 1 || *device > kDemoCameraCount || *width < 1 ||
            *width > kDemoPictureWidth || *height < 1 || *height > kDemoPictureHeight) {
            return answers;
        }
        // A request without an image number counts as number 0, and the answer then carries 0 too.
        const int32_t number = thumbnailsInt(packet, kThumbnailsNumberField).value_or(0);
        int64_t frame = 0;
        {
            // The lock covers the lookup alone; drawing and scaling run after it is released, so
            // they don't hold up another request. Example: if camera 2's number 5 was set at
            // picture 9000, a request for (2, 5) draws picture 9000 however late it comes, while
            // (2, 6), never set, draws the start picture.
            std::lock_guard<std::mutex> lock(state->mutex);
            const auto reference = state->references.find({*device, number});
            frame = reference != state->references.end() ? reference->second : state->startFrame;
        }
        const std::optional<std::string> jpeg = scaledJpeg(cameras.picture(*device, frame), *width, *height);
        if (!jpeg) {
            return answers;
        }
        TNVPacket reply(kThumbnailsImage);
        RecordingServerLink::addInt(reply, kThumbnailsDeviceField, *device);
        RecordingServerLink::addInt(reply, kThumbnailsWidthField, *width);
        RecordingServerLink::addInt(reply, kThumbnailsHeightField, *height);
        // The image number opens the image: its picture comes after it. The request's number goes back.
        RecordingServerLink::addInt(reply, kThumbnailsNumberField, number);
        reply.addField(kThumbnailsDataField, jpeg->data(), static_cast<int32_t>(jpeg->size()),
                       vms_common::network::NVKind::Field);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)});
        return answers;
    });
    server_.respond(kThumbnailsSetReference, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        const TNVPacket packet = received.packet();
        const std::optional<int32_t> device = thumbnailsInt(packet, kThumbnailsDeviceField);
        const std::optional<int32_t> number = thumbnailsInt(packet, kThumbnailsNumberField);
        if (!device || !number || *device < 1 || *device > kDemoCameraCount || *number < 0) {
            return answers;
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Setting the same pair again overwrites its earlier picture number. The clock is
            // called with the mutex held, so a clock passed in must not lead back into these
            // responders on the same thread.
            state->references[{*device, *number}] = state->clock();
        }
        // The answer only names the camera and image number that changed; the picture itself comes
        // from a thumbnail request with the same two values.
        TNVPacket changed(kThumbnailsChanged);
        RecordingServerLink::addInt(changed, kThumbnailsDeviceField, *device);
        RecordingServerLink::addInt(changed, kThumbnailsNumberField, *number);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(changed)});
        return answers;
    });
}

DemoThumbnails::~DemoThumbnails()
{
    server_.respond(kThumbnailsRequest, nullptr);
    server_.respond(kThumbnailsSetReference, nullptr);
}

// Decodes the whole JPEG, scales it to exactly width by height and encodes it again. Each failing
// step gives nullopt, which the request's responder turns into no answer.
std::optional<std::string> DemoThumbnails::scaledJpeg(const std::string& jpeg, int width, int height)
{
    if (jpeg.empty() || width < 1 || height < 1) {
        return std::nullopt;
    }
    TRyxMemoryStream input;
    input.write(jpeg.data(), static_cast<int>(jpeg.size()));
    vms_common::graphics::RyxBitmap picture;
    vms_common::graphics::JpegDecoder decoder;
    // A negative result means failure here; the size check also keeps an empty bitmap away from
    // the scaling.
    if (decoder.decode(input, 0, picture) < 0 || picture.width() <= 0 || picture.height() <= 0) {
        return std::nullopt;
    }
    vms_common::graphics::RyxBitmap scaled;
    // The target bitmap gets its size first, since the scaling takes no width or height of its
    // own.
    if (!scaled.resize(width, height, false)) {
        return std::nullopt;
    }
    vms_common::graphics::scaleBitmapFill(picture, scaled, vms_common::graphics::Area);
    TRyxMemoryStream output;
    vms_common::graphics::JpegEncoder encoder;
    // Unlike the decoder, the encoder's result has to be exactly 1, and an empty stream counts as
    // failure as well.
    if (encoder.encode(output, scaled, kThumbnailsQuality) != 1 || output.size() == 0) {
        return std::nullopt;
    }
    // The length is passed explicitly because JPEG data contains zero bytes, at which a plain C
    // string would end.
    return std::string(output.memory(), output.size());
}

}  // namespace vexor::demo
