// The layout a monitor uses to show one camera full screen, live or in playback: four panels it makes
// itself (live panel, live controls, playback panel, and the timeline or the playback controls), laid out by
// fixed strip heights instead of scaling, never read from an ini. The owning monitor names it "Full Screen".
//
//   TFullScreenLayout layout;
//   layout.sectionName = "Full Screen";
//   layout.createPanels();
//   layout.setView(request);          // mode 1 or 12 live, 2 playback, anything else nothing
//   layout.setLayoutVisible(true);
//
// UI thread only.
#pragma once

#include "client/viewer/layouts/layout.h"
#include "common/media_engine/osd_style.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TfoViewerPanelControlsLive;
class TfoViewerPanelControlsPlayback;
class TfoViewerPanelLive;
class TfoViewerPanelPlayback;
class TfoViewerPanelTimeline;

// What the owner asks the full-screen layout to show.
struct FullScreenRequest {
    int32_t mode = 0;
    int32_t deviceId = 0;
    uint64_t serverId = 0;
    int32_t fitToWindow = 0;
    vms_common::kova_core_client::osd::Style osdStyle;
    std::optional<OSMModel> onScreenMessage;
    // The playback controller to use (0 or 1) and its present speed step (negative: backwards).
    int32_t playbackIndex = 0;
    int32_t playbackSpeed = 0;
};

class TFullScreenLayout : public TLayout {
public:
    // Panels come from createPanels; the timeline pairs with the playback panel when the client option
    // "EnableTimelinePanel" is on and the program runs as the client, not as the player.
    TFullScreenLayout();
    ~TFullScreenLayout() override;

    // Never loaded from or refreshed from an ini.
    void showPanels() override {}
    void setLayoutVisible(bool visible) override;

    // Makes the four panels, hidden, numbered 1 to 4. Once.
    void createPanels();
    void setView(const FullScreenRequest& request);
    // Forgets the shown camera first, so that the same camera starts its stream again.
    void setDevice(uint64_t serverId, int deviceId);
    // Of the panel the mode shows; 0, "" or null in other modes.
    int getDeviceId() const;
    uint64_t getServerId() const;
    int getOsdStyleId() const;
    std::string getOnScreenMessageId() const;
    DeviceViewerPtr getDeviceViewer() const;
    void setOsdStyle(const vms_common::kova_core_client::osd::Style& style);
    void setOnScreenMessage(const std::optional<OSMModel>& settings);
    // Where the live and playback panels send their double clicks (not owned); null detaches.
    void setMouseRelay(IRelayMouseEvents* relay);
    // Nothing shown; the two video panels leave their viewers and their digital zoom.
    void reset();
    void fitPanels();

    TfoViewerPanelLive* livePanel = nullptr;  // Views into the panel list.
    TfoViewerPanelControlsLive* liveControlsPanel = nullptr;
    TfoViewerPanelPlayback* playbackPanel = nullptr;
    TfoViewerPanelControlsPlayback* playbackControlsPanel = nullptr;
    TfoViewerPanelTimeline* timelinePanel = nullptr;
    int32_t mode = 0;
    int32_t fitToWindow = 0;
    // The playback controller the shown panels use (0 or 1).
    int32_t playbackIndex = 0;
    bool useTimeline = false;

protected:
    bool arrangesOwnPanels() const override { return true; }
    void arrangePanels() override { fitPanels(); }

private:
    bool isLive() const { return mode == 1 || mode == 12; }
    TfoViewerPanelVideo* shownPanel() const;
    // The live panel shows a camera with a dome (PTZ) type.
    bool showsDome() const;
    // The panels at their fixed places in the list (null before createPanels).
    TfoViewerPanel* liveStrip() const { return getPanel(1); }
    TfoViewerPanel* playbackStrip() const { return getPanel(3); }
};
