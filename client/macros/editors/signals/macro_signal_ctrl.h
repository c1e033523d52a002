// The controller of one signal row of the macro editor: owns the row's form and models, puts the row into
// the signal list, and turns every choice the operator makes in the row into the signal's name and named
// parameters ("devicelocation", "serverid", "deviceid", "value", "parametervalue", "extravalue",
// "devicetype", and a plug-in signal's settings), then lets the row redraw itself.
//
//   MacroSignalCtrl row(MacroTypeServer);
//   row.listView = &signalsList;                  // not owned
//   row.pluginCtrl = &plugins;                    // not owned
//   row.serverId = editedServer;
//   row.setServerList(&servers);
//   row.parameterConfigurator = &configurator;    // not owned
//   row.init(storedSignal);                       // the row is now the list's last one
//   ...
//   row.takeModel(editedSignal);                  // the edited signal, the row taken off the screen
//
// Server macros (type 1) default an empty "serverid" to the edited server, except for calendar signals
// ("voverir." values) and plug-in signals; viewer macros clear it on every signal change. The plug-in
// window runs through the modal runner. UI thread only.
#pragma once

#include "client/macros/editors/rows/macro_row_ctrl.h"
#include "client/macros/models/macro_row_models.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MacroPluginCtrl;
class MacroSignalView;
class MacroSignalsListView;
class SignalParameterConfigurator;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

namespace vms_common::network {
class TNetworkAdapterList;
}

class MacroSignalCtrl : public MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel, &MacroSignalModelWrapper::signal,
                                            MacroSignalView, MacroSignalsListView, SignalParameterConfigurator> {
public:
    // macroType: 1 server macro, 2 viewer macro. The row is not in any list yet.
    explicit MacroSignalCtrl(int macroType);
    // Cancels the plug-in list request and takes the row out of the list before its form goes.
    ~MacroSignalCtrl();
    MacroSignalCtrl(const MacroSignalCtrl&) = delete;
    MacroSignalCtrl& operator=(const MacroSignalCtrl&) = delete;

    // Keeps the list and copies its cameras and I/O modules into the row's device models. Null keeps the
    // models as they are.
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers);
    // Shows a copy of the signal as the list's new last row.
    void init(const MacroSignalModel& signal);
    // Cancels the plug-in list request, hides the row and takes it off its parent, then getModel.
    void takeModel(MacroSignalModel& signal);
    // Fills what the signal still lacks from the row's current choices.
    void completeSignal();

    // The row's handlers (the form's callbacks run them).
    void signalSourceTypeChange();
    void signalLocationChange();
    void signalDeviceChange();
    void signalServerChange();
    void signalChange();
    void signalParameterChange();
    void extraParameterChange();
    void signalPluginChange();
    // Opens the plug-in window on the row's plug-in signal; accepted, the defaults and its rows become the
    // parameters.
    void signalPluginEdit();
    // Points the plug-in window at the row's plug-in signal and shows the signal's values in it.
    void syncPluginWindow();
    // One parameter per setting of the chosen plug-in signal, with the setting's default.
    void addPluginSettingParameters();

    // "plugin." + the row's plug-in + "." + the row's signal.
    std::string pluginSignalName() const;

    // Reads the machine's network adapters for the feature queries of one init; the system's list unless
    // replaced.
    std::function<std::unique_ptr<vms_common::network::TNetworkAdapterList>()> readAdapters;

    // Set by the signals list controller before init (and listView); none owned.
    MacroPluginCtrl* pluginCtrl = nullptr;
    uint64_t serverId = 0;

private:
    enum class Feature { mivel, plavik, dorsk, inputs };

    // Whether the server (any server for 0) or the servers it manages have the feature.
    bool hasFeature(uint64_t server, Feature feature, const vms_common::network::TNetworkAdapterList* adapters) const;
    bool hasMivelDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const;
    bool hasPlavikDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const;
    bool hasDorskDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const;
    bool hasInputs(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const;
    MacroDeviceModel& devicesOf(int code);
};
