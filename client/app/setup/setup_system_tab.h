// The system settings tab of the administration pages as the setup mode sees it (tab "System"), made by
// the setup mode's makers, and the settings sync view behind the synchronisation holder's interface:
//
//   factories.set<ICtrlSystemTab>([](const SetupPageContext&) { return std::make_unique<SetupSystemTab>(); });
//   VexorSyncCtrl sync(std::make_unique<SetupVexorSyncView>());
//
// The setup mode's settings-changed handler receives the tab's confirmed sync; the decoder choice goes to
// the handler the setup mode put on the decoder page before init. UI thread only.
#pragma once

#include "client/admin/system/ctrl_system_tab.h"
#include "client/admin/system/vexor_sync_view.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_vexor_sync_ctrl.h"

struct SetupPageRow;

class SetupSystemTab : public ICtrlSystemTab {
public:
    SetupSystemTab() = default;

    SystemTabView& view() override;
    void setLiveControls(TCtrlLiveControls* liveControls) override;
    void setKeyboardConnected(bool connected) override;
    void setKeyboardSettingsHandler(std::function<void(int, bool, int, bool)> changed) override;
    void setSettingsChangedHandler(std::function<void()> changed) override;
    void setDecoderChosenHandler(std::function<void(const QString& type)> chosen) override;
    SystemTabVideoDecoderView& videoDecoderPage() override;
    void init() override;
    void setKeyboardModel(int type, int port, bool active, bool connected) override;
    void setRestoreSystemText(const std::string& text) override;
    void setRestoreServerList(vms_common::kova_core_client::TKovaServerList* servers) override;
    bool isAutoLogoutEnabled() override;

    CtrlSystemTab& ctrl() { return ctrl_; }

private:
    CtrlSystemTab ctrl_;
};

class SetupVexorSyncView : public IVexorSyncView {
public:
    SetupVexorSyncView() = default;
    QWidget* widget() override { return &view_; }
    void setConfirmedClick(std::function<void()> confirmed) override { view_.onSync = std::move(confirmed); }

    VexorSyncView& view() { return view_; }

private:
    VexorSyncView view_;
};

// The "System" tab: for an administrator, the client's own settings (a widget without the page interface).
SetupPageRow setupSystemPageRow();
