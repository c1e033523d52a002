// What one row of the macro editor (one action or one signal) shows, bundled in one observable wrapper that
// the row controller owns and fills and the row view observes: the edited action or signal, the devices
// offered with a location filter, the choices of the parameter editor and the plug-ins that offer actions
// or signals.
//
//   MacroActionModelWrapper row;
//   row.cameras.items = devicesOfTheServers;
//   row.cameras.collectLocations();                 // "Hall", "Gate", "" in order of first appearance
//   row.cameras.setLocation("Hall");                 // deviceNames sorted; views get item code 3
//
// UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "client/views/plugins/plugin_records.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <cstdint>
#include <memory>
#include <string>

// One camera or I/O module offered to a row.
struct MacroDevice {
    std::string serverId;  // decimal text of the recording server's 64-bit id
    int32_t deviceId = 0;
    std::string name;
    std::string location;  // may be empty
    std::string type;  // "Camera", "IO" or "None"
    bool mivelActive = false;  // face detection
    bool plavikActive = false;  // car recognition
    bool dorskActive = false;  // object counting

    bool operator==(const MacroDevice& other) const;
};

class MacroDeviceModel : public ryx::mvc::Model<MacroDevice> {
public:
    // The partial update a device model sends after setLocation.
    static constexpr int kLocationChanged = 3;

    ~MacroDeviceModel() override;

    // locationFilter := location; deviceNames := the names of the devices at exactly that location (every
    // device for the empty text and "All locations"), in ascending byte order; then the views get the
    // partial update kLocationChanged.
    void setLocation(const std::string& location);
    // locations := each device's location once (exact comparison; the empty one counts too), in device
    // order. Notifies nobody.
    const kova::StringList& collectLocations();

    std::string locationFilter;
    kova::StringList deviceNames;
    kova::StringList locations;
};

// One choice of a parameter editor.
struct ParameterData {
    std::string text;  // shown
    std::string value;  // written into the parameter; when empty, the text is
    bool translatable = false;  // the row view translates the text before it shows it

    bool operator==(const ParameterData& other) const;
};

class MacroParameterModel : public ryx::mvc::Model<ParameterData> {
public:
    ~MacroParameterModel() override;

    // visible := shown, then every view gets the full update.
    void setVisible(bool shown);
    // Orders the choices: by value when either of two has one, else by text, each compared by
    // naturalCompare (digit runs by their value), the smaller first; equal ones keep their order. The
    // current index is not adjusted and nobody is notified.
    void sort();

    bool visible = false;
    bool readOnly = false;  // the free-text editor (no choices) is read-only
    std::string type = "string";  // "string", "integer" or "double"
};

// One plug-in that offers the requested kind of command.
struct PluginInfo {
    std::string name;
    std::string settingsPath;  // where its actions (or signals) and their settings are read
    // One entry per action (or signal) the plug-in offers, named after it: its one group (id 0, no name)
    // holds the one subgroup whose settings the operator fills in. Empty, current -1, until read.
    ryx::mvc::Model<reflect::PluginSettings> settings;

    // Name and path; the settings are what was read from the path.
    bool operator==(const PluginInfo& other) const;
};

// The plug-ins of one row. Each rebuild from a plug-in list reply counts up build, so that a settings reply
// meant for an entry of an earlier build is recognised and dropped.
class PluginInfoList : public ryx::mvc::Model<PluginInfo> {
public:
    ~PluginInfoList() override;

    uint64_t build = 0;
};

class MacroActionModelWrapper : public GenericModel {
public:
    MacroActionModelWrapper();
    ~MacroActionModelWrapper() override;

    MacroActionModel action;
    MacroDeviceModel cameras;
    MacroDeviceModel outputs;  // I/O modules whose outputs actions can switch
    MacroParameterModel parameter;
    MultiLayoutModel multiLayouts;
    // Shared with the plug-in list requests; a list of its own for every wrapper.
    std::shared_ptr<PluginInfoList> plugins;
};

class MacroSignalModelWrapper : public GenericModel {
public:
    MacroSignalModelWrapper();
    ~MacroSignalModelWrapper() override;

    MacroSignalModel signal;
    MacroDeviceModel cameras;
    MacroDeviceModel inputs;  // I/O modules whose inputs raise signals
    MacroParameterModel parameter;
    std::shared_ptr<PluginInfoList> plugins;
};
