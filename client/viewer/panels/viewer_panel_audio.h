// The audio panels: a camera's live audio (type 21) or recorded audio (type 22) switched on and off from a
// layout. Each is a video panel bound to a camera like any other, but the media engine draws the audio state
// text in its window instead of pictures, and each click asks the layout to switch the camera's audio: on at
// the first click, off at the next. The panel only remembers what it asked last; it does not follow the
// camera's real audio state.
//
//   auto* audio = new TfoViewerPanelAudioLive(layoutWidget, mediaService);
//   audio->onAudioToggled = [&](const uint64_t& server, const int& device, const int& type, const bool& on) {
//       controller.switchAudio(server, device, type, on);
//   };
//
// UI thread only. The display context is marked under the viewer's locks, as engine threads read it while
// drawing.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <cstdint>
#include <functional>
#include <memory>

// Asks the layout to switch the audio of a camera on or off.
using AudioToggleHandler =
    std::function<void(const uint64_t& serverId, const int& deviceId, const int& panelType, const bool& enable)>;

class TfoViewerPanelAudioLive : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelAudioLive(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelAudioLive(QWidget* parent = nullptr);
    ~TfoViewerPanelAudioLive() override;

    int getPanelType() const override { return 21; }
    int getStreamDisplayType() const override { return 1; }
    // The video panel's binding, then the viewer and this panel's display context are marked as audio.
    void setDevice(const DeviceViewerPtr& viewer) override;

    // What the last click asked for; false for a new panel, not stored.
    bool audioOn = false;
    AudioToggleHandler onAudioToggled;

protected slots:
    // Every release flips audioOn and tells onAudioToggled the new state, when it is set.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
    void markAudio();
};

class TfoViewerPanelAudioPlayback : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelAudioPlayback(QWidget* parent,
                                std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelAudioPlayback(QWidget* parent = nullptr);
    ~TfoViewerPanelAudioPlayback() override;

    int getPanelType() const override { return 22; }
    int getStreamDisplayType() const override { return 2; }
    void setDevice(const DeviceViewerPtr& viewer) override;

    bool audioOn = false;
    AudioToggleHandler onAudioToggled;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
    void markAudio();
};
