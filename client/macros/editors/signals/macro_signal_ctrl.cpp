#include "client/macros/editors/signals/macro_signal_ctrl.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_row_ctrl_impl.h"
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

uint64_t signalServerNumber(const std::string& text)
{
    return macroWholeUInt64(text).value_or(0);
}

bool paramFlag(const vms_common::param::TKVParamBoolean* flag)
{
    return flag != nullptr && flag->getBool();
}

}  // namespace

template class MacroRowCtrl<MacroSignalModelWrapper, MacroSignalModel, &MacroSignalModelWrapper::signal,
                            MacroSignalView, MacroSignalsListView, SignalParameterConfigurator>;

MacroSignalCtrl::MacroSignalCtrl(int type)
    : MacroRowCtrl(type), readAdapters([] { return std::make_unique<vms_common::network::TNetworkAdapterList>(); })
{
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
    // Deaf to the form before the row goes: the base lets go of the callbacks every row has.
    releaseRowCallbacks();
    view->onSignalsChanged = nullptr;
    view->onServersChanged = nullptr;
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
            const int32_t storedDevice = recordDevice();
            for (int32_t i = 0; i < devices->count(); ++i) {
                const vms_common::kova_core::TDeviceSettings* device = devices->get(i);
                MacroDevice entry = macroRowCamera(*device);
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
    macroRowLoadModules(*serverList, model->inputs);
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
    copyRecord(signal, edited);
    // Calendar signals name a "voverir." calendar event and plug-in signals their plug-in: neither is bound
    // to the edited server.
    if (macroType == 1 && text("serverid").empty() && edited.sourceType != kSignalSourcePlugin &&
        text("value").find("voverir.") == std::string::npos) {
        setText("serverid", std::to_string(serverId));
    }
    styleRow();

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

    resetForm();
    addToList();
    requestPlugins(pluginCtrl, "signals", [this] { selectPluginOfName(); });
    notify();
    initialised = true;
}

void MacroSignalCtrl::takeModel(MacroSignalModel& signal)
{
    takeOffScreen();
    getModel(signal);
}

std::string MacroSignalCtrl::pluginSignalName() const
{
    return pluginEntryName(view->signalName());
}

void MacroSignalCtrl::signalSourceTypeChange()
{
    if (changeSourceType(view->sourceType(), kSignalSourcePlugin, pluginCtrl, "signals")) {
        setText("serverid", macroType == 2 ? std::string() : std::to_string(serverId));
    }
    notify();
    completeSignal();
}

void MacroSignalCtrl::signalLocationChange()
{
    storeLocation(devicesOf(view->sourceType()));
}

void MacroSignalCtrl::signalDeviceChange()
{
    const int code = view->sourceType();
    const DeviceRef* chosen = view->selectedDevice();
    if (chosen != nullptr && chosen->deviceId == macroAnyDeviceId) {
        pointConfigurator(0, macroAnyDeviceId);
        storeDevice("0", macroAnyDeviceId, "");
        return;
    }
    const MacroDevice* found = chosenDevice(devicesOf(code));
    if (found == nullptr) {
        storeDevice("0", 0, "");
        return;
    }
    if (code == kSignalSourceInput) {
        pointConfigurator(signalServerNumber(found->serverId), found->deviceId);
    }
    storeDevice(found->serverId, found->deviceId, found->type);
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
        if (!shown.empty() && macroRowDigitsOnly(shown)) {
            inputForm =
                macroRowWagoModule(serverList, recordServer(), recordDevice()) || recordDevice() == macroAnyDeviceId;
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
    const bool deviceKnown = signal.find("deviceid") != nullptr && recordDevice() != 0 && !text("serverid").empty();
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
        pointConfigurator(recordServer(), recordDevice());
    }
    if (text("serverid").empty() && view->serversVisible()) {
        setText("serverid", view->selectedServerId());
    }
}

void MacroSignalCtrl::signalPluginChange()
{
    choosePlugin([this] { return view->signalName(); });
}

void MacroSignalCtrl::syncPluginWindow()
{
    const auto& plugins = model->plugins->items;
    if (view->sourceType() != kSignalSourcePlugin || plugins.empty()) {
        return;
    }
    if (pointPluginWindow()) {
        choosePluginEntry(view->signalName());
        // Six parameters: the defaults of a signal whose plug-in settings were never added.
        if (model->signal.parameters.size() == 6) {
            addPluginSettingParameters();
        }
        copyParametersToSettings([](const std::string& value) { return value; });
    }
    model->plugins->notifyViews();
}

void MacroSignalCtrl::addPluginSettingParameters()
{
    appendPluginDefaults();
}

void MacroSignalCtrl::signalPluginEdit()
{
    if (!model->signal.name.empty()) {
        syncPluginWindow();
    }
    if (!runPluginWindow()) {
        return;
    }
    model->signal.parameters = MacroSignalModel::defaultParameters();
    const std::vector<reflect::PluginSetting>* settings = chosenPluginSettings();
    if (settings == nullptr) {
        return;
    }
    // Line feeds of a long text are stored as \n: a raw one would break the line-based macro text.
    appendPluginWindow(settings->size());
}
