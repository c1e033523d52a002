// CtrlExport's still pictures: the image export of the selected panel, the pictures of a bookmark, and the
// report of a native export's step 10. See export_controller.h.
#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/export_controller.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "client/export/video/export_names.h"
#include "client/export/video/video_export_dialog.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/media/overlay/svg_renderer.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/dewarper_cache.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/quiro_event_data.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "common/model/param/param_types.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRect>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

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
constexpr int32_t kImageReportQuality = 100;
constexpr int32_t kImageSnapshotCode = 23;

// Panels whose viewer gives the picture: live, playback, event live, event playback, dewarping.
bool imageUsableDisplayType(int32_t type)
{
    return type == 1 || type == 2 || type == 5 || type == 6 || type == 25;
}

QString imageTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

std::vector<std::string> imageCommentLines(const std::string& text)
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

std::string imageParameterText(const vms_common::param::TKVParam* parameter)
{
    return parameter != nullptr ? parameter->getText() : std::string();
}

int32_t imageParameterNumber(const vms_common::param::TKVParam* parameter)
{
    return parameter != nullptr ? parameter->getInteger() : 0;
}

}  // namespace

bool cropBitmap(const graphics::RyxBitmap& source, const QRect& rectangle, graphics::RyxBitmap& target)
{
    const int bytesPerPixel = 3;
    if (source.format() != graphics::BGR24 && source.format() != graphics::RGB24) {
        return false;
    }
    const QRect area = rectangle.normalized().intersected(QRect(0, 0, source.width(), source.height()));
    if (area.isEmpty()) {
        return false;
    }
    target.setFormat(source.format());
    if (!target.resize(area.width(), area.height(), false)) {
        return false;
    }
    for (int row = 0; row < area.height(); ++row) {
        const uint8_t* from = source.plane(0) + static_cast<size_t>(area.top() + row) * source.stride(0) +
                              static_cast<size_t>(area.left()) * bytesPerPixel;
        std::memcpy(target.plane(0) + static_cast<size_t>(row) * target.stride(0), from,
                    static_cast<size_t>(area.width()) * bytesPerPixel);
    }
    return true;
}

std::string CtrlExport::imageFileName(const std::string& cameraName, const kova::TDateTime& local)
{
    std::string name;
    for (char c : cameraName) {
        if (std::strchr("/\\?:*<>\"|", c) == nullptr) {
            name += c;
        }
    }
    return exportFitName({{std::string(), name, true}, {"_", local.format("yyyymmdd_hhnnss") + ".pdf", false}}, 0,
                         nullptr);
}

kova::TDateTime CtrlExport::imageTime() const
{
    return imageTime_;
}

void CtrlExport::setSelectedViewer(const std::shared_ptr<kcc::TDeviceViewer>& viewer)
{
    if (running_) {
        return;
    }
    selectedViewer_ = viewer;
}

std::shared_ptr<kcc::TDeviceViewer> CtrlExport::lockSelectedViewer() const
{
    return selectedViewer_.lock();
}

std::shared_ptr<kcc::TDeviceViewer> CtrlExport::usableSelectedViewer() const
{
    std::shared_ptr<kcc::TDeviceViewer> viewer = lockSelectedViewer();
    if (!viewer || viewer->lastImageTime() <= 0 || !imageUsableDisplayType(viewer->displayType())) {
        return nullptr;
    }
    return viewer;
}

void CtrlExport::takeSelectedPanelView()
{
    float pan = 0.0f;
    float tilt = 0.0f;
    float zoom = 0.0f;
    if (layoutCtrl_ != nullptr && layoutCtrl_->selectedPanelView(pan, tilt, zoom)) {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        viewPan_ = pan;
        viewTilt_ = tilt;
        viewZoom_ = zoom;
    }
}

void CtrlExport::requestPictures(TPdfExport* target, uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                 int32_t before, int32_t after, bool liftMasks)
{
    imageTime_ = time.value();
    if (movePlayback) {
        movePlayback(time);
    }
    target->clearImages();
    // The names are the server link's, read here on the UI thread for the engine threads.
    const std::string server = storageExport_ != nullptr ? storageExport_->getServerDescription(serverId) : "";
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        *request_ = PictureRequest{target, serverId, deviceId, time.value(), liftMasks};
        serverDescriptions_[serverId] = server;
        // The picture of an earlier request is never saved for this one.
        if (target == pdfExport_.get()) {
            previewBitmap_->freeData();
        }
    }
    if (storageExport_ != nullptr) {
        storageExport_->removeExportDevices(imageExportDisplayType);
    }
    if (synchronizer_) {
        synchronizer_->ClearDeviceSynchronizers();
    }
    // Cleared once more: a picture of the earlier request may have slipped in before the list went.
    target->clearImages();
    if (storageExport_ != nullptr && storageExport_->addExportDevice(serverId, deviceId, imageExportDisplayType) &&
        synchronizer_) {
        synchronizer_->RequestImages(time, before, after);
    }
}

void CtrlExport::forgetPictureRequest(const TPdfExport* target)
{
    std::lock_guard<std::mutex> lock(pictureMutex_);
    if (request_->target == target) {
        request_->target = nullptr;
    }
}

void CtrlExport::requestSnapshot()
{
    const std::shared_ptr<kcc::TDeviceViewer> viewer = lockSelectedViewer();
    if (!viewer) {
        return;
    }
    const bool lift = userSettings_->liftPrivacyMask && imageExportDialog().liftPrivacyMask();
    requestPictures(pdfExport_.get(), viewer->serverId, viewer->deviceId(), kova::TDateTime(viewer->lastImageTime()), 2,
                    1, lift);
}

void CtrlExport::onExportImage(kcc::TProcessItemViewer* source)
{
    vms_common::logger::guardedCall("onExportImage", [&] {
        if (source == nullptr || !source->hasBitmap() || source->bitmap()->width() == 0) {
            return;
        }
        auto picture = std::make_unique<TPdfExportImage>();
        bool taken = false;
        {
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
            taken = request.target->addNearestImage(picture, kova::TDateTime(request.time), selected);
            if (taken && selected && request.target == pdfExport_.get()) {
                previewBitmap_->copyFrom(*imageSource);
                postMessage(kImageSnapshotCode, 0, 0);
            }
        }
        if (taken) {
            std::lock_guard<std::mutex> lock(pdfMutex_);
            pdfCondition_.notify_all();
        }
    });
}

void CtrlExport::renderSnapshot(kcc::TProcessItemViewer& source, TPdfExportImage& picture,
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
            dewarper->tilt = std::min(std::max(minimum, dewarper->tilt), maximum);
            dewarper->dewarp(*imageSource, *workBitmap_, false);
            imageSource = workBitmap_.get();
        }
    }

    const int32_t width = imageSource->width();
    const int32_t height = imageSource->height();
    if (!source.processData().empty()) {
        if (const std::shared_ptr<kc::SvgProcessData> svg = source.svgData()) {
            graphics::OpenCVPainter painter(*imageSource);
            graphics::SvgRenderer renderer(&painter, 0, 0, width, height);
            renderer.render(kcc::osd::stripFrameElement(svg->text()), kImageSvgWidth, kImageSvgHeight, {});
        }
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
    for (const std::shared_ptr<kc::TProcessData>& data : source.processData()) {
        if (auto* viewer = dynamic_cast<kcc::TProcessDataViewer*>(data.get())) {
            viewer->draw(*imageSource, window, width, height, rotation, nullptr);
        }
        if (const auto* event = dynamic_cast<const kc::TQuiroEventData*>(data.get())) {
            eventValue = event->text();
            const int32_t kind = event->kind();
            if (kind >= 0x40060069 && kind <= 0x4006006D) {
                const std::string rule = "QuiroRule" + std::to_string(kind - 0x40060069 + 1);
                eventType = imageTr(rule.c_str()).toUtf8().toStdString();
            }
        }
        picture.eventType = eventType;
        picture.eventValue = eventValue;
    }
}

bool CtrlExport::encodeSnapshot(kcc::TProcessItemViewer& source, TPdfExportImage& picture,
                                const graphics::RyxBitmap& imageSource)
{
    TRyxMemoryStream jpeg;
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

void CtrlExport::updateImageExportDialog()
{
    TPdfExportImage* picture = pdfExport_->selectedImage();
    if (picture == nullptr) {
        return;
    }
    TfoImageExportDlg& dialog = imageExportDialog();
    dialog.setImage(*picture->image);
    dialog.setEventType(picture->eventType);
    dialog.setEventValue(picture->eventValue);
    dialog.setCameraName(picture->cameraName);
    dialog.setServerName(picture->serverName);
    dialog.setDateTime(picture->dateTime);
    dialog.setOperatorName(operatorName_);
    dialog.setFileName(QString::fromUtf8(imageFileName(picture->cameraName, picture->dateTime.utcToLocal()).c_str()));
}

void CtrlExport::updateBookmarkDialog()
{
    TPdfExportImage* picture = pdfExport_->selectedImage();
    if (picture == nullptr) {
        return;
    }
    TfoBookmarkDlg& dialog = bookmarkDialog();
    dialog.setImage(*picture->image);
    dialog.setCameraName(picture->cameraName);
    dialog.setServerName(picture->serverName);
    dialog.setDateTime(picture->dateTime);
    dialog.setOperatorName(operatorName_);
}

void CtrlExport::exportImage()
{
    const std::shared_ptr<kcc::TDeviceViewer> viewer = usableSelectedViewer();
    if (!viewer) {
        if (showWarningText) {
            showWarningText(imageTr("No device or panel selected"));
        }
        return;
    }
    TfoImageExportDlg& dialog = imageExportDialog();
    dialog.reset();
    takeSelectedPanelView();
    requestSnapshot();

    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(true);
    }
    dialog.setDateTime(kova::TDateTime(imageTime_));
    dialog.setPathEditable(userSettings_->exportPathSelection);
    dialog.userSchemeId = userSchemeId_;
    const bool accepted = runImageExportDialog ? runImageExportDialog() : false;
    if (accepted) {
        const std::string path = dialog.destinationPath.toUtf8().toStdString();
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        audit(kova::format("%s;ImageExport;Operator;Live;DeviceName=%s,DateTime=%s",
                           kova::auditField(operatorName_).c_str(),
                           kova::auditField(viewer->settings->getDisplayName()).c_str(),
                           kova::TDateTime(imageTime_).utcToLocal().dateTimeString().c_str()));
        const bool written =
            dialog.exportType() == TfoImageExportDlg::jpegExport ? exportImageToJpeg() : exportImageToPdf();
        if (!written && showWarningText) {
            showWarningText(imageTr("The picture could not be saved to %1").arg(dialog.destinationPath));
        }
        if (written && dialog.openAfterSave) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(dialog.destinationPath));
        }
    }
    forgetPictureRequest(pdfExport_.get());
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        dewarpCache_ = std::make_unique<kcc::DewarperCache>();
        workBitmap_->freeData();
        previewBitmap_->freeData();
    }
    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(false);
    }
    if (storageExport_ != nullptr) {
        storageExport_->removeExportDevices(imageExportDisplayType);
    }
    if (synchronizer_) {
        synchronizer_->ClearDeviceSynchronizers();
    }
}

bool CtrlExport::exportImageToPdf()
{
    TfoImageExportDlg& dialog = imageExportDialog();
    TPdfExport& report = *pdfExport_;
    report.fileName = dialog.destinationPath;
    if (!report.begin()) {
        return false;
    }
    report.operatorName = operatorName_;
    report.comments = imageCommentLines(dialog.comments());
    report.reference = dialog.personExportPath();
    report.includePrePostImages = dialog.includePrePostImages();
    if (dialog.isCropEnabled()) {
        report.cropRect = dialog.cropRect();
    }
    return report.writePage();
}

bool CtrlExport::exportImageToJpeg()
{
    TfoImageExportDlg& dialog = imageExportDialog();
    TRyxMemoryStream jpeg;
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        // No picture came: nothing to save, and nothing to say.
        if (previewBitmap_->width() == 0 || previewBitmap_->height() == 0) {
            return true;
        }
        graphics::RyxBitmap picture;
        const bool made = dialog.isCropEnabled() ? cropBitmap(*previewBitmap_, dialog.cropRect(), picture)
                                                 : picture.copyFrom(*previewBitmap_);
        if (!made || jpegEncoder_->encode(jpeg, picture, std::clamp(dialog.quality, 1, 100)) != 1) {
            return false;
        }
    }
    if (jpeg.size() == 0) {
        return true;
    }
    return jpeg.saveToFile(dialog.destinationPath.toUtf8().toStdString());
}

// ---- The report of step 10

void CtrlExport::cancelReport()
{
    if (reportCancelled_) {
        reportCancelled_->store(true);
        reportCancelled_.reset();
        std::lock_guard<std::mutex> lock(pdfMutex_);
        pdfCondition_.notify_all();
    }
}

void CtrlExport::startReportStep()
{
    currentStep_ = reportStep;
    post(Code::StepProgress, reportStep, 1);
    // Everything of the dialog and the run is read here on the UI thread; the worker gets copies.
    TfoVideoExportDlg& dialog = videoExportDialog();
    const std::string path = kova::format("%sExport_%s.pdf", exportFolder_.c_str(), timeStamp_.c_str());
    std::vector<std::string> comments = imageCommentLines(dialog.comments());
    const std::string reference = dialog.personExportReference();
    const std::string operatorName = operatorName_;
    cancelReport();
    // Without a device there is no picture to report on.
    if (exportDevices_->count() == 0) {
        post(Code::StepFinished, reportStep, 100);
        return;
    }
    const kc::TDeviceSettings* first = exportDevices_->get(0);
    requestPictures(reportPdf_.get(), first->serverId, first->id->getInteger(), kova::TDateTime(exportStart_), 0, 0,
                    liftPrivacyMask_);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    reportCancelled_ = cancelled;
    TPdfExport* report = reportPdf_.get();
    const std::chrono::milliseconds wait = reportPictureWait;
    boost::asio::post(worker().ioContext(), [this, report, path, comments, reference, operatorName, cancelled, wait] {
        vms_common::logger::guardedCall("writeReport", [&] {
            report->fileName = QString::fromUtf8(path.c_str());
            bool written = report->begin();
            if (written) {
                report->operatorName = operatorName;
                report->comments = comments;
                report->reference = reference;
                report->includePrePostImages = false;
                std::unique_lock<std::mutex> lock(pdfMutex_);
                pdfCondition_.wait_for(lock, wait, [&] { return cancelled->load() || report->hasSelectedImage(); });
                lock.unlock();
                forgetPictureRequest(report);
                written = report->writePage();
            }
            if (cancelled->load()) {
                return;
            }
            if (!written) {
                recordStepFailure(report->lastError() != 0 ? report->lastError() : EIO, std::string());
            }
            currentStep_ = reportStep;
            post(written ? Code::StepFinished : Code::StepFailed, reportStep, 100);
        });
    });
}
