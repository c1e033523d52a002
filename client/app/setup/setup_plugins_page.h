// The "Plugins" page as the setup mode sees it, made by the setup mode's makers over the context's macros:
//
//   factories.set<ICtrlPlugins>([](const SetupPageContext& c) { return std::make_unique<SetupPluginsPage>(c.macros); });
//
// The calendar's macro buttons reach the setup mode's macro editors through the IMacroCtrl it is built
// with; the "Settings" tab holds the plug-in settings form (TfoPluginSettings) unless another factory is
// given (null: the tab stays empty). The setup mode's device list reaches the form's camera choices.
// UI thread only.
#pragma once

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/plugins/calendar/plugin_calendar_macro_ctrl.h"
#include "client/plugins/page/tfo_plugins.h"

struct SetupPageRow;

class SetupPluginsPage : public ICtrlPlugins, public IPluginCalendarMacroCtrl {
public:
    // macroCtrl is not owned and outlives the page. port: the plug-in manager's HTTPS port.
    explicit SetupPluginsPage(IMacroCtrl& macroCtrl,
                              const TfoPlugins::SettingsFactory& settings = SetupPluginsPage::settingsForm(),
                              uint16_t port = kova::CommandClient::kPort);

    // Makes the plug-in settings form over the page's client.
    static TfoPlugins::SettingsFactory settingsForm();

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    bool isChanged() const override;
    void setChangeCallback(ChangeCallback callback) override;
    void revert() override;
    void init() override;
    // Kept, and given to the settings form's camera choices.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override;
    void save() override;

    CtrlPlugins& ctrl() { return ctrl_; }
    vms_common::kova_core_client::TDeviceSettingsList* deviceList() const { return devices_; }

    // ---- IPluginCalendarMacroCtrl: to the setup mode's macro controller.
    void editServerMacro(int kind, const std::string& summary) override;
    void editViewerMacro(int kind, const std::string& summary) override;

private:
    IMacroCtrl& macroCtrl_;
    CtrlPlugins ctrl_;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
};

// The "Plugins" tab: for an administrator; its row asks the chosen server's group for the macros again.
SetupPageRow setupPluginsPageRow();
