#include "client/macros/editors/rows/macro_signal_view.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "common/base/events/event_types.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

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

std::string signalText(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString signalQText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool signalKeyIn(const std::string& key, std::initializer_list<const char*> keys)
{
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

bool signalIsServerConnection(const std::string& name)
{
    return name == "ServerConnectionLost" || name == "ServerConnectionRestored";
}

}  // namespace

MacroSignalView::MacroSignalView(int macroType, QWidget* parent)
    : QCustomListWidgetItem(parent), ui(std::make_unique<Ui_MacroSignalView>()), macroType(macroType)
{
    ui->setupUi(this);
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
    ui->edSignalParameter->clear();
    ui->edExtraParameter->clear();
}

MacroSignalView::~MacroSignalView()
{
    // The items point at the refs: empty the list first.
    {
        const QSignalBlocker blocker(ui->cbSignalDevices);
        ui->cbSignalDevices->clear();
    }
    deviceRefs_.clear();
}

QString MacroSignalView::translated(const char* context, const std::string& text) const
{
    return signalQText(translator.translate(context, text));
}

void MacroSignalView::reset()
{
    changedPart.clear();
    hideAll();
    buildSourceTypes();
    fillSourceTypes();
}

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

void MacroSignalView::fillSourceTypes()
{
    QComboBox* combo = ui->cbSignalSourceType;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    for (const auto& [name, code] : sourceTypes) {
        combo->addItem(translated("SourceType", name), signalQText(name));
    }
    combo->model()->sort(0);
    combo->insertItem(0, translated("MacroSignalView", "Select source type"));
    combo->setCurrentIndex(0);
    comboPopupWidth(combo);
}

void MacroSignalView::selectSourceType(int code)
{
    QComboBox* combo = ui->cbSignalSourceType;
    const QSignalBlocker blocker(combo);
    const auto entry =
        std::find_if(sourceTypes.begin(), sourceTypes.end(), [&](const auto& pair) { return pair.second == code; });
    combo->setCurrentIndex(entry == sourceTypes.end() ? 0 : combo->findData(signalQText(entry->first)));
}

int MacroSignalView::sourceType() const
{
    const QVariant data = ui->cbSignalSourceType->currentData();
    if (!data.isValid()) {
        return 0;
    }
    const auto entry = sourceTypes.find(signalText(data.toString()));
    return entry == sourceTypes.end() ? 0 : entry->second;
}

void MacroSignalView::hideAll()
{
    // A focused line edit that is hidden finishes its editing: with the flags down that reports nothing.
    parameterEditEnabled = false;
    extraParameterEditEnabled = false;
    ui->paSourceType->show();
    const std::initializer_list<QWidget*> hidden{ui->paLocations,       ui->paDevices,          ui->paServers,
                                                 ui->paPlugins,         ui->paSignals,          ui->paSignalParameter,
                                                 ui->edSignalParameter, ui->frSignalParameters, ui->paPluginEditButton,
                                                 ui->paExtraParameter};
    for (QWidget* pane : hidden) {
        pane->hide();
    }
    parameterEditEnabled = true;
    extraParameterEditEnabled = true;
}

void MacroSignalView::update(const GenericModel* model)
{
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

    hideAll();
    selectSourceType(signal.sourceType);
    const int code = sourceType();
    if (code != 0) {
        ui->paSignals->show();
    }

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
        if (signalKeyIn(K, {"", "locations"})) {
            fillLocations(devices, location);
        }
        if (signalKeyIn(K, {"", "devices", "locations"})) {
            fillDevices(deviceId, serverId, devices, code);
        }
        if (signalKeyIn(K, {"", "signals", "devices"})) {
            fillSignals(code, signal.name, serverId);
        }
        break;
    }
    case 7:
        if (macroType == 2) {
            fillServers(serverId, false);
        }
        if (signalKeyIn(K, {"", "signals", "servers"})) {
            fillSignals(7, signal.name, serverId);
        }
        break;
    case 9:
        if (signalKeyIn(K, {"", "signals"})) {
            fillSignals(9, signal.name, serverId);
        }
        if (signal.name.empty()) {
            signal.name = signalName();
        }
        if (signal.name == "DeviceSelected" || signal.name == "DeviceDeselected") {
            ui->paLocations->show();
            ui->paDevices->show();
            if (signalKeyIn(K, {"", "locations", "signals"})) {
                fillLocations(wrapper.cameras, location);
            }
            if (signalKeyIn(K, {"", "devices", "locations", "signals"})) {
                fillDevices(deviceId, serverId, wrapper.cameras, code);
            }
        } else if (signalIsServerConnection(signal.name)) {
            fillServers(serverId, true);
        }
        break;
    case 15: {
        ui->paPlugins->show();
        ui->paPluginEditButton->show();
        static const PluginInfoList noPlugins;
        const PluginInfoList& plugins = wrapper.plugins ? *wrapper.plugins : noPlugins;
        std::string plugin;
        std::string pluginSignal;
        if (!signal.name.empty()) {
            size_t start = 0;
            for (;;) {
                const size_t dot = signal.name.find('.', start);
                const std::string part =
                    signal.name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
                if (part != "plugin") {
                    const bool isPlugin = std::any_of(plugins.items.begin(), plugins.items.end(),
                                                      [&](const PluginInfo& info) { return info.name == part; });
                    (isPlugin ? plugin : pluginSignal) = part;
                }
                if (dot == std::string::npos) {
                    break;
                }
                start = dot + 1;
            }
        }
        if (signalKeyIn(K, {"", "plugins"})) {
            fillPlugins(plugins, plugin);
        }
        if (plugin.empty()) {
            plugin = pluginName();
        }
        if (signalKeyIn(K, {"", "signals", "plugins"})) {
            fillPluginSignals(plugins, plugin, pluginSignal);
        }
        break;
    }
    default:
        if (signalKeyIn(K, {"", "signals"})) {
            fillSignals(code, signal.name, serverId);
        }
        break;
    }

    if (code != 15 && signalKeyIn(K, {"", "signals", "signalParameters", "servers", "devices", "locations"})) {
        updateParameter(wrapper.parameter, signal.textFor("parametervalue"), signal.textFor("value"));
    }
    if (signalName() == "CounterEvent") {
        updateExtraParameter(wrapper.parameter, signal.textFor("extravalue"));
    }
}

void MacroSignalView::fillLocations(MacroDeviceModel& devices, const std::string& location)
{
    QComboBox* combo = ui->cbSignalLocations;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    const kova::StringList& locations = devices.collectLocations();
    combo->clear();
    if (locations.lines.empty()) {
        return;
    }
    for (const std::string& each : locations.lines) {
        if (!each.empty()) {
            combo->addItem(signalQText(each));
        }
    }
    combo->model()->sort(0);
    const QString all = translated("General", "All locations");
    combo->insertItem(0, all);
    if (location.empty() || signalQText(location) == all) {
        combo->setCurrentIndex(0);
    } else {
        // Absent: the location added first stays current.
        combo->setCurrentText(signalQText(location));
    }
    comboPopupWidth(combo);
}

void MacroSignalView::fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices, int code)
{
    QComboBox* combo = ui->cbSignalDevices;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    deviceRefs_.clear();
    int remembered = 0;
    for (const MacroDevice& device : devices.items) {
        if (!devices.locationFilter.empty() && device.location != devices.locationFilter) {
            continue;
        }
        if ((code == 5 && !device.mivelActive) || (code == 6 && !device.plavikActive) ||
            (code == 17 && !device.dorskActive)) {
            continue;
        }
        deviceRefs_.push_back(std::make_unique<DeviceRef>(DeviceRef{device.deviceId, device.serverId}));
        combo->addItem(signalQText(device.name), QVariant::fromValue(static_cast<void*>(deviceRefs_.back().get())));
        if (device.deviceId == deviceId && device.serverId == serverId) {
            remembered = combo->count() - 1;
        }
    }
    deviceRefs_.push_back(std::make_unique<DeviceRef>(DeviceRef{macroAnyDeviceId, "0"}));
    const QVariant anyDevice = QVariant::fromValue(static_cast<void*>(deviceRefs_.back().get()));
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
                                  [](TKovaServer* server) { return server->HasMivelDevice(); });
        } else if (offered && code == 12) {
            offered = std::any_of(inQuestion.begin(), inQuestion.end(),
                                  [](TKovaServer* server) { return server->GetIoDeviceCount() > 0; });
        }
        if (!offered) {
            return;
        }
    }
    fillCounts_.count(combo);
    combo->clear();
    // The event-type table lists every source's signals under the source's code.
    for (const EventTypeInfo& type : eventTypesForSourceKind(code)) {
        combo->addItem(translated("Signal", type.name), signalQText(type.name));
    }
    combo->model()->sort(0);
    combo->setCurrentIndex(name.empty() ? 0 : combo->findData(signalQText(name)));
    comboPopupWidth(combo);
}

void MacroSignalView::fillServers(const std::string& serverIdText, bool withAll)
{
    QComboBox* combo = ui->cbSignalServers;
    const QSignalBlocker blocker(combo);
    ui->paServers->show();
    fillCounts_.count(combo);
    combo->clear();
    QString remembered;
    if (serverList != nullptr) {
        const std::optional<uint64_t> wanted = serverIdText.empty() ? std::nullopt : macroWholeUInt64(serverIdText);
        kova::TReadLocker reader(*serverList->lock);
        for (TKovaServer* server : *serverList) {
            if (server == nullptr) {
                continue;
            }
            const QString description = signalQText(server->GetDescription());
            combo->addItem(description);
            if (wanted && server->ServerId() == *wanted) {
                remembered = description;
            }
        }
    }
    combo->model()->sort(0);
    if (withAll) {
        combo->insertItem(0, translated("General", "All"));
    }
    if (remembered.isEmpty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(remembered);
    }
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
    const std::string current = signalText(ui->cbSignalServers->currentText());
    for (const TKovaServer* server : *serverList) {
        if (server != nullptr && server->GetDescription() == current) {
            return std::to_string(server->ServerId());
        }
    }
    return std::string();
}

void MacroSignalView::fillPlugins(const PluginInfoList& plugins, const std::string& name)
{
    QComboBox* combo = ui->cbSignalPlugins;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", "No plug-ins available"));
        combo->setCurrentIndex(0);
        return;
    }
    for (const PluginInfo& info : plugins.items) {
        combo->addItem(signalQText(info.name));
    }
    combo->model()->sort(0);
    if (!name.empty()) {
        combo->setCurrentText(signalQText(name));
    } else if (plugins.current >= 0 && static_cast<size_t>(plugins.current) < plugins.items.size()) {
        // The name names no listed plug-in: the row's own choice (the first one after a change of source
        // type), or none, never another plug-in that merely comes first.
        combo->setCurrentText(signalQText(plugins.items[size_t(plugins.current)].name));
    } else {
        combo->setCurrentIndex(-1);
    }
    comboPopupWidth(combo);
}

void MacroSignalView::fillPluginSignals(const PluginInfoList& plugins, const std::string& pluginName,
                                        const std::string& signalName)
{
    QComboBox* combo = ui->cbSignals;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", "No plug-in signals available"));
        combo->setCurrentIndex(0);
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
            const QString name = signalQText(record.groups.front().subgroups.front().name);
            combo->addItem(name, name);
        }
    }
    combo->model()->sort(0);
    if (signalName.empty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(signalQText(signalName));
    }
    comboPopupWidth(combo);
}

void MacroSignalView::configure(const std::string& key, MacroParameterModel& model)
{
    if (parameterConfigurator == nullptr) {
        model.items.clear();
        model.current = -1;
        model.visible = false;
        return;
    }
    parameterConfigurator->configure(key, model);
}

void MacroSignalView::updateParameter(MacroParameterModel& model, const std::string& parameterValue,
                                      const std::string& value)
{
    QComboBox* combo = ui->cbSignalParameters;
    const QSignalBlocker blocker(combo);
    if (macroType == 2 && parameterConfigurator != nullptr && ui->cbSignalServers->isVisible()) {
        parameterConfigurator->serverId = macroWholeUInt64(selectedServerId()).value_or(0);
    }
    configure(signalName(), model);
    parameterType = model.type;
    ui->paSignalParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    if (model.items.empty()) {
        parameterEditEnabled = true;
        ui->edSignalParameter->show();
        ui->edSignalParameter->setText(signalQText(value));
        ui->edSignalParameter->setReadOnly(model.readOnly);
        ui->frSignalParameters->hide();
        return;
    }
    ui->edSignalParameter->hide();
    ui->frSignalParameters->show();
    fillCounts_.count(combo);
    combo->clear();
    model.sort();
    int current = 0;
    for (const ParameterData& choice : model.items) {
        const QString text = choice.translatable ? translated("Signal", choice.text) : signalQText(choice.text);
        const std::string data = choice.value.empty() ? choice.text : choice.value;
        combo->addItem(text, signalQText(data));
        if (data == parameterValue || data == value) {
            current = combo->count() - 1;
        }
    }
    combo->setCurrentIndex(current);
    comboPopupWidth(combo);
}

void MacroSignalView::updateExtraParameter(MacroParameterModel& model, const std::string& extraValue)
{
    QComboBox* combo = ui->cbExtraParameter;
    const QSignalBlocker blocker(combo);
    configure(parameterValue(), model);
    ui->paExtraParameter->setVisible(model.visible);
    if (model.visible) {
        const bool choices = !model.items.empty();
        ui->edExtraParameter->setVisible(!choices);
        ui->frExtraParameter->setVisible(choices);
        combo->setVisible(choices);
        if (!choices) {
            ui->edExtraParameter->setText(signalQText(extraValue));
            return;
        }
        fillCounts_.count(combo);
        combo->clear();
        int current = 0;
        for (const ParameterData& choice : model.items) {
            const QString text = choice.translatable ? translated("Action", choice.text) : signalQText(choice.text);
            const std::string data = choice.value.empty() ? choice.text : choice.value;
            combo->addItem(text, signalQText(data));
            if (data == extraValue) {
                current = combo->count() - 1;
            }
        }
        combo->setCurrentIndex(current);
        comboPopupWidth(combo);
        return;
    }
    if (signalName() == "CounterEvent" && !ui->cbSignalParameters->currentText().isEmpty()) {
        ui->edExtraParameter->show();
        ui->edExtraParameter->setText(signalQText(extraValue));
        combo->hide();
        ui->frExtraParameter->hide();
        ui->paExtraParameter->show();
    }
}

std::string MacroSignalView::signalName() const
{
    return signalText(ui->cbSignals->currentData().toString());
}

std::string MacroSignalView::parameterValue() const
{
    if (ui->frSignalParameters->isVisibleTo(this)) {
        return signalText(ui->cbSignalParameters->currentData().toString());
    }
    if (ui->edSignalParameter->isVisibleTo(this)) {
        return signalText(ui->edSignalParameter->text());
    }
    return std::string();
}

std::string MacroSignalView::extraParameterValue() const
{
    if (ui->cbExtraParameter->isVisibleTo(this)) {
        return signalText(ui->cbExtraParameter->currentData().toString());
    }
    if (ui->edExtraParameter->isVisibleTo(this)) {
        return signalText(ui->edExtraParameter->text());
    }
    return std::string();
}

std::string MacroSignalView::pluginName() const
{
    return signalText(ui->cbSignalPlugins->currentText());
}

int MacroSignalView::pluginIndex() const
{
    return ui->cbSignalPlugins->currentIndex();
}

const DeviceRef* MacroSignalView::selectedDevice() const
{
    return static_cast<const DeviceRef*>(ui->cbSignalDevices->currentData().value<void*>());
}

std::string MacroSignalView::locationText() const
{
    return ui->cbSignalLocations->currentIndex() <= 0 ? std::string()
                                                      : signalText(ui->cbSignalLocations->currentText());
}

bool MacroSignalView::devicesVisible() const
{
    return ui->cbSignalDevices->isVisible();
}

bool MacroSignalView::serversVisible() const
{
    return ui->cbSignalServers->isVisible();
}

void MacroSignalView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form selects its placeholders again: nothing of that is the operator's choice.
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        for (QComboBox* combo : findChildren<QComboBox*>()) {
            blockers.push_back(std::make_unique<QSignalBlocker>(combo));
        }
        ui->retranslateUi(this);
        fillSourceTypes();
    }
    QCustomListWidgetItem::changeEvent(event);
}

namespace {

void signalCall(const std::function<void()>& callback)
{
    // A copy runs: the controller may let go of its callbacks while this one is under way.
    if (const std::function<void()> call = callback) {
        call();
    }
}

}  // namespace

void MacroSignalView::on_btSignalPluginEdit_clicked()
{
    signalCall(onPluginEditClicked);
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
        signalCall(onExtraParameterChanged);
    }
}

void MacroSignalView::on_cbSignalSourceType_currentIndexChanged(const QString& /*text*/)
{
    changedPart.clear();
    signalCall(onSourceTypeChanged);
}

void MacroSignalView::on_cbSignalDevices_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "devices";
    signalCall(onDevicesChanged);
}

void MacroSignalView::on_cbSignalLocations_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "locations";
    signalCall(onLocationsChanged);
}

void MacroSignalView::on_cbSignalServers_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "servers";
    signalCall(onServersChanged);
}

void MacroSignalView::on_cbSignalPlugins_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "plugins";
    signalCall(onPluginsChanged);
}

void MacroSignalView::on_cbSignals_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "signals";
    signalCall(onSignalsChanged);
}

void MacroSignalView::on_cbSignalParameters_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "signalParameters";
    signalCall(onParameterChanged);
}

void MacroSignalView::on_cbExtraParameter_currentIndexChanged(const QString& /*text*/)
{
    signalCall(onExtraParameterChanged);
}
