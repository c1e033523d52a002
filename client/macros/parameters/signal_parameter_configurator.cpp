/*
 * Builds a table from signal type to editor once, in the constructor, and lets configure look a
 * type up there and run its editor on a freshly emptied model. Editors append choices, set the
 * value type or do nothing; the list editors read the ids and pointers of the configurator when
 * they run, not when they are bound. Digital inputs and fuel pumps are found through serverList,
 * the other lists through context. An editor that cannot reach its source returns early, which
 * leaves a visible model with no choices. Data that belongs to a server is read under that list's
 * read lock.
 */
#include "client/macros/parameters/signal_parameter_configurator.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/pos/pos_settings.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using vms_common::kova_core_client::TKovaServer;

void signalChoice(MacroParameterModel& model, std::string text, bool translatable, std::string value = {})
{
    model.items.push_back(ParameterData{std::move(text), std::move(value), translatable});
}

// The closure keeps the pointers, not copies of the characters, so the texts must outlive the
// editor; string literals do.
SignalParameterConfigurator::Editor signalFixed(std::vector<const char*> texts, bool translatable)
{
    return [texts = std::move(texts), translatable](MacroParameterModel& model) {
        for (const char* text : texts) {
            signalChoice(model, text, translatable);
        }
    };
}

SignalParameterConfigurator::Editor signalValueType(const char* type)
{
    return [type](MacroParameterModel& model) { model.type = type; };
}

// The layouts in name order (lower-cased, byte-wise), null entries left out; the list keeps its own order.
std::vector<TLayout*> signalLayoutsByName(const LayoutList& list)
{
    std::vector<TLayout*> sorted;
    for (TLayout* layout : list) {
        if (layout) {
            sorted.push_back(layout);
        }
    }
    // The sort is stable, so names that differ only in case, such as "Lobby" and "lobby", stay in
    // the order of the list.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TLayout* a, const TLayout* b) {
        return kova::lowerCase(a->sectionName) < kova::lowerCase(b->sectionName);
    });
    return sorted;
}

}  // namespace

SignalParameterConfigurator::SignalParameterConfigurator()
{
    // The closure holds this, so a bound editor works on the fields of the object it was built in,
    // with the values they have at the time of the call; serverId and deviceId may therefore be
    // set after construction.
    auto bind = [this](void (SignalParameterConfigurator::*member)(MacroParameterModel&)) {
        return [this, member](MacroParameterModel& model) { (this->*member)(model); };
    };
    // Does nothing on purpose: its presence in the table is what makes configure show the model,
    // while a name that is not in the table hides it.
    const Editor freeText = [](MacroParameterModel&) {};
    const Editor integer = signalValueType("integer");
    const Editor inputs = bind(&SignalParameterConfigurator::digitalInputs);
    const Editor pumps = bind(&SignalParameterConfigurator::fuelPumps);
    const Editor presets = bind(&SignalParameterConfigurator::cameraPresets);

    editors["Motion"] = integer;
    editors["VideoTagUsage"] = integer;
    editors["Speed"] = integer;
    editors["Temperature"] = signalValueType("double");
    editors["SystemEvent"] = signalFixed({"Server Started", "Storage Panic", "Storage Write Error"}, true);
    editors["Storage"] =
        signalFixed({"Storage Normal", "Storage path does not exist!", "NoRecording", "Storage Panic",
                     "Storage Write Error", "Minimum retention reached", "Minimum retention not reached"},
                    true);
    editors["SarnelDetected"] = signalFixed(
        {"brown", "orange", "yellow", "green", "cyan", "blue", "pink", "red", "white", "black", "grey"}, true);
    editors["ExportEvent"] =
        signalFixed({"Error: Export path does not exist", "Info: Export started", "Info: Export aborted",
                     "Info: Export finished succesfully", "Info: Export failed"},
                    true);
    editors["Database"] = signalFixed({"Database connected", "Database not connected"}, true);
    editors["ConnectionLost"] = signalFixed({"", "Resend"}, false);
    editors["PelmarVCA"] = [](MacroParameterModel& model) {
        signalChoice(model, "", false);
        for (const char* form : {"Line ", "Zone ", "Left Object "}) {
            for (int n = 1; n <= 8; ++n) {
                signalChoice(model, form + std::to_string(n), false);
            }
        }
    };
    editors["AlarmInputHigh"] = inputs;
    editors["AlarmInputLow"] = inputs;
    for (const char* name : {"POSNozzleOut", "POSNozzleIn", "POSFillingStarted", "POSFillingEnded"}) {
        editors[name] = pumps;
    }
    for (const char* name : {"PresetOn", "PresetOff", "PresetError"}) {
        editors[name] = presets;
    }
    editors["layoutChangedTo"] = bind(&SignalParameterConfigurator::layouts);
    editors["CounterEvent"] = bind(&SignalParameterConfigurator::counterPanels);
    editors["ProfileChanged"] = bind(&SignalParameterConfigurator::profiles);
    for (const char* name :
         {"PlavikMatch",       "GenericEvent",      "ObservisionEvent", "CamAlarmInputLow", "CamAlarmInputHigh",
          "OperatorEvent",     "TraficonEvent",     "RegionClick",      "FaceMatch",        "FaceFound",
          "LatencyStart",      "LatencyStop",       "MapPolygonClick",  "UserButtonClick",  "UserButtonDblClick",
          "LicensePlateFound", "LicensePlateMatch", "TempHigh",         "TempLow",          "Dorsk",
          "EdgeRequestStatus", "CitilogAlarm",      "CitilogMeasure",   "CitilogVehicle",   "CitilogConnection"}) {
        editors[name] = freeText;
    }
}

void SignalParameterConfigurator::configure(const std::string& name, MacroParameterModel& model)
{
    // The editors only append, so without this reset the choices of the previous signal type would
    // stay in the list and current could point at one of them.
    model.items.clear();
    model.current = -1;
    model.readOnly = false;
    const auto editor = editors.find(name);
    // An entry that holds an empty function counts as no editor; calling it would throw
    // std::bad_function_call.
    if (editor != editors.end() && editor->second) {
        editor->second(model);
        // Comes after the editor has run, so that the views notified here find the choices
        // complete.
        model.setVisible(true);
    } else {
        model.setVisible(false);
    }
}

void SignalParameterConfigurator::digitalInputs(MacroParameterModel& model)
{
    if (deviceId == macroAnyDeviceId || !serverList) {
        return;
    }
    // Held until the method returns, because the server and the module found below are used
    // through plain pointers into data reached from this list.
    kova::TReadLocker reader(*serverList->lock);
    TKovaServer* server = serverList->FindById(serverId);
    if (!server) {
        return;
    }
    const vms_common::kova_core::AdamIOSettings* module = ListsOf(*server).ioDevices->findById(deviceId);
    // A "Wago" module is treated like an unknown one: no inputs are offered, though the editor
    // stays visible.
    if (!module || module->getDeviceType() == "Wago") {
        return;
    }
    // Inputs are counted from 0, so a module with 4 inputs gives "DI 0" to "DI 3".
    for (int i = 0; i < module->inputCount(); ++i) {
        signalChoice(model, "DI " + std::to_string(i), false);
    }
}

void SignalParameterConfigurator::fuelPumps(MacroParameterModel& model)
{
    if (!serverList) {
        return;
    }
    std::vector<int> numbers;
    {
        // The server is looked up even when pumpNumbers is set: an unknown server id gives no
        // choices and the callback is not asked.
        kova::TReadLocker reader(*serverList->lock);
        vms_common::kova_core_client::TKovaServer* server = serverList->FindById(serverId);
        if (!server) {
            return;
        }
        if (!pumpNumbers) {
            vms_common::pos::TPOSSettings& pos = *ListsOf(*server).posSettings;
            // Locked and unlocked by hand, unlike the scoped lockers elsewhere here, so no return
            // may be added before unlockRead.
            pos.lockRead();
            for (const vms_common::pos::TPumpSettings* pump : pos.pumps) {
                numbers.push_back(pump->number);
            }
            pos.unlockRead();
        }
    }
    // Called outside the block above, so the callback does not run while this method holds the
    // lock of the server list.
    if (pumpNumbers) {
        numbers = pumpNumbers(serverId);
    }
    for (int pump : numbers) {
        signalChoice(model, std::to_string(pump), false);
    }
}

void SignalParameterConfigurator::cameraPresets(MacroParameterModel& model)
{
    // Presets come from the merged devices of the context's servers; setting serverList alone
    // yields none.
    if (!context || !context->servers || !context->servers->MergedDevices()) {
        return;
    }
    const vms_common::kova_core::TDeviceSettings* device = context->servers->MergedDevices()->find(serverId, deviceId);
    if (!device) {
        return;
    }
    for (const std::string& preset : device->getDomePresetList().lines) {
        signalChoice(model, preset, false);
    }
}

void SignalParameterConfigurator::layouts(MacroParameterModel& model)
{
    if (!context) {
        return;
    }
    // The added layouts come first, in their own order, and are marked translatable; the
    // operator's follow, sorted and shown as they are named. The two lists are not compared, so a
    // name found in both is offered twice.
    if (context->addedLayouts) {
        for (const TLayout* layout : *context->addedLayouts) {
            if (layout) {
                signalChoice(model, layout->sectionName, true);
            }
        }
    }
    if (context->layouts) {
        for (const TLayout* layout : signalLayoutsByName(*context->layouts)) {
            signalChoice(model, layout->sectionName, false);
        }
    }
}

void SignalParameterConfigurator::counterPanels(MacroParameterModel& model)
{
    if (!context || !context->layouts) {
        return;
    }
    for (TLayout* layout : signalLayoutsByName(*context->layouts)) {
        // Panels are loaded on demand, so opening this list can change a layout that has not been
        // shown yet; one already loaded is not read again.
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            // The cast yields null for a null entry as well as for another kind of panel, so both
            // are skipped without a separate test.
            if (dynamic_cast<TfoViewerPanelCounter*>(panel)) {
                // The stored value names the panel by its tag, which survives a rename.
                signalChoice(model, panel->name, false, panel->getTagText().toUtf8().toStdString());
            }
        }
    }
}

void SignalParameterConfigurator::profiles(MacroParameterModel& model)
{
    if (!context) {
        return;
    }
    kova::StringList names;
    // The first source that applies wins: the list given directly, else the profiles of the chosen
    // server, else, for server id 0, the names the server list gathers itself.
    if (context->profiles) {
        kova::TReadLocker reader(*context->profiles->lock);
        context->profiles->getNames(names);
    } else if (serverId != 0) {
        if (!context->servers) {
            return;
        }
        kova::TReadLocker reader(*context->servers->lock);
        TKovaServer* server = context->servers->FindById(serverId);
        if (!server) {
            return;
        }
        // Taken while the server list's lock is still held, which keeps the server in reach; the
        // order is server list first, then profile list.
        kova::TReadLocker profileReader(*ListsOf(*server).profiles->lock);
        ListsOf(*server).profiles->getNames(names);
    } else if (context->servers) {
        context->servers->GetProfileNames(names);
    }
    const std::string translatedDefault =
        QCoreApplication::translate("Settings", "Default Profile").toUtf8().toStdString();
    for (const std::string& name : names.lines) {
        // The default profile may be listed under either fixed spelling or under its name in the
        // current language. All three become the one translatable text "Default Profile", so the
        // choice does not depend on the language in which the name was stored.
        if (name == "Default Profile" || name == "DefaultProfile" || name == translatedDefault) {
            signalChoice(model, "Default Profile", true);
        } else {
            signalChoice(model, name, false);
        }
    }
    // Added last even when no names were found, but not after the early returns above for a
    // missing context, missing servers or an unknown server.
    signalChoice(model, "Original Profile", true);
}
