// LayoutScreens: what the viewer's monitors show, looked up over the monitor list the layout controller
// keeps (in monitor order). It holds no state of its own; every part of the layout controller that needs
// "the selected monitor", "the active layout" or "the panel with that tag on screen" asks it.
//
//   std::vector<ILayoutMonitorView*> monitors;        // filled by the owner
//   LayoutScreens screens(monitors);
//   TLayout* active = screens.activeLayout();         // the selected monitor's layout, or null
//
// UI thread only.
#pragma once

#include <string>
#include <vector>

class ILayoutMonitorView;
class TLayout;
class TfoViewerPanel;

class LayoutScreens {
public:
    explicit LayoutScreens(const std::vector<ILayoutMonitorView*>& monitors) : monitors_(monitors) {}

    const std::vector<ILayoutMonitorView*>& monitors() const { return monitors_; }
    // The first monitor whose selected flag is set; null when none.
    ILayoutMonitorView* selectedMonitor() const;
    // The first primary monitor; null when none.
    ILayoutMonitorView* primaryMonitor() const;
    // The selected monitor's layout; null without one.
    TLayout* activeLayout() const;
    // The first layout shown on a local screen whose id is exactly the text; null when none.
    TLayout* findShownLayoutById(const std::string& id) const;
    // The first panel with that tag on the layouts of the monitors in use, in monitor order; null when none.
    TfoViewerPanel* findPanelByTag(const std::string& tagText) const;
    // The first panel of that type over the monitors in use; monitorIndex gets its monitor's index.
    TfoViewerPanel* findPanelOfType(int type, int& monitorIndex) const;
    // Over the monitors in use and their layouts' panels in order: the first marked selected whose type is the
    // type (any type for 0).
    TfoViewerPanel* firstSelectedPanel(int type) const;

private:
    const std::vector<ILayoutMonitorView*>& monitors_;
};
