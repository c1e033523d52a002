// The "Settings" tab of the plugins page: a plug-in's settings tree as a form. The groups are listed on
// the left; the chosen group's container on the right holds its subgroups, each a heading and one row per
// shown setting, the field chosen by the setting's type (text, number, password, check box, choice,
// multiple choice, read-only text, status line, notification list, command button, camera-to-bay table).
// Every edit is recorded at once as the setting's new value under its group id and marks the page as
// changed; save sends the pending changes group by group.
//
//   TfoPluginSettings form(api, configCtrl);
//   form.setCurrentPlugin(&installed);
//   form.setSettings("Lights", tree);        // replaces whatever was shown; pending changes are dropped
//   form.save([](bool accepted) { ... });    // one POST per changed group, ascending group id
//
// What a plug-in sends is shown as plain text; a pushed status colour is used only when it is a colour,
// else "#BBBBBB". Pushed notifications act on the form only when their sender is the shown plug-in
// (compared without case), and only buttons this form built can be switched by them. No reply reaches a
// destroyed form. UI thread only; the form lets go of its notification subscription before it is
// destroyed, so it must be destroyed before its PluginApi.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "client/plugins/page/plugin_settings_form.h"
#include "client/plugins/plugin_api.h"
#include "client/plugins/plugin_config_ctrl.h"
#include "client/views/plugins/plugin_records.h"
#include "client/widgets/base/custom_widget.h"
#include "common/marshalling/data_dict/data_dict_single_column_model.h"
#include "common/translator/translator.h"

class DeviceComboBoxDelegate;
class NotificationModel;
class OptionModel;
class QCustomLabel;
class QFormLayout;
class QListView;
class QPushButton;
class SensitBayModel;
class Ui_foPluginSettings;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class TfoPluginSettings : public QCustomWidget, public ITfoPluginSettings {
    Q_OBJECT

public:
    static constexpr const char* kDefaultStatusColor = "#BBBBBB";

    // Neither is owned; both outlive the form. No request is made.
    TfoPluginSettings(kova::PluginApi& api, IPluginConfigCtrl& configCtrl);
    ~TfoPluginSettings() override;

    // ---- ITfoPluginSettings
    QWidget* widget() override { return this; }
    void setCurrentPlugin(InstalledPlugin* plugin) override;
    void setSettings(const std::string& pluginName, const reflect::PluginSettings& settings) override;
    // Refills every notification list from the history, oldest first, so the newest ends up in row 0.
    void setNotifications(const std::vector<reflect::Notification>& notifications) override;
    void clear() override;
    // Sends the pending changes; a group's changes stay pending until the plug-in manager accepts them.
    // done (may be null) runs once every group is answered, at once when nothing is pending.
    void save(SaveDone done) override;
    // Reads the shown plug-in's settings again; the reply replaces the tree and clears the change flag.
    void revert() override;
    // The cameras offered by the bay tables (not owned; null: none).
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override;

    // One pushed notification: "status" sets the status line, "enable" switches a button of the form,
    // "Reload" reads the tree again (asking first when changes are pending), every other type is listed.
    void setNotificationMsg(const reflect::Notification& notification);

    // Builds the rows of one subgroup of the stored tree into the layout; the option tables of "list"
    // settings write the new value into the subgroup's setting records.
    void addSettings(QFormLayout* layout, const reflect::PluginSettingsGroup& group,
                     reflect::PluginSettingsSubgroup& subgroup);

    Ui_foPluginSettings* form() const { return form_; }
    const reflect::PluginSettingsUpdate& pendingChanges() const { return pending_; }
    const std::string& pluginName() const { return pluginName_; }
    QCustomLabel* statusLabel() const { return statusLabel_; }
    size_t bayTableCount() const { return bayTables_.size(); }
    vms_common::kova_core_client::TDeviceSettingsList* deviceList() const { return devices_; }

    // "Settings have changed, save these settings?" with Yes and No; the answer (QMessageBox::Yes ...).
    // Replaceable for tests.
    std::function<int()> askSave;

private:
    struct BayTable {
        std::unique_ptr<DeviceComboBoxDelegate> delegate;
        std::unique_ptr<SensitBayModel> model;
    };
    // A notification list with its own model.
    struct NotificationList {
        QPointer<QListView> view;
        std::unique_ptr<NotificationModel> model;
    };

    // Everything built from the tree goes; the notification subscription stays. Were the form the push
    // channel's only subscriber, releasing it would close the stream, and what the plug-in pushed before
    // a new stream was open would be lost.
    void clearTree();
    void onGroupChanged(const QModelIndex& current);
    void setStatus(const reflect::Notification& notification);
    void enableButton(const reflect::Notification& notification);
    void reloadSettings(bool clearFlag);
    void refillFromCurrentPlugin();
    void record(int groupId, const std::string& name, const std::string& value);

    void addComboBox(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                     const reflect::PluginSetting& setting);
    void addLineEdit(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                     const reflect::PluginSetting& setting);
    void addCheckBox(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                     const reflect::PluginSetting& setting);
    void addNotificationList(QFormLayout* layout, QWidget* label, const reflect::PluginSetting& setting);
    void addOptionTable(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                        reflect::PluginSetting& setting);
    void addButton(QFormLayout* layout, const reflect::PluginSetting& setting);
    void addBay(QFormLayout* layout, const reflect::PluginSettingsGroup& group,
                const reflect::PluginSettingsSubgroup& subgroup, const reflect::PluginSetting& setting);

    Ui_foPluginSettings* form_;  // Owned; its widgets are the form's children.
    kova::PluginApi& api_;
    IPluginConfigCtrl& configCtrl_;
    InstalledPlugin* currentPlugin_ = nullptr;  // Not owned.
    ryx::Translator translator_;
    std::string pluginName_;
    reflect::PluginSettings settings_;
    QCustomLabel* statusLabel_ = nullptr;  // The last status field built; owned by its container.
    // Keyed by (group id, subgroup id): subgroups of different groups may share an id.
    std::map<std::pair<int, int>, BayTable> bayTables_;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
    vms_common::data_dict::SingleColumnModel<reflect::PluginSettingsGroup> groupModel_;
    std::vector<std::shared_ptr<vms_common::data_dict::SingleColumnModel<reflect::PluginSettingOption>>> optionModels_;
    // One model per notification and list setting.
    std::vector<NotificationList> notificationLists_;
    std::vector<std::unique_ptr<OptionModel>> listModels_;
    std::vector<QPointer<QPushButton>> buttons_;
    kova::PluginApi::Subscription subscription_;
    reflect::PluginSettingsUpdate pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
