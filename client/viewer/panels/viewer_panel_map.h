// The image map panel of a layout (display type 11): a framed canvas into which the maps subsystem puts the
// map view of a floor plan or site picture (keyed by the panel's tag text) and from which it takes it out
// again. The layout never raises it above its other panels. No keys of its own.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

class QFrame;
class Ui_foViewerPanelMap;

class TfoViewerPanelMap : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelMap(QWidget* parent = nullptr);
    ~TfoViewerPanelMap() override;

    int getPanelType() const override { return 11; }

    // The frame whose grid layout holds the map view. Owned by the panel.
    QFrame* canvas() const;

private:
    Ui_foViewerPanelMap* mapUi = nullptr;  // Owned.
};
