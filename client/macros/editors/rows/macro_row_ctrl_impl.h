// The members of MacroRowCtrl. Only a row controller's .cpp includes this, and instantiates the template
// for itself there:
//
//   #include "client/macros/editors/rows/macro_row_ctrl_impl.h"
//   template class MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel, &MacroSignalModelWrapper::signal,
//                               MacroSignalView, MacroSignalsListView, SignalParameterConfigurator>;
#pragma once

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/rows/macro_device_ref.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_row_ctrl.h"
#include "client/macros/models/macro_row_models.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/lists/custom_drag_list_widget.h"

#include <QTableWidget>

#include <algorithm>

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::MacroRowCtrl(int type)
    : model(std::make_unique<Wrapper>()), view(std::make_unique<View>(type)),
      pluginWindow(std::make_unique<TfoPluginMacroWindow>()), listItem(new QCustomDragListWidgetItem()), macroType(type)
{
    model->addView(view.get());
    model->plugins->addView(pluginWindow.get());
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::~MacroRowCtrl()
{
    cancelPlugins();
    model->plugins->removeView(pluginWindow.get());
    wipePluginPasswords(*model->plugins);
    pluginWindow.reset();
    model->removeView(view.get());
    if (listView != nullptr) {
        listView->listWidget()->removeRowItem(listItem);
    } else {
        delete listItem;
    }
    releaseRowCallbacks();
    // The row may go while one of its own lists or buttons is still delivering the signal that led here
    // (a dialog's nested loop cleared the list): the form is deleted once control is back in the event
    // loop, deaf to this controller from now on.
    view->hide();
    view.release()->deleteLater();
    pluginHandler.reset();
    model.reset();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::releaseRowCallbacks()
{
    view->onSourceTypeChanged = nullptr;
    view->onDevicesChanged = nullptr;
    view->onLocationsChanged = nullptr;
    view->onParameterChanged = nullptr;
    view->onExtraParameterChanged = nullptr;
    view->onPluginsChanged = nullptr;
    view->onPluginEditClicked = nullptr;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::copyRecord(const Record& from,
                                                                                          Record& to)
{
    to.parameters = from.parameters;
    to.name = from.name;
    to.sourceType = from.sourceType;
    to.id = from.id;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::getModel(Record& target) const
{
    copyRecord(record(), target);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::notify()
{
    model->notifyViews();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::styleRow()
{
    QCustomDragListWidget* list = listView != nullptr ? listView->listWidget() : nullptr;
    view->setEvenRow(list != nullptr && list->count() % 2 == 1);
    refreshStyle(view.get());
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::addToList()
{
    if (QCustomDragListWidget* list = listView != nullptr ? listView->listWidget() : nullptr) {
        listItem->setSizeHint(QSize(list->width() - 2, 40));
        list->addItem(listItem);
        list->setItemWidget(listItem, view.get());
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::takeOffScreen()
{
    cancelPlugins();
    view->hide();
    view->setParent(nullptr);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::requestPlugins(
    MacroPluginCtrl* plugins, const char* kind, std::function<void()> completion)
{
    pluginHandler = std::make_shared<ModelHandler>();
    pluginHandler->model = model->plugins;
    pluginHandler->onLoaded = std::move(completion);
    if (plugins != nullptr) {
        plugins->requestPluginList(kind, pluginHandler);
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::cancelPlugins()
{
    if (pluginHandler) {
        cancelPluginList(*pluginHandler);
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::selectFirstPlugin()
{
    model->plugins->current = 0;
    notify();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::selectPluginOfName()
{
    const std::string& name = record().name;
    int chosen = -1;
    size_t longest = 0;
    const auto& plugins = model->plugins->items;
    for (size_t i = 0; i < plugins.size(); ++i) {
        const std::string prefix = "plugin." + plugins[i].name + ".";
        if (name.compare(0, prefix.size(), prefix) == 0 && (chosen < 0 || prefix.size() > longest)) {
            chosen = static_cast<int>(i);
            longest = prefix.size();
        }
    }
    model->plugins->current = chosen;
    notify();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
std::vector<reflect::PluginSetting>*
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::chosenPluginSettings() const
{
    return pluginEntrySettings(*model->plugins, pluginIndex, pluginEntryIndex);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
bool MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::runPluginWindow()
{
    const std::weak_ptr<bool> guard = alive;
    const bool accepted = pluginWindow->execAccepted();
    // The nested loop of the window may have deleted this row (its list was cleared meanwhile).
    if (guard.expired()) {
        return false;
    }
    wipePluginPasswords(*model->plugins);
    return accepted;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::readPluginWindow(
    size_t count, const std::function<void(const std::string&, const std::string&)>& add) const
{
    const QTableWidget* table = pluginWindow->parametersTable();
    const int rows = std::min(static_cast<int>(count), table->rowCount());
    for (int row = 0; row < rows; ++row) {
        const QWidget* editor = table->cellWidget(row, 1);
        // A row with only its label (a setting of a kind without editor) holds no value.
        if (table->isRowHidden(row) || editor == nullptr) {
            continue;
        }
        add(editor->objectName().toStdString(), pluginEditorText(editor));
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
uint64_t MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::recordServer() const
{
    return macroWholeUInt64(text("serverid")).value_or(0);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
int32_t MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::recordDevice() const
{
    return macroWholeInt32(text("deviceid")).value_or(0);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::pointConfigurator(uint64_t server,
                                                                                                 int32_t deviceId)
{
    if (parameterConfigurator != nullptr) {
        parameterConfigurator->serverId = server;
        parameterConfigurator->deviceId = deviceId;
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::resetForm()
{
    view->serverList = serverList;
    view->parameterConfigurator = parameterConfigurator;
    view->reset();
    view->hide();
    pointConfigurator(recordServer(), recordDevice());
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
bool MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::changeSourceType(
    int code, int pluginCode, MacroPluginCtrl* plugins, const char* kind)
{
    Record& edited = record();
    const bool changed = code != edited.sourceType;
    if (changed) {
        edited.name.clear();
        edited.parameters.clear();
        if (code == pluginCode) {
            requestPlugins(plugins, kind, [this] { selectFirstPlugin(); });
        } else {
            edited.parameters = Record::defaultParameters();
        }
        model->parameter.items.clear();
        model->parameter.current = -1;
        pointConfigurator(0, 0);
    }
    edited.sourceType = code;
    return changed && code != pluginCode;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::storeLocation(MacroDeviceModel& devices)
{
    const std::string location = view->locationText();
    setText("devicelocation", location);
    devices.setLocation(location);
    notify();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
const MacroDevice* MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::chosenDevice(
    const MacroDeviceModel& devices) const
{
    const DeviceRef* chosen = view->selectedDevice();
    if (chosen == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(devices.items.begin(), devices.items.end(), [chosen](const MacroDevice& entry) {
        return entry.deviceId == chosen->deviceId && entry.serverId == chosen->serverId;
    });
    return found == devices.items.end() ? nullptr : &*found;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::storeDevice(const std::string& server,
                                                                                           int32_t deviceId,
                                                                                           const std::string& type)
{
    setText("serverid", server);
    setText("deviceid", std::to_string(deviceId));
    setText("devicetype", type);
    notify();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
std::string MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::pluginEntryName(
    const std::string& entry) const
{
    return "plugin." + view->pluginName() + "." + entry;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::choosePlugin(
    const std::function<std::string()>& shownEntry)
{
    record().name = "plugin." + view->pluginName();
    // The views fill the new plug-in's entries and show its first one: the record names the entry shown after.
    notify();
    record().name = pluginEntryName(shownEntry());
    record().parameters.clear();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::copyParametersToSettings(
    const std::function<std::string(const std::string&)>& stored)
{
    if (std::vector<reflect::PluginSetting>* settings = chosenPluginSettings()) {
        for (reflect::PluginSetting& setting : *settings) {
            for (const MacroParameter& parameter : record().parameters) {
                if (parameter.name == setting.name) {
                    setting.value = stored(parameter.value);
                }
            }
        }
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
bool MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::pointPluginWindow()
{
    pluginIndex = view->pluginIndex();
    pluginWindow->pluginIndex = pluginIndex;
    return pluginIndex >= 0 && static_cast<size_t>(pluginIndex) < model->plugins->items.size();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
bool MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::choosePluginEntry(
    const std::string& name)
{
    const auto& entries = model->plugins->items[size_t(pluginIndex)].settings.items;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&name](const reflect::PluginSettings& entry) { return entry.name == name; });
    if (found == entries.end()) {
        return false;
    }
    pluginEntryIndex = static_cast<int32_t>(found - entries.begin());
    pluginWindow->settingsIndex = pluginEntryIndex;
    return true;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::appendPluginDefaults()
{
    if (const std::vector<reflect::PluginSetting>* settings = chosenPluginSettings()) {
        for (const reflect::PluginSetting& setting : *settings) {
            appendParameter(setting.name, setting.default_);
        }
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView, class Configurator>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView, Configurator>::appendPluginWindow(size_t count)
{
    readPluginWindow(count,
                     [this](const std::string& name, const std::string& value) { appendParameter(name, value); });
}
