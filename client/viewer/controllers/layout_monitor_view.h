// What the layout controller needs of a monitor that shows layouts, beyond what the layouts themselves need
// (ILayoutMonitor: kind, in use, tag, name, layout, send): its selected, primary and hidden flags, the text
// it is found by, the address a decoder is given, its number, the layout it showed before, the window area
// a layout goes into and its full-screen layout. The monitor list's monitors implement it.
//
// UI thread only.
#pragma once

#include "client/viewer/layouts/layout_monitor.h"

#include <string>

class QScrollArea;
class QWidget;
class TFullScreenLayout;
class TLayout;

class ILayoutMonitorView : public ILayoutMonitor {
public:
    // 0 a screen of this client, 1 a decoder, 2 a monitor of another client, 3 a decoder without layouts.
    static constexpr int kLocalScreen = 0;
    static constexpr int kDecoder = 1;
    static constexpr int kRemoteClient = 2;
    static constexpr int kUnsupportedDecoder = 3;

    ~ILayoutMonitorView() override = default;

    virtual bool isSelected() const = 0;
    virtual bool isPrimary() const = 0;
    // A screen whose window is kept hidden: a layout is placed in it without showing the window.
    virtual bool isHidden() const = 0;
    // Makes this the selected monitor (the monitor list clears the others' flag).
    virtual void select() = 0;
    // The text a multi-layout names the monitor by.
    virtual std::string identifier() const = 0;
    // Given to a decoder with its layout text: the servers' addresses are chosen for it.
    virtual std::string address() const = 0;
    // 1 to 4 for the monitors a target panel can watch.
    virtual int number() const = 0;

    virtual void setLayout(TLayout* layout) = 0;
    // The layout remembered for showing it again; not owned, null when none.
    virtual TLayout* previousLayout() const = 0;
    // Stores the current layout as the one the monitor returns to.
    virtual void setOriginalLayout() = 0;
    // The window's layout area and its scroll area; null for a monitor without a view.
    virtual QWidget* layoutContainer() const = 0;
    virtual QScrollArea* layoutScrollArea() const = 0;
    // The monitor's window; null when it has none.
    virtual QWidget* window() const = 0;
    // The layout that shows one camera of this monitor full screen; owned by the monitor, null when it has none.
    virtual TFullScreenLayout* fullScreenLayout() const = 0;
    // The monitor's own reaction to a new layout (its bar and title follow it).
    virtual void layoutChanged() = 0;
    // The monitor list tells its views that this monitor changed.
    virtual void reportChanged() = 0;
};
