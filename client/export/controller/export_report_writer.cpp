// The still pictures of a panel and the PDF reports made of them. See export_report_writer.h.
#include "client/export/controller/export_report_writer.h"

#include "client/export/controller/export_layout_ctrl.h"
#include "client/export/pdf/pdf_export.h"
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/media/overlay/svg_renderer.h"
#include "common/media_engine/dewarper_cache.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/quiro_event_data.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/param/param_types.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>
#include <QRect>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
namespace graphics = vms_common::graphics;

namespace {

// The dewarped view of a fisheye picture.
constexpr int32_t kImageDewarpWidth = 1280;
constexpr int32_t kImageDewarpHeight = 1024;
// The analytics overlay's coordinates when its markup names no view box.
constexpr int32_t kImageSvgWidth = 720;
constexpr int32_t kImageSvgHeight = 576;
// Quality of the JPEG that goes into the PDF pages. savePreviewJpeg does not reuse that JPEG: it
// encodes previewBitmap_ afresh at its caller's quality, so a saved picture is compressed once,
// not twice.
constexpr int32_t kImageReportQuality = 100;
constexpr int32_t kImageSnapshotCode = 23;

// Looks the text up in the "QObject" context, the one QObject::tr uses for its strings. Qt gives
// the source text back when no translation is found, so an untranslated rule name still shows as
// its key.
QString snapshotTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// A device setting that is absent is a null parameter: it reads as empty text here and as 0 in
// imageParameterNumber, so renderSnapshot can copy the dewarp settings without testing each one.
std::string imageParameterText(const vms_common::param::TKVParam* parameter)
{
    return parameter != nullptr ? parameter->getText() : std::string();
}

int32_t imageParameterNumber(const vms_common::param::TKVParam* parameter)
{
    return parameter != nullptr ? parameter->getInteger() : 0;
}

}  // namespace

// Apart from the storageExport pointer, the context's members are references to variables held
// elsewhere. The writer therefore sees a synchroniser, layout or wait time set later, and those
// variables must outlive it. The worker is likewise asked for only when a report is posted.
ExportReportWriter::ExportReportWriter(Context context, Worker worker)
    : context_(context), worker_(std::move(worker)), pictures_(std::make_unique<TPdfExport>(QString())),
      reportPdf_(std::make_unique<TPdfExport>(QString())), request_(std::make_unique<PictureRequest>()),
      jpegEncoder_(std::make_unique<graphics::JpegEncoder>()), workBitmap_(std::make_unique<graphics::RyxBitmap>()),
      convertedBitmap_(std::make_unique<graphics::RyxBitmap>()),
      previewBitmap_(std::make_unique<graphics::RyxBitmap>()), dewarpCache_(std::make_unique<kcc::DewarperCache>())
{
}

ExportReportWriter::~ExportReportWriter()
{
    cancelReport();
}

// Empty lines are kept, also the one after a closing line break: "a\n\nb\n" gives four lines, "a",
// "", "b" and "".
std::vector<std::string> ExportReportWriter::commentLines(const std::string& text)
{
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    size_t begin = 0;
    while (true) {
        const size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return lines;
}

bool cropBitmap(const graphics::RyxBitmap& source, const QRect& rectangle, graphics::RyxBitmap& target)
{
    // True only for the two formats let through below; the row offsets and copy lengths in the
    // loop depend on it.
    const int bytesPerPixel = 3;
    if (source.format() != graphics::BGR24 && source.format() != graphics::RGB24) {
        return false;
    }
    // Normalizing lets the rectangle be dragged in either direction. On a 640x480 picture, corners
    // (600, 440) and (699, 499) clip to columns 600 to 639 and rows 440 to 479, an area of 40x40.
    const QRect area = rectangle.normalized().intersected(QRect(0, 0, source.width(), source.height()));
    if (area.isEmpty()) {
        return false;
    }
    // The format goes in before the size, because the memory a row needs follows from its bytes
    // per pixel.
    target.setFormat(source.format());
    if (!target.resize(area.width(), area.height(), false)) {
        return false;
    }
    // Copied row by row because the two strides may differ. With left 10, top 2 and a source
    // stride of 1920, the first row starts at byte 2 * 1920 + 10 * 3 = 3870.
    for (int row = 0; row < area.height(); ++row) {
        const uint8_t* from = source.plane(0) + static_cast<size_t>(area.top() + row) * source.stride(0) +
                              static_cast<size_t>(area.left()) * bytesPerPixel;
        std::memcpy(target.plane(0) + static_cast<size_t>(row) * target.stride(0), from,
                    static_cast<size_t>(area.width()) * bytesPerPixel);
    }
    return true;
}

// When the layout gives no view, the last one taken stays in force. The three values change
// together under the lock, so renderSnapshot never mixes an old pan with a new zoom.
void ExportReportWriter::takeSelectedPanelView()
{
    float pan = 0.0f;
    float tilt = 0.0f;
    float zoom = 0.0f;
    if (context_.layouts != nullptr && context_.layouts->selectedPanelView(pan, tilt, zoom)) {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        viewPan_ = pan;
        viewTilt_ = tilt;
        viewZoom_ = zoom;
    }
}

// The order matters: the target is emptied, the new request put in place, the old viewers removed,
// and only then are pictures asked for. From the moment request_ changes, onExportImage drops
// pictures of any other server or device.
void ExportReportWriter::requestPictures(TPdfExport* target, uint64_t serverId, int32_t deviceId,
                                         const kova::TDateTime& time, int32_t before, int32_t after, bool liftMasks)
{
    imageTime_ = time.value();
    if (context_.movePlayback) {
        context_.movePlayback(time);
    }
    target->clearImages();
    // The names are the server link's, read here on the UI thread for the engine threads.
    const std::string server =
        context_.storageExport != nullptr ? context_.storageExport->getServerDescription(serverId) : "";
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        *request_ = PictureRequest{target, serverId, deviceId, time.value(), liftMasks};
        // Stored before any picture of this request can be encoded; encodeSnapshot looks the name
        // up by the picture's server and leaves it empty when there is no entry.
        serverDescriptions_[serverId] = server;
        // The picture of an earlier request is never saved for this one.
        if (target == pictures_.get()) {
            previewBitmap_->freeData();
        }
    }
    releaseViewers();
    // Cleared once more: a picture of the earlier request may have slipped in before the list went.
    target->clearImages();
    if (context_.storageExport != nullptr &&
        context_.storageExport->addExportDevice(serverId, deviceId, imageExportDisplayType) && context_.synchronizer) {
        // Reached only when the device could be added as a viewer. Otherwise this request brings
        // no picture, and a report built on it waits its full time and is then written without
        // one.
        context_.synchronizer->RequestImages(time, before, after);
    }
}

// The comparison protects a newer request: a report that finishes waiting late must not end the
// request that the image export has made since.
void ExportReportWriter::forgetPictureRequest(const TPdfExport* target)
{
    std::lock_guard<std::mutex> lock(pictureMutex_);
    if (request_->target == target) {
        request_->target = nullptr;
    }
}

void ExportReportWriter::onExportImage(kcc::TProcessItemViewer* source)
{
    vms_common::logger::guardedCall("onExportImage", [&] {
        if (source == nullptr || !source->hasBitmap() || source->bitmap()->width() == 0) {
            return;
        }
        auto picture = std::make_unique<TPdfExportImage>();
        bool taken = false;
        {
            // Held over rendering, encoding and offering, because the work bitmaps, the encoder
            // and the dewarpers are shared. Pictures from several engine threads are thus handled
            // one at a time, and the request cannot change halfway through one.
            std::lock_guard<std::mutex> lock(pictureMutex_);
            const PictureRequest request = *request_;
            // A late picture of an earlier request belongs to nobody now.
            if (request.target == nullptr || source->serverId() != request.serverId ||
                source->deviceId() != request.deviceId) {
                return;
            }
            graphics::RyxBitmap* imageSource = source->bitmap();
            renderSnapshot(*source, *picture, imageSource);
            encodeSnapshot(*source, *picture, *imageSource);
            bool selected = false;
            // The writer compares the picture's time with the requested one and says whether it
            // kept the picture and whether that one is now its selected picture. The preview is
            // copied only in the second case, from the rendered bitmap and not from the JPEG.
            taken = request.target->addNearestImage(picture, kova::TDateTime(request.time), selected);
            if (taken && selected && request.target == pictures_.get()) {
                previewBitmap_->copyFrom(*imageSource);
                postMessage(kImageSnapshotCode, 0, 0);
            }
        }
        if (taken) {
            // Taken only after pictureMutex_ is released; the report's job also lets go of this
            // mutex before it calls forgetPictureRequest. The two are never held together, so they
            // cannot deadlock. A wake-up for a picture of the other writer does no harm, as the
            // job checks its condition again.
            std::lock_guard<std::mutex> lock(pdfMutex_);
            pdfCondition_.notify_all();
        }
    });
}

// imageSource moves along as the steps go: from the viewer's bitmap to convertedBitmap_ when the
// format needs it, then to workBitmap_ when the picture is dewarped. What it points to at the end
// is what gets encoded and previewed.
void ExportReportWriter::renderSnapshot(kcc::TProcessItemViewer& source, TPdfExportImage& picture,
                                        graphics::RyxBitmap*& imageSource)
{
    const int rotation = source.frameStream()->rotation();
    // The drawing steps read and write 24-bit pictures.
    if (imageSource->format() != graphics::BGR24 && imageSource->format() != graphics::RGB24) {
        SwsContext* context = nullptr;
        const graphics::ScaleTarget target{imageSource->width(), imageSource->height(), graphics::BGR24};
        const bool converted =
            graphics::convertBitmap(context, *imageSource, *convertedBitmap_, graphics::Bilinear, &target);
        graphics::freeScaleContext(context);
        if (converted) {
            imageSource = convertedBitmap_.get();
        }
    }

    const kc::TDeviceSettings* device = source.device();
    if (device != nullptr && device->DewarpingEnabled != nullptr && device->DewarpingEnabled->getBool()) {
        // The dewarped view has its own fixed size whatever the camera's resolution, and is drawn
        // into a separate bitmap because dewarping reads the source while it writes.
        workBitmap_->setFormat(graphics::BGR24);
        workBitmap_->resize(kImageDewarpWidth, kImageDewarpHeight, false);
        vms_common::fish_eye::FisheyeDewarp* dewarper = dewarpCache_->getDewarper(
            source.serverId(), source.deviceId(), imageParameterText(device->DewarpingAlgorithm), kImageDewarpWidth,
            kImageDewarpHeight, "Standard");
        if (dewarper != nullptr) {
            dewarper->pan = viewPan_;
            dewarper->tilt = viewTilt_;
            dewarper->zoom = viewZoom_;
            dewarper->lensType = imageParameterText(device->DewarpingLensType);
            dewarper->radiusCompensation = imageParameterNumber(device->DewarpingRadiusCompensation);
            dewarper->centerOffsetX = imageParameterNumber(device->DewarpingCenterOffsetX);
            dewarper->centerOffsetY = imageParameterNumber(device->DewarpingCenterOffsetY);
            dewarper->location =
                vms_common::fish_eye::dewarpLocationCode(imageParameterText(device->DewarpingLocation));
            float minimum = 0.0f;
            float maximum = 0.0f;
            dewarper->tiltRange(kImageDewarpWidth, kImageDewarpHeight, minimum, maximum);
            // The panel's tilt may lie outside what this picture size allows. With a range of -30
            // to 20, a tilt of 35 becomes 20 and one of -45 becomes -30.
            dewarper->tilt = std::min(std::max(minimum, dewarper->tilt), maximum);
            dewarper->dewarp(*imageSource, *workBitmap_, false);
            imageSource = workBitmap_.get();
        }
    }

    // Read after dewarping, so the overlay, the masks and the viewers work in the coordinates of
    // the final picture, 1280x1024 for a dewarped one.
    const int32_t width = imageSource->width();
    const int32_t height = imageSource->height();
    if (!source.processData().empty()) {
        if (const std::shared_ptr<kc::SvgProcessData> svg = source.svgData()) {
            graphics::OpenCVPainter painter(*imageSource);
            graphics::SvgRenderer renderer(&painter, 0, 0, width, height);
            renderer.render(kcc::osd::stripFrameElement(svg->text()), kImageSvgWidth, kImageSvgHeight, {});
        }
        // Only the first blur entry counts: the loop ends there whether the mask is applied or
        // lifted. The mask comes after the SVG overlay and before the viewers, so it can cover the
        // overlay, while what the viewers draw lies on top of it.
        for (const std::shared_ptr<kc::TProcessData>& data : source.processData()) {
            const auto* blur = dynamic_cast<const kc::BlurProcessData*>(data.get());
            if (blur == nullptr) {
                continue;
            }
            if (!request_->liftMasks) {
                graphics::ImagePrivacyMask mask(0, 0, width, height);
                mask.apply(blur->text(), imageSource);
            }
            break;
        }
    }
    std::string eventType;
    std::string eventValue;
    const kcc::ViewerWindow window{0, 0, width, height};
    // Type and value carry over from entry to entry, so the picture ends with the last event's
    // text and the last known rule. Kind 0x4006006B, for example, gives 2 + 1 = 3 and the key
    // "QuiroRule3"; a kind outside the range leaves the type as it was.
    for (const std::shared_ptr<kc::TProcessData>& data : source.processData()) {
        if (auto* viewer = dynamic_cast<kcc::TProcessDataViewer*>(data.get())) {
            viewer->draw(*imageSource, window, width, height, rotation, nullptr);
        }
        if (const auto* event = dynamic_cast<const kc::TQuiroEventData*>(data.get())) {
            eventValue = event->text();
            const int32_t kind = event->kind();
            if (kind >= 0x40060069 && kind <= 0x4006006D) {
                const std::string rule = "QuiroRule" + std::to_string(kind - 0x40060069 + 1);
                eventType = snapshotTr(rule.c_str()).toUtf8().toStdString();
            }
        }
        picture.eventType = eventType;
        picture.eventValue = eventValue;
    }
}

bool ExportReportWriter::encodeSnapshot(kcc::TProcessItemViewer& source, TPdfExportImage& picture,
                                        const graphics::RyxBitmap& imageSource)
{
    TRyxMemoryStream jpeg;
    // An empty stream counts as a failure even when the encoder reports success. The names, time
    // and size below are filled in only once there is a JPEG.
    if (jpegEncoder_->encode(jpeg, imageSource, kImageReportQuality) != 1 || jpeg.size() == 0) {
        return false;
    }
    picture.image->setJpegData(jpeg.memory(), static_cast<int32_t>(jpeg.size()));
    // Always the picture's own device and server: a report's device need not be the selected panel's.
    const kc::TDeviceSettings* device = source.device();
    picture.cameraName = device != nullptr ? device->getDisplayName() : std::string();
    const auto server = serverDescriptions_.find(source.serverId());
    picture.serverName = server != serverDescriptions_.end() ? server->second : std::string();
    picture.dateTime = source.frameTime();
    picture.width = imageSource.width();
    picture.height = imageSource.height();
    return true;
}

void ExportReportWriter::releaseViewers()
{
    if (context_.storageExport != nullptr) {
        context_.storageExport->removeExportDevices(imageExportDisplayType);
    }
    if (context_.synchronizer) {
        context_.synchronizer->ClearDeviceSynchronizers();
    }
}

// The dewarpers are replaced, not emptied: a reference taken from dewarpCache() before this call
// must not be used after it.
void ExportReportWriter::releasePictures(bool withPreview)
{
    std::lock_guard<std::mutex> lock(pictureMutex_);
    dewarpCache_ = std::make_unique<kcc::DewarperCache>();
    workBitmap_->freeData();
    if (withPreview) {
        previewBitmap_->freeData();
    }
}

ExportReportWriter::SaveOutcome ExportReportWriter::savePreviewJpeg(const std::string& path, const QRect* crop,
                                                                    int quality)
{
    TRyxMemoryStream jpeg;
    {
        // The encoder and the preview are shared with the engine threads, so copying and encoding
        // happen under the lock. The file is written after it is released, so a slow disk does not
        // hold up arriving pictures.
        std::lock_guard<std::mutex> lock(pictureMutex_);
        if (previewBitmap_->width() == 0 || previewBitmap_->height() == 0) {
            return SaveOutcome::NoPicture;
        }
        graphics::RyxBitmap picture;
        const bool made =
            crop != nullptr ? cropBitmap(*previewBitmap_, *crop, picture) : picture.copyFrom(*previewBitmap_);
        // A quality of 0 becomes 1 and one of 150 becomes 100. A crop that misses the picture ends
        // here as Failed, not as NoPicture.
        if (!made || jpegEncoder_->encode(jpeg, picture, std::clamp(quality, 1, 100)) != 1) {
            return SaveOutcome::Failed;
        }
    }
    if (jpeg.size() == 0) {
        return SaveOutcome::NoPicture;
    }
    return jpeg.saveToFile(path) ? SaveOutcome::Written : SaveOutcome::Failed;
}

// ---- Reports

void ExportReportWriter::cancelReport()
{
    // Without a report in progress this does nothing, so it may be called at any time. The flag is
    // set before the mutex is taken: a job about to wait either sees the flag or is already
    // waiting when the notification comes.
    if (reportCancelled_) {
        reportCancelled_->store(true);
        reportCancelled_.reset();
        std::lock_guard<std::mutex> lock(pdfMutex_);
        pdfCondition_.notify_all();
    }
}

// Any earlier report is cancelled first, since both would use reportPdf_. The picture is requested
// on the calling thread; only the waiting and the writing go to the worker.
void ExportReportWriter::writeReport(Page page, uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                     bool liftMasks, std::function<void(bool written, int error)> finished)
{
    cancelReport();
    requestPictures(reportPdf_.get(), serverId, deviceId, time, 0, 0, liftMasks);
    // Each report has a flag of its own, shared with its job. When cancelReport drops the writer's
    // pointer, the job still reads its own flag, and a new report cannot revive it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    reportCancelled_ = cancelled;
    TPdfExport* report = reportPdf_.get();
    const std::chrono::milliseconds wait = context_.pictureWait;
    auto job = std::make_shared<Page>(std::move(page));
    boost::asio::post(worker_().ioContext(), [this, report, job, cancelled, wait, finished = std::move(finished)] {
        vms_common::logger::guardedCall("writeReport", [&] {
            report->fileName = QString::fromUtf8(job->path.c_str());
            bool written = report->begin();
            if (written) {
                report->operatorName = job->operatorName;
                report->comments = job->comments;
                report->reference = job->reference;
                report->includePrePostImages = false;
                std::unique_lock<std::mutex> lock(pdfMutex_);
                // Ends early on a picture or a cancel. If the time runs out first, the page is
                // still written, without a picture.
                pdfCondition_.wait_for(lock, wait, [&] { return cancelled->load() || report->hasSelectedImage(); });
                lock.unlock();
                // From here on no late picture is added to the report while its page is being
                // written.
                forgetPictureRequest(report);
                written = !cancelled->load() && report->writePage();
            }
            // Tested again because a cancel may come while the page is being written; finished is
            // then not called even if the page was completed.
            if (cancelled->load()) {
                return;
            }
            // A failure never carries error 0: when the PDF writer names no error of its own, EIO
            // stands in for it.
            const int error = written ? 0 : report->lastError() != 0 ? report->lastError() : EIO;
            if (finished) {
                finished(written, error);
            }
        });
    });
}
