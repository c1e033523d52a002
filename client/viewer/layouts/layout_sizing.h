// A layout's size at its design resolution, its scaling to the monitor it is shown on, the editor's scroll
// area and the guide lines and snap edges offered to a dragged panel.
//
//   layout.sizing().setResolution(QSize(1920, 1080));
//   layout.sizing().fitToContainer(true);    // outside edit mode: the panels scaled onto the monitor
//
// Owned by its layout. UI thread only.
#pragma once

#include <QRect>
#include <QSize>

struct SnapEdges;
class TLayout;

class LayoutSizing {
public:
    explicit LayoutSizing(TLayout& layout);
    LayoutSizing(const LayoutSizing&) = delete;
    LayoutSizing& operator=(const LayoutSizing&) = delete;

    // width x the usable height (height - 42 unless fixedResolution), each kept within 0 .. QWIDGETSIZE_MAX.
    QSize designSize() const;
    void resizeContainer();
    void setResolution(QSize size);
    void setFixedResolution(bool on);
    void fitScrollArea(bool useDesignView);
    // Outside edit mode: the background and every panel scaled into the container, a layout of a fixed
    // resolution with its proportions kept, any other over the whole container (the monitor's shape).
    void scaleToContainer(bool keepAspect);
    void restoreDesignGeometry();
    void resetContainerSize();
    // Outside edit mode a layout that arranges its own panels arranges them, any other is scaled into its
    // container; in edit mode the layout goes back to its design size.
    void fitToContainer(bool keepAspect);
    void scrollToSelectedPanel();
    void showGuideLines(int panelNumber);
    void hideGuideLines();
    SnapEdges snapTargets(const QRect& proposed) const;
    // Where a new panel goes: 10 pixels right and down of the selected (or first) panel, or 0, 0 to
    // 240, 180 on an empty layout.
    QRect newPanelRect() const;

private:
    TLayout& layout_;  // Owns this part.
};
