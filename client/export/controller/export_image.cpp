// CtrlExport's image export: the dialog with the selected panel's picture, then the PDF or JPEG file; the
// pictures themselves come from the report writer. See export_controller.h.
#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/export_controller.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "client/export/video/export_names.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRect>
#include <QUrl>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace kcc = vms_common::kova_core_client;

namespace {

// Panels whose viewer gives the picture: live, playback, event live, event playback, dewarping.
bool imageUsableDisplayType(int32_t type)
{
    return type == 1 || type == 2 || type == 5 || type == 6 || type == 25;
}

QString imageTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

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

void CtrlExport::setSelectedViewer(const std::shared_ptr<kcc::TDeviceViewer>& viewer)
{
    if (run_.running()) {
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

void CtrlExport::requestSnapshot()
{
    const std::shared_ptr<kcc::TDeviceViewer> viewer = lockSelectedViewer();
    if (!viewer) {
        return;
    }
    const bool lift = userSettings_->liftPrivacyMask && imageExportDialog().liftPrivacyMask();
    reports_.requestPictures(&reports_.pictures(), viewer->serverId, viewer->deviceId(),
                             kova::TDateTime(viewer->lastImageTime()), 2, 1, lift);
}

void CtrlExport::updateImageExportDialog()
{
    TPdfExportImage* picture = reports_.pictures().selectedImage();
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
    TPdfExportImage* picture = reports_.pictures().selectedImage();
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
    reports_.takeSelectedPanelView();
    requestSnapshot();

    setDialogOpen(true);
    dialog.setDateTime(kova::TDateTime(reports_.imageTime()));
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
                           kova::TDateTime(reports_.imageTime()).utcToLocal().dateTimeString().c_str()));
        using Outcome = ExportReportWriter::SaveOutcome;
        const Outcome saved =
            dialog.exportType() == TfoImageExportDlg::jpegExport ? exportImageToJpeg() : exportImageToPdf();
        // Every Save says what became of it; Save and Open shows the file itself.
        if (saved == Outcome::Written && dialog.openAfterSave) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(dialog.destinationPath));
        } else if (saved == Outcome::Written && showInformation) {
            showInformation(imageTr("The picture was saved to %1").arg(dialog.destinationPath));
        } else if (saved == Outcome::NoPicture && showWarningText) {
            showWarningText(imageTr("No picture came from the camera; nothing was saved"));
        } else if (saved == Outcome::Failed && showWarningText) {
            showWarningText(imageTr("The picture could not be saved to %1").arg(dialog.destinationPath));
        }
    }
    reports_.forgetPictureRequest(&reports_.pictures());
    reports_.releasePictures(true);
    setDialogOpen(false);
    reports_.releaseViewers();
}

ExportReportWriter::SaveOutcome CtrlExport::exportImageToPdf()
{
    using Outcome = ExportReportWriter::SaveOutcome;
    TfoImageExportDlg& dialog = imageExportDialog();
    TPdfExport& report = reports_.pictures();
    report.fileName = dialog.destinationPath;
    if (!report.begin()) {
        return Outcome::Failed;
    }
    report.operatorName = operatorName_;
    report.comments = ExportReportWriter::commentLines(dialog.comments());
    report.reference = dialog.personExportPath();
    report.includePrePostImages = dialog.includePrePostImages();
    if (dialog.isCropEnabled()) {
        report.cropRect = dialog.cropRect();
    }
    return report.writePage() ? Outcome::Written : Outcome::Failed;
}

ExportReportWriter::SaveOutcome CtrlExport::exportImageToJpeg()
{
    TfoImageExportDlg& dialog = imageExportDialog();
    const QRect crop = dialog.cropRect();
    return reports_.savePreviewJpeg(dialog.destinationPath.toUtf8().toStdString(),
                                    dialog.isCropEnabled() ? &crop : nullptr, dialog.quality);
}
