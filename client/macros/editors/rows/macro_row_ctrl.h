// What the controllers of an action row and a signal row of the macro editor share: the row's model wrapper,
// form and plug-in window, its item in the editor's list, the plug-in list request and the choice of the
// row's plug-in, the copy of the edited record, and the teardown that leaves a form still delivering a
// signal deaf to the controller.
//
// A row controller derives from it with its wrapper, record, form and list types (MacroActionCtrl,
// MacroSignalCtrl) and keeps its own handlers: what each choice of the operator writes into the record.
//
//   class MacroSignalCtrl : public MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel,
//                                               &MacroSignalModelWrapper::signal, MacroSignalView,
//                                               MacroSignalsListView> { ... };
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

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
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
