// The clock panel of a layout (display type 19): the current local time in large digits that scale with
// the panel, in the time pattern of the operator's locale (with its AM and PM designators where the locale
// has a 12-hour clock). The time comes from outside: the layout hands the main controller's ticks to its
// visible clocks through setTime. No keys of its own.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

class Ui_foViewerPanelClock;

namespace kova {
class TDateTime;
}

class TfoViewerPanelClock : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelClock(QWidget* parent = nullptr);
    ~TfoViewerPanelClock() override;

    int getPanelType() const override { return 19; }

    // Shows the time in the locale's time pattern (kova::TDateTime::toString kind 3).
    void setTime(const kova::TDateTime& time);

    Ui_foViewerPanelClock* form() const { return clockUi; }

private:
    Ui_foViewerPanelClock* clockUi = nullptr;  // Owned.
};
