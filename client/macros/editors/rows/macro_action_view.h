// The editor row of one macro action: a strip of panes in which the operator picks a source type, then a
// location and device, a plug-in, the action, the server and device an action parameter names, a setting,
// the parameter and the extra parameter.
//
//   MacroActionView row(MacroTypeServer);
//   row.serverList = &servers;                    // not owned
//   row.parameterConfigurator = &configurator;   // not owned
//   row.onActionsChanged = [this] { actionChanged(); };
//   row.reset();                                  // only the source types, "Select source type" current
//   wrapper.addView(&row);                        // every notification refreshes the row
//
// The row never acts on a choice itself: each slot records which part changed (changedPart) and calls its
// callback; the controller writes the wrapper and notifies, and update rebuilds only the lists that depend
// on that part. Every fill blocks the list's signals, so refills never reach the slots. The one write the
// row makes into the action: the name "SetProfileSetting" when that action is chosen for a viewer or server
// source, and the "value" parameter where its editors say so. UI thread only.
#pragma once

#include "client/macros/editors/rows/macro_row_view.h"

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ActionParameterConfigurator;
class MacroActionModel;
class MacroDeviceModel;
class MacroParameterModel;
class PluginInfoList;
class QComboBox;
class Ui_MacroActionView;

namespace vms_common::kova_core {
class TActionList;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}

class MacroActionView : public MacroRowView {
    Q_OBJECT

public:
    // macroType: 1 server macro, 2 viewer macro.
    explicit MacroActionView(int macroType, QWidget* parent = nullptr);
    ~MacroActionView() override;
    MacroActionView(const MacroActionView&) = delete;
    MacroActionView& operator=(const MacroActionView&) = delete;

    // Full refresh from a MacroActionModelWrapper; any other model is ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;
    using QWidget::update;

    // Getters; none changes the row.
    std::string actionName() const;  // current action; empty when none
    bool devicesVisible() const;
    vms_common::kova_core_client::TKovaServer* selectedServer() const;  // null for "All Servers"
    std::string serverListText() const;
    std::string deviceListText() const;
    std::string settingName() const;
    // The main parameter: the choice list's current data when it is shown, else the line edit's text
    // when that is shown, else empty. The same for the extra parameter.
    std::string parameterValue() const;
    std::string parameterData() const;
    std::string parameterText() const;
    int parameterIndex() const;
    std::string extraParameterValue() const;
    std::string extraParameterText() const;
    bool extraParameterVisible() const;
    QComboBox* parameterCombo() const;
    QComboBox* extraParameterCombo() const;

    // Colour lists: the 22 named colours, then "Custom color" showing customColor.
    void fillColors(const std::string& colorText, QComboBox* list);
    void selectColor(const QColor& color, QComboBox* list);
    QColor selectedColor(const QComboBox* list) const;
    std::string selectedColorText(const QComboBox* list) const;

    // Set by the controller.
    ActionParameterConfigurator* parameterConfigurator = nullptr;  // Not owned.
    bool outputsOffered = false;  // set before reset

    std::function<void()> onActionsChanged;
    std::function<void()> onServerListChanged;
    std::function<void()> onDeviceListChanged;
    std::function<void()> onSettingListChanged;
    std::function<void()> onEditActionClicked;

protected:
    void retranslateForm() override;
    void hideAll() override;
    void buildSourceTypes() override;

private slots:
    void on_cbActionSourceType_currentIndexChanged(const QString& text);
    void on_cbActionLocations_currentIndexChanged(const QString& text);
    void on_cbActionDevices_currentIndexChanged(const QString& text);
    void on_cbActionPlugins_currentIndexChanged(const QString& text);
    void on_cbActions_currentIndexChanged(const QString& text);
    void on_cbActionServerList_currentIndexChanged(const QString& text);
    void on_cbActionDeviceList_currentIndexChanged(const QString& text);
    void on_cbActionSettingList_currentIndexChanged(const QString& text);
    void on_cbActionParameterList_currentIndexChanged(const QString& text);
    void on_cbActionExtraParameterList_currentIndexChanged(const QString& text);
    void on_edActionParameter_editingFinished();
    void on_edActionExtraParameter_editingFinished();
    void on_btActionPluginEdit_clicked();
    void on_pbEditAction_clicked();

private:
    void fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices);
    void fillActions(const std::string& name);
    void fillServerList(const std::string& serverIdText);
    void fillDeviceList(int deviceId, const std::string& serverIdText, const MacroDeviceModel& devices);
    void fillPluginActions(const PluginInfoList& plugins, const std::string& pluginName, const std::string& actionName);
    void updateParameter(MacroParameterModel& model, MacroActionModel& action, const std::string& value);
    void updateExtraParameter(MacroParameterModel& model, MacroActionModel& action, const std::string& extra);
    void updateStreamParameter(MacroParameterModel& model, MacroActionModel& action, const std::string& extra);
    void fillSettingList(MacroParameterModel& model, MacroActionModel& action, const std::string& value);

    std::unique_ptr<Ui_MacroActionView> ui;
    std::unique_ptr<vms_common::kova_core::TActionList> actionCatalogue;
    QColor customColor;
};
