// A layout's size at its design resolution, its scaling to the monitor it is shown on, the editor's scroll
// area and the guide lines and snap edges offered to a dragged panel.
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

QSize TLayout::designSize() const
{
    // Width and height come from layouts ini texts: the size is kept within what a widget can take, so that
    // no geometry made from it leaves the int range.
    const auto bounded = [](int64_t extent) {
        return static_cast<int>(std::clamp<int64_t>(extent, 0, QWIDGETSIZE_MAX));
    };
    const int64_t usableHeight = fixedResolution ? int64_t{height} : int64_t{height} - kTaskBarHeight;
    return {bounded(width), bounded(usableHeight)};
}

void TLayout::adjustToContainer()
{
    if (!editMode) {
        fitToContainer(true);
    }
}

void TLayout::resizeContainer()
{
    ensureWidgets();
    background->resize(designSize());
}

void TLayout::setResolution(QSize size)
{
    width = size.width();
    height = size.height();
    fitScrollArea(true);
    ensureWidgets();
    background->resize(designSize());
}

void TLayout::setFixedResolution(bool on)
{
    ensureWidgets();
    fixedResolution = on;
    background->resize(designSize());
    fitScrollArea(true);
}

void TLayout::setSnapToGrid(bool on)
{
    snapToGrid = on;
    panels.setSnapToGrid(on);
    if (grid != nullptr) {
        grid->setSnapToGrid(on);
    } else {
        pending_.snapToGrid = on;
    }
}

void TLayout::setGridSize(int size)
{
    gridSize = size;
    panels.setGridSize(size);
    if (grid != nullptr) {
        grid->setGridSize(size);
    } else {
        pending_.gridSize = size;
    }
}

void TLayout::fitScrollArea(bool useDesignView)
{
    if (scrollArea == nullptr) {
        return;
    }
    ensureWidgets();
    QWidget* host = background->parentWidget();
    QWidget* viewport = host != nullptr ? host->parentWidget() : nullptr;
    if (useDesignView && callbacks_.designViewQuery && callbacks_.designViewQuery() && viewport != nullptr) {
        const QSize design = designSize();
        const int vw = viewport->width();
        const int vh = viewport->height();
        scrollArea->setWidgetResizable(vw > design.width() && vh > design.height());
        scrollArea->setHorizontalScrollBarPolicy(vw <= design.width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        scrollArea->setVerticalScrollBarPolicy(vh <= design.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        host->resize(vw > design.width() ? vw : design.width(), vh > design.height() ? vh : design.height());
        return;
    }
    scrollArea->setWidgetResizable(true);
}

void TLayout::scaleToContainer(bool keepAspect)
{
    ensureWidgets();
    QWidget* parent = background->parentWidget();
    if (parent == nullptr) {
        return;
    }
    scaled = false;
    const QSize design = designSize();
    LayoutScaler scaler;
    scaler.source = {0, 0, design.width(), design.height()};
    scaler.target = {0, 0, parent->width(), parent->height()};
    scaler.noShortcut = keepAspect;
    // A layout of a fixed resolution keeps its proportions; any other takes the monitor's shape, so that a
    // layout made on one monitor fills another (a 16:9 camera in a 16:9 monitor's cell stays 16:9).
    scaler.fillTarget = !fixedResolution;
    if (!scaler.calculate()) {
        return;
    }
    // One stream request pass for all panels: the viewers are asked for their new sizes together.
    std::shared_ptr<void> pass;
    if (auto service = mediaService.lock()) {
        pass = service->streamRequestGuard();
    }
    background->setGeometry(scaler.result.left, scaler.result.top, scaler.result.width(), scaler.result.height());
    for (TfoViewerPanel* panel : panels) {
        panel->scaleGeometry(scaler);
        if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
            timeline->resizeViewBuffers();
        }
    }
    scaled = true;
}

void TLayout::restoreDesignGeometry()
{
    ensureWidgets();
    const QSize design = designSize();
    background->setGeometry(0, 0, design.width(), design.height());
    for (int i = 0; i < panels.Count(); ++i) {
        TfoViewerPanel* panel = panels[static_cast<size_t>(i)];
        if (panel->scaled && iniFile) {
            panel->restoreUnscaledGeometry(*iniFile, sectionName, i + 1);
        }
    }
    scaled = false;
}

void TLayout::resetContainerSize()
{
    if (scaled) {
        restoreDesignGeometry();
    } else {
        resizeContainer();
    }
}

void TLayout::fitToContainer(bool keepAspect)
{
    fitScrollArea(true);
    if (!editMode) {
        if (arrangesOwnPanels()) {
            arrangePanels();
        } else {
            scaleToContainer(keepAspect);
        }
        return;
    }
    resetContainerSize();
}

void TLayout::scrollToSelectedPanel()
{
    if (selectedPanel == nullptr || scrollArea == nullptr) {
        return;
    }
    PositioningHandler& h = selectedPanel->positioning;
    const QRect r = selectedPanel->geometry();
    scrollAxis({scrollArea->verticalScrollBar(), r.y(), r.height(), h.movedUp, h.grewShorter,
                h.movedDown || h.grewTaller, scrollArea->verticalScrollBar()->height(), scrollArea->height()});
    scrollAxis({scrollArea->horizontalScrollBar(), r.x(), r.width(), h.movedLeft, h.grewNarrower,
                h.movedRight || h.grewWider, scrollArea->horizontalScrollBar()->width(), scrollArea->width()});
    h.movedUp = h.movedDown = h.movedLeft = h.movedRight = false;
    h.grewWider = h.grewNarrower = h.grewTaller = h.grewShorter = false;
}

void TLayout::showGuideLines(int panelNumber)
{
    ensureWidgets();
    grid->clearGuideLines();
    const TfoViewerPanel* dragged = panels.findByNumber(panelNumber);
    if (dragged == nullptr) {
        return;
    }
    const QRect d = dragged->geometry();
    const int top = d.y();
    const int bottom = d.y() + d.height() - 1;
    const int left = d.x();
    const int right = d.x() + d.width() - 1;
    for (const TfoViewerPanel* other : panels) {
        if (other == dragged) {
            continue;
        }
        const QRect o = other->geometry();
        const int oTop = o.y();
        const int oBottom = o.y() + o.height() - 1;
        const int oLeft = o.x();
        const int oRight = o.x() + o.width() - 1;
        if (edgesNear(oTop, top) || edgesNear(oTop, bottom)) {
            grid->addGuideLine(Qt::Horizontal, oTop, kGuideLineColor);
        }
        if (edgesNear(oBottom, top) || edgesNear(oBottom, bottom)) {
            grid->addGuideLine(Qt::Horizontal, oBottom, kGuideLineColor);
        }
        if (edgesNear(oLeft, left) || edgesNear(oLeft, right)) {
            grid->addGuideLine(Qt::Vertical, oLeft, kGuideLineColor);
        }
        if (edgesNear(oRight, left) || edgesNear(oRight, right)) {
            grid->addGuideLine(Qt::Vertical, oRight, kGuideLineColor);
        }
    }
}

void TLayout::hideGuideLines()
{
    ensureWidgets();
    grid->clearGuideLines();
}

SnapEdges TLayout::snapTargets(const QRect& proposed) const
{
    SnapEdges result;
    if (selectedPanel == nullptr) {
        return result;
    }
    // QRect's right and bottom are the last pixel inside: the corners of the proposed rectangle.
    const int T = proposed.top();
    const int B = proposed.bottom();
    const int L = proposed.left();
    const int R = proposed.right();
    for (const TfoViewerPanel* other : panels) {
        if (other->id == selectedPanel->id) {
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

QRect TLayout::newPanelRect() const
{
    const TfoViewerPanel* reference = selectedPanel != nullptr ? selectedPanel : getPanel(0);
    if (reference == nullptr) {
        return QRect(QPoint(0, 0), QPoint(240, 180));
    }
    // A panel lives on the background, which was built with it.
    const QRect r = reference->geometry();
    const int cw = background->width();
    const int ch = background->height();
    const int left = r.x() + r.width() + kSnapDistance <= cw ? r.x() + kSnapDistance : kSnapDistance;
    const int top = r.y() + r.height() + kSnapDistance <= ch ? r.y() + kSnapDistance : kSnapDistance;
    return QRect(QPoint(left, top), QPoint(left + r.width(), top + r.height()));
}
