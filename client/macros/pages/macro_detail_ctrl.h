// Runs the "Macro Rules" dialog for one macro at a time: the server and viewer macro pages hand it a macro,
// run it and, on OK, take the edited macro back. It ties the dialog to the signal and action list
// controllers and runs the duplicate-name test while the operator types.
//
//   MacroDetailCtrl detail(MacroTypeServer, std::move(pluginApi));
//   detail.context = &sources;                       // not owned
//   detail.nameExists = [&](const std::string& n) { return page.macroNameExists(n); };
//   detail.serverId = id;
//   detail.edit(macro);
//   if (detail.exec()) { detail.takeMacro(macro); }
//   detail.clear();                                  // after every edit
//
// A remote name test (viewer macros) is asked with checkNameRemotely; its answers come back in the order
// asked through setNameExists, each for the name it was asked for: an answer for a name the operator has
// typed over since is ignored, and OK waits while the shown name is being asked. UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class MacroActionsCtrl;
class MacroDetailView;
class MacroPluginCtrl;
class MacroSignalsCtrl;
struct MacroEditorSources;

namespace kova {
class IPluginApi;
}

class MacroDetailCtrl {
public:
    // The plug-in API serves the plug-in lists of the rows for the controller's life.
    MacroDetailCtrl(TMacroType type, std::unique_ptr<kova::IPluginApi> pluginApi);
    ~MacroDetailCtrl();
    MacroDetailCtrl(const MacroDetailCtrl&) = delete;
    MacroDetailCtrl& operator=(const MacroDetailCtrl&) = delete;

    void edit(const MacroModel& macro);
    // Modal; true when the operator left the dialog with OK.
    bool exec();
    // After exec returned true.
    void takeMacro(MacroModel& out);
    void clear();
    // The answer to the oldest name asked remotely that is still unanswered.
    void setNameExists(bool exists);
    void onNameChanged();
    void onOkClicked();

    MacroDetailView& view() const { return *dialog; }
    MacroSignalsCtrl& signalList() const { return *signalsCtrl; }
    MacroActionsCtrl& actionList() const { return *actionsCtrl; }
    const MacroModel& macroCopy() const { return macro; }

    bool withUserButtonSignal = false;
    bool withMapPolygonSignal = false;
    bool withGenericEventSignal = false;
    std::string presetSignalValue;
    uint64_t serverId = 0;
    // True when another macro of the page has the name (ignoring case).
    std::function<bool(const std::string&)> nameExists;
    // Asks the user server; the answer comes through setNameExists.
    std::function<void(const std::string&)> checkNameRemotely;
    // The chain through which the macro's "MacroExecute" actions come back to it (empty: none), over the
    // page's macros; after OK the operator is told of such a chain, in which the macro runs only once.
    std::function<std::vector<std::string>(const MacroModel&)> executionLoop;
    MacroEditorSources* context = nullptr;  // Not owned.

private:
    void askRemotely(const std::string& name);

    MacroModel macro;
    // Destroyed after the list controllers below, whose lists it shows as children.
    std::unique_ptr<MacroDetailView> dialog;
    std::unique_ptr<MacroPluginCtrl> pluginCtrl;
    std::unique_ptr<MacroSignalsCtrl> signalsCtrl;
    std::unique_ptr<MacroActionsCtrl> actionsCtrl;
    TMacroType macroType;
    // Names asked remotely and not answered yet, oldest first.
    std::deque<std::string> askedNames;
};
