// What the parameter of a macro action can be: for an action type ("GoToPreset", "SwitchLayout" ...) the
// configurator fills a parameter model with the choices it offers, read from fixed lists or from the
// client's current data, and says whether the action takes a parameter at all.
//
//   ActionParameterConfigurator configurator;
//   configurator.sources = &editorSources;           // not owned
//   configurator.serverId = 12;
//   configurator.deviceId = 7;
//   configurator.configure("GoToPreset", row.parameter);   // the device's presets; visible
//   configurator.configure("StopTour", row.parameter);     // no parameter: not visible
//
// Choices are appended in the order of their source; the configurator never preselects one. Sorted
// choices are sorted copies: the sources keep their order (the live layout controller addresses its
// layouts by index). UI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MacroParameterModel;
class TfoViewerPanelMap;
struct MacroEditorSources;

namespace vms_common::kova_core {
class TActionList;
}

class ActionParameterConfigurator {
public:
    using Editor = std::function<void(MacroParameterModel&)>;

    ActionParameterConfigurator();
    ~ActionParameterConfigurator();
    ActionParameterConfigurator(const ActionParameterConfigurator&) = delete;
    ActionParameterConfigurator& operator=(const ActionParameterConfigurator&) = delete;

    // Empties the model's choices (no selection), runs the editor of the key (exact, case-sensitive) and
    // sets the model visible; a key without an editor leaves it empty and not visible. Either way the
    // model's views are notified once.
    void configure(const std::string& key, MacroParameterModel& model);
    // The second-level choices of "Resolution" and "Framerate" for one stream (counted from 0) of the
    // current device; the model's choices are replaced, its visibility and views left alone.
    void streamSettingParameters(const std::string& actionType, int streamIndex, MacroParameterModel& model);
    // The ONVIF audio devices: "<name> : <host>" -> id, after one reload of the collection.
    static void onvifCameraParameters(MacroParameterModel& model);
    // The configuration objects of the kind (10 map images, 11 map items) under the parent uid (all for an
    // empty one): "Name" -> "Uid".
    static void configObjectParameters(MacroParameterModel& model, int kind, const QString& parentUid);
    // The map panel that layoutName and panelName name; null for none.
    TfoViewerPanelMap* mapPanel() const;

    // Keyed by action type; 55 editors.
    std::map<std::string, Editor> editors;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string layoutName;
    std::string panelName;
    std::string mapImageUid = "-";
    std::string mapItemUid = "-";
    const MacroEditorSources* sources = nullptr;  // Not owned.
    // Rewritten by the "SelectDeviceFromPanel" editor on each call; used for nothing else.
    std::unique_ptr<vms_common::kova_core::TActionList> actionCatalogue;

private:
    void soundParameters(MacroParameterModel& model);
    void multiLayoutParameters(MacroParameterModel& model);
    void layoutParameters(MacroParameterModel& model);
    void monitorParameters(MacroParameterModel& model);
    void profileParameters(MacroParameterModel& model);
    void cameraSequenceParameters(MacroParameterModel& model);
    void digitalOutputParameters(MacroParameterModel& model);
    void deviceParameters(MacroParameterModel& model);
    void presetParameters(MacroParameterModel& model);
    void macroParameters(MacroParameterModel& model);
    void osdStyleParameters(MacroParameterModel& model);
    void osmStyleParameters(MacroParameterModel& model);
    void panelParameters(MacroParameterModel& model);
    void mapImageParameters(MacroParameterModel& model);
    void mapItemParameters(MacroParameterModel& model);
    void cameraActionParameters(MacroParameterModel& model);
    void streamParameters(MacroParameterModel& model);
};
