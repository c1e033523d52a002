#include "client/viewer/panels/panel_video_zoom.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/media_engine/display_contexts.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace {

namespace engine = vms_common::kova_core_client;

}  // namespace

void restorePanelCursors()
{
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

PanelVideoZoom::PanelVideoZoom(TfoViewerPanelVideo& panel) : panel_(panel)
{
}

void PanelVideoZoom::setState(const PanelZoomState& state)
{
    state_ = state;
    apply();
}

void PanelVideoZoom::reset()
{
    setState(PanelZoomState{});
}

void PanelVideoZoom::apply()
{
    const PanelZoomState state = state_;
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        context.panX = state.panX;
        context.panY = state.panY;
        context.zoom = state.zoom;
    });
}

void PanelVideoZoom::reportChange()
{
    if (onZoomChanged) {
        onZoomChanged();
    }
}

void PanelVideoZoom::showZoomCursor(bool zoomed)
{
    if (zoomed) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    } else {
        restorePanelCursors();
    }
}

void PanelVideoZoom::setRegion(int left, int top, int right, int bottom)
{
    double fill = 1.0;
    int frameWidth = 0;
    int frameHeight = 0;
    const bool found = panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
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
    state_.zoom = size != 0 ? 1000.0 / size : 1.0;
    // The region is in thousandths of the frame; the pan lands on a whole source pixel.
    const int panLeft = frameWidth * x0 / 1000;
    const int panTop = frameHeight * y0 / 1000;
    state_.panX = panLeft;
    state_.panY = panTop;
    panel_.storePanelState();
    apply();
    showZoomCursor(state_.zoom > fill);
    reportChange();
    panel_.refreshViewer();
}

void PanelVideoZoom::zoomDigital(int delta, int x, int y)
{
    const double step = static_cast<double>(1.1F);
    const double videoWidth = std::max(panel_.videoWidget()->width(), 1);
    const double videoHeight = std::max(panel_.videoWidget()->height(), 1);
    double fill = 1.0;
    double next = 1.0;
    const bool found = panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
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
        state_ = {context.panX, context.panY, next};
    });
    if (!found) {
        return;
    }
    panel_.storePanelState();
    reportChange();
    showZoomCursor(next > fill);
}

void PanelVideoZoom::zoomDewarp(int delta)
{
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        const int step = delta / 10;  // whole zoom steps of the wheel
        context.zoom = std::clamp(context.zoom + step, 0.0, 100.0);
        state_.zoom = context.zoom;
    });
}

bool PanelVideoZoom::beginDrag(bool dewarp)
{
    bool started = false;
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        if (!(context.visibleWidth > 0 && context.visibleHeight > 0)) {
            return;
        }
        started = true;
        if (dewarp) {
            dewarpPanActive_ = true;
            QGuiApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
        } else {
            digitalPanActive_ = true;
        }
        state_ = {context.panX, context.panY, context.zoom};
        pressPan_ = {context.panX, context.panY};
    });
    return started;
}

void PanelVideoZoom::panDigital(int x, int y)
{
    const int videoWidth = panel_.videoWidget()->width();
    const int videoHeight = panel_.videoWidget()->height();
    const QPoint press = panel_.pressPoint;
    bool moved = false;
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        const QPoint hover = TfoViewerPanelVideo::sourcePointAt(context, x, y, videoWidth, videoHeight);
        context.hoverX = hover.x();
        context.hoverY = hover.y();
        if (panel_.mouseEnabled && digitalPanActive_ && context.outputScale > 0) {
            context.panX = pressPan_[0] - (x - press.x()) / context.outputScale;
            context.panY = pressPan_[1] - (y - press.y()) / context.outputScale;
            state_.panX = context.panX;
            state_.panY = context.panY;
            moved = true;
        }
    });
    if (moved) {
        panel_.refreshViewer();
        panel_.storePanelState();
        reportChange();
    }
}

void PanelVideoZoom::panDewarp(int x, int y)
{
    const QPoint press = panel_.pressPoint;
    const bool moved = panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        // Whole pixels of drag, halved as the dewarper's worked pan steps expect.
        const int stepX = (x - press.x()) / 2;
        const int stepY = (y - press.y()) / 2;
        state_.panX = pressPan_[0] + stepX;
        state_.panY = pressPan_[1] + stepY;
        context.panX = state_.panX;
        context.panY = state_.panY;
    });
    if (moved) {
        panel_.refreshViewer();
    }
}

bool PanelVideoZoom::endDrag()
{
    digitalPanActive_ = false;
    const bool dewarp = dewarpPanActive_;
    dewarpPanActive_ = false;
    return dewarp;
}
