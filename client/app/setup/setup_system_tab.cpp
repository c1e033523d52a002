#include "client/app/setup/setup_system_tab.h"

#include "client/viewer/controllers/live_controls_controller.h"

SystemTabView& SetupSystemTab::view()
{
    return ctrl_.view();
}

void SetupSystemTab::setLiveControls(TCtrlLiveControls* liveControls)
{
    if (liveControls == nullptr) {
        return;
    }
    ctrl_.setKeyboardSettings({liveControls->keyboardType, liveControls->keyboardActive, liveControls->commPort,
                               liveControls->useCustomButtons, liveControls->keyboardConnected});
}

void SetupSystemTab::setKeyboardConnected(bool connected)
{
    ctrl_.setKeyboardConnected(connected);
}

void SetupSystemTab::setKeyboardSettingsHandler(std::function<void(int, bool, int, bool)> changed)
{
    wired("setKeyboardSettingsHandler");
    ctrl_.keyboardSettingsChanged = std::move(changed);
}

void SetupSystemTab::setSettingsChangedHandler(std::function<void()> changed)
{
    wired("setSettingsChangedHandler");
    ctrl_.syncRequested = std::move(changed);
}

SystemTabVideoDecoderView& SetupSystemTab::videoDecoderPage()
{
    return ctrl_.videoDecoderView();
}

void SetupSystemTab::setDecoderChosenHandler(std::function<void(const QString& type)> chosen)
{
    wired("setDecoderChosenHandler");
    ctrl_.videoDecoderChanged = [chosen = std::move(chosen)](const std::string& name) {
        if (chosen) {
            chosen(QString::fromStdString(name));
        }
    };
}

void SetupSystemTab::init()
{
    ctrl_.init();
}

void SetupSystemTab::setKeyboardModel(int type, int port, bool active, bool connected)
{
    wired("setKeyboardModel");
    CtrlSystemTab::KeyboardSettings settings;
    settings.type = type;
    settings.port = port;
    settings.active = active;
    settings.connected = connected;
    settings.customButtons = ctrl_.liveControl().model().customButtons;
    ctrl_.setKeyboardSettings(settings);
}

void SetupSystemTab::setRestoreSystemText(const std::string& text)
{
    ctrl_.setRestoreSettings(text);
}

void SetupSystemTab::setRestoreServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    ctrl_.setServerList(servers);
}

bool SetupSystemTab::isAutoLogoutEnabled()
{
    return ctrl_.isAutoLogoutEnabled();
}
