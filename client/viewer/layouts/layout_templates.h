// New layouts filled from the built-in templates, generated grids and copies of another layout. Every panel
// made here is also registered as a panel configuration record, so that the layout manager's lists and the
// thumbnails see it at once.
//
//   layout.sizing().setResolution(QSize(1920, 1080));
//   layout.templates().createFromTemplate(2);   // four live panels over the usable area
//
// Owned by its layout. UI thread only.
#pragma once

#include <QRect>

class TfoViewerPanel;
class TLayout;

class LayoutTemplates {
public:
    explicit LayoutTemplates(TLayout& layout);
    LayoutTemplates(const LayoutTemplates&) = delete;
    LayoutTemplates& operator=(const LayoutTemplates&) = delete;

    // Adds the panels of a built-in template over the usable area (codes 1 to 27 and 32; others add
    // nothing); marks the panels loaded and clears reloadOnShow.
    void createFromTemplate(int code);
    // The smallest grid of c x c or c x (c - 1) cells that holds the cameras (at least one), named "CxR".
    void generateGrid(int cameraCount, bool live, bool bar, bool playbackControls);
    // A grid of live (or playback) panels over the usable area, above an optional controls or timeline strip.
    void addGridWithBar(int columns, int rows, bool live, bool bar, bool playbackControls, int fitToWindow);
    // columns x rows panels of the code filling the rectangle (left-over pixels stay empty at the right and
    // bottom); the first panel of the layout is selected afterwards.
    void addPanelGrid(const QRect& area, int columns, int rows, int code, int fitToWindow);
    // Size, grid settings, target mode, fixed resolution and every panel's placement of the source (its
    // panels loaded first when they are not); the copies are numbered and named anew.
    void copyFrom(TLayout& source);
    // Hands a panel configuration record of the panel to the registry's panel controller (kind 2).
    void registerPanelConfig(TfoViewerPanel* panel);

private:
    TLayout& layout_;  // Owns this part.
};
