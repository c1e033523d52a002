// The members of MacroRowCtrl. Only a row controller's .cpp includes this, and instantiates the template
// for itself there:
//
//   #include "client/macros/editors/rows/macro_row_ctrl_impl.h"
//   template class MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel, &MacroSignalModelWrapper::signal,
//                               MacroSignalView, MacroSignalsListView>;
#pragma once

#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_row_ctrl.h"
#include "client/macros/models/macro_row_models.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/lists/custom_drag_list_widget.h"

#include <QTableWidget>

#include <algorithm>

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::MacroRowCtrl(int type)
    : model(std::make_unique<Wrapper>()), view(std::make_unique<View>(type)),
      pluginWindow(std::make_unique<TfoPluginMacroWindow>()), listItem(new QCustomDragListWidgetItem()), macroType(type)
{
    model->addView(view.get());
    model->plugins->addView(pluginWindow.get());
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::~MacroRowCtrl()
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

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::releaseRowCallbacks()
{
    view->onSourceTypeChanged = nullptr;
    view->onDevicesChanged = nullptr;
    view->onLocationsChanged = nullptr;
    view->onParameterChanged = nullptr;
    view->onExtraParameterChanged = nullptr;
    view->onPluginsChanged = nullptr;
    view->onPluginEditClicked = nullptr;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::copyRecord(const Record& from, Record& to)
{
    to.parameters = from.parameters;
    to.name = from.name;
    to.sourceType = from.sourceType;
    to.id = from.id;
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::getModel(Record& target) const
{
    copyRecord(record(), target);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::notify()
{
    model->notifyViews();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::styleRow()
{
    QCustomDragListWidget* list = listView != nullptr ? listView->listWidget() : nullptr;
    view->setEvenRow(list != nullptr && list->count() % 2 == 1);
    refreshStyle(view.get());
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::addToList()
{
    if (QCustomDragListWidget* list = listView != nullptr ? listView->listWidget() : nullptr) {
        listItem->setSizeHint(QSize(list->width() - 2, 40));
        list->addItem(listItem);
        list->setItemWidget(listItem, view.get());
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::takeOffScreen()
{
    cancelPlugins();
    view->hide();
    view->setParent(nullptr);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::requestPlugins(MacroPluginCtrl* plugins,
                                                                                const char* kind,
                                                                                std::function<void()> completion)
{
    pluginHandler = std::make_shared<ModelHandler>();
    pluginHandler->model = model->plugins;
    pluginHandler->onLoaded = std::move(completion);
    if (plugins != nullptr) {
        plugins->requestPluginList(kind, pluginHandler);
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::cancelPlugins()
{
    if (pluginHandler) {
        cancelPluginList(*pluginHandler);
    }
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::selectFirstPlugin()
{
    model->plugins->current = 0;
    notify();
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::selectPluginOfName()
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

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
std::vector<reflect::PluginSetting>*
MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::chosenPluginSettings() const
{
    return pluginEntrySettings(*model->plugins, pluginIndex, pluginEntryIndex);
}

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
bool MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::runPluginWindow()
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

template <class Wrapper, class Record, Record Wrapper::*RecordField, class View, class ListView>
void MacroRowCtrl<Wrapper, Record, RecordField, View, ListView>::readPluginWindow(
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
