// The panel's mouse, wheel, drag and drop: digital, dewarp and PTZ pan and zoom, the area selection, the
// drops of cameras and layouts.
#include "client/viewer/panels/viewer_panel_video.h"

#include "ui_viewer_panel_video.h"

#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

namespace engine = vms_common::kova_core_client;

// The brand whose cameras take an area selection in their visible frame's pixels.
constexpr int kFramePixelAreaBrand = 78;
// PTZ zoom codes: wheel forward, wheel back, no zoom (also: stop).
constexpr int kPtzZoomIn = 0;
constexpr int kPtzZoomOut = 2;
constexpr int kPtzZoomNone = 4;

QPoint videoPanelRounded(const QPointF& point)
{
    return {static_cast<int>(std::floor(point.x() + 0.5)), static_cast<int>(std::floor(point.y() + 0.5))};
}

void restoreAllOverrideCursors()
{
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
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
            if (areaSelectMode) {
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    areaStart = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
                    areaRectangle.setRect(areaStart[0], areaStart[1], areaStart[0], areaStart[1]);
                    kova::TWriteLocker overlays(*context.overlayObjects.lock);
                    context.overlayObjects.Add(&areaRectangle);
                });
            } else if (selected && (getPanelType() == 1 || getPanelType() == 4) &&
                       (cameraIsDome() || cameraDewarps())) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
                ptzDragActive = true;
                pressPoint = point;
            } else {
                const bool dewarp = cameraDewarps() && (getPanelType() == 2 || getPanelType() == 6);
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    if (!(context.visibleWidth > 0 && context.visibleHeight > 0)) {
                        return;
                    }
                    if (dewarp) {
                        dewarpPanActive = true;
                        QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
                    } else {
                        digitalPanActive = true;
                    }
                    pressPoint = point;
                    panX = context.panX;
                    panY = context.panY;
                    zoom = context.zoom;
                    pressPan = {context.panX, context.panY};
                });
            }
        }
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayMouseDown(name, x, y);
        }
        if (mouseEvents != nullptr) {
            mouseEvents->mousePressEvent(event);
        }
    });
}

QPoint TfoViewerPanelVideo::sourcePointAt(const engine::TDisplayContextItem& context, int x, int y, int videoWidth,
                                          int videoHeight)
{
    float s = 0;
    if (context.pictureLeft != 0) {
        s = videoHeight > 0 ? static_cast<float>(context.sourceHeight) / static_cast<float>(context.zoom) /
                                  static_cast<float>(videoHeight)
                            : 0.0F;
    } else {
        s = videoWidth > 0 ? static_cast<float>(context.sourceWidth) / static_cast<float>(context.zoom) /
                                 static_cast<float>(videoWidth)
                           : 0.0F;
    }
    return {static_cast<int>(static_cast<float>(x - context.pictureLeft) * s + context.panX),
            static_cast<int>(static_cast<float>(y - context.pictureTop) * s + context.panY)};
}

void TfoViewerPanelVideo::panDigital(int x, int y)
{
    const int videoWidth = videoUi->paVideo->width();
    const int videoHeight = videoUi->paVideo->height();
    bool moved = false;
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        const QPoint hover = sourcePointAt(context, x, y, videoWidth, videoHeight);
        context.hoverX = hover.x();
        context.hoverY = hover.y();
        if (mouseEnabled && digitalPanActive && context.outputScale > 0) {
            context.panX = pressPan[0] - (x - pressPoint.x()) / context.outputScale;
            context.panY = pressPan[1] - (y - pressPoint.y()) / context.outputScale;
            panX = context.panX;
            panY = context.panY;
            moved = true;
        }
    });
    if (moved) {
        refreshViewer();
        storePanelState();
        if (onZoomChanged) {
            onZoomChanged();
        }
    }
}

void TfoViewerPanelVideo::panDewarp(int x, int y)
{
    const bool moved = withDisplayContext([&](engine::TDisplayContextItem& context) {
        // Whole pixels of drag, halved as the dewarper's worked pan steps expect.
        const int stepX = (x - pressPoint.x()) / 2;
        const int stepY = (y - pressPoint.y()) / 2;
        panX = pressPan[0] + stepX;
        panY = pressPan[1] + stepY;
        context.panX = panX;
        context.panY = panY;
    });
    if (moved) {
        refreshViewer();
    }
}

void TfoViewerPanelVideo::movePtz(int x, int y)
{
    if (zoomStopTimer != nullptr) {
        zoomStopTimer->stop();
    }
    if (!onPtzMove) {
        return;
    }
    const int videoWidth = std::max(videoUi->paVideo->width(), 1);
    const int videoHeight = std::max(videoUi->paVideo->height(), 1);
    const int pan = std::clamp((x - pressPoint.x()) * 254 / videoWidth, -127, 127);
    const int tilt = std::clamp((y - pressPoint.y()) * 254 / videoHeight, -127, 127);
    onPtzMove(pan, tilt, kPtzZoomNone);
}

void TfoViewerPanelVideo::mouseMoveEvent(QMouseEvent* event)
{
    TfoViewerPanel::mouseMoveEvent(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::mouseMoveEvent", [&] {
        const QPoint point = videoPanelRounded(event->localPos());
        const int x = point.x();
        const int y = point.y();
        if (deviceViewer) {
            if (areaSelectMode) {
                withDisplayContext([&](engine::TDisplayContextItem& context) {
                    const int cx = std::max(x - context.pictureLeft, 0);
                    const int cy = std::max(y - context.pictureTop, 0);
                    areaRectangle.setRect(std::min(areaStart[0], cx), std::min(areaStart[1], cy),
                                          std::max(areaStart[0], cx), std::max(areaStart[1], cy));
                });
            } else if (digitalPanActive) {
                panDigital(x, y);
            } else if (dewarpPanActive) {
                panDewarp(x, y);
            } else if (ptzDragActive) {
                movePtz(x, y);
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
        if (event->button() == Qt::LeftButton && mouseEnabled) {
            if (areaSelectMode) {
                int w = 0;
                int h = 0;
                double visibleWidth = 0;
                double visibleHeight = 0;
                const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
                    areaEnd = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
                    {
                        kova::TWriteLocker overlays(*context.overlayObjects.lock);
                        context.overlayObjects.Remove(&areaRectangle);
                    }
                    w = context.pictureRight - context.pictureLeft;
                    h = context.pictureBottom - context.pictureTop;
                    visibleWidth = context.visibleWidth;
                    visibleHeight = context.visibleHeight;
                });
                if (found && onAreaSelected) {
                    const std::string type =
                        deviceViewer->settings != nullptr && deviceViewer->settings->CameraType != nullptr
                            ? deviceViewer->settings->CameraType->getText()
                            : std::string();
                    if (vms_common::kova_core::getCameraBrandId(type) == kFramePixelAreaBrand) {
                        auto mapped = [](int c, int extent, double visible) {
                            if (extent <= 0) {
                                return 0;
                            }
                            return static_cast<int>(std::clamp(c, 0, extent) * visible / extent);
                        };
                        onAreaSelected(mapped(areaStart[0], w, visibleWidth), mapped(areaStart[1], h, visibleHeight),
                                       mapped(areaEnd[0], w, visibleWidth), mapped(areaEnd[1], h, visibleHeight),
                                       static_cast<int>(visibleWidth), static_cast<int>(visibleHeight));
                    } else {
                        onAreaSelected(areaStart[0], areaStart[1], areaEnd[0], areaEnd[1], w, h);
                    }
                }
            } else {
                digitalPanActive = false;
                if (dewarpPanActive || ptzDragActive) {
                    restoreAllOverrideCursors();
                    dewarpPanActive = false;
                    if (ptzDragActive && onPtzMove) {
                        onPtzMove(0, 0, kPtzZoomNone);
                    }
                    ptzDragActive = false;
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
        if (!mouseEnabled || x < 0 || x > videoUi->paVideo->width() || y < 0 || y > videoUi->paVideo->height() ||
            !deviceViewer) {
            return;
        }
        if (cameraDewarps()) {
            if (getPanelType() == 2 || getPanelType() == 6) {
                zoomDewarp(delta);
            } else {
                zoomPtz(delta);
            }
        } else if (!cameraIsDome() || digitalZoomOnDomes) {
            zoomDigital(delta, x, y);
        } else {
            zoomPtz(delta);
        }
        refreshViewer();
        if (relayMouseEvents != nullptr) {
            relayMouseEvents->relayWheel(name, delta, static_cast<int>(event->position().x()),
                                         static_cast<int>(event->position().y()));
        }
    });
    event->accept();
}

void TfoViewerPanelVideo::zoomDigital(int delta, int x, int y)
{
    const double step = static_cast<double>(1.1F);
    const double videoWidth = std::max(videoUi->paVideo->width(), 1);
    const double videoHeight = std::max(videoUi->paVideo->height(), 1);
    double fill = 1.0;
    double next = 1.0;
    const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
        const double z = context.zoom;
        next = delta >= 0 ? z * step : z / step;
        next = std::clamp(next, 1.0, 25.0);
        fill = context.fillZoom;
        next = std::max(next, fill);
        const double r = z / next;
        if (delta >= 0) {
            context.panX += x / videoWidth * (1 - r) * context.visibleWidth;
            context.panY += y / videoHeight * (1 - r) * context.visibleHeight;
        } else {
            context.panX -= x / videoWidth * (r - 1) * context.visibleWidth;
            context.panY -= y / videoHeight * (r - 1) * context.visibleHeight;
        }
        context.zoom = next;
        panX = context.panX;
        panY = context.panY;
        zoom = next;
    });
    if (!found) {
        return;
    }
    storePanelState();
    if (onZoomChanged) {
        onZoomChanged();
    }
    if (next > fill) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        restoreAllOverrideCursors();
    }
}

void TfoViewerPanelVideo::zoomDewarp(int delta)
{
    withDisplayContext([&](engine::TDisplayContextItem& context) {
        const int step = delta / 10;  // whole zoom steps of the wheel
        context.zoom = std::clamp(context.zoom + step, 0.0, 100.0);
        zoom = context.zoom;
    });
}

void TfoViewerPanelVideo::zoomPtz(int delta)
{
    if (!onPtzMove) {
        return;
    }
    onPtzMove(0, 0, delta <= 0 ? kPtzZoomOut : kPtzZoomIn);
    if (zoomStopTimer == nullptr) {
        zoomStopTimer = new QTimer(this);
        zoomStopTimer->setSingleShot(true);
        connect(zoomStopTimer, &QTimer::timeout, this, &TfoViewerPanelVideo::zoomStopTimerEvent);
    } else {
        zoomStopTimer->stop();
    }
    const int64_t now = clock();
    if (now >= zoomStopDeadline) {
        zoomStopDeadline = now + 500;
    } else {
        zoomStopDeadline = std::min(zoomStopDeadline + 250, now + 1000);
    }
    zoomStopTimer->start(static_cast<int>(zoomStopDeadline - now));
}

void TfoViewerPanelVideo::zoomStopTimerEvent()
{
    vms_common::logger::guardedCall("TfoViewerPanelVideo::zoomStopTimerEvent", [&] {
        if (onPtzMove) {
            onPtzMove(0, 0, kPtzZoomNone);
        }
    });
}

void TfoViewerPanelVideo::setZoomRegion(int left, int top, int right, int bottom)
{
    double fill = 1.0;
    int frameWidth = 0;
    int frameHeight = 0;
    const bool found = withDisplayContext([&](engine::TDisplayContextItem& context) {
        fill = context.fillZoom;
        frameWidth = context.sourceWidth;
        frameHeight = context.sourceHeight;
    });
    if (!found) {
        return;
    }
    left = std::clamp(left, 0, 1000);
    top = std::clamp(top, 0, 1000);
    right = std::clamp(right, 0, 1000);
    bottom = std::clamp(bottom, 0, 1000);
    const int x0 = std::min(left, right);
    const int y0 = std::min(top, bottom);
    int size = std::max(std::abs(right - left), std::abs(bottom - top));
    if (x0 + size > 1000) {
        size = 1000 - x0;
    }
    if (y0 + size > 1000) {
        size = 1000 - y0;
    }
    zoom = size != 0 ? 1000.0 / size : 1.0;
    // The region is in thousandths of the frame; the pan lands on a whole source pixel.
    const int panLeft = frameWidth * x0 / 1000;
    const int panTop = frameHeight * y0 / 1000;
    panX = panLeft;
    panY = panTop;
    storePanelState();
    applyZoom();
    if (zoom > fill) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        restoreAllOverrideCursors();
    }
    if (onZoomChanged) {
        onZoomChanged();
    }
    refreshViewer();
}

// The drag handlers emit the base's signals themselves, after the panel has decided on the event.
void TfoViewerPanelVideo::dragEnterEvent(QDragEnterEvent* event)
{
    const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
    if (text.acceptsEnter()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    emit dragEnter(event);
}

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
    emit drop(event);
    vms_common::logger::guardedCall("TfoViewerPanelVideo::dropEvent", [&] {
        const PanelDropText text(event->mimeData() != nullptr ? event->mimeData()->text() : QString());
        if (!text.acceptsDrop()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (text.isDevice()) {
            uint64_t server = 0;
            int32_t device = 0;
            if (deviceConfigLookup() != nullptr &&
                deviceConfigLookup()->findDevice(text.fields[1].toStdString(), server, device) && onDeviceDropped) {
                onDeviceDropped(layoutId, id, server, device);
            }
        } else if (text.isDeviceGroup() && onDeviceGroupDropped) {
            onDeviceGroupDropped(layoutId, id, text.fields[2]);
        }
    });
}
