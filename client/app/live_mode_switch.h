// LiveModeSwitch: the live mode's side of the switches between the live and the setup mode: the controllers
// told of the mode, the layouts taken off the screens for the setup pages and shown again on the way back
// (for an administrator the ones he had chosen), and the layout manager's setup-menus toggle.
//
//   viewer.modeSwitch().setSetupMode(true);
//   viewer.modeSwitch().enterSetupMode();        // the layouts leave the monitors
//   viewer.modeSwitch().enterLiveMode();         // the monitors show the live mode's layouts again
//
// UI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TCtrlMainViewer;

class LiveModeSwitch {
public:
    // The viewer outlives this part (it owns it).
    explicit LiveModeSwitch(TCtrlMainViewer& viewer);

    void setSetupMode(bool setup);
    void enterSetupMode();
    void enterLiveMode();
    // The layouts the setup mode took off the screens are not shown again (a logout leaves the setup mode).
    void forgetLayoutsBeforeSetup() { layoutsBeforeSetup_.clear(); }
    // The layout manager's setup-menus toggle takes the state (the setup menu bar shown or hidden), also a
    // manager made later.
    void setLayoutManagerChecked(bool checked);
    bool layoutManagerChecked() const { return layoutManagerChecked_; }

private:
    TCtrlMainViewer& viewer_;
    // What the screens showed when the setup mode took the layouts off them (screen tag, layout name): an
    // administrator, whom the live mode gives no layout of its own, finds them there again.
    std::vector<std::pair<std::string, std::string>> layoutsBeforeSetup_;
    // The setup-menus state last given to the layout manager's toggle.
    bool layoutManagerChecked_ = false;
};
