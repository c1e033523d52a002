// What the plugins page needs of the plug-in settings form (TfoPluginSettings), the form built from a
// plug-in's settings schema: the page shows it in the "Settings" tab, hands it the selected plug-in with
// its settings and notifications, and saves or reverts it with the calendar. The form implements it; the
// page is given a factory that makes it over the page's plug-in manager client.
//
// UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/views/plugins/plugin_notification.h"
#include "client/views/plugins/plugin_records.h"

class InstalledPlugin;
class QWidget;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class ITfoPluginSettings {
public:
    // accepted: every group was accepted by the plug-in manager.
    using SaveDone = std::function<void(bool accepted)>;

    virtual ~ITfoPluginSettings() = default;
    // The form's widget; the page puts it into the "Settings" tab.
    virtual QWidget* widget() = 0;
    // The plug-in whose settings are shown (not owned; null: none); its notifications are listed.
    virtual void setCurrentPlugin(InstalledPlugin* plugin) = 0;
    virtual void setSettings(const std::string& pluginName, const reflect::PluginSettings& settings) = 0;
    virtual void setNotifications(const std::vector<reflect::Notification>& notifications) = 0;
    // Empties the form.
    virtual void clear() = 0;
    // Sends the pending changes; done runs once every group is answered.
    virtual void save(SaveDone done) = 0;
    // Drops the pending changes.
    virtual void revert() = 0;
    // The cameras that the form's camera choices offer (not owned; null: none).
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
};
