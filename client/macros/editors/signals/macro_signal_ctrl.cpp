#include "client/macros/editors/signals/macro_signal_ctrl.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/management_server_resolver.h"

#include <QTableWidget>

#include <algorithm>
#include <string>

namespace {

using vms_common::kova_core_client::ManagementServerResolver;
using vms_common::kova_core_client::TKovaServer;

constexpr int kSignalSourceInput = 12;
constexpr int kSignalSourcePlugin = 15;
const std::string kSignalAnyDevice = std::to_string(macroAnyDeviceId);

// The type a camera record of a signal row shows, by the brand of the device.
std::string signalDeviceType(int brand)
{
    if (brand == 50 || brand == 55) {
        return "IO";
    }
    if (brand <= 0 || brand == 53 || brand == 54 || brand >= 82) {
        return "None";
    }
    return "Camera";
}

uint64_t signalServerNumber(const std::string& text)
{
    return macroWholeUInt64(text).value_or(0);
}

int32_t signalDeviceNumber(const std::string& text)
{
    return macroWholeInt32(text).value_or(0);
}

bool signalDigitsOnly(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool paramFlag(const vms_common::param::TKVParamBoolean* flag)
{
    return flag != nullptr && flag->getBool();
}

}  // namespace

MacroSignalCtrl::MacroSignalCtrl(int type)
    : readAdapters([] { return std::make_unique<vms_common::network::TNetworkAdapterList>(); }),
      model(std::make_unique<MacroSignalModelWrapper>()), view(std::make_unique<MacroSignalView>(type)),
      pluginWindow(std::make_unique<TfoPluginMacroWindow>()), listItem(new QCustomDragListWidgetItem()), macroType(type)
{
    model->addView(view.get());
    model->plugins->addView(pluginWindow.get());
    view->onSourceTypeChanged = [this] { signalSourceTypeChange(); };
    view->onLocationsChanged = [this] { signalLocationChange(); };
    view->onDevicesChanged = [this] { signalDeviceChange(); };
    view->onSignalsChanged = [this] { signalChange(); };
    view->onParameterChanged = [this] { signalParameterChange(); };
    view->onServersChanged = [this] { signalServerChange(); };
    view->onPluginsChanged = [this] { signalPluginChange(); };
    view->onPluginEditClicked = [this] { signalPluginEdit(); };
    view->onExtraParameterChanged = [this] { extraParameterChange(); };
}

MacroSignalCtrl::~MacroSignalCtrl()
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
    pluginListHandler.reset();
    // The row may go while one of its own lists or buttons is still delivering the signal that led here
    // (a dialog's nested loop cleared the list): the form is deleted once control is back in the event
    // loop, deaf to this controller from now on.
    view->onSourceTypeChanged = nullptr;
    view->onLocationsChanged = nullptr;
    view->onDevicesChanged = nullptr;
    view->onSignalsChanged = nullptr;
    view->onParameterChanged = nullptr;
    view->onServersChanged = nullptr;
    view->onPluginsChanged = nullptr;
    view->onPluginEditClicked = nullptr;
    view->onExtraParameterChanged = nullptr;
    view->hide();
    view.release()->deleteLater();
    model.reset();
}

void MacroSignalCtrl::notify()
{
    model->notifyViews();
}

std::string MacroSignalCtrl::text(const std::string& name) const
{
    return model->signal.textFor(name);
}

void MacroSignalCtrl::setText(const std::string& name, const std::string& value, const std::string& type)
{
    model->signal.setParameter(name, value, type);
}

MacroDeviceModel& MacroSignalCtrl::devicesOf(int code)
{
    return code == kSignalSourceInput ? model->inputs : model->cameras;
}

void MacroSignalCtrl::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    serverList = servers;
    if (serverList == nullptr) {
        return;
    }
    {
        kova::TReadLocker reader(*serverList->lock);
        if (auto* devices = serverList->MergedDevices()) {
            devices->lockShared();
            model->cameras.items.clear();
            model->cameras.current = -1;
            const std::string storedServer = text("serverid");
            const int32_t storedDevice = signalDeviceNumber(text("deviceid"));
            for (int32_t i = 0; i < devices->count(); ++i) {
                const vms_common::kova_core::TDeviceSettings* device = devices->get(i);
                MacroDevice entry;
                entry.serverId = std::to_string(device->serverId);
                entry.deviceId = device->id->getValue();
                entry.name = device->getDisplayName();
                entry.location = device->LocationName->getText();
                entry.type = signalDeviceType(
                    device->CameraType ? vms_common::kova_core::getCameraBrandId(device->CameraType->getText()) : 0);
                entry.mivelActive = paramFlag(device->MivelActive);
                entry.plavikActive = paramFlag(device->PlavikActive);
                entry.dorskActive = paramFlag(device->DorskActive);
                model->cameras.items.push_back(entry);
                if (storedServer == entry.serverId && storedDevice == entry.deviceId) {
                    const auto first = std::find(model->cameras.items.begin(), model->cameras.items.end(), entry);
                    model->cameras.current = static_cast<int>(first - model->cameras.items.begin());
                }
            }
            devices->unlockShared();
        }
    }
    // The merged I/O list takes the server list's read lock itself; taking it again inside our own read
    // lock could wait forever behind a writer that queued in between (the lock is not recursive).
    if (auto* modules = serverList->GetAllIoDeviceSettings()) {
        std::unique_ptr<kova::TReadLocker> reader;
        if (modules->lock) {
            reader = std::make_unique<kova::TReadLocker>(*modules->lock);
        }
        model->inputs.items.clear();
        model->inputs.current = -1;
        for (const vms_common::kova_core::AdamIOSettings* module : *modules->items) {
            MacroDevice entry;
            entry.serverId = std::to_string(module->getServerId());
            entry.deviceId = module->getId();
            entry.name = module->getDeviceName();
            entry.location = module->getLocationName();
            entry.type = "IO";
            model->inputs.items.push_back(entry);
        }
    }
}

bool MacroSignalCtrl::hasFeature(uint64_t server, Feature feature,
                                 const vms_common::network::TNetworkAdapterList* adapters) const
{
    if (serverList == nullptr) {
        return false;
    }
    const auto count = [feature](const std::vector<TKovaServer*>& sessions) -> uint64_t {
        switch (feature) {
        case Feature::mivel:
            return ManagementServerResolver::countMivelDevices(sessions);
        case Feature::plavik:
            return ManagementServerResolver::countPlavikDevices(sessions);
        case Feature::dorsk:
            return ManagementServerResolver::countDorskDevices(sessions);
        case Feature::inputs:
            return ManagementServerResolver::countIoDevices(sessions);
        }
        return 0;
    };
    const ManagementServerResolver resolver(serverList, adapters);
    std::vector<TKovaServer*> managed;
    {
        // The lookups have no lock of their own; getServersManagedBy below takes the lock itself, and the
        // lock is not recursive.
        kova::TReadLocker reader(*serverList->lock);
        if (server == 0) {
            return std::any_of(serverList->begin(), serverList->end(),
                               [&](TKovaServer* session) { return count(resolver.getManagedServers(session)) > 0; });
        }
        TKovaServer* session = serverList->FindById(server);
        if (session == nullptr) {
            return false;
        }
        managed = resolver.getManagedServers(session);
    }
    for (TKovaServer* managing : managed) {
        if (count(resolver.getServersManagedBy(managing)) > 0) {
            return true;
        }
    }
    return count(managed) > 0;
}

bool MacroSignalCtrl::hasMivelDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const
{
    return hasFeature(server, Feature::mivel, adapters);
}

bool MacroSignalCtrl::hasPlavikDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const
{
    return hasFeature(server, Feature::plavik, adapters);
}

bool MacroSignalCtrl::hasDorskDevices(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const
{
    return hasFeature(server, Feature::dorsk, adapters);
}

bool MacroSignalCtrl::hasInputs(uint64_t server, const vms_common::network::TNetworkAdapterList* adapters) const
{
    return hasFeature(server, Feature::inputs, adapters);
}

void MacroSignalCtrl::init(const MacroSignalModel& signal)
{
    MacroSignalModel& edited = model->signal;
    edited.name = signal.name;
    edited.parameters = signal.parameters;
    edited.sourceType = signal.sourceType;
    edited.id = signal.id;
    // Calendar signals name a "voverir." calendar event and plug-in signals their plug-in: neither is bound
    // to the edited server.
    if (macroType == 1 && text("serverid").empty() && edited.sourceType != kSignalSourcePlugin &&
        text("value").find("voverir.") == std::string::npos) {
        setText("serverid", std::to_string(serverId));
    }
    QCustomDragListWidget* list = listView != nullptr ? listView->listWidget() : nullptr;
    view->setEvenRow(list != nullptr && list->count() % 2 == 1);
    refreshStyle(view.get());

    // One read of the machine's adapters serves the four queries of this row.
    std::unique_ptr<vms_common::network::TNetworkAdapterList> adapters;
    if (serverId != 0 && serverList != nullptr && readAdapters) {
        adapters = readAdapters();
    }
    view->mivelOffered = hasMivelDevices(serverId, adapters.get());
    view->plavikOffered = hasPlavikDevices(serverId, adapters.get());
    view->posOffered = true;
    view->inputsOffered = hasInputs(serverId, adapters.get());
    view->dorskOffered = hasDorskDevices(serverId, adapters.get());

    view->serverList = serverList;
    view->parameterConfigurator = parameterConfigurator;
    view->reset();
    view->hide();
    if (parameterConfigurator != nullptr) {
        parameterConfigurator->serverId = signalServerNumber(text("serverid"));
        parameterConfigurator->deviceId = signalDeviceNumber(text("deviceid"));
    }
    if (list != nullptr) {
        listItem->setSizeHint(QSize(list->width() - 2, 40));
        list->addItem(listItem);
        list->setItemWidget(listItem, view.get());
    }
    requestPlugins([this] { selectOwnPlugin(); });
    notify();
    initialised = true;
}

void MacroSignalCtrl::getModel(MacroSignalModel& signal) const
{
    signal.name = model->signal.name;
    signal.parameters = model->signal.parameters;
    signal.sourceType = model->signal.sourceType;
    signal.id = model->signal.id;
}

void MacroSignalCtrl::takeModel(MacroSignalModel& signal)
{
    cancelPlugins();
    view->hide();
    view->setParent(nullptr);
    getModel(signal);
}

void MacroSignalCtrl::requestPlugins(std::function<void()> completion)
{
    // The previous request is let go, not cancelled: its completion may still run.
    pluginListHandler = std::make_shared<ModelHandler>();
    pluginListHandler->model = model->plugins;
    pluginListHandler->onLoaded = std::move(completion);
    if (pluginCtrl != nullptr) {
        pluginCtrl->requestPluginList("signals", pluginListHandler);
    }
}

void MacroSignalCtrl::cancelPlugins()
{
    if (pluginListHandler) {
        cancelPluginList(*pluginListHandler);
    }
}

// The plug-in whose name N makes "plugin." + N + "." the start of the signal's name, the longest such N, so
// that "plugin.Gate2.Opened" is never taken for Gate; none matches: no plug-in is chosen.
void MacroSignalCtrl::selectOwnPlugin()
{
    const std::string& name = model->signal.name;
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

void MacroSignalCtrl::selectFirstPlugin()
{
    model->plugins->current = 0;
    notify();
}

std::string MacroSignalCtrl::pluginSignalName() const
{
    return "plugin." + view->pluginName() + "." + view->signalName();
}

void MacroSignalCtrl::signalSourceTypeChange()
{
    const int code = view->sourceType();
    MacroSignalModel& signal = model->signal;
    if (code != signal.sourceType) {
        signal.name.clear();
        signal.parameters.clear();
        if (code == kSignalSourcePlugin) {
            requestPlugins([this] { selectFirstPlugin(); });
        } else {
            signal.parameters = MacroSignalModel::defaultParameters();
            setText("serverid", macroType == 2 ? std::string() : std::to_string(serverId));
        }
        model->parameter.items.clear();
        model->parameter.current = -1;
        if (parameterConfigurator != nullptr) {
            parameterConfigurator->serverId = 0;
            parameterConfigurator->deviceId = 0;
        }
    }
    signal.sourceType = code;
    notify();
    completeSignal();
}

void MacroSignalCtrl::signalLocationChange()
{
    const std::string location = view->locationText();
    setText("devicelocation", location);
    devicesOf(view->sourceType()).setLocation(location);
    notify();
}

void MacroSignalCtrl::signalDeviceChange()
{
    const int code = view->sourceType();
    const MacroDeviceModel& devices = devicesOf(code);
    std::string server = "0";
    int32_t deviceId = 0;
    std::string type;
    if (const DeviceRef* chosen = view->selectedDevice()) {
        deviceId = chosen->deviceId;
        if (deviceId == macroAnyDeviceId) {
            if (parameterConfigurator != nullptr) {
                parameterConfigurator->serverId = 0;
                parameterConfigurator->deviceId = macroAnyDeviceId;
            }
        } else {
            const auto found =
                std::find_if(devices.items.begin(), devices.items.end(), [chosen](const MacroDevice& entry) {
                    return entry.deviceId == chosen->deviceId && entry.serverId == chosen->serverId;
                });
            if (found != devices.items.end()) {
                server = found->serverId;
                deviceId = found->deviceId;
                type = found->type;
                if (code == kSignalSourceInput && parameterConfigurator != nullptr) {
                    parameterConfigurator->serverId = signalServerNumber(server);
                    parameterConfigurator->deviceId = deviceId;
                }
            } else {
                deviceId = 0;
            }
        }
    }
    setText("serverid", server);
    setText("deviceid", std::to_string(deviceId));
    setText("devicetype", type);
    notify();
}

void MacroSignalCtrl::signalServerChange()
{
    setText("value", "");
    setText("serverid", view->selectedServerId());
    notify();
}

void MacroSignalCtrl::signalChange()
{
    MacroSignalModel& signal = model->signal;
    if (macroType == 2) {
        setText("serverid", "");
    }
    setText("deviceid", "0");
    if (view->sourceType() == kSignalSourcePlugin) {
        signal.parameters.clear();
        signal.name = pluginSignalName();
    } else {
        signal.name = view->signalName();
    }
    view->parameterEditEnabled = model->parameter.items.empty();
    if (initialised) {
        setText("value", "");
        setText("parametervalue", "");
    }
    notify();
    if (!view->devicesVisible()) {
        setText("devicetype", "");
        setText("devicelocation", "");
    }
    completeSignal();
}

void MacroSignalCtrl::signalParameterChange()
{
    const std::string shown = view->parameterValue();
    const std::string type = view->parameterType;
    if (view->sourceType() == kSignalSourceInput) {
        bool inputForm = false;
        // "DI n" names input n; a text without a digit names no input and stays as it is.
        if (!shown.empty() && signalDigitsOnly(shown)) {
            const vms_common::kova_core::AdamIOSettings* module = nullptr;
            bool wago = false;
            if (serverList != nullptr) {
                if (auto* modules = serverList->GetAllIoDeviceSettings()) {
                    std::unique_ptr<kova::TReadLocker> reader;
                    if (modules->lock) {
                        reader = std::make_unique<kova::TReadLocker>(*modules->lock);
                    }
                    module = modules->findByServerAndId(signalServerNumber(text("serverid")),
                                                        signalDeviceNumber(text("deviceid")));
                    wago = module != nullptr && module->getDeviceType() == "Wago";
                }
            }
            inputForm = wago || signalDeviceNumber(text("deviceid")) == macroAnyDeviceId;
        }
        if (inputForm) {
            setText("value", "DI " + shown, type);
            notify();
            return;
        }
    }
    setText("value", shown, type);
    notify();
    setText("extravalue", view->signalName() == "CounterEvent" ? view->extraParameterValue() : std::string());
}

void MacroSignalCtrl::extraParameterChange()
{
    const bool counter = view->signalName() == "CounterEvent";
    setText("extravalue", view->extraParameterValue(), counter ? "integer" : "string");
    notify();
}

void MacroSignalCtrl::completeSignal()
{
    MacroSignalModel& signal = model->signal;
    const int code = view->sourceType();
    if (signal.name.empty()) {
        signal.name = code == kSignalSourcePlugin ? pluginSignalName() : view->signalName();
    }
    if (text("value").empty() && text("parametervalue").empty()) {
        setText("value", view->parameterValue(), view->parameterType);
    }
    const bool deviceKnown =
        signal.find("deviceid") != nullptr && signalDeviceNumber(text("deviceid")) != 0 && !text("serverid").empty();
    const DeviceRef* chosen = view->selectedDevice();
    const MacroDeviceModel& devices = devicesOf(code);
    if (view->devicesVisible() && !deviceKnown && chosen != nullptr && !devices.items.empty()) {
        if (chosen->deviceId == macroAnyDeviceId) {
            setText("serverid", "0");
            setText("deviceid", kSignalAnyDevice);
            setText("devicelocation", "");
        } else {
            for (const MacroDevice& entry : devices.items) {
                if (entry.deviceId == chosen->deviceId && entry.serverId == chosen->serverId) {
                    setText("serverid", entry.serverId);
                    setText("deviceid", std::to_string(entry.deviceId));
                }
            }
        }
        if (parameterConfigurator != nullptr) {
            parameterConfigurator->deviceId = signalDeviceNumber(text("deviceid"));
            parameterConfigurator->serverId = signalServerNumber(text("serverid"));
        }
    }
    if (text("serverid").empty() && view->serversVisible()) {
        setText("serverid", view->selectedServerId());
    }
}

void MacroSignalCtrl::signalPluginChange()
{
    model->signal.name = "plugin." + view->pluginName();
    notify();
    model->signal.name = pluginSignalName();
    model->signal.parameters.clear();
}

std::vector<reflect::PluginSetting>* MacroSignalCtrl::chosenPluginSettings() const
{
    return pluginEntrySettings(*model->plugins, pluginIndex, pluginSignalIndex);
}

void MacroSignalCtrl::syncPluginWindow()
{
    auto& plugins = model->plugins->items;
    if (view->sourceType() != kSignalSourcePlugin || plugins.empty()) {
        return;
    }
    pluginIndex = view->pluginIndex();
    pluginWindow->pluginIndex = pluginIndex;
    if (pluginIndex >= 0 && static_cast<size_t>(pluginIndex) < plugins.size()) {
        const auto& entries = plugins[pluginIndex].settings.items;
        const std::string chosen = view->signalName();
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [&chosen](const reflect::PluginSettings& entry) { return entry.name == chosen; });
        if (found != entries.end()) {
            pluginSignalIndex = static_cast<int32_t>(found - entries.begin());
            pluginWindow->settingsIndex = pluginSignalIndex;
        }
        // Six parameters: the defaults of a signal whose plug-in settings were never added.
        if (model->signal.parameters.size() == 6) {
            addPluginSettingParameters();
        }
        if (std::vector<reflect::PluginSetting>* settings = chosenPluginSettings()) {
            for (reflect::PluginSetting& setting : *settings) {
                for (const MacroParameter& parameter : model->signal.parameters) {
                    if (parameter.name == setting.name) {
                        setting.value = parameter.value;
                    }
                }
            }
        }
    }
    model->plugins->notifyViews();
}

void MacroSignalCtrl::addPluginSettingParameters()
{
    if (const std::vector<reflect::PluginSetting>* settings = chosenPluginSettings()) {
        for (const reflect::PluginSetting& setting : *settings) {
            model->signal.parameters.emplace_back(setting.name, setting.default_, "string");
        }
    }
}

void MacroSignalCtrl::signalPluginEdit()
{
    if (!model->signal.name.empty()) {
        syncPluginWindow();
    }
    const std::weak_ptr<bool> guard = alive;
    const bool accepted = pluginWindow->execAccepted();
    // The nested loop of the window may have deleted this row (its list was cleared meanwhile).
    if (guard.expired()) {
        return;
    }
    wipePluginPasswords(*model->plugins);
    if (!accepted) {
        return;
    }
    model->signal.parameters = MacroSignalModel::defaultParameters();
    const std::vector<reflect::PluginSetting>* settings = chosenPluginSettings();
    if (settings == nullptr) {
        return;
    }
    const QTableWidget* table = pluginWindow->parametersTable();
    const int rows = std::min(static_cast<int>(settings->size()), table->rowCount());
    for (int row = 0; row < rows; ++row) {
        const QWidget* editor = table->cellWidget(row, 1);
        // A row with only its label (a setting of a kind without editor) holds no value.
        if (table->isRowHidden(row) || editor == nullptr) {
            continue;
        }
        // Line feeds of a long text are stored as \n: a raw one would break the line-based macro text.
        model->signal.parameters.emplace_back(editor->objectName().toStdString(), pluginEditorText(editor), "string");
    }
}
