// The "Plugins" page as the setup mode sees it, for SetupPageFactories::plugins:
//
//   factories.plugins = [](IMacroCtrl& macros) { return std::make_unique<SetupPluginsPage>(macros); };
//
// The calendar's macro buttons reach the setup mode's macro editors through the IMacroCtrl it is built
// with. The plug-in settings form joins through the page's settings factory once it exists; until then
// the page's "Settings" tab stays empty and the device list is only kept. UI thread only.
#pragma once

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/plugins/calendar/plugin_calendar_macro_ctrl.h"
#include "client/plugins/page/tfo_plugins.h"

class SetupPluginsPage : public ICtrlPlugins, public IPluginCalendarMacroCtrl {
public:
    // macroCtrl is not owned and outlives the page. port: the plug-in manager's HTTPS port.
    explicit SetupPluginsPage(IMacroCtrl& macroCtrl, const TfoPlugins::SettingsFactory& settings = nullptr,
                              uint16_t port = kova::CommandClient::kPort);

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    bool isChanged() const override;
    void setChangeCallback(ChangeCallback callback) override;
    void revert() override;
    void init() override;
    // Kept for the settings form's device columns.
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
