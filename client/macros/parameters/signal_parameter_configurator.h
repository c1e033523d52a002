// What the parameter of a macro signal can be: for a signal type ("Motion", "PresetOn" ...) the configurator
// prepares a parameter model with a fixed list of choices, a list read from the running system (layouts,
// counter panels, presets, digital inputs, fuel pumps, profiles), a numeric value type for free entry or
// plain free text; a type without an entry has no parameter and the row hides its editor.
//
//   SignalParameterConfigurator configurator;
//   configurator.context = &editorSources;        // the page's sources; not owned
//   configurator.serverList = editorSources.servers;
//   configurator.serverId = 12;
//   configurator.deviceId = 3;
//   configurator.configure("AlarmInputHigh", row.parameter);   // "DI 0" ... of module 3
//
// Sorted choices are sorted copies: the layout controller's lists keep their order. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class MacroParameterModel;
struct MacroEditorSources;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

class SignalParameterConfigurator {
public:
    using Editor = std::function<void(MacroParameterModel&)>;

    SignalParameterConfigurator();

    // Empties the model's choices (no selection, not read-only), runs the editor of the name (exact,
    // case-sensitive) and makes the model visible; a name without an editor makes it invisible. Either way
    // the model's views are notified once. Only the numeric editors change the model's value type.
    void configure(const std::string& name, MacroParameterModel& model);

    // Keyed by signal type, in byte order; 48 editors.
    std::map<std::string, Editor> editors;
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;  // Not owned.
    uint64_t serverId = 0;
    int32_t deviceId = 0;  // 134217731: any device
    const MacroEditorSources* context = nullptr;  // Not owned.
    // The fuel pump numbers of a server; unset, those of the server's POS settings in their order (as the
    // server's last POS reply left them).
    std::function<std::vector<int>(uint64_t serverId)> pumpNumbers;

private:
    void digitalInputs(MacroParameterModel& model);
    void fuelPumps(MacroParameterModel& model);
    void cameraPresets(MacroParameterModel& model);
    void layouts(MacroParameterModel& model);
    void counterPanels(MacroParameterModel& model);
    void profiles(MacroParameterModel& model);
};
