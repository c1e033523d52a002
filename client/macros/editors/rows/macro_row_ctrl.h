// What the controllers of an action row and a signal row of the macro editor share: the row's model wrapper,
// form and plug-in window, its item in the editor's list, the plug-in list request and the choice of the
// row's plug-in, the copy of the edited record, and the teardown that leaves a form still delivering a
// signal deaf to the controller; and what both rows write into their record the same way: its texts, the
// reset of a new source type, the chosen location, device and plug-in, and where the parameter
// configurator points.
//
// A row controller derives from it with its wrapper, record, form, list and configurator types
// (MacroActionCtrl, MacroSignalCtrl) and keeps its own handlers: what each choice of the operator writes
// into the record.
//
//   class MacroSignalCtrl : public MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel,
//                                               &MacroSignalModelWrapper::signal, MacroSignalView,
//                                               MacroSignalsListView, SignalParameterConfigurator> { ... };
//
// The members are defined in macro_row_ctrl_impl.h and instantiated by each controller's .cpp. UI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MacroDeviceModel;
class MacroPluginCtrl;
class QCustomDragListWidgetItem;
class TfoPluginMacroWindow;
struct MacroDevice;
struct ModelHandler;

namespace reflect {
class PluginSetting;
}
namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TKovaServerList;
}

// The type a camera-list entry shows, by the brand of the device: "IO", "None" or "Camera".
std::string macroRowDeviceType(int brand);
// Whether the text holds nothing but the digits 0 to 9.
bool macroRowDigitsOnly(const std::string& text);
// A camera of the merged device list as a row offers it (server, id, name, location, type).
MacroDevice macroRowCamera(const vms_common::kova_core::TDeviceSettings& device);
// The I/O modules of all servers (type "IO") replace the model's devices; none current. Takes the modules'
// lock.
void macroRowLoadModules(vms_common::kova_core_client::TKovaServerList& servers, MacroDeviceModel& modules);
// Whether the I/O module deviceId of server is a Wago module, whose inputs and outputs a macro names by
// "DI n" and "DO n". Takes the modules' lock.
bool macroRowWagoModule(vms_common::kova_core_client::TKovaServerList* servers, uint64_t server, int32_t deviceId);

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
class MacroRowCtrl {
public:
    MacroRowCtrl(const MacroRowCtrl&) = delete;
    MacroRowCtrl& operator=(const MacroRowCtrl&) = delete;

    void getModel(Record& record) const;

    const Wrapper& wrapper() const { return *model; }
    Wrapper& wrapper() { return *model; }
    View& rowView() const { return *view; }
    TfoPluginMacroWindow& pluginSettingsWindow() const { return *pluginWindow; }
    QCustomDragListWidgetItem* item() const { return listItem; }
    bool isInitialised() const { return initialised; }

    // Set by the list controller before init; not owned.
    ListView* listView = nullptr;
    Configurator* parameterConfigurator = nullptr;

protected:
    // macroType: 1 server macro, 2 viewer macro. The row is not in any list yet.
    explicit MacroRowCtrl(int macroType);
    // Takes the row out of the list before its form goes; the form is deleted once control is back in the
    // event loop. The derived controller has let go of the form's callbacks first (releaseRowCallbacks).
    ~MacroRowCtrl();

    Record& record() { return (*model).*RecordField; }
    const Record& record() const { return (*model).*RecordField; }
    // Name, parameters, source type and id.
    static void copyRecord(const Record& from, Record& to);
    std::string text(const std::string& name) const { return record().textFor(name); }
    void setText(const std::string& name, const std::string& value, const std::string& type = "string")
    {
        record().setParameter(name, value, type);
    }
    void appendParameter(const std::string& name, const std::string& value)
    {
        record().parameters.emplace_back(name, value, "string");
    }
    // The record's "serverid" and "deviceid" as numbers; 0 where the text is not a whole number.
    uint64_t recordServer() const;
    int32_t recordDevice() const;
    // The configurator's server and device; nothing without a configurator.
    void pointConfigurator(uint64_t server, int32_t deviceId);
    // The form gets the server list and configurator and shows only its source types, hidden until it is
    // in the list; the configurator points at the record's server and device.
    void resetForm();
    // A code other than the record's empties its name and parameters and the parameter choices, and
    // points the configurator nowhere; the plug-in source (pluginCode) asks for the plug-ins of that kind
    // and takes the first, any other takes the default parameters. Then the code is the record's. Returns
    // whether a source other than the plug-ins was newly chosen.
    bool changeSourceType(int code, int pluginCode, MacroPluginCtrl* plugins, const char* kind);
    // The location the form shows: the record's and the devices' filter.
    void storeLocation(MacroDeviceModel& devices);
    // The entry of the devices the form's device list has current, or null.
    const MacroDevice* chosenDevice(const MacroDeviceModel& devices) const;
    void storeDevice(const std::string& server, int32_t deviceId, const std::string& type);
    // "plugin.<the form's plug-in>.<entry>"
    std::string pluginEntryName(const std::string& entry) const;
    // A newly chosen plug-in: the views learn it, then the record names the entry they show (shownEntry,
    // read after they learnt it), without parameters.
    void choosePlugin(const std::function<std::string()>& shownEntry);
    // Each setting of the chosen plug-in entry takes the value of the record's parameter of its name,
    // as stored turns it.
    void copyParametersToSettings(const std::function<std::string(const std::string&)>& stored);
    // The plug-in window shows the form's plug-in; false when the plug-in list has none of that index.
    bool pointPluginWindow();
    // The window shows the chosen plug-in's entry of that name; false, and the entry left as it was, when it
    // has none.
    bool choosePluginEntry(const std::string& name);
    // The chosen plug-in entry's settings with their defaults appended to the record's parameters.
    void appendPluginDefaults();
    // The accepted plug-in window's values appended to the record's parameters (up to count).
    void appendPluginWindow(size_t count);
    void notify();
    // The row's stripe by its place in the list; before the form is reset.
    void styleRow();
    // The form as the list's new last row.
    void addToList();
    // Cancels the plug-in list request, hides the form and takes it off its parent.
    void takeOffScreen();
    // The form's callbacks that every row has are let go (the derived controller lets go of its own).
    void releaseRowCallbacks();

    // A new request for the plug-ins of that kind ("actions", "signals"); the previous one is let go, not
    // cancelled: its completion may still run. Nothing without a plug-in controller.
    void requestPlugins(MacroPluginCtrl* plugins, const char* kind, std::function<void()> completion);
    void cancelPlugins();
    void selectFirstPlugin();
    // The plug-in whose name N makes "plugin." + N + "." the start of the record's name, the longest such N,
    // so that "plugin.Gate2.Opened" is never taken for Gate; none matches: no plug-in is chosen.
    void selectPluginOfName();
    // The chosen plug-in entry's settings, or null when the indexes name none.
    std::vector<reflect::PluginSetting>* chosenPluginSettings() const;
    // Runs the plug-in window; false when it was not accepted or the row was deleted meanwhile (its list was
    // cleared in the window's nested loop). The window's passwords are wiped when the row is still there.
    bool runPluginWindow();
    // Hands each shown row of the accepted plug-in window's table that has an editor (up to count rows) to
    // add as (editor's object name, its text).
    void readPluginWindow(size_t count, const std::function<void(const std::string&, const std::string&)>& add) const;

    std::unique_ptr<Wrapper> model;
    std::unique_ptr<View> view;
    std::unique_ptr<TfoPluginMacroWindow> pluginWindow;
    QCustomDragListWidgetItem* listItem;
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;
    int macroType;
    std::shared_ptr<ModelHandler> pluginHandler;
    int32_t pluginIndex = 0;
    int32_t pluginEntryIndex = 0;
    bool initialised = false;
    // Expires when the row is destroyed: a handler that ran a modal dialog looks at it before going on.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
