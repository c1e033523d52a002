// The controller of a macro's action list in the macro editor: one row controller per action, the list
// with its add, delete and copy buttons, and the layout, panel and map context that each "SwitchLayout",
// "SelectPanel", "SelectMapImage" or "SelectMapItem" row hands to the rows below it.
//
//   MacroActionsCtrl actions(MacroTypeServer, pluginCtrl);
//   actions.defaultServerId = editedServer;
//   actions.context = &sources;                   // not owned; its sound list becomes ours
//   actions.setModel(macro.actionsModel);         // the rows are built
//   ...
//   actions.getModel(macro.actionsModel);         // every row's edits, in row order
//   actions.clear();                              // before the next setModel
//
// UI thread only.
#pragma once

#include "client/macros/editors/actions/macro_action_ctrl.h"
#include "client/macros/models/macro_models.h"

#include <cstdint>
#include <memory>
#include <vector>

class ActionParameterConfigurator;
class MacroActionsListView;
class MacroPluginCtrl;
class QWidget;
class SoundFileList;
struct MacroEditorSources;

class MacroActionsCtrl {
public:
    // macroType: 1 server macro, 2 viewer macro.
    MacroActionsCtrl(int macroType, MacroPluginCtrl& plugins);
    ~MacroActionsCtrl();
    MacroActionsCtrl(const MacroActionsCtrl&) = delete;
    MacroActionsCtrl& operator=(const MacroActionsCtrl&) = delete;

    // On a controller without rows: the actions get new ids (1, 2, ...) and one row each; the first is
    // selected.
    void setModel(const MacroActionsModel& actions);
    // Every row's edited action in row order, and the selection; the rows are released from the screen.
    void getModel(MacroActionsModel& actions);
    void clear();
    void refreshActions();
    void mapPanelActionChanged(ryx::MapPanelAction action);

    // The list's handlers (its buttons and drags run them).
    void addAction();
    void selectAction();
    void deleteAction();
    void copyAction();
    void moveAction(int from, int to);

    // Puts the list into the container's layout (the dialog's action area); as MacroSignalsCtrl::attachTo.
    void attachTo(QWidget* container);
    MacroActionsListView& view() const { return *listView; }
    const MacroActionsModel& listModel() const { return *model; }
    const std::vector<std::unique_ptr<MacroActionCtrl>>& rowControllers() const { return rows; }
    ActionParameterConfigurator& configurator() const { return *parameterConfigurator; }

    uint64_t defaultServerId = 0;
    MacroEditorSources* context = nullptr;  // Not owned.

private:
    void createRow(const MacroActionModel& action);
    void resetLayoutContext();
    void rescanContext();
    void updateContext(const MacroActionModel& action);
    void writeBack();

    std::unique_ptr<MacroActionsModel> model;
    std::unique_ptr<MacroActionsListView> listView;
    std::vector<std::unique_ptr<MacroActionCtrl>> rows;
    int macroType;
    std::unique_ptr<ActionParameterConfigurator> parameterConfigurator;
    std::unique_ptr<SoundFileList> soundFiles;
    MacroPluginCtrl* pluginCtrl;
};
