// A layout's size at its design resolution, its scaling to the monitor it is shown on, the editor's scroll
// area and the guide lines and snap edges offered to a dragged panel.
#include "client/viewer/layouts/layout_sizing.h"

#include "client/viewer/layouts/layout.h"

#include "client/viewer/layouts/layout_grid.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/media_service/media_service.h"

#include <QColor>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Height of the task bar that a layout without a fixed resolution leaves free.
constexpr int kTaskBarHeight = 42;
// How near (strictly less, in pixels) another panel's edge must be to snap or to draw a guide line.
constexpr int kSnapDistance = 10;
// Step of the editor's scrolling while a panel is dragged towards the edge of the scroll area.
constexpr int kScrollStep = 20;
const QColor kGuideLineColor(0x66, 0x6C, 0x37);

bool edgesNear(int a, int b)
{
    // A proposed edge may lie at the end of the int range (a keyboard step of a huge grid).
    return std::abs(int64_t{a} - b) < kSnapDistance;
}

// One axis of the editor's scrolling towards a dragged or resized panel.
struct ScrollAxis {
    QScrollBar* bar;
    int start;  // the panel's x or y
    int extent;  // its width or height
    bool movedBack;  // up or left
    bool shrank;  // shorter or narrower
    bool movedOrGrewForward;  // down or taller, right or wider
    int barThickness;  // the other bar's size across this axis
    int viewExtent;  // the scroll area's height or width
};

void scrollBack(QScrollBar* bar, int edge)
{
    if (edge < 16) {
        bar->setValue(bar->minimum());
    } else {
        bar->setValue(bar->value() - kScrollStep);
    }
}

void scrollForward(QScrollBar* bar, int edge, int viewExtent)
{
    if (edge < bar->maximum() + (viewExtent - 1) - 14) {
        bar->setValue(bar->value() + kScrollStep);
    } else {
        bar->setValue(bar->maximum());
    }
}

void scrollAxis(const ScrollAxis& a)
{
    const int v = a.bar->value();
    const int end = a.start + a.extent - 1;
    if (a.movedBack && v >= a.start - 49) {
        scrollBack(a.bar, a.start);
    } else if (a.shrank && v > end - 49) {
        scrollBack(a.bar, a.start + a.extent);
    } else if (a.movedOrGrewForward && v < end + 51 - a.barThickness) {
        scrollForward(a.bar, a.start + a.extent, a.viewExtent);
    }
}

}  // namespace

LayoutSizing::LayoutSizing(TLayout& layout) : layout_(layout)
{
}

QSize LayoutSizing::designSize() const
{
    // Width and height come from layouts ini texts: the size is kept within what a widget can take, so that
    // no geometry made from it leaves the int range.
    const auto bounded = [](int64_t extent) {
        return static_cast<int>(std::clamp<int64_t>(extent, 0, QWIDGETSIZE_MAX));
    };
    const int64_t usableHeight =
        layout_.fixedResolution ? int64_t{layout_.height} : int64_t{layout_.height} - kTaskBarHeight;
    return {bounded(layout_.width), bounded(usableHeight)};
}

void LayoutSizing::resizeContainer()
{
    layout_.ensureWidgets();
    layout_.background->resize(designSize());
}

void LayoutSizing::setResolution(QSize size)
{
    layout_.width = size.width();
    layout_.height = size.height();
    fitScrollArea(true);
    layout_.ensureWidgets();
    layout_.background->resize(designSize());
}

void LayoutSizing::setFixedResolution(bool on)
{
    layout_.ensureWidgets();
    layout_.fixedResolution = on;
    layout_.background->resize(designSize());
    fitScrollArea(true);
}

void LayoutSizing::fitScrollArea(bool useDesignView)
{
    if (layout_.scrollArea == nullptr) {
        return;
    }
    layout_.ensureWidgets();
    QWidget* host = layout_.background->parentWidget();
    QWidget* viewport = host != nullptr ? host->parentWidget() : nullptr;
    if (useDesignView && layout_.callbacks().designViewQuery && layout_.callbacks().designViewQuery() &&
        viewport != nullptr) {
        const QSize design = designSize();
        const int vw = viewport->width();
        const int vh = viewport->height();
        layout_.scrollArea->setWidgetResizable(vw > design.width() && vh > design.height());
        layout_.scrollArea->setHorizontalScrollBarPolicy(vw <= design.width() ? Qt::ScrollBarAlwaysOn
                                                                              : Qt::ScrollBarAlwaysOff);
        layout_.scrollArea->setVerticalScrollBarPolicy(vh <= design.height() ? Qt::ScrollBarAlwaysOn
                                                                             : Qt::ScrollBarAlwaysOff);
        host->resize(vw > design.width() ? vw : design.width(), vh > design.height() ? vh : design.height());
        return;
    }
    layout_.scrollArea->setWidgetResizable(true);
}

void LayoutSizing::scaleToContainer(bool keepAspect)
{
    layout_.ensureWidgets();
    QWidget* parent = layout_.background->parentWidget();
    if (parent == nullptr) {
        return;
    }
    layout_.scaled = false;
    const QSize design = designSize();
    LayoutScaler scaler;
    scaler.source = {0, 0, design.width(), design.height()};
    scaler.target = {0, 0, parent->width(), parent->height()};
    scaler.noShortcut = keepAspect;
    // A layout of a fixed resolution keeps its proportions; any other takes the monitor's shape, so that a
    // layout made on one monitor fills another (a 16:9 camera in a 16:9 monitor's cell stays 16:9).
    scaler.fillTarget = !layout_.fixedResolution;
    if (!scaler.calculate()) {
        return;
    }
    // One stream request pass for all panels: the viewers are asked for their new sizes together.
    std::shared_ptr<void> pass;
    if (auto service = layout_.mediaService.lock()) {
        pass = service->streamRequestGuard();
    }
    layout_.background->setGeometry(scaler.result.left, scaler.result.top, scaler.result.width(),
                                    scaler.result.height());
    for (TfoViewerPanel* panel : layout_.panels) {
        panel->scaleGeometry(scaler);
        if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
            timeline->resizeViewBuffers();
        }
    }
    layout_.scaled = true;
}

void LayoutSizing::restoreDesignGeometry()
{
    layout_.ensureWidgets();
    const QSize design = designSize();
    layout_.background->setGeometry(0, 0, design.width(), design.height());
    for (int i = 0; i < layout_.panels.Count(); ++i) {
        TfoViewerPanel* panel = layout_.panels[static_cast<size_t>(i)];
        if (panel->scaled && layout_.iniFile) {
            panel->restoreUnscaledGeometry(*layout_.iniFile, layout_.sectionName, i + 1);
        }
    }
    layout_.scaled = false;
}

void LayoutSizing::resetContainerSize()
{
    if (layout_.scaled) {
        restoreDesignGeometry();
    } else {
        resizeContainer();
    }
}

void LayoutSizing::fitToContainer(bool keepAspect)
{
    fitScrollArea(true);
    if (!layout_.editMode) {
        if (layout_.arrangesOwnPanels()) {
            layout_.arrangePanels();
        } else {
            scaleToContainer(keepAspect);
        }
        return;
    }
    resetContainerSize();
}

void LayoutSizing::scrollToSelectedPanel()
{
    if (layout_.selectedPanel == nullptr || layout_.scrollArea == nullptr) {
        return;
    }
    PositioningHandler& h = layout_.selectedPanel->positioning;
    const QRect r = layout_.selectedPanel->geometry();
    scrollAxis({layout_.scrollArea->verticalScrollBar(), r.y(), r.height(), h.movedUp, h.grewShorter,
                h.movedDown || h.grewTaller, layout_.scrollArea->verticalScrollBar()->height(),
                layout_.scrollArea->height()});
    scrollAxis({layout_.scrollArea->horizontalScrollBar(), r.x(), r.width(), h.movedLeft, h.grewNarrower,
                h.movedRight || h.grewWider, layout_.scrollArea->horizontalScrollBar()->width(),
                layout_.scrollArea->width()});
    h.movedUp = h.movedDown = h.movedLeft = h.movedRight = false;
    h.grewWider = h.grewNarrower = h.grewTaller = h.grewShorter = false;
}

void LayoutSizing::showGuideLines(int panelNumber)
{
    LayoutGrid& grid = layout_.ensureGrid();
    grid.clearGuideLines();
    const TfoViewerPanel* dragged = layout_.panels.findByNumber(panelNumber);
    if (dragged == nullptr) {
        return;
    }
    const QRect d = dragged->geometry();
    const int top = d.y();
    const int bottom = d.y() + d.height() - 1;
    const int left = d.x();
    const int right = d.x() + d.width() - 1;
    for (const TfoViewerPanel* other : layout_.panels) {
        if (other == dragged) {
            continue;
        }
        const QRect o = other->geometry();
        const int oTop = o.y();
        const int oBottom = o.y() + o.height() - 1;
        const int oLeft = o.x();
        const int oRight = o.x() + o.width() - 1;
        if (edgesNear(oTop, top) || edgesNear(oTop, bottom)) {
            grid.addGuideLine(Qt::Horizontal, oTop, kGuideLineColor);
        }
        if (edgesNear(oBottom, top) || edgesNear(oBottom, bottom)) {
            grid.addGuideLine(Qt::Horizontal, oBottom, kGuideLineColor);
        }
        if (edgesNear(oLeft, left) || edgesNear(oLeft, right)) {
            grid.addGuideLine(Qt::Vertical, oLeft, kGuideLineColor);
        }
        if (edgesNear(oRight, left) || edgesNear(oRight, right)) {
            grid.addGuideLine(Qt::Vertical, oRight, kGuideLineColor);
        }
    }
}

void LayoutSizing::hideGuideLines()
{
    // A layout without a grid has no lines to clear.
    if (layout_.grid != nullptr) {
        layout_.grid->clearGuideLines();
    }
}

SnapEdges LayoutSizing::snapTargets(const QRect& proposed) const
{
    SnapEdges result;
    if (layout_.selectedPanel == nullptr) {
        return result;
    }
    // QRect's right and bottom are the last pixel inside: the corners of the proposed rectangle.
    const int T = proposed.top();
    const int B = proposed.bottom();
    const int L = proposed.left();
    const int R = proposed.right();
    for (const TfoViewerPanel* other : layout_.panels) {
        if (other->id == layout_.selectedPanel->id) {
            continue;
        }
        const QRect o = other->geometry();
        const int t = o.y();
        const int b = o.y() + o.height() - 1;
        const int l = o.x();
        const int r = o.x() + o.width() - 1;
        if (edgesNear(T, t)) {
            result.top = t;
        } else if (edgesNear(T, b)) {
            result.top = b + 1;
        }
        if (edgesNear(B, t)) {
            result.bottom = t;
        } else if (edgesNear(B, b)) {
            result.bottom = b + 1;
        }
        if (edgesNear(L, l)) {
            result.left = l;
        } else if (edgesNear(L, r)) {
            result.left = r + 1;
        }
        if (edgesNear(R, l)) {
            result.right = l;
        } else if (edgesNear(R, r)) {
            result.right = r + 1;
        }
    }
    return result;
}

QRect LayoutSizing::newPanelRect() const
{
    const TfoViewerPanel* reference = layout_.selectedPanel != nullptr ? layout_.selectedPanel : layout_.getPanel(0);
    if (reference == nullptr) {
        return QRect(QPoint(0, 0), QPoint(240, 180));
    }
    // A panel lives on the background, which was built with it.
    const QRect r = reference->geometry();
    const int cw = layout_.background->width();
    const int ch = layout_.background->height();
    const int left = r.x() + r.width() + kSnapDistance <= cw ? r.x() + kSnapDistance : kSnapDistance;
    const int top = r.y() + r.height() + kSnapDistance <= ch ? r.y() + kSnapDistance : kSnapDistance;
    return QRect(QPoint(left, top), QPoint(left + r.width(), top + r.height()));
}
