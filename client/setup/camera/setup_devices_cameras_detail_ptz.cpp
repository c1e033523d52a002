// The dewarping switch and the pictures of the camera detail view.
#include "client/setup/camera/setup_devices_cameras_detail_view.h"

#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger_exception.h"

#include "ui_camera_advanced_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QVBoxLayout>

// ---- Dewarping

void TSetupDevicesCamerasDetailView_::applyDewarpingToggle()
{
    // The box's state is read here, so controlChange only has to know that this box was the
    // source. Switching dewarping off hides the tab and asks the controller for nothing.
    const bool on = advanced_->form().cxDewarpingEnabled->isChecked();
    tabs_->showDewarp(on);
    ptz_->applyEnabled();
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

// ---- Pictures and the live image strip

std::pair<int, int> TSetupDevicesCamerasDetailView_::thumbnailFrameSize() const
{
    // The size of the strip's reference panel as it is now; without a strip a fixed 332 by 220 is
    // returned.
    if (liveImage_ != nullptr) {
        const QSize size = liveImage_->getRefImagePanel()->size();
        return {size.width(), size.height()};
    }
    return {332, 220};
}

// A null picture and one without data count alike: the viewer is emptied and hidden, so the
// picture of the camera shown before does not stay on the screen.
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
    // The correction tab gets the same picture only while it is the current tab.
    if (tabs_->currentCode() == CameraDetailTabs::kCorrectionCode) {
        correction_->showPicture(bytes);
    }
}

// Codes 1, 2, 3 and 10 pick the frame of their own page. Any other code keeps the general page's
// frame, so code 7 puts the strip there.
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
    // A Qt widget holds one layout, so it is made on the first visit of a frame and reused later.
    if (frame->layout() == nullptr) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // addWidget makes the frame the strip's parent, which also takes the strip out of the former
    // frame's layout.
    if (liveImage_->parentWidget() != frame) {
        frame->layout()->addWidget(liveImage_);
    }
    liveImage_->setRefImageButtonVisible(referenceButtonShown);
    // Qt hides a widget whose parent changes, so it is shown again after the move.
    liveImage_->show();
}
