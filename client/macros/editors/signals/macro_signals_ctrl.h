// The controller of a macro's signal list in the macro editor: one row controller per signal, in the
// signals' order, the list with its add, delete and copy buttons, and the parameter editors all rows share.
//
//   MacroSignalsCtrl signalList(MacroTypeServer, pluginCtrl);
//   signalList.clearSignalCtrls();                // before each edit
//   signalList.serverId = editedServer;
//   signalList.context = &sources;                // not owned
//   signalList.serverList = sources.servers;      // not owned
//   signalList.setModel(macro.signalsModel);      // the rows are built
//   ...
//   signalList.completeSignals();                 // on OK
//   signalList.takeModel(macro.signalsModel);     // every row's edits, in row order
//
// UI thread only.
#pragma once

#include "client/macros/editors/signals/macro_signal_ctrl.h"
#include "client/macros/models/macro_models.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MacroPluginCtrl;
class QWidget;
class MacroSignalsListView;
class SignalParameterConfigurator;
struct MacroEditorSources;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

class MacroSignalsCtrl {
public:
    // macroType: 1 server macro, 2 viewer macro.
    MacroSignalsCtrl(int macroType, MacroPluginCtrl& plugins);
    ~MacroSignalsCtrl();
    MacroSignalsCtrl(const MacroSignalsCtrl&) = delete;
    MacroSignalsCtrl& operator=(const MacroSignalsCtrl&) = delete;

    // On a controller without rows: the signals get new ids above the largest loaded one and one row
    // each; the first is selected.
    void setModel(const MacroSignalsModel& signalList);
    // Every row's edited signal in row order, and the selection; the rows are released from the screen.
    void takeModel(MacroSignalsModel& signalList);
    void addSignalCtrl(MacroSignalModel& signal);
    void clearSignalCtrls();
    void completeSignals();
    // A ready-made signal: the source type, name and "value" given, the other parameters the defaults.
    void addPresetSignal(const std::string& value, int sourceType, const std::string& name);

    // The list's handlers (its buttons and drags run them).
    void addSignal();
    void copySignal();
    void deleteSignal();
    void selectSignal();
    void moveSignal(int from, int to);

    // Puts the list into the container's layout (the dialog's signal area). The container must not outlive
    // this controller's list: the list is this controller's, the container only shows it.
    void attachTo(QWidget* container);
    MacroSignalsListView& listView() const { return *view; }
    const MacroSignalsModel& listModel() const { return *model; }
    const std::vector<std::unique_ptr<MacroSignalCtrl>>& rowControllers() const { return signalCtrls; }
    SignalParameterConfigurator& configurator() const { return *parameterConfigurator; }

    // Handed to every new row (MacroSignalCtrl::readAdapters) when set; the rows read the system's list
    // otherwise.
    std::function<std::unique_ptr<vms_common::network::TNetworkAdapterList>()> readAdapters;

    // Set by the macro detail controller before setModel; none owned.
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;
    uint64_t serverId = 0;
    MacroEditorSources* context = nullptr;

private:
    void appendSignal(MacroSignalModel signal);

    std::unique_ptr<MacroSignalsModel> model;
    std::unique_ptr<MacroSignalsListView> view;
    std::vector<std::unique_ptr<MacroSignalCtrl>> signalCtrls;
    int macroType;
    std::unique_ptr<SignalParameterConfigurator> parameterConfigurator;
    MacroPluginCtrl* pluginCtrl;
};
