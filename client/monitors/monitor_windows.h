// The full-screen windows of the local monitors: shown and hidden together, their bars hidden, the time and
// the logged-in user's profile handed to them, the live menu's mode, and a new display making every window
// apply its geometry again.
//
//   monitors.windows().showMonitorWindows(true);      // after a login
//   monitors.windows().updateTime(now);               // the 200 ms tick
//
// Operations the owners' tests replace are virtual. UI thread only.
#pragma once

class MonitorBarView;
class MonitorsCtrl;

namespace kova {
class TDateTime;
}  // namespace kova
namespace vms_common::kova_core_client {
class UserProfile;
}  // namespace vms_common::kova_core_client

class MonitorWindows {
public:
    // The controller is not owned and outlives this; nothing of it is read before the first call.
    explicit MonitorWindows(MonitorsCtrl& monitors);
    virtual ~MonitorWindows() = default;
    MonitorWindows(const MonitorWindows&) = delete;
    MonitorWindows& operator=(const MonitorWindows&) = delete;

    // Every local monitor in use shows its window full screen on its screen, or hides it.
    virtual void showMonitorWindows(bool show);
    // Whether the window of the first local monitor in use is visible; false when there is none.
    virtual bool isMonitorWindowVisible();
    // Every local monitor's bar hidden or shown; unchanged value: nothing.
    virtual void setMonitorBarsHidden(bool hidden);
    // The 200 ms tick: every local monitor in use takes the time.
    virtual void updateTime(const kova::TDateTime& time);
    // The 10 s check: more displays than last seen make every window apply its geometry again.
    virtual void checkDisplays();
    // The number of displays checkDisplays compares with; the controller's init sets it from Qt's screens.
    void setDisplayCount(int count) { lastDisplayCount_ = count; }
    // The primary monitor takes the logged-in user's profile (its bar and live menu), every other local
    // monitor's live menu too; the primary bar alone for setBarUserProfile.
    virtual void setUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    virtual void setBarUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    // The main controller's mode switch: every local monitor's window shows the live menu of the mode
    // (1 Live, 3 Tools; the same mode again toggles it) or hides it (2 Setup, 4 none).
    virtual void setLiveMenuMode(int mode);
    // The bar of the primary monitor's window; null when there is none.
    virtual MonitorBarView* primaryMonitorBar();

private:
    MonitorsCtrl& monitors_;  // Not owned.
    bool barsHidden_ = false;
    int lastDisplayCount_ = 0;
};
