#include "client/app/setup/setup_system_tab.h"

#include "client/admin/system_tab_view.h"
#include "client/app/setup/setup_page_rows.h"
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

// ---- The tab of the setup page table

namespace {

bool setupSystemPresent(const SettingsBarPages& pages)
{
    return pages.get<SystemTabView>() != nullptr;
}

void setupSystemPlace(const SettingsBarPages& pages, QWidget* area)
{
    setupPageAddWidget(area, pages.get<SystemTabView>());
}

void setupSystemShow(SettingsBarCtrl& bar)
{
    if (SystemTabView* system = bar.pages.get<SystemTabView>()) {
        system->show();
        system->setEnabled(bar.isAdministrator());
    } else {
        setupPageMissing("System");
    }
    bar.form().setButtonsVisible(kSetupPageMaskRevertSave);
}

// A port the keyboard cannot have greys Save, and Revert puts back the stored one.
void setupSystemBind(SettingsBarCtrl& bar, const char* name)
{
    if (SystemTabView* system = bar.pages.get<SystemTabView>()) {
        system->onRefusalChanged = bar.refusalCallback(name);
    }
}

void setupSystemHide(const SettingsBarPages& pages)
{
    if (pages.get<SystemTabView>()) {
        pages.get<SystemTabView>()->hide();
    }
}

}  // namespace

SetupPageRow setupSystemPageRow()
{
    return SetupPageRow::tab("System", SetupPageRight::Administrator)
        .madeBy<ICtrlSystemTab>()
        .hooks(setupSystemPresent, setupSystemPlace, setupSystemBind, setupSystemShow, setupSystemHide)
        .hooks(setupPageRevertSaveButtons);
}
