/*
 * Fills the choice list of a macro action's parameter. An action key is looked up in a table of
 * editor functions, and the editor found appends text/value entries to the MacroParameterModel it
 * is given. The editors draw on the lists reachable through sources and narrow them by serverId,
 * deviceId, layoutName, panelName and mapImageUid; these are only read here, so they must be set
 * before configure() runs. A source that is absent, or an id or name that is not found, ends the
 * editor early and leaves the list short or empty rather than reporting an error. Stream settings
 * take a second step, streamSettingParameters(), which needs a stream index as well as the action
 * type.
 */
#include "client/macros/parameters/action_parameter_configurator.h"

#include "client/admin/system/alarm_sounds.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/macros/convert/macro_monitor_list.h"
#include "client/macros/models/macro_models.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/viewer/controllers/device_group_reader.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/views/rest/rest_data_service.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/macros/macro/kova_macro.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/media_engine/osd_style.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/osm/osm_model.h"
#include "common/repositories/repositories_data_model.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

using vms_common::kova_core_client::TKovaServer;

// Appends one entry; the other functions add their choices through it. With value left empty the
// entry carries its text alone, so pass a value wherever the shown text is not unique or is
// translated. The translatable flag marks fixed program words, as opposed to names that users
// gave.
void actionChoice(MacroParameterModel& model, std::string text, std::string value = {}, bool translatable = false)
{
    model.items.push_back(ParameterData{std::move(text), std::move(value), translatable});
}

// Adds entries without values, in the order written, all sharing one translatable flag: words such
// as "On" and "Off" set it, plain numbers do not.
void actionFixed(MacroParameterModel& model, std::initializer_list<const char*> texts, bool translatable)
{
    for (const char* text : texts) {
        actionChoice(model, text, {}, translatable);
    }
}

// Turns profile names into choices. The default profile can arrive in three spellings, and each of
// them becomes the same translatable "Default Profile" entry, so the text stored does not depend
// on the language in use. Other names pass through unchanged.
void actionProfileChoices(MacroParameterModel& model, const kova::StringList& names)
{
    // Looked up on each call, so the comparison follows the translation installed at that moment.
    const std::string translatedDefault =
        QCoreApplication::translate("Settings", "Default Profile").toUtf8().toStdString();
    for (const std::string& name : names.lines) {
        if (name == "Default Profile" || name == "DefaultProfile" || name == translatedDefault) {
            actionChoice(model, "Default Profile", {}, true);
        } else {
            actionChoice(model, name);
        }
    }
    // Added last and regardless of the names, so even an empty name list yields this one choice.
    actionChoice(model, "Original Profile", {}, true);
}

// The setting names offered for "SetProfileSetting", in the order they are listed. The text is the
// entry's only content, so changing a spelling here changes what the choice stands for.
const char* const kActionProfileSettings[] = {"DeviceActive",
                                              "CameraFramerate",
                                              "CameraFramerateStoreFactor",
                                              "AlarmOutputTimeout",
                                              "ConnectionLostSendInterval",
                                              "OsdBarOpacity",
                                              "MotionActive",
                                              "MotionThreshold",
                                              "MotionSensitivity",
                                              "MotionDetectionType",
                                              "SendMotionGrid",
                                              "SkipFramesWithoutMotion",
                                              "StorageActive",
                                              "StorageContinuous",
                                              "StorageMotion",
                                              "StoragePreEvent",
                                              "StoragePostEvent",
                                              "PavroActive",
                                              "PavroUseReferenceImage",
                                              "PavroSpeed",
                                              "PavroSensitivity",
                                              "MivelActive",
                                              "MivelSizeAsMinimum",
                                              "MivelFaceSize",
                                              "PlavikActive",
                                              "PlavikMinimumConfidenceLevel",
                                              "PlavikMinCharacterSize",
                                              "PlavikMaxCharacterSize",
                                              "PlavikMaxProcessTime",
                                              "PlavikMatchDistance",
                                              "PlavikLicensePlateFoundDistance",
                                              "PlavikSendProcessedFrames",
                                              "PlavikCountries",
                                              "PlavikProcessType",
                                              "TempEnabled",
                                              "ThermalPollingType",
                                              "TempHigh",
                                              "TempLow",
                                              "TempInterval"};

}  // namespace

// Builds the key-to-editor table once; configure() only looks keys up in it. A new action needs an
// entry here, otherwise its parameter row is hidden.
ActionParameterConfigurator::ActionParameterConfigurator()
    : actionCatalogue(std::make_unique<vms_common::kova_core::TActionList>())
{
    using Member = void (ActionParameterConfigurator::*)(MacroParameterModel&);
    // Wraps a member function as an editor. The wrapper holds this, so the table belongs to this
    // very object: copied into another configurator, it would still read the ids and sources of
    // this one.
    auto bind = [this](Member member) { return [this, member](MacroParameterModel& m) { (this->*member)(m); }; };
    // Does nothing, yet differs from having no entry: the key is found, so configure() shows the
    // row with an empty list instead of hiding it.
    const Editor none = [](MacroParameterModel&) {};
    const Editor booleans = [](MacroParameterModel& m) { actionFixed(m, {"True", "False"}, true); };
    const Editor alarmOutputs = [](MacroParameterModel& m) { actionFixed(m, {"1", "2", "3", "4"}, false); };
    const Editor onOff = [](MacroParameterModel& m) { actionFixed(m, {"On", "Off"}, true); };
    const Editor mapColors = [](MacroParameterModel& m) {
        actionFixed(m, {"IdleColor", "Highlight1Color", "Highlight2Color", "Highlight3Color"}, true);
    };
    // Editors used under several keys are made once and copied into the table; the copies behave
    // alike because they call the same member on the same object.
    const Editor macros = bind(&ActionParameterConfigurator::macroParameters);
    const Editor digitalOutputs = bind(&ActionParameterConfigurator::digitalOutputParameters);
    const Editor streams = bind(&ActionParameterConfigurator::streamParameters);

    // The two microphone entries take onvifCameraParameters without bind, which works only because
    // it is a static member: it uses neither the ids nor the sources.
    editors = {
        {"PlaySound", bind(&ActionParameterConfigurator::soundParameters)},
        {"SwitchMultiLayout", bind(&ActionParameterConfigurator::multiLayoutParameters)},
        {"SwitchLayout", bind(&ActionParameterConfigurator::layoutParameters)},
        {"SelectMonitor", bind(&ActionParameterConfigurator::monitorParameters)},
        {"SendGenericEvent", none},
        {"SendDeviceCommand", none},
        {"EnableVCA", booleans},
        {"EnableDorsk", booleans},
        {"SwitchProfile", bind(&ActionParameterConfigurator::profileParameters)},
        {"TriggerSignal",
         [](MacroParameterModel& m) {
             actionFixed(m, {"RegionClick", "DeviceSelected", "DeviceDeselected", "UserLoggedIn", "OperatorEvent"},
                         true);
         }},
        {"Wait", none},
        {"SelectCameraSequence", bind(&ActionParameterConfigurator::cameraSequenceParameters)},
        {"TriggerAlarmOutput", digitalOutputs},
        {"ResetAlarmOutput", digitalOutputs},
        {"AlarmOutputOn", alarmOutputs},
        {"AlarmOutputOff", alarmOutputs},
        {"DayNightMode",
         [](MacroParameterModel& m) {
             actionFixed(m, {"Day", "Night"}, true);
         }},
        {"StartTour",
         [](MacroParameterModel& m) {
             actionFixed(m, {"1", "2", "3", "4", "5", "6"}, false);
         }},
        {"AuxOn", none},
        {"AuxOff", none},
        {"Wiper", onOff},
        {"Infrared", onOff},
        {"PluginFunction", none},
        {"SelectDevice", bind(&ActionParameterConfigurator::deviceParameters)},
        {"GoToPreset", bind(&ActionParameterConfigurator::presetParameters)},
        {"SetProfileSetting",
         [](MacroParameterModel& m) {
             for (const char* name : kActionProfileSettings) {
                 actionChoice(m, name, {}, true);
             }
         }},
        {"MacroTerminate", macros},
        {"MacroSetActive", macros},
        {"MacroSetInactive", macros},
        {"MacroExecute", macros},
        {"SelectOsdStyle", bind(&ActionParameterConfigurator::osdStyleParameters)},
        {"SelectPanel", bind(&ActionParameterConfigurator::panelParameters)},
        {"SelectMapImage", bind(&ActionParameterConfigurator::mapImageParameters)},
        {"SelectMapItem", bind(&ActionParameterConfigurator::mapItemParameters)},
        {"MapItemChangeColor", mapColors},
        {"MapItemBlink", mapColors},
        {"MapItemBlinkDuration", none},
        {"SetOSDText1", none},
        {"SetOSDText2", none},
        {"SelectDeviceFromPanel", bind(&ActionParameterConfigurator::cameraActionParameters)},
        {"SetText", none},
        {"Bandwidth", streams},
        {"Framerate", streams},
        {"Resolution", streams},
        {"GOV", streams},
        {"Bitrate", streams},
        {"StartMicrophoneConversation", &ActionParameterConfigurator::onvifCameraParameters},
        {"StopMicrophoneConversation", &ActionParameterConfigurator::onvifCameraParameters},
        {"TagVideoStart", none},
        {"EnablePrivacyMask",
         [](MacroParameterModel& m) {
             // A blank entry comes first, so that no mask at all can be chosen. The masks follow
             // with their number as value: "Privacy mask 7" carries "7".
             actionChoice(m, "", "");
             for (int n = 1; n <= 64; ++n) {
                 actionChoice(m, "Privacy mask " + std::to_string(n), std::to_string(n));
             }
         }},
        {"SetOSM1", none},
        {"SetOSM2", none},
        {"SetOSM3", none},
        {"SetOSM4", none},
        {"SelectOSMStyle", bind(&ActionParameterConfigurator::osmStyleParameters)},
    };
}

// Defaulted here, where TActionList is a complete type, as the unique_ptr holding the catalogue
// needs in order to delete it.
ActionParameterConfigurator::~ActionParameterConfigurator() = default;

// Refills the model for one action key. The row ends up visible when the key has an editor, even
// if that editor found nothing to offer, and hidden when it has none.
void ActionParameterConfigurator::configure(const std::string& key, MacroParameterModel& model)
{
    // Cleared before the lookup, so an unknown key does not keep the entries of the previous
    // action. The selection goes too, since an old index could point at a different entry or past
    // the end of the new list; a caller that wants one selected must set it afterwards.
    model.items.clear();
    model.current = -1;
    const auto editor = editors.find(key);
    if (editor != editors.end() && editor->second) {
        editor->second(model);
        model.setVisible(true);
    } else {
        model.setVisible(false);
    }
}

void ActionParameterConfigurator::soundParameters(MacroParameterModel& model)
{
    if (!sources || !sources->sounds) {
        return;
    }
    for (const std::string& name : sources->sounds->names().lines) {
        actionChoice(model, name);
    }
}

void ActionParameterConfigurator::multiLayoutParameters(MacroParameterModel& model)
{
    if (!sources || !sources->multiLayouts) {
        return;
    }
    // The names are copied so that sorting leaves the order of the shared list untouched.
    std::vector<std::string> names;
    for (const MultiLayout& multiLayout : sources->multiLayouts->multiLayouts) {
        names.push_back(multiLayout.name);
    }
    // Ignores case, so "alpha" comes before "Beta"; names that differ only in case keep the order
    // of the source list.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return kova::lowerCase(a) < kova::lowerCase(b);
    });
    // Added outside the sort so that it stays at the top whatever the names are.
    actionChoice(model, "Original Multi-Layout", {}, true);
    for (const std::string& name : names) {
        actionChoice(model, name);
    }
}

// Offers three groups in a fixed order: the original layout, then addedLayouts in their own order
// and marked translatable, then the operator's layouts sorted without regard to case. Either list
// may be absent, and null pointers within them are skipped.
void ActionParameterConfigurator::layoutParameters(MacroParameterModel& model)
{
    if (!sources) {
        return;
    }
    actionChoice(model, "Original Layout", {}, true);
    if (sources->addedLayouts) {
        for (const TLayout* layout : *sources->addedLayouts) {
            if (layout) {
                actionChoice(model, layout->sectionName, {}, true);
            }
        }
    }
    if (sources->layouts) {
        std::vector<std::string> names;
        for (const TLayout* layout : *sources->layouts) {
            if (layout) {
                names.push_back(layout->sectionName);
            }
        }
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return kova::lowerCase(a) < kova::lowerCase(b);
        });
        for (const std::string& name : names) {
            actionChoice(model, name);
        }
    }
}

void ActionParameterConfigurator::monitorParameters(MacroParameterModel& model)
{
    if (!sources || !sources->monitors) {
        return;
    }
    const MacroMonitorList& monitors = *sources->monitors;
    for (int i = 0; i < monitors.monitorCount(); ++i) {
        // The text joins name and address for the reader, while the value holds the identifier,
        // which is what tells two monitors with the same text apart.
        actionChoice(model, monitors.monitorName(i) + " " + monitors.monitorAddress(i), monitors.monitorIdentifier(i));
    }
}

// Takes the names from the first source that applies: an explicit profile list, else the server
// named by serverId, else, when serverId is 0, the names gathered over all servers. An unknown
// server returns before actionProfileChoices(), so not even "Original Profile" is offered then.
void ActionParameterConfigurator::profileParameters(MacroParameterModel& model)
{
    if (!sources) {
        return;
    }
    kova::StringList names;
    if (sources->profiles) {
        // Held only while the names are copied into the local list; the model is filled after the
        // lock is released.
        kova::TReadLocker reader(*sources->profiles->lock);
        sources->profiles->getNames(names);
    } else if (serverId != 0) {
        if (!sources->servers) {
            return;
        }
        // The server list's lock is taken before the lock of the server's profiles, and it stays
        // held while the server pointer is in use. Keep this order: code that takes the same two
        // locks the other way round could deadlock with it.
        kova::TReadLocker reader(*sources->servers->lock);
        TKovaServer* server = sources->servers->FindById(serverId);
        if (!server) {
            return;
        }
        kova::TReadLocker profileReader(*ListsOf(*server).profiles->lock);
        ListsOf(*server).profiles->getNames(names);
    } else if (sources->servers) {
        sources->servers->GetProfileNames(names);
    }
    actionProfileChoices(model, names);
}

void ActionParameterConfigurator::cameraSequenceParameters(MacroParameterModel& model)
{
    if (!sources || !sources->cameraSequences) {
        return;
    }
    for (const DeviceGroupRecord& sequence : *sources->cameraSequences) {
        actionChoice(model, sequence.name);
    }
}

// Offers the outputs of one I/O module. deviceId is looked up among the server's I/O devices here,
// not among the merged devices as for presets and streams. A module of type "Wago" gets no
// choices.
void ActionParameterConfigurator::digitalOutputParameters(MacroParameterModel& model)
{
    if (!sources || !sources->servers) {
        return;
    }
    // Stays held to the end of the function, because the server and module pointers reach into
    // data found under it.
    kova::TReadLocker reader(*sources->servers->lock);
    TKovaServer* server = sources->servers->FindById(serverId);
    if (!server) {
        return;
    }
    const vms_common::kova_core::AdamIOSettings* module = ListsOf(*server).ioDevices->findById(deviceId);
    if (!module || module->getDeviceType() == "Wago") {
        return;
    }
    // Numbering starts at 0: a module with 4 outputs gives "DO 0" to "DO 3", unlike the alarm
    // outputs, which are offered as 1 to 4.
    for (int n = 0; n < module->outputCount(); ++n) {
        actionChoice(model, "DO " + std::to_string(n));
    }
}

void ActionParameterConfigurator::deviceParameters(MacroParameterModel& model)
{
    if (!sources || !sources->servers || !sources->servers->MergedDevices()) {
        return;
    }
    const auto& devices = *sources->servers->MergedDevices();
    for (int i = 0; i < devices.count(); ++i) {
        // Only the display name is stored, without server or device id, so two devices with equal
        // names give two entries that look the same.
        actionChoice(model, devices.get(i)->getDisplayName());
    }
}

void ActionParameterConfigurator::presetParameters(MacroParameterModel& model)
{
    if (!sources || !sources->servers || !sources->servers->MergedDevices()) {
        return;
    }
    // The lookup takes the server and the device id together, so both must be set for the presets
    // to be found.
    const vms_common::kova_core::TDeviceSettings* device = sources->servers->MergedDevices()->find(serverId, deviceId);
    if (!device) {
        return;
    }
    for (const std::string& preset : device->getDomePresetList().lines) {
        actionChoice(model, preset);
    }
}

void ActionParameterConfigurator::macroParameters(MacroParameterModel& model)
{
    if (!sources) {
        return;
    }
    // A macro list that is present wins even when it is empty; the records are used only when
    // there is no such list.
    if (sources->macros) {
        for (const vms_common::kova_core::TMacro* macro : *sources->macros) {
            if (macro) {
                actionChoice(model, macro->name);
            }
        }
    } else if (sources->macroRecords) {
        for (const MacroModel& macro : *sources->macroRecords) {
            actionChoice(model, macro.name);
        }
    }
}

void ActionParameterConfigurator::osdStyleParameters(MacroParameterModel& model)
{
    if (!sources || !sources->osdStyles) {
        return;
    }
    for (const auto& style : sources->osdStyles->items) {
        actionChoice(model, style.name);
    }
}

void ActionParameterConfigurator::osmStyleParameters(MacroParameterModel& model)
{
    if (!sources || !sources->osmStyles) {
        return;
    }
    for (const OSMModel& style : sources->osmStyles->items) {
        actionChoice(model, style.name);
    }
}

// Lists the panels of the layout called layoutName. The name is searched in sources->layouts only,
// so a layout offered from addedLayouts is not looked up here.
void ActionParameterConfigurator::panelParameters(MacroParameterModel& model)
{
    if (!sources || !sources->layouts || layoutName.empty()) {
        return;
    }
    TLayout* layout = sources->layouts->findByName(layoutName);
    if (!layout) {
        return;
    }
    for (const std::string& name : layout->getPanelNames().lines) {
        actionChoice(model, name);
    }
}

// Finds the map panel called panelName in the layout called layoutName, or returns null. The panel
// still belongs to its layout, so the pointer must not be deleted or kept beyond it.
TfoViewerPanelMap* ActionParameterConfigurator::mapPanel() const
{
    if (!sources || !sources->layouts || layoutName.empty() || panelName.empty()) {
        return nullptr;
    }
    TLayout* layout = sources->layouts->findByName(layoutName);
    if (!layout) {
        return nullptr;
    }
    // Panels may not have been read yet, and the search below would then find none. Loading them
    // changes the shared layout, although this method is const.
    if (!layout->panelsLoaded) {
        layout->loadPanelsFromIni(true);
    }
    for (TfoViewerPanel* panel : layout->panels) {
        // A panel with the right name that is not a map does not end the search; a later one of
        // the same name may still match.
        if (panel && panel->name == panelName) {
            if (auto* map = dynamic_cast<TfoViewerPanelMap*>(panel)) {
                return map;
            }
        }
    }
    return nullptr;
}

void ActionParameterConfigurator::mapImageParameters(MacroParameterModel& model)
{
    const TfoViewerPanelMap* map = mapPanel();
    // The map panel's tag text serves as the uid of the parent whose children are offered; without
    // a map panel an empty uid is passed on.
    configObjectParameters(model, 10, map ? map->getTagText() : QString());
}

// Goes one level below mapImageParameters(): the parent is the image whose uid is in mapImageUid,
// so that has to be set to the chosen image first.
void ActionParameterConfigurator::mapItemParameters(MacroParameterModel& model)
{
    configObjectParameters(model, 11, QString::fromStdString(mapImageUid));
}

// Offers the children that the controller registered for this kind has under parentUid. The name
// is shown and the uid is the value, so a choice still identifies its object when names repeat.
// Without a registered controller the list stays empty.
void ActionParameterConfigurator::configObjectParameters(MacroParameterModel& model, int kind, const QString& parentUid)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kind);
    if (!controller) {
        return;
    }
    for (const QModelIndex& index : controller->childIndexes(parentUid, false)) {
        actionChoice(model, controller->data(index, "Name", false).toString().toUtf8().toStdString(),
                     controller->data(index, "Uid", false).toString().toUtf8().toStdString());
    }
}

void ActionParameterConfigurator::cameraActionParameters(MacroParameterModel& model)
{
    // The catalogue is kept between calls, so it is pointed at the current device before its
    // actions are read. Those not marked available are left out.
    actionCatalogue->setSource(1, "Camera", deviceId);
    for (const vms_common::kova_core::TAction* action : actionCatalogue->actions) {
        if (action && action->available) {
            actionChoice(model, action->text, {}, true);
        }
    }
}

// Offers the device's streams by number, counted from 1. The setting to apply to the chosen stream
// comes from streamSettingParameters().
void ActionParameterConfigurator::streamParameters(MacroParameterModel& model)
{
    if (!sources || !sources->servers || !sources->servers->MergedDevices()) {
        return;
    }
    const vms_common::kova_core::TDeviceSettings* device = sources->servers->MergedDevices()->find(serverId, deviceId);
    if (!device) {
        return;
    }
    const int count = device->StreamCount->getValue();
    for (int n = 1; n <= count; ++n) {
        // Only the text is translated; the value stays "Stream 2" in every language, so a stored
        // macro does not depend on the language it was made in.
        actionChoice(model, QCoreApplication::translate("Signal", "Stream %1").arg(n).toUtf8().toStdString(),
                     "Stream " + std::to_string(n));
    }
}

// Offers the values one stream can take for an action. It is not in the editor table, so it resets
// the model itself and leaves the row's visibility alone. streamIndex counts from 0, so the stream
// shown as number 3 has index 2.
void ActionParameterConfigurator::streamSettingParameters(const std::string& actionType, int streamIndex,
                                                          MacroParameterModel& model)
{
    model.items.clear();
    model.current = -1;
    if (!sources || !sources->servers || !sources->servers->MergedDevices()) {
        return;
    }
    const vms_common::kova_core::TDeviceSettings* device = sources->servers->MergedDevices()->find(serverId, deviceId);
    if (!device || streamIndex < 0 || streamIndex >= device->StreamCount->getValue()) {
        return;
    }
    // Only "Resolution" and "Framerate" have lists to choose from. For any other type this stays
    // empty, and the size check below returns with no entries.
    std::vector<kova::StringList> lists;
    if (actionType == "Resolution") {
        lists = device->resolutionLists();
    } else if (actionType == "Framerate") {
        lists = device->framerateLists();
    }
    // Needed besides the check against StreamCount, because the device may supply fewer lists than
    // it has streams: with 3 streams and 2 lists, index 2 passes the first check and is stopped
    // here.
    if (size_t(streamIndex) >= lists.size()) {
        return;
    }
    for (const std::string& entry : lists[size_t(streamIndex)].lines) {
        actionChoice(model, entry);
    }
}

// Offers the ONVIF audio devices held by the data service, shown as name and host with the
// record's id as value. The service lives only for this call, so the entries copy their strings
// and keep no reference to its rows.
void ActionParameterConfigurator::onvifCameraParameters(MacroParameterModel& model)
{
    DataService service("onvifaudio");
    service.reload({}, {}, [](int, const std::string&) {});
    const auto* records = dynamic_cast<const vms_common::repositories::IDataModel*>(service.model());
    if (!records) {
        return;
    }
    records->forEach(std::function<bool(const vms_common::data_dict::resources::Object&)>(
        [&model](const vms_common::data_dict::resources::Object& row) {
            // Rows of another type are passed over.
            if (const auto* device = dynamic_cast<const vms_common::data_dict::resources::OnvifAudioDevice*>(&row)) {
                actionChoice(model, device->name + " : " + device->host, device->id);
            }
            return false;  // every device is offered
        }));
}
