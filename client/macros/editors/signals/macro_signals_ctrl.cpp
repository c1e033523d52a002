#include "client/macros/editors/signals/macro_signals_ctrl.h"

#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "client/macros/parameters/signal_parameter_configurator.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

MacroSignalsCtrl::MacroSignalsCtrl(int type, MacroPluginCtrl& plugins)
    : model(std::make_unique<MacroSignalsModel>()), view(std::make_unique<MacroSignalsListView>()), macroType(type),
      parameterConfigurator(std::make_unique<SignalParameterConfigurator>()), pluginCtrl(&plugins)
{
    view->addClicked = [this] { addSignal(); };
    view->itemClicked = [this] { selectSignal(); };
    view->deleteClicked = [this] { deleteSignal(); };
    view->copyClicked = [this] { copySignal(); };
    view->moved = [this](int from, int to) { moveSignal(from, to); };
    model->addView(view.get());
}

MacroSignalsCtrl::~MacroSignalsCtrl()
{
    clearSignalCtrls();
    model->removeView(view.get());
    parameterConfigurator.reset();
    view.reset();
    model.reset();
}

void MacroSignalsCtrl::setModel(const MacroSignalsModel& signalList)
{
    model->items = signalList.items;
    model->selectedIndex = signalList.selectedIndex;
    parameterConfigurator->context = context;
    parameterConfigurator->serverList = serverList;
    parameterConfigurator->serverId = serverId;
    // Every signal gets a fresh id, so ids stored twice are told apart from here on.
    for (MacroSignalModel& signal : model->items) {
        signal.id = model->nextId();
        addSignalCtrl(signal);
    }
    if (!model->items.empty()) {
        model->selectedIndex = 0;
    }
    model->notifyViews();
}

void MacroSignalsCtrl::addSignalCtrl(MacroSignalModel& signal)
{
    auto row = std::make_unique<MacroSignalCtrl>(macroType);
    row->listView = view.get();
    row->pluginCtrl = pluginCtrl;
    row->serverId = serverId;
    if (readAdapters) {
        row->readAdapters = readAdapters;
    }
    row->setServerList(serverList);
    row->parameterConfigurator = parameterConfigurator.get();
    row->init(signal);
    signalCtrls.push_back(std::move(row));
}

void MacroSignalsCtrl::takeModel(MacroSignalsModel& signalList)
{
    for (size_t i = 0; i < signalCtrls.size() && i < model->items.size(); ++i) {
        signalCtrls[i]->takeModel(model->items[i]);
    }
    signalList.items = model->items;
    signalList.selectedIndex = model->selectedIndex;
}

void MacroSignalsCtrl::clearSignalCtrls()
{
    // One at a time, in order: each row's destructor takes its item out of the list widget.
    for (auto& row : signalCtrls) {
        row.reset();
    }
    signalCtrls.clear();
}

void MacroSignalsCtrl::completeSignals()
{
    for (const auto& row : signalCtrls) {
        row->completeSignal();
    }
}

void MacroSignalsCtrl::appendSignal(MacroSignalModel signal)
{
    signal.id = model->nextId();
    model->items.push_back(std::move(signal));
    addSignalCtrl(model->items.back());
    model->select(model->items.back());
}

void MacroSignalsCtrl::addSignal()
{
    appendSignal(MacroSignalModel());
}

void MacroSignalsCtrl::addPresetSignal(const std::string& value, int sourceType, const std::string& name)
{
    MacroSignalModel signal;
    signal.sourceType = sourceType;
    signal.name = name;
    signal.setParameter("value", value, "string");
    appendSignal(signal);
}

void MacroSignalsCtrl::copySignal()
{
    const int index = model->selectedIndex;
    if (index < 0 || size_t(index) >= model->items.size() || size_t(index) >= signalCtrls.size()) {
        return;
    }
    signalCtrls[size_t(index)]->getModel(model->items[size_t(index)]);
    appendSignal(model->items[size_t(index)]);
}

void MacroSignalsCtrl::deleteSignal()
{
    const int index = model->selectedIndex;
    if (index < 0 || size_t(index) >= model->items.size() || size_t(index) >= signalCtrls.size()) {
        return;
    }
    model->remove(model->items[size_t(index)]);
    model->notifyViews();
    signalCtrls.erase(signalCtrls.begin() + index);
    if (!signalCtrls.empty()) {
        model->selectedIndex = size_t(index) < signalCtrls.size() ? index : index - 1;
        model->notifyViews();
    }
}

void MacroSignalsCtrl::selectSignal()
{
    model->selectedIndex = view->currentRow();
    model->notifyViews();
}

void MacroSignalsCtrl::moveSignal(int from, int to)
{
    const size_t count = std::min(signalCtrls.size(), model->items.size());
    if (from < 0 || to < 0 || size_t(from) >= count || size_t(to) >= count) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        signalCtrls[i]->getModel(model->items[i]);
    }
    MacroSignalModel signal = model->items[size_t(from)];
    model->items.erase(model->items.begin() + from);
    model->items.insert(model->items.begin() + to, std::move(signal));
    std::unique_ptr<MacroSignalCtrl> row = std::move(signalCtrls[size_t(from)]);
    signalCtrls.erase(signalCtrls.begin() + from);
    signalCtrls.insert(signalCtrls.begin() + to, std::move(row));
    model->notifyViews();
}

void MacroSignalsCtrl::attachTo(QWidget* container)
{
    if (container == nullptr || container->layout() == nullptr) {
        return;
    }
    if (view->parentWidget() != container) {
        container->layout()->addWidget(view.get());
    }
}
