#include "client/setup/camera/camera_preview_panels.h"

#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/media_service.h"
#include "common/media_service/stream_request_pass.h"

#include <QGridLayout>
#include <QString>
#include <QWidget>

#include <utility>

namespace {

// The sunken frame the page draws around each of its pictures.
constexpr const char* previewPanelStyle =
    "QCustomWidget { border-right: 1px solid #747474; border-bottom: 1px solid #747474; border-left: 1px solid "
    "#262626; border-top: 1px solid #262626;\n}\n";

// The panel fills its frame; a frame of the form without a layout gets one. Only an interactive panel lets
// the wheel, drags and clicks act on its picture.
TfoViewerPanelLive* placePanel(QWidget* frame, const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media,
                               bool interactive)
{
    auto* panel = new TfoViewerPanelLive(frame, media);
    panel->setStyleSheet(QString::fromLatin1(previewPanelStyle));
    panel->mouseEnabled = interactive;
    if (frame != nullptr) {
        if (frame->layout() == nullptr) {
            auto* layout = new QGridLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        panel->attachToWidget(frame);
    }
    return panel;
}

}  // namespace

CameraPreviewPanels::CameraPreviewPanels(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                                         SetupDevicesCamerasDetailLiveImageView& strip,
                                         TSetupDevicesCamerasDetailView_& detail)
    : media_(std::move(media))
{
    panels_[liveImage] = placePanel(strip.getPreviewPanel(), media_, false);
    panels_[liveTab] = placePanel(detail.tabs().largePreviewPanel(), media_, true);
    panels_[dewarp] = placePanel(detail.tabs().dewarpPreviewPanel(), media_, false);
    panels_[distortion] = placePanel(detail.tabs().distortionPreviewPanel(), media_, false);
    for (const QPointer<TfoViewerPanelLive>& panel : panels_) {
        bindViewerCallbacks(*panel);
    }
}

CameraPreviewPanels::~CameraPreviewPanels()
{
    // The panels let their viewers go as they are deleted; nobody outside hears of it any more.
    *viewerCallbacks_ = ViewerCallbacks();
    for (QPointer<TfoViewerPanelLive>& panel : panels_) {
        delete panel.data();
    }
}

TfoViewerPanelLive* CameraPreviewPanels::panel(Panel which) const
{
    return panels_[which].data();
}

void CameraPreviewPanels::start(uint64_t serverId, int deviceId, int currentTab)
{
    // One pass: the server hears of the camera once for all four panels and the editors' previews.
    std::shared_ptr<vms_common::kova_core_client::StreamRequestGuard> pass;
    if (const auto service = media_.lock()) {
        pass = service->streamRequestGuard();
    }
    for (const QPointer<TfoViewerPanelLive>& panel : panels_) {
        if (panel) {
            panel->setDeviceId(serverId, deviceId);
        }
    }
    if (startEditorPreviews) {
        startEditorPreviews(serverId, deviceId, currentTab);
    }
}

void CameraPreviewPanels::stop()
{
    // One pass for every preview that lets its camera go, the editors' included.
    std::shared_ptr<vms_common::kova_core_client::StreamRequestGuard> pass;
    if (const auto service = media_.lock()) {
        pass = service->streamRequestGuard();
    }
    for (const QPointer<TfoViewerPanelLive>& panel : panels_) {
        if (panel) {
            panel->deactivate();
        }
    }
    if (stopEditorPreviews) {
        stopEditorPreviews();
    }
}

std::shared_ptr<vms_common::dome::TDomeBase> CameraPreviewPanels::domeOfTab(int tab) const
{
    TfoViewerPanelLive* shown = nullptr;
    switch (tab) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
        shown = panel(liveImage);
        break;
    case 4:
        shown = panel(liveTab);
        break;
    case 6:
        shown = panel(dewarp);
        break;
    case 7:
        shown = panel(distortion);
        break;
    case 5:
    case 11:
        return editorDome ? editorDome(tab) : nullptr;
    default:
        return nullptr;
    }
    if (shown == nullptr || shown->viewer() == nullptr) {
        return nullptr;
    }
    return shown->viewer()->dome();
}

void CameraPreviewPanels::setPrivacyMasksShown(bool shown)
{
    for (const QPointer<TfoViewerPanelLive>& panel : panels_) {
        if (panel) {
            panel->setViewerFlag(kPrivacyMaskFlag, shown);
        }
    }
}

void CameraPreviewPanels::setViewerCallbacks(CameraViewerActivated activated, CameraViewerReleased released)
{
    viewerCallbacks_->activated = std::move(activated);
    viewerCallbacks_->released = std::move(released);
}

void CameraPreviewPanels::addEditorPanel(TfoViewerPanelVideo* panel)
{
    if (panel != nullptr) {
        bindViewerCallbacks(*panel);
    }
}

void CameraPreviewPanels::bindViewerCallbacks(TfoViewerPanelVideo& panel)
{
    // Copies are called: a callback may replace the pair while it runs.
    panel.onViewerAttached = [before = std::move(panel.onViewerAttached),
                              callbacks = viewerCallbacks_](TfoViewerPanelVideo::DeviceViewerPtr& viewer) {
        if (before) {
            before(viewer);
        }
        const CameraViewerActivated activated = callbacks->activated;
        if (activated) {
            activated(viewer);
        }
    };
    panel.onViewerDetached = [before = std::move(panel.onViewerDetached),
                              callbacks = viewerCallbacks_](TfoViewerPanelVideo::DeviceViewerPtr& viewer) {
        if (before) {
            before(viewer);
        }
        const CameraViewerReleased released = callbacks->released;
        if (released) {
            released();
        }
    };
}
