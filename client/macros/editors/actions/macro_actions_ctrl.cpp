#include "client/macros/editors/actions/macro_actions_ctrl.h"

#include "client/admin/system/alarm_sounds.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"

#include <QLayout>
#include <QWidget>
#include <utility>

MacroActionsCtrl::MacroActionsCtrl(int type, MacroPluginCtrl& plugins)
    : model(std::make_unique<MacroActionsModel>()), listView(std::make_unique<MacroActionsListView>()), macroType(type),
      parameterConfigurator(std::make_unique<ActionParameterConfigurator>()),
      soundFiles(std::make_unique<SoundFileList>()), pluginCtrl(&plugins)
{
    model->addView(listView.get());
    listView->addClicked = [this] { addAction(); };
    listView->itemClicked = [this] { selectAction(); };
    listView->deleteClicked = [this] { deleteAction(); };
    listView->copyClicked = [this] { copyAction(); };
    listView->moved = [this](int from, int to) { moveAction(from, to); };
}

MacroActionsCtrl::~MacroActionsCtrl()
{
    model->removeView(listView.get());
    rows.clear();
}

void MacroActionsCtrl::createRow(const MacroActionModel& action)
{
    auto row = std::make_unique<MacroActionCtrl>(macroType, *pluginCtrl);
    row->onMapPanelAction = [this](ryx::MapPanelAction changed) { mapPanelActionChanged(changed); };
    row->listView = listView.get();
    row->defaultServerId = defaultServerId;
    row->loadDevices(context != nullptr ? context->servers : nullptr);
    row->parameterConfigurator = parameterConfigurator.get();
    row->soundFiles = soundFiles.get();
    updateContext(action);
    row->init(action);
    rows.push_back(std::move(row));
}

void MacroActionsCtrl::setModel(const MacroActionsModel& actions)
{
    model->items = actions.items;
    model->selectedIndex = actions.selectedIndex;
    soundFiles->load();
    if (context != nullptr) {
        context->sounds = soundFiles.get();
    }
    resetLayoutContext();
    parameterConfigurator->sources = context;
    parameterConfigurator->serverId = defaultServerId;
    // Every action gets a fresh id, so ids stored twice (or as 0) are told apart from here on.
    for (size_t i = 0; i < model->items.size(); ++i) {
        model->items[i].id = model->nextId();
        createRow(model->items[i]);
    }
    if (!model->items.empty()) {
        model->selectedIndex = 0;
    }
    model->notifyViews();
}

void MacroActionsCtrl::writeBack()
{
    for (size_t i = 0; i < rows.size() && i < model->items.size(); ++i) {
        rows[i]->getModel(model->items[i]);
    }
}

void MacroActionsCtrl::getModel(MacroActionsModel& actions)
{
    for (size_t i = 0; i < rows.size() && i < model->items.size(); ++i) {
        rows[i]->release(model->items[i]);
    }
    actions.items = model->items;
    actions.selectedIndex = model->selectedIndex;
}

void MacroActionsCtrl::clear()
{
    rows.clear();
}

void MacroActionsCtrl::refreshActions()
{
    // A row's colour dialog may clear the list meanwhile: the rows are counted again after each one.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->refresh();
    }
}

void MacroActionsCtrl::addAction()
{
    MacroActionModel action;
    action.id = model->nextId();
    model->items.push_back(action);
    createRow(model->items.back());
    model->select(model->items.back());
}

void MacroActionsCtrl::selectAction()
{
    model->selectedIndex = listView->currentRow();
    model->notifyViews();
}

void MacroActionsCtrl::deleteAction()
{
    const int index = model->selectedIndex;
    if (index < 0 || size_t(index) >= model->items.size() || size_t(index) >= rows.size()) {
        return;
    }
    model->remove(model->items[size_t(index)]);
    model->notifyViews();
    rows.erase(rows.begin() + index);
    if (!rows.empty()) {
        model->selectedIndex = size_t(index) < rows.size() ? index : index - 1;
        model->notifyViews();
    }
}

void MacroActionsCtrl::copyAction()
{
    const int index = model->selectedIndex;
    if (index < 0 || size_t(index) >= model->items.size() || size_t(index) >= rows.size()) {
        return;
    }
    rows[size_t(index)]->getModel(model->items[size_t(index)]);
    MacroActionModel copy = model->items[size_t(index)];
    copy.id = model->nextId();
    model->items.push_back(copy);
    createRow(model->items.back());
    model->select(model->items.back());
}

void MacroActionsCtrl::moveAction(int from, int to)
{
    if (from < 0 || to < 0 || size_t(from) >= rows.size() || size_t(to) >= rows.size() ||
        size_t(to) >= model->items.size()) {
        return;
    }
    writeBack();
    std::unique_ptr<MacroActionCtrl> moved = std::move(rows[size_t(from)]);
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, std::move(moved));
    resetLayoutContext();
    model->notifyViews();
}

void MacroActionsCtrl::resetLayoutContext()
{
    mapPanelActionChanged(ryx::MapPanelAction::switchLayout);
}

void MacroActionsCtrl::mapPanelActionChanged(ryx::MapPanelAction action)
{
    ActionParameterConfigurator& c = *parameterConfigurator;
    switch (action) {
    case ryx::MapPanelAction::switchLayout:
        c.layoutName.clear();
        [[fallthrough]];
    case ryx::MapPanelAction::selectPanel:
        c.panelName.clear();
        [[fallthrough]];
    case ryx::MapPanelAction::selectMapImage:
        c.mapImageUid = "-";
        [[fallthrough]];
    case ryx::MapPanelAction::selectMapItem:
        c.mapItemUid = "-";
        break;
    default:
        return;
    }
    rescanContext();
}

void MacroActionsCtrl::rescanContext()
{
    for (const auto& row : rows) {
        MacroActionModel action;
        row->getModel(action);
        updateContext(action);
        row->markInitialised();
    }
}

void MacroActionsCtrl::updateContext(const MacroActionModel& action)
{
    ActionParameterConfigurator& c = *parameterConfigurator;
    if (action.name == "SwitchLayout") {
        c.layoutName = action.textFor("value");
    } else if (action.name == "SelectPanel") {
        c.panelName = action.textFor("value");
    } else if (action.name == "SelectMapImage") {
        c.mapImageUid = action.textFor("value");
    } else if (action.name == "SelectMapItem") {
        c.mapItemUid = action.textFor("value");
    }
}

void MacroActionsCtrl::attachTo(QWidget* container)
{
    if (container == nullptr || container->layout() == nullptr) {
        return;
    }
    if (listView->parentWidget() != container) {
        container->layout()->addWidget(listView.get());
    }
}
