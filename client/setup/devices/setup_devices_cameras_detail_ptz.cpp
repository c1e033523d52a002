// The device settings button, the polling switches, and the dewarping, correction and optional-tab parts of the
// camera detail view.
#include "client/setup/devices/setup_devices_cameras_detail_view.h"

#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/devices/setup_devices_cameras_detail_live_image_view.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QVBoxLayout>

// ---- Device settings

void TSetupDevicesCamerasDetailView_::on_btDeviceSettings_clicked()
{
    call("openDeviceSettings", [](ICameraDetailHandler& h) { h.openDeviceSettings(); });
}

void TSetupDevicesCamerasDetailView_::on_cxContinuousPTZPolling_clicked()
{
    if (onPollingSwitch) {
        vms_common::logger::guardedCall("onPollingSwitch", [this] { onPollingSwitch(); });
    }
}

void TSetupDevicesCamerasDetailView_::on_sbPTZPollingInterval_valueChanged(int /*value*/)
{
    if (onPollingInterval) {
        vms_common::logger::guardedCall("onPollingInterval", [this] { onPollingInterval(); });
    }
}

// ---- PTZ devices and enabling

int TSetupDevicesCamerasDetailView_::selectedPtzDeviceId() const
{
    const QComboBox* box = form_->cbPTZDevice;
    const int index = box->currentIndex();
    if (index < 0 || index >= box->count()) {
        return 0;
    }
    bool ok = false;
    const int id = box->itemData(index).toInt(&ok);
    return ok ? id : 0;
}

void TSetupDevicesCamerasDetailView_::setPtzControlsEnabled(bool enabled)
{
    form_->ptzConfigFrame->setEnabled(enabled);
    form_->ptzControl->setEnabled(enabled);
    form_->frPTZSettingsRight->setEnabled(enabled);
}

void TSetupDevicesCamerasDetailView_::applyPtzEnabling()
{
    setPtzControlsEnabled(form_->cbDomeType->currentIndex() > 0 || form_->cxDewarpingEnabled->isChecked());
}

void TSetupDevicesCamerasDetailView_::domeTypeChanged(int /*index*/)
{
    applyPtzEnabling();
}

// ---- Dewarping

void TSetupDevicesCamerasDetailView_::applyDewarpingToggle()
{
    const bool on = form_->cxDewarpingEnabled->isChecked();
    showDewarpTab(on);
    applyPtzEnabling();
    if (on) {
        const int id = deviceId_;
        call("requestDewarpImage", [id](ICameraDetailHandler& h) { h.requestDewarpSnapshot(id); });
    }
}

DewarpGraphicsView* TSetupDevicesCamerasDetailView_::dewarpView()
{
    return dewarp_->view();
}

void TSetupDevicesCamerasDetailView_::showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture)
{
    dewarp_->showSnapshot(picture);
}

// ---- Correction

void TSetupDevicesCamerasDetailView_::applyPerspectiveEnabling()
{
    const bool on = form_->cbPerspective->isChecked();
    form_->frPerspectiveSettings->setEnabled(on);
    form_->frPreviewImage->setEnabled(on);
    perspective_.setPerspectiveEnabled(on);
}

void TSetupDevicesCamerasDetailView_::on_cbPerspective_clicked()
{
    applyPerspectiveEnabling();
}

void TSetupDevicesCamerasDetailView_::on_btResetPerspective_clicked()
{
    perspective_.setPerspective(QPolygonF(QVector<QPointF>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
    controlChange(form_->btResetPerspective);
}

void TSetupDevicesCamerasDetailView_::setPerspectiveImage(const TRyxMemoryStream& encoded)
{
    QPixmap pixmap;
    if (pixmap.loadFromData(reinterpret_cast<const uchar*>(encoded.memory()), static_cast<uint>(encoded.size()))) {
        perspective_.setImage(pixmap);
    }
}

// ---- Pictures and the live image strip

std::pair<int, int> TSetupDevicesCamerasDetailView_::thumbnailFrameSize() const
{
    if (liveImage_ != nullptr) {
        const QSize size = liveImage_->getRefImagePanel()->size();
        return {size.width(), size.height()};
    }
    return {332, 220};
}

void TSetupDevicesCamerasDetailView_::showThumbnail(const vms_common::kova_core::TDatabaseImage* picture)
{
    if (liveImage_ != nullptr) {
        liveImage_->setReferenceImageShown(picture != nullptr && picture->hasData());
    }
    if (picture == nullptr || !picture->hasData()) {
        thumbnailViewer_->clearData();
        thumbnailViewer_->hide();
        return;
    }
    const TRyxMemoryStream& bytes = picture->jpegData();
    thumbnailViewer_->setJpegData(bytes.memory(), static_cast<int32_t>(bytes.size()));
    if (liveImage_ != nullptr) {
        thumbnailViewer_->setParentWidget(liveImage_->getRefImagePanel());
    }
    thumbnailViewer_->showImage();
    if (isDistortionTabCurrent()) {
        setPerspectiveImage(bytes);
    }
}

void TSetupDevicesCamerasDetailView_::placeLiveImage(int frameTab, bool referenceButtonShown)
{
    if (liveImage_ == nullptr) {
        return;
    }
    QWidget* frame = form_->frLiveImageGeneral;
    switch (frameTab) {
    case 1:
        frame = form_->frLiveImageAdvanced;
        break;
    case 2:
        frame = form_->frLiveImageStreaming;
        break;
    case 3:
        frame = form_->frLiveImagePTZ;
        break;
    case 10:
        frame = form_->frLiveImageOnvifEdge;
        break;
    default:
        break;
    }
    if (frame->layout() == nullptr) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (liveImage_->parentWidget() != frame) {
        frame->layout()->addWidget(liveImage_);
    }
    liveImage_->setRefImageButtonVisible(referenceButtonShown);
    liveImage_->show();
}

// ---- Tabs

int TSetupDevicesCamerasDetailView_::tabCodeOf(const QWidget* page) const
{
    const Ui_SetupDevicesCamerasDetailView_& f = *form_;
    const std::pair<const QWidget*, int> codes[] = {
        {f.tsGeneral, 0}, {f.tsAdvanced, 1},   {f.tsStreaming, 2},   {f.tsPTZ, 3},
        {f.tsLive, 4},    {f.tsVCA, 5},        {f.tsDewarp, 6},      {f.tsDistortionCorrection, 7},
        {f.tsDorsk, 9},   {f.tsOnvifEdge, 10}, {f.tsPrivacyMask, 11}};
    for (const auto& [known, code] : codes) {
        if (known == page) {
            return code;
        }
    }
    return 0;
}

int TSetupDevicesCamerasDetailView_::currentTabCode() const
{
    return tabCodeOf(form_->devicesTabs->currentWidget());
}

void TSetupDevicesCamerasDetailView_::on_devicesTabs_currentChanged(int index)
{
    const int code = tabCodeOf(form_->devicesTabs->widget(index));
    call("tabChanged", [code](ICameraDetailHandler& h) { h.tabChanged(code); });
}

bool TSetupDevicesCamerasDetailView_::isTabShown(QWidget* page) const
{
    return form_->devicesTabs->indexOf(page) >= 0;
}

void TSetupDevicesCamerasDetailView_::showOptionalTab(QWidget* page, const char* label, bool show)
{
    QTabWidget* tabs = form_->devicesTabs;
    if (show && !isTabShown(page)) {
        tabs->addTab(page, QCoreApplication::translate("SetupDevicesCamerasDetailView_", label));
    } else if (!show && isTabShown(page)) {
        tabs->removeTab(tabs->indexOf(page));
    }
}

void TSetupDevicesCamerasDetailView_::showDewarpTab(bool show)
{
    showOptionalTab(form_->tsDewarp, "Dewarping", show);
}

void TSetupDevicesCamerasDetailView_::showOnvifEdgeTab(bool show)
{
    showOptionalTab(form_->tsOnvifEdge, "Onvif Edge", show);
}

void TSetupDevicesCamerasDetailView_::showPrivacyMaskTab(bool show)
{
    showOptionalTab(form_->tsPrivacyMask, "Privacy Mask", show);
}

void TSetupDevicesCamerasDetailView_::showDorskTab(bool show)
{
    showOptionalTab(form_->tsDorsk, "Dorsk", show);
}

QWidget* TSetupDevicesCamerasDetailView_::vcaFrame() const
{
    return form_->frVCA;
}
QWidget* TSetupDevicesCamerasDetailView_::dorskFrame() const
{
    return form_->frDorsk;
}
QWidget* TSetupDevicesCamerasDetailView_::privacyMaskFrame() const
{
    return form_->frPrivacyMask;
}
QWidget* TSetupDevicesCamerasDetailView_::largePreviewPanel() const
{
    return form_->paPreviewLarge;
}
QWidget* TSetupDevicesCamerasDetailView_::dewarpPreviewPanel() const
{
    return form_->paDewarpPreview;
}
QWidget* TSetupDevicesCamerasDetailView_::distortionPreviewPanel() const
{
    return form_->paDistortionPreview;
}
