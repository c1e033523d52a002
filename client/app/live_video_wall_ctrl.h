// The video wall as the main controller, the live mode and the setup mode's settings bar see it, for
// MainControllerParts::videoWall:
//
//   parts.videoWall = [] { return std::make_unique<LiveVideoWallCtrl>(); };
//
// UI thread only.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/monitors/videowall/video_wall_controller.h"
#include "client/monitors/videowall/video_wall_view.h"

#include <string>
#include <utility>

class LiveVideoWallCtrl : public VideoWallCtrl, public IVideoWallCtrl {
public:
    LiveVideoWallCtrl();

    void setPrimaryBar(MonitorBarView* bar) override { controller_.setPrimaryBar(bar); }
    void setLayoutList(LayoutList* layouts) override { layouts_ = layouts; }
    void setMonitors(MonitorsCtrl* monitors) override;
    void init() override { controller_.init(); }
    void updateVideoWallButton() override { controller_.updateVideoWallButton(); }
    void setSetupMode(bool setup) override { controller_.setEditMode(setup); }
    void loadSettingsText(const std::string& text) override { controller_.setSettingsText(text); }
    // 0: the monitors' bars are hidden (wall mode).
    void placeOverlay(int yOffset) override { view_.setWallMode(yOffset == 0); }
    // The monitor whose window holds the point; null when none does.
    ILayoutMonitorView* monitorAt(const QPoint& globalPosition) override;
    // The monitor's id travels as the name.
    void deleteMonitorFromVideowall(const std::string& title, const std::string& name) override;
    bool isMonitorInVideoWall(const std::string& monitor) override
    {
        return controller_.model().containsMonitor(monitor);
    }
    void showInLiveMode() override { controller_.showInLiveMode(); }

    // ---- IVideoWallCtrl (the settings bar)
    bool isChanged() const override { return controller_.isModified(); }
    void setChangeCallback(ChangeCallback callback) override { controller_.onSettingsChanged = std::move(callback); }
    std::string videoWallText() override { return controller_.commitSettings(); }
    void clearChanged() override { controller_.clearModified(); }
    void reload() override { controller_.revertSettings(); }
    // The settings bar's video wall button: the setup dialog.
    void editVideoWall() override { controller_.showVideoWall(); }

    VideoWallController& controller() { return controller_; }
    VideoWallView& view() { return view_; }

private:
    VideoWallView view_;
    VideoWallController controller_{view_};
    LayoutList* layouts_ = nullptr;  // Not owned.
    MonitorsCtrl* monitors_ = nullptr;  // Not owned.
};
