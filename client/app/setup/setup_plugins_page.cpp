/*
 * Adapts the plug-ins controller to the setup mode's page interface: page calls go down to ctrl_,
 * while macro edits come back through this object and on to the setup mode's macro controller. The
 * device list is held here as a bare pointer and handed to the settings form when there is one.
 * The row at the end ties the page to its tab, its administrator right and its bar hooks.
 */
#include "client/app/setup/setup_plugins_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/plugins/page/tfo_plugin_settings.h"
#include "common/model/devices/device_settings_list.h"

// macroCtrl_ is declared before ctrl_, so it is already bound when ctrl_ receives this object.
SetupPluginsPage::SetupPluginsPage(IMacroCtrl& macroCtrl, const TfoPlugins::SettingsFactory& settings, uint16_t port)
    : macroCtrl_(macroCtrl), ctrl_(*this, settings, port)
{
}

QWidget* SetupPluginsPage::pageWidget()
{
    return &ctrl_.page();
}

void SetupPluginsPage::showPage(bool show)
{
    ctrl_.setVisible(show);
}

// Drives the same switch as setPageEnabled, so the later call wins: read-only true, then enabled
// true, leaves the controller enabled.
void SetupPluginsPage::setPageReadOnly(bool readOnly)
{
    ctrl_.setEnabled(!readOnly);
}

void SetupPluginsPage::setPageEnabled(bool enabled)
{
    ctrl_.setEnabled(enabled);
}

bool SetupPluginsPage::isChanged() const
{
    return ctrl_.isChanged();
}

void SetupPluginsPage::setChangeCallback(ChangeCallback callback)
{
    ctrl_.setChangeCallback(std::move(callback));
}

void SetupPluginsPage::revert()
{
    ctrl_.revert();
}

void SetupPluginsPage::init()
{
    ctrl_.hide();
}

TfoPlugins::SettingsFactory SetupPluginsPage::settingsForm()
{
    return [](kova::PluginApi& api, IPluginConfigCtrl& configCtrl) -> std::unique_ptr<ITfoPluginSettings> {
        return std::make_unique<TfoPluginSettings>(api, configCtrl);
    };
}

void SetupPluginsPage::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    devices_ = devices;
    // Null without a form, as with a null settings factory; the list is then only kept.
    if (ITfoPluginSettings* form = ctrl_.page().settingsForm()) {
        form->setDeviceList(devices);
    }
}

void SetupPluginsPage::save()
{
    ctrl_.save();
}

void SetupPluginsPage::editServerMacro(int kind, const std::string& summary)
{
    macroCtrl_.editServerMacro(kind, summary);
}

void SetupPluginsPage::editViewerMacro(int kind, const std::string& summary)
{
    macroCtrl_.editViewerMacro(kind, summary);
}

// ---- The tab of the setup page table

namespace {

// A named array, since a string literal cannot be a template argument.
constexpr char kSetupPluginsTab[] = "Plugins";

void setupPluginsShow(SettingsBarCtrl& bar)
{
    setupPageShow<setupKey<ICtrlPlugins>, kSetupPluginsTab, false, SetupPageEnabled::ForAdministrator,
                  SetupPageButtons::RevertSave>(bar);
}

}  // namespace

SetupPageRow setupPluginsPageRow()
{
    return setupPage<ICtrlPlugins, ICtrlPlugins>(kSetupPluginsTab, SetupPageRight::Administrator)
        .hooks(setupPluginsShow, setupPageRevertSaveButtons, setupServerGroupRefresh)
        .with(kSetupRowReadsMacros);
}
