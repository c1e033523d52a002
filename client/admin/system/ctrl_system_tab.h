// The setup mode's system settings tab: the host view with its "Server Backup" and "Client Settings" pages,
// each page view placed in its frame at init (settings sync, PTZ keyboard, backup and restore, dual login,
// the microphone only when "EnableCommendSpeaker" is on, video decoder), and what the pages change
// forwarded to three callbacks of the setup mode.
//
//   CtrlSystemTab tab;
//   tab.keyboardSettingsChanged = [&](int type, bool active, int port, bool custom) { ... };
//   tab.syncRequested = [&] { admin.notifyUserServer(); };
//   tab.videoDecoderChanged = [&](const std::string& name) { ... };
//   tab.videoDecoderView().setDecoderTypes(videoDecoderChoices());
//   tab.init();
//   tab.setKeyboardSettings({type, active, port, customButtons, connected});
//
// Filling the keyboard page from its model raises no keyboardSettingsChanged; each operator edit raises one.
// UI thread only.
#pragma once

#include "client/admin/system/vexor_sync_view.h"
#include "client/admin/system_tab_dual_login_view.h"
#include "client/admin/system_tab_live_control_view.h"
#include "client/admin/system_tab_restore_system.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/admin/system_tab_view.h"
#include "client/views/setup/setup_record_models.h"

#include <functional>
#include <memory>
#include <string>

class QLayout;
class SystemTabMicrophoneView;

namespace vms_common::kova_core {
class OptionsInterface;
}
namespace vms_common::kova_core_client {
class TKovaServerList;
}

// The keyboard page: the settings in a model, shown by the view, every operator change reported once.
class CtrlSystemTabLiveControl {
public:
    CtrlSystemTabLiveControl();
    ~CtrlSystemTabLiveControl();
    CtrlSystemTabLiveControl(const CtrlSystemTabLiveControl&) = delete;
    CtrlSystemTabLiveControl& operator=(const CtrlSystemTabLiveControl&) = delete;

    // Adds the view to the layout and shows the model in it.
    void init(QLayout* layout);

    void onKeyboardTypeChanged();
    void onKeyboardActiveClicked();
    void onPortEdited();
    void onCustomButtonsClicked();

    SystemTabLiveControlModel& model() { return model_; }
    SystemTabLiveControlView& view() { return view_; }

    // After each operator change; may be empty.
    std::function<void()> changed;

private:
    void report();

    SystemTabLiveControlModel model_;
    SystemTabLiveControlView view_;
};

class CtrlSystemTab {
public:
    struct KeyboardSettings {
        int type = 3;
        bool active = false;
        int port = 0;
        bool customButtons = false;
        bool connected = false;
    };

    // options: not owned, outlives the tab; null takes the client environment's.
    explicit CtrlSystemTab(vms_common::kova_core::OptionsInterface* options = nullptr);
    ~CtrlSystemTab();
    CtrlSystemTab(const CtrlSystemTab&) = delete;
    CtrlSystemTab& operator=(const CtrlSystemTab&) = delete;

    // Places the pages into the host view's frames (see the header comment); the host view stays hidden.
    void init();
    // For the backup and restore page; not owned.
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers);
    void setRestoreSettings(const std::string& text);
    // Into the keyboard page's model, shown without raising keyboardSettingsChanged.
    void setKeyboardSettings(const KeyboardSettings& settings);
    void setKeyboardConnected(bool connected);
    // Calls keyboardSettingsChanged with the keyboard page's model values.
    void liveControlChanged();
    // The dual-login page's "EnableAutoLogout" box.
    bool isAutoLogoutEnabled() const;

    SystemTabView& view() { return view_; }
    VexorSyncView& syncView() { return syncView_; }
    CtrlSystemTabLiveControl& liveControl() { return liveControl_; }
    CtrlSystemTabRestoreSystem& restoreSystem() { return restoreSystem_; }
    SystemTabDualLoginView& dualLoginView() { return dualLoginView_; }
    // Null unless the microphone page was placed.
    SystemTabMicrophoneView* microphoneView() { return microphoneView_.get(); }
    SystemTabVideoDecoderView& videoDecoderView() { return *videoDecoderView_; }

    // Each may be empty.
    std::function<void(int keyboardType, bool active, int port, bool customButtons)> keyboardSettingsChanged;
    std::function<void()> syncRequested;
    std::function<void(const std::string& decoderName)> videoDecoderChanged;
    // Makes the microphone page when the option asks for it; the client's own capture by default.
    std::function<std::unique_ptr<SystemTabMicrophoneView>()> microphoneFactory;

private:
    vms_common::kova_core::OptionsInterface* options_;  // not owned
    SystemTabView view_;
    VexorSyncView syncView_;
    CtrlSystemTabLiveControl liveControl_;
    CtrlSystemTabRestoreSystem restoreSystem_;
    SystemTabDualLoginView dualLoginView_;
    std::unique_ptr<SystemTabMicrophoneView> microphoneView_;
    std::unique_ptr<SystemTabVideoDecoderView> videoDecoderView_;
};
