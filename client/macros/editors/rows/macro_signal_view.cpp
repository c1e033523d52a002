#include "client/macros/editors/rows/macro_signal_view.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "common/base/events/event_types.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include "ui_macro_signal_view.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

using vms_common::kova_core_client::TKovaServer;

struct SignalSourceTypeRow {
    const char* name;
    int code;
};

// Codes 8 and 10 are not offered.
constexpr SignalSourceTypeRow kSignalAlwaysOffered[] = {{"Camera", 1},    {"Sarnel", 2},  {"Pavro", 3},
                                                        {"Quiro", 4},     {"System", 11}, {"Observision", 13},
                                                        {"Traficon", 14}, {"Plugin", 15}, {"Counter", 16}};

bool signalIsServerConnection(const std::string& name)
{
    return name == "ServerConnectionLost" || name == "ServerConnectionRestored";
}

}  // namespace

MacroSignalView::MacroSignalView(int macroType, QWidget* parent)
    : MacroRowView(macroType, "MacroSignalView", parent), ui(std::make_unique<Ui_MacroSignalView>())
{
    ui->setupUi(this);
    setRowLists({ui->cbSignalSourceType, ui->cbSignalLocations, ui->cbSignalDevices, ui->cbSignalPlugins});
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
    ui->edSignalParameter->clear();
    ui->edExtraParameter->clear();
}

MacroSignalView::~MacroSignalView() = default;

void MacroSignalView::buildSourceTypes()
{
    for (const SignalSourceTypeRow& row : kSignalAlwaysOffered) {
        sourceTypes[row.name] = row.code;
    }
    const std::pair<bool, SignalSourceTypeRow> conditional[] = {
        {mivelOffered, {"Mivel", 5}},    {plavikOffered, {"Plavik", 6}}, {posOffered, {"POS", 7}},
        {macroType == 2, {"Viewer", 9}}, {inputsOffered, {"Input", 12}}, {dorskOffered, {"Dorsk", 17}}};
    for (const auto& [offered, row] : conditional) {
        if (offered) {
            sourceTypes[row.name] = row.code;
        }
    }
}

void MacroSignalView::hideAll()
{
    hidePanes(ui->paSourceType,
              {ui->paLocations, ui->paDevices, ui->paServers, ui->paPlugins, ui->paSignals, ui->paSignalParameter,
               ui->edSignalParameter, ui->frSignalParameters, ui->paPluginEditButton, ui->paExtraParameter});
}

void MacroSignalView::update(const GenericModel* model)
{
    const NameRefresh refresh(*this);
    const auto* notifying = dynamic_cast<const MacroSignalModelWrapper*>(model);
    if (notifying == nullptr) {
        return;
    }
    // The one write: a viewer signal without a name takes the name shown (the controller's own wrapper).
    auto& wrapper = const_cast<MacroSignalModelWrapper&>(*notifying);
    MacroSignalModel& signal = wrapper.signal;
    const std::string& K = changedPart;
    const std::string serverId = signal.textFor("serverid");
    const std::string location = signal.textFor("devicelocation");
    const int deviceId = signal.intFor("deviceid");
    const int code = showSourceType(signal.sourceType, ui->paSignals);

    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 13:
    case 17:
    case 12: {
        MacroDeviceModel& devices = code == 12 ? wrapper.inputs : wrapper.cameras;
        ui->paLocations->show();
        ui->paDevices->show();
        if (keyIn(K, {"", "locations"})) {
            fillLocationList(devices, location, false);
        }
        if (keyIn(K, {"", "devices", "locations"})) {
            fillDevices(deviceId, serverId, devices, code);
        }
        if (keyIn(K, {"", "signals", "devices"})) {
            fillSignals(code, signal.name, serverId);
        }
        break;
    }
    case 7:
        if (macroType == 2) {
            fillServers(serverId, false);
        }
        if (keyIn(K, {"", "signals", "servers"})) {
            fillSignals(7, signal.name, serverId);
        }
        break;
    case 9:
        if (keyIn(K, {"", "signals"})) {
            fillSignals(9, signal.name, serverId);
        }
        if (signal.name.empty()) {
            signal.name = signalName();
        }
        if (signal.name == "DeviceSelected" || signal.name == "DeviceDeselected") {
            ui->paLocations->show();
            ui->paDevices->show();
            if (keyIn(K, {"", "locations", "signals"})) {
                fillLocationList(wrapper.cameras, location, false);
            }
            if (keyIn(K, {"", "devices", "locations", "signals"})) {
                fillDevices(deviceId, serverId, wrapper.cameras, code);
            }
        } else if (signalIsServerConnection(signal.name)) {
            fillServers(serverId, true);
        }
        break;
    case 15:
        showPluginChoice(wrapper.plugins.get(), signal.name, "signals", {ui->paPlugins, ui->paPluginEditButton},
                         [this](const PluginInfoList& plugins, const std::string& plugin, const std::string& entry) {
                             fillPluginSignals(plugins, plugin, entry);
                         });
        break;
    default:
        if (keyIn(K, {"", "signals"})) {
            fillSignals(code, signal.name, serverId);
        }
        break;
    }

    if (code != 15 && keyIn(K, {"", "signals", "signalParameters", "servers", "devices", "locations"})) {
        updateParameter(wrapper.parameter, signal.textFor("parametervalue"), signal.textFor("value"));
    }
    if (signalName() == "CounterEvent") {
        updateExtraParameter(wrapper.parameter, signal.textFor("extravalue"));
    }
}

void MacroSignalView::fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices, int code)
{
    QComboBox* combo = ui->cbSignalDevices;
    const QSignalBlocker blocker(combo);
    // The analytics sources list only the cameras that run them.
    const int remembered = fillDeviceEntries(devices, deviceId, serverId, [code](const MacroDevice& device) {
        return !((code == 5 && !device.mivelActive) || (code == 6 && !device.plavikActive) ||
                 (code == 17 && !device.dorskActive));
    });
    const QVariant anyDevice = deviceEntry(macroAnyDeviceId, "0");
    const QString anyDeviceText = translated("General", "Any Device");
    if (deviceId != 0 && deviceId != macroAnyDeviceId && !serverId.empty()) {
        // No device added: "Any Device", inserted below, is the one current.
        combo->setCurrentIndex(combo->count() > 0 ? remembered : -1);
        combo->model()->sort(0);
        combo->insertItem(0, anyDeviceText, anyDevice);
        if (combo->currentIndex() < 0) {
            combo->setCurrentIndex(0);
        }
    } else {
        combo->model()->sort(0);
        combo->insertItem(0, anyDeviceText, anyDevice);
        combo->setCurrentIndex(0);
    }
    comboPopupWidth(combo);
}

void MacroSignalView::fillSignals(int code, const std::string& name, const std::string& serverIdText)
{
    QComboBox* combo = ui->cbSignals;
    const QSignalBlocker blocker(combo);
    if (serverList != nullptr && (code == 5 || code == 6 || code == 7 || code == 12 || code == 17)) {
        std::vector<TKovaServer*> inQuestion;
        const DeviceRef* device = selectedDevice();
        const bool anyDevice = device != nullptr && device->deviceId == macroAnyDeviceId;
        const std::optional<uint64_t> wanted = macroWholeUInt64(serverIdText);
        {
            kova::TReadLocker reader(*serverList->lock);
            for (TKovaServer* server : *serverList) {
                if (server != nullptr &&
                    (anyDevice || serverIdText.empty() || (wanted && server->ServerId() == *wanted))) {
                    inQuestion.push_back(server);
                }
            }
        }
        if (!anyDevice && !serverIdText.empty() && !inQuestion.empty() && parameterConfigurator != nullptr) {
            parameterConfigurator->serverId = inQuestion.front()->ServerId();
        }
        bool offered = !inQuestion.empty();
        if (offered && code == 5) {
            offered = std::any_of(inQuestion.begin(), inQuestion.end(),
                                  [](TKovaServer* server) { return server->Lists().HasMivelDevice(); });
        } else if (offered && code == 12) {
            offered = std::any_of(inQuestion.begin(), inQuestion.end(),
                                  [](TKovaServer* server) { return server->Lists().GetIoDeviceCount() > 0; });
        }
        if (!offered) {
            return;
        }
    }
    fillCounts_.count(combo);
    combo->clear();
    // The event-type table lists every source's signals under the source's code.
    for (const EventTypeInfo& type : eventTypesForSourceKind(code)) {
        combo->addItem(translated("Signal", type.name), rowQText(type.name));
    }
    combo->model()->sort(0);
    combo->setCurrentIndex(name.empty() ? 0 : combo->findData(rowQText(name)));
    comboPopupWidth(combo);
}

void MacroSignalView::fillServers(const std::string& serverIdText, bool withAll)
{
    QComboBox* combo = ui->cbSignalServers;
    const QSignalBlocker blocker(combo);
    ui->paServers->show();
    fillCounts_.count(combo);
    combo->clear();
    const std::optional<uint64_t> wanted = serverIdText.empty() ? std::nullopt : macroWholeUInt64(serverIdText);
    const QString remembered = addServerEntries(combo, wanted, false);
    selectRemembered(combo, withAll ? translated("General", "All") : QString(), remembered);
}

std::string MacroSignalView::selectedServerId() const
{
    int index = ui->cbSignalServers->currentIndex();
    if (signalIsServerConnection(signalName())) {
        --index;
    }
    if (serverList == nullptr || index < 0) {
        return std::string();
    }
    kova::TReadLocker reader(*serverList->lock);
    if (index >= serverList->Count()) {
        return std::string();
    }
    const std::string current = rowText(ui->cbSignalServers->currentText());
    for (const TKovaServer* server : *serverList) {
        if (server != nullptr && server->GetDescription() == current) {
            return std::to_string(server->ServerId());
        }
    }
    return std::string();
}

void MacroSignalView::fillPluginSignals(const PluginInfoList& plugins, const std::string& pluginName,
                                        const std::string& signalName)
{
    QComboBox* combo = ui->cbSignals;
    const QSignalBlocker blocker(combo);
    if (!startPluginEntries(combo, plugins, "No plug-in signals available")) {
        return;
    }
    for (const PluginInfo& info : plugins.items) {
        if (info.name != pluginName) {
            continue;
        }
        for (const reflect::PluginSettings& record : info.settings.items) {
            // A record without a group or subgroup has no name to list.
            if (record.groups.empty() || record.groups.front().subgroups.empty()) {
                continue;
            }
            const QString name = rowQText(record.groups.front().subgroups.front().name);
            combo->addItem(name, name);
        }
    }
    combo->model()->sort(0);
    if (signalName.empty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(rowQText(signalName));
    }
    comboPopupWidth(combo);
}

void MacroSignalView::updateParameter(MacroParameterModel& model, const std::string& parameterValue,
                                      const std::string& value)
{
    QComboBox* combo = ui->cbSignalParameters;
    const QSignalBlocker blocker(combo);
    if (macroType == 2 && parameterConfigurator != nullptr && ui->cbSignalServers->isVisible()) {
        parameterConfigurator->serverId = macroWholeUInt64(selectedServerId()).value_or(0);
    }
    configureWith(parameterConfigurator, signalName(), model);
    parameterType = model.type;
    ui->paSignalParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    if (model.items.empty()) {
        parameterEditEnabled = true;
        ui->edSignalParameter->show();
        ui->edSignalParameter->setText(rowQText(value));
        ui->edSignalParameter->setReadOnly(model.readOnly);
        ui->frSignalParameters->hide();
        return;
    }
    ui->edSignalParameter->hide();
    ui->frSignalParameters->show();
    model.sort();
    combo->setCurrentIndex(fillChoices(
        combo, model, "Signal", [&](const std::string& data) { return data == parameterValue || data == value; }, 0));
    comboPopupWidth(combo);
}

void MacroSignalView::updateExtraParameter(MacroParameterModel& model, const std::string& extraValue)
{
    QComboBox* combo = ui->cbExtraParameter;
    const QSignalBlocker blocker(combo);
    configureWith(parameterConfigurator, parameterValue(), model);
    ui->paExtraParameter->setVisible(model.visible);
    if (model.visible) {
        const bool choices = !model.items.empty();
        ui->edExtraParameter->setVisible(!choices);
        ui->frExtraParameter->setVisible(choices);
        combo->setVisible(choices);
        if (!choices) {
            ui->edExtraParameter->setText(rowQText(extraValue));
            return;
        }
        combo->setCurrentIndex(fillChoices(
            combo, model, "Action", [&extraValue](const std::string& data) { return data == extraValue; }, 0));
        comboPopupWidth(combo);
        return;
    }
    if (signalName() == "CounterEvent" && !ui->cbSignalParameters->currentText().isEmpty()) {
        ui->edExtraParameter->show();
        ui->edExtraParameter->setText(rowQText(extraValue));
        combo->hide();
        ui->frExtraParameter->hide();
        ui->paExtraParameter->show();
    }
}

std::string MacroSignalView::signalName() const
{
    return rowText(ui->cbSignals->currentData().toString());
}

std::string MacroSignalView::parameterValue() const
{
    return shownValue(ui->frSignalParameters, ui->cbSignalParameters, ui->edSignalParameter);
}

std::string MacroSignalView::extraParameterValue() const
{
    return shownValue(ui->cbExtraParameter, ui->cbExtraParameter, ui->edExtraParameter);
}

bool MacroSignalView::devicesVisible() const
{
    return ui->cbSignalDevices->isVisible();
}

bool MacroSignalView::serversVisible() const
{
    return ui->cbSignalServers->isVisible();
}

void MacroSignalView::retranslateForm()
{
    ui->retranslateUi(this);
}

void MacroSignalView::on_btSignalPluginEdit_clicked()
{
    call(onPluginEditClicked);
}

void MacroSignalView::on_edSignalParameter_editingFinished()
{
    if (!parameterEditEnabled || !onParameterChanged) {
        return;
    }
    changedPart = "signalParameters";
    onParameterChanged();
}

void MacroSignalView::on_edExtraParameter_editingFinished()
{
    if (extraParameterEditEnabled) {
        call(onExtraParameterChanged);
    }
}

void MacroSignalView::on_cbSignalSourceType_currentIndexChanged(const QString& /*text*/)
{
    partChanged("", onSourceTypeChanged);
}

void MacroSignalView::on_cbSignalDevices_currentIndexChanged(const QString& /*text*/)
{
    partChanged("devices", onDevicesChanged);
}

void MacroSignalView::on_cbSignalLocations_currentIndexChanged(const QString& /*text*/)
{
    partChanged("locations", onLocationsChanged);
}

void MacroSignalView::on_cbSignalServers_currentIndexChanged(const QString& /*text*/)
{
    partChanged("servers", onServersChanged);
}

void MacroSignalView::on_cbSignalPlugins_currentIndexChanged(const QString& /*text*/)
{
    partChanged("plugins", onPluginsChanged);
}

void MacroSignalView::on_cbSignals_currentIndexChanged(const QString& /*text*/)
{
    partChanged("signals", onSignalsChanged);
}

void MacroSignalView::on_cbSignalParameters_currentIndexChanged(const QString& /*text*/)
{
    partChanged("signalParameters", onParameterChanged);
}

void MacroSignalView::on_cbExtraParameter_currentIndexChanged(const QString& /*text*/)
{
    call(onExtraParameterChanged);
}
