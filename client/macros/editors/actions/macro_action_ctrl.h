// The controller of one action row of the macro editor: owns the row's form and models, puts the row into
// the action list, and turns every choice the operator makes in the row into the action's named
// parameters ("serverid", "deviceid", "devicetype", "devicelocation", "value", "extravalue", and the
// settings of webhook requests), then lets the row redraw itself.
//
//   MacroActionCtrl row(MacroTypeServer, pluginCtrl);
//   row.listView = &actionsList;                  // not owned
//   row.defaultServerId = editedServer;
//   row.parameterConfigurator = &configurator;    // not owned
//   row.loadDevices(&servers);
//   row.init(storedAction);                       // the row is now the list's last one
//   ...
//   row.release(editedAction);                    // the edited action, the row taken off the screen
//
// Server macros (type 1) default an empty "serverid" to the edited server; viewer macros (type 2) clear it
// on every action change. Modal dialogs (colour, request) run through the modal runner. UI thread only.
#pragma once

#include "client/macros/editors/rows/macro_row_ctrl.h"
#include "client/macros/models/macro_row_models.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ActionButtonDialog;
class ActionParameterConfigurator;
class MacroActionsListView;
class MacroActionView;
class MacroPluginCtrl;
class QComboBox;
class SoundFileList;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

namespace ryx {
// What a map-panel action changes; the actions below it in the list then offer other choices.
enum class MapPanelAction { switchLayout = 1, selectPanel = 2, selectMapImage = 3, selectMapItem = 4 };
}  // namespace ryx

class MacroActionCtrl : public MacroRowCtrl<MacroActionModelWrapper, MacroActionModel, &MacroActionModelWrapper::action,
                                            MacroActionView, MacroActionsListView, ActionParameterConfigurator> {
public:
    // macroType: 1 server macro, 2 viewer macro. The row is not in any list yet.
    MacroActionCtrl(int macroType, MacroPluginCtrl& plugins);
    // Cancels the plug-in list request and takes the row out of the list before its form goes.
    ~MacroActionCtrl();
    MacroActionCtrl(const MacroActionCtrl&) = delete;
    MacroActionCtrl& operator=(const MacroActionCtrl&) = delete;

    // The cameras and I/O modules the row offers, from the merged lists of the servers. Null keeps none.
    void loadDevices(vms_common::kova_core_client::TKovaServerList* servers);
    // Shows a copy of the action as the list's new last row.
    void init(const MacroActionModel& action);
    // Cancels the plug-in list request, hides the row and takes it off its parent, then getModel.
    void release(MacroActionModel& action);
    void refresh();
    void markInitialised();

    // The row's handlers (the form's callbacks run them).
    void actionSourceTypeChange();
    void deviceChanged();
    void locationChanged();
    void actionChanged();
    void parameterChanged();
    void extraParameterChanged();
    void serverChanged();
    void deviceListChanged();
    void settingChanged();
    void pluginChanged();
    void editRequest();
    // Opens the plug-in window on the row's plug-in action; accepted, its rows become the parameters.
    void editPluginAction();
    // Points the plug-in window at the row's plug-in action and shows the action's values in it.
    void syncPluginWindow();
    // One parameter per setting of the chosen plug-in action, with the setting's default.
    void fillPluginDefaults();

    // "plugin." + the row's plug-in + "." + the row's action.
    std::string pluginActionName() const;
    bool isMapPanelAction() const;
    // Whether the server (any server for 0) has an I/O module.
    bool serverHasOutputs(uint64_t serverId) const;

    std::function<void(ryx::MapPanelAction)> onMapPanelAction;
    // Plays a sound by name as the "PlaySound" preview; the program's player unless replaced.
    std::function<bool(const std::string& name)> soundPreview;

    // Set by the actions list controller before init (and listView); none owned.
    SoundFileList* soundFiles = nullptr;
    uint64_t defaultServerId = 0;

private:
    // Both false when the row was deleted during a colour dialog they ran.
    bool applyAction();
    bool applyExtraParameter();
    void selectDeviceByName(const std::string& name);
    void fireMapPanelAction();
    std::string settingValueText() const;
    // The colour rule: "Custom color" asks for a colour (the shown one stays when cancelled). None when the
    // row was deleted while the dialog was open.
    std::optional<std::string> colorChoice(QComboBox* list);
    void prepareRequestDialog();

    MacroPluginCtrl* pluginCtrl;
    std::unique_ptr<ActionButtonDialog> requestDialog;
};
