#include "client/viewer/panels/panel_ptz_steering.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <QTimer>

#include <algorithm>

namespace {

// PTZ zoom codes: wheel forward, wheel back, no zoom (also: stop).
constexpr int kPtzZoomIn = 0;
constexpr int kPtzZoomOut = 2;
constexpr int kPtzZoomNone = 4;

}  // namespace

PanelPtzSteering::PanelPtzSteering(TfoViewerPanelVideo& panel)
    : clock([] { return kova::performanceTickMs(); }), panel_(panel)
{
}

PanelPtzSteering::~PanelPtzSteering() = default;

void PanelPtzSteering::move(int x, int y)
{
    if (zoomStopTimer_) {
        zoomStopTimer_->stop();
    }
    if (!onPtzMove) {
        return;
    }
    const QPoint press = panel_.pressPoint;
    const int videoWidth = std::max(panel_.videoWidget()->width(), 1);
    const int videoHeight = std::max(panel_.videoWidget()->height(), 1);
    const int pan = std::clamp((x - press.x()) * 254 / videoWidth, -127, 127);
    const int tilt = std::clamp((y - press.y()) * 254 / videoHeight, -127, 127);
    onPtzMove(pan, tilt, kPtzZoomNone);
}

void PanelPtzSteering::endDrag()
{
    if (dragActive_ && onPtzMove) {
        onPtzMove(0, 0, kPtzZoomNone);
    }
    dragActive_ = false;
}

void PanelPtzSteering::zoom(int delta)
{
    if (!onPtzMove) {
        return;
    }
    onPtzMove(0, 0, delta <= 0 ? kPtzZoomOut : kPtzZoomIn);
    if (!zoomStopTimer_) {
        zoomStopTimer_ = std::make_unique<QTimer>();
        zoomStopTimer_->setSingleShot(true);
        QObject::connect(zoomStopTimer_.get(), &QTimer::timeout, zoomStopTimer_.get(), [this] {
            vms_common::logger::guardedCall("PanelPtzSteering::stopZoom", [&] { stopZoom(); });
        });
    } else {
        zoomStopTimer_->stop();
    }
    const int64_t now = clock();
    if (now >= zoomStopDeadline_) {
        zoomStopDeadline_ = now + 500;
    } else {
        zoomStopDeadline_ = std::min(zoomStopDeadline_ + 250, now + 1000);
    }
    zoomStopTimer_->start(static_cast<int>(zoomStopDeadline_ - now));
}

void PanelPtzSteering::stopZoom()
{
    if (onPtzMove) {
        onPtzMove(0, 0, kPtzZoomNone);
    }
}
