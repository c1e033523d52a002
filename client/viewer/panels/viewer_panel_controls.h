// The control panels of a layout: the operator's PTZ strip (live controls, display type 7), the playback
// strip (type 8), or both on two tabs, "Live" and "Playback" (type 9), placed in a layout instead of a window
// of their own. They show no video and keep no keys of their own.
//
// The panels never talk to the controllers: the layout binds a panel when it adopts it, handing the embedded
// strips to the controllers' register callbacks, and the panel hands them to the unregister callbacks when
// it is destroyed, before the strips are deleted:
//
//   auto registration = std::make_shared<ControlsRegistration>();
//   registration->playbackAllowed = [&] { return user.hasRight("PlaybackControl"); };
//   registration->registerPlayback = [&](TfoPlayback* strip) { playbackController.add(strip); };
//   registration->unregisterPlayback = [&](TfoPlayback* strip) { playbackController.remove(strip); };
//   ...
//   bindControlsPanel(*panel, registration);      // panel->onControlsRemoved now releases it
//
// A target action switches the first live-and-playback panel of a layout to the tab of its display type
// (selectControlsTab).
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

#include <functional>
#include <memory>
#include <vector>

class QResizeEvent;
class TfoLiveControls;
class TfoPlayback;
class Ui_foViewerPanelControls;
class Ui_foViewerPanelControlsLivePlayback;

class TfoViewerPanelControls : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelControls(QWidget* parent = nullptr);
    ~TfoViewerPanelControls() override;

    // Empties onControlsRemoved, then the base's callbacks.
    void clearCallbacks() override;

    // The embedded strips; null where the kind has none.
    virtual TfoPlayback* playbackForm() const { return nullptr; }
    virtual TfoLiveControls* liveControlsForm() const { return nullptr; }

    Ui_foViewerPanelControls* controlsForm() const { return controlsUi; }

    // Called with the panel when it is destroyed, while its strips still exist.
    std::function<void(TfoViewerPanelControls*)> onControlsRemoved;

protected:
    // For the kinds' destructors, before they delete their strips: runs onControlsRemoved once.
    void notifyControlsRemoved();

    Ui_foViewerPanelControls* controlsUi = nullptr;  // Owned.
};

class TfoViewerPanelControlsLive : public TfoViewerPanelControls {
    Q_OBJECT

public:
    explicit TfoViewerPanelControlsLive(QWidget* parent = nullptr);
    ~TfoViewerPanelControlsLive() override;

    int getPanelType() const override { return 7; }
    // The base's edit frame; the strip is hidden while editing.
    void setEditMode(bool on) override;
    TfoLiveControls* liveControlsForm() const override { return live; }

private:
    TfoLiveControls* live = nullptr;  // Owned.
};

class TfoViewerPanelControlsPlayback : public TfoViewerPanelControls {
    Q_OBJECT

public:
    explicit TfoViewerPanelControlsPlayback(QWidget* parent = nullptr);
    ~TfoViewerPanelControlsPlayback() override;

    int getPanelType() const override { return 8; }
    void setEditMode(bool on) override;
    TfoPlayback* playbackForm() const override { return playback; }

private:
    TfoPlayback* playback = nullptr;  // Owned.
};

class TfoViewerPanelControlsLivePlayback : public TfoViewerPanelControls {
    Q_OBJECT

public:
    explicit TfoViewerPanelControlsLivePlayback(QWidget* parent = nullptr);
    ~TfoViewerPanelControlsLivePlayback() override;

    int getPanelType() const override { return 9; }
    // The tab widget is hidden while editing, then the base's edit frame.
    void setEditMode(bool on) override;
    TfoPlayback* playbackForm() const override { return playback; }
    TfoLiveControls* liveControlsForm() const override { return live; }

    // 0: live controls, 1: playback controls.
    void setCurrentTab(int index);
    Ui_foViewerPanelControlsLivePlayback* tabsForm() const { return tabsUi; }

    // The playback controller whose target actions switch the tabs; always 0.
    int playbackIndex = 0;

protected:
    // The tab widget takes exactly the panel's size.
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui_foViewerPanelControlsLivePlayback* tabsUi = nullptr;  // Owned.
    TfoLiveControls* live = nullptr;  // Owned.
    TfoPlayback* playback = nullptr;  // Owned.
};

// What a layout hands the controllers when it adopts a control panel, and when the panel goes.
struct ControlsRegistration {
    // The operator's right "PlaybackControl"; without it (or without this function) embedded playback strips
    // are disabled.
    std::function<bool()> playbackAllowed;
    std::function<void(TfoPlayback*)> registerPlayback;
    std::function<void(TfoLiveControls*)> registerLive;
    std::function<void(TfoPlayback*)> unregisterPlayback;
    std::function<void(TfoLiveControls*)> unregisterLive;
};

// Sets the panel's onControlsRemoved to releasePanel with the same registration, then enables the playback
// strip (when there is one) by the right and registers it, then registers the live strip.
void bindControlsPanel(TfoViewerPanelControls& panel, std::shared_ptr<const ControlsRegistration> registration);
// Hands the panel's strips to the unregister callbacks: the playback strip, its enabled state set again by
// the right first, then the live strip.
void releasePanel(TfoViewerPanelControls& panel, const ControlsRegistration& registration);

// The tab a target action of the display type selects: 0 for live (1) and event live (5), 1 for playback (2)
// and event playback (6); -1 (the tab stays) for any other.
int controlsTabForDisplayType(int displayType);
// Of one layout's panels, the first live-and-playback panel, when its playbackIndex is the action's,
// switches to the tab of the display type.
void selectControlsTab(const std::vector<TfoViewerPanel*>& panels, int displayType, int playbackIndex);
