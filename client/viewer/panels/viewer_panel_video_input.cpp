// The panel's mouse, wheel, drag and drop: digital, dewarp and PTZ pan and zoom, the area selection, the
// drops of cameras and layouts.
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel_video.h"

#include "ui_viewer_panel_video.h"

#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/panel_video_zoom.h"

#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/media_engine/device_viewer.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

namespace engine = vms_common::kova_core_client;

// Rounds halves upward through floor: 10.5 becomes 11 and -0.6 becomes -1. A plain cast would cut
// -0.6 to 0 and make a point left of the picture pass the wheel's x < 0 test.
QPoint videoPanelRounded(const QPointF& point)
{
    return {static_cast<int>(std::floor(point.x() + 0.5)), static_cast<int>(std::floor(point.y() + 0.5))};
}

}  // namespace

// ---- Mouse, wheel, drag and drop

void TfoViewerPanelVideo::mousePressEvent(QMouseEvent* event)
{
    TfoViewerPanel::mousePressEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::mousePressEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (event->button() == Qt::LeftButton && mouseEnabled && (!editMode || mouseInEditMode) && deviceViewer) {
            // An active area selection takes the press before steering or panning can; move and
            // release test it first too, so one drag stays with one part.
            if (areaSelection_->active()) {
                areaSelection_->press(x, y);
            } else if (selected &&
                       (getPanelType() == vms_common::kova_core_types::Live ||
                        getPanelType() == vms_common::kova_core_types::Target) &&
                       (cameraIsDome() || cameraDewarps())) {
                // Qt keeps override cursors on an application-wide stack, so this push needs the
                // restore that the release handler does when the steering drag ends.
                QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
                ptz_->beginDrag();
                pressPoint = point;
            } else {
                // Also reached by a live dome whose panel is not selected. The argument is true
                // only for a dewarping camera in the two playback kinds, and the press point is
                // kept only when a drag really began.
                if (zoom_->beginDrag(cameraDewarps() &&
                                     (getPanelType() == vms_common::kova_core_types::Playback ||
                                      getPanelType() == vms_common::kova_core_types::EventPlayback))) {
                    pressPoint = point;
                }
            }
        }
        // Outside the test above, so the relay and the handler below get presses of every button,
        // also in edit mode and without a viewer.
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseDown(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mousePressEvent(event);
        }
    });
}

// Looks at no button: the part that the press made active decides where the movement goes, and
// with none active the point is only passed on.
void TfoViewerPanelVideo::mouseMoveEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseMoveEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::mouseMoveEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (deviceViewer) {
            if (areaSelection_->active()) {
                areaSelection_->drag(x, y);
            } else if (zoom_->digitalPanActive()) {
                zoom_->panDigital(x, y);
            } else if (zoom_->dewarpPanActive()) {
                zoom_->panDewarp(x, y);
            } else if (ptz_->dragActive()) {
                ptz_->move(x, y);
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseMove(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mouseMoveEvent(event);
        }
    });
}

void TfoViewerPanelVideo::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseReleaseEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::mouseReleaseEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        // Unlike the press, this asks for neither a viewer nor edit mode, so a drag can still end
        // after either changed under it.
        if (event->button() == Qt::LeftButton && mouseEnabled) {
            if (areaSelection_->active()) {
                areaSelection_->release(x, y);
            } else {
                // Called before the steering test so that the zoom part's drag ends in either
                // case. A false result without a steering drag leaves the cursors alone.
                const bool dewarpDragEnded = zoom_->endDrag();
                if (dewarpDragEnded || ptz_->dragActive()) {
                    restorePanelCursors();
                    ptz_->endDrag();
                }
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseUp(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mouseReleaseEvent(event);
        }
    });
}

// The target action goes out before the base handler runs, and only outside edit mode; the button
// is not tested.
void TfoViewerPanelVideo::mouseDoubleClickEvent(QMouseEvent* event)
{
    vms_common::logger::guardedCall("TfoViewerPanelVideo::mouseDoubleClickEvent", [&] {
        if (!editMode) {
            sendTargetAction();
        }
    });
    TfoViewerPanel::mouseDoubleClickEvent(event);
}

void TfoViewerPanelVideo::wheelEvent(QWheelEvent* event)
{
    vms_common::logger::guardedCall("TfoViewerPanelVideo::wheelEvent", [&] {
        const int delta = event->angleDelta().y();
        const QPoint point = videoPanelRounded(event->position());
        const int x = point.x();
        const int y = point.y();
        // Both far edges count as inside: with a width of 640, x = 640 still zooms. The return
        // leaves only the lambda, so the wheel is not relayed but is still accepted at the end.
        if (!mouseEnabled || x < 0 || x > videoUi->paVideo->width() || y < 0 || y > videoUi->paVideo->height() ||
            !deviceViewer) {
            return;
        }
        // Dewarping is tested before the dome: such a camera zooms its dewarped view in playback
        // and goes to the steering part elsewhere. Other cameras zoom digitally, except domes
        // while digitalZoomOnDomes is off. No selection is needed here, unlike for a steering
        // drag.
        if (cameraDewarps()) {
            if (getPanelType() == vms_common::kova_core_types::Playback ||
                getPanelType() == vms_common::kova_core_types::EventPlayback) {
                zoom_->zoomDewarp(delta);
            } else {
                ptz_->zoom(delta);
            }
        } else if (!cameraIsDome() || zoom_->digitalZoomOnDomes) {
            zoom_->zoomDigital(delta, x, y);
        } else {
            ptz_->zoom(delta);
        }
        refreshViewer();
        if (relayMouseEvents != nullptr) {
            // The relayed point is truncated, not rounded: at x = 10.7 the relay gets 10 while the
            // zoom used 11.
            relayMouseEvents->relayWheel(name, delta, static_cast<int>(event->position().x()),
                                         static_cast<int>(event->position().y()));
        }
    });
    // Accepted even when nothing zoomed, which keeps Qt from passing the wheel on to the parent
    // widget.
    event->accept();
}

// The drag handlers emit the base's signals themselves, after the panel has decided on the event.
void TfoViewerPanelVideo::dragEnterEvent(QDragEnterEvent* event)
{
    // Missing mime data counts as empty text, which names no known kind, so the drag is ignored.
    const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
    if (text.acceptsEnter()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    emit dragEnter(event);
}

// Neither accepts nor ignores the event; that is left to the slots connected to the signal.
void TfoViewerPanelVideo::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMove(event);
}

void TfoViewerPanelVideo::dragLeaveEvent(QDragLeaveEvent* event)
{
    emit dragLeave(event);
}

void TfoViewerPanelVideo::dropEvent(QDropEvent* event)
{
    // Emitted before the decision here, unlike on enter, so the accept or ignore below has the
    // last word over a directly connected slot.
    emit drop(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::dropEvent", [&] {
        const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
        // Stricter than the enter test: "Device;42" may enter but is ignored here. Passing it also
        // guarantees that fields[1] and fields[2] exist below.
        if (!text.acceptsDrop()) {
            event->ignore();
            return;
        }
        // Accepted before the kind and the look-up are checked, so a drop with an unknown uid is
        // accepted and changes nothing.
        event->acceptProposedAction();
        if (text.isDevice()) {
            uint64_t server = 0;
            int32_t device = 0;
            // The panel does not take the camera itself; it only reports the ids found, with its
            // own layout and panel id, to the hook.
            if (deviceConfigLookup() != nullptr &&
                deviceConfigLookup()->findDevice(text.fields[1].toStdString(), server, device) && onDeviceDropped) {
                onDeviceDropped(layoutId, id, server, device);
            }
        } else if (text.isDeviceGroup() && onDeviceGroupDropped) {
            // For "devicegroup;Gate;12" the hook gets "12"; the group's name is not passed on.
            onDeviceGroupDropped(layoutId, id, text.fields[2]);
        }
    });
}
