#include "client/macros/editors/rows/macro_action_view.h"

#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/views/generic/named_colors.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include "ui_macro_action_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

using vms_common::kova_core_client::TKovaServer;

constexpr const char* kActionCustomColor = "Custom color";

struct ActionSourceTypeRow {
    const char* name;
    int code;
    bool server;
    bool viewer;
};

// Code 6 is not used; "Output" is offered only with outputsOffered.
constexpr ActionSourceTypeRow kActionSourceTypes[] = {
    {"Camera", 1, true, true},  {"Sarnel", 2, true, true},        {"Viewer", 3, false, true},
    {"Server", 4, true, false}, {"ServerViewer", 5, false, true}, {"Output", 7, true, true},
    {"Plugin", 8, true, true},  {"WebHook", 9, true, true},       {"Video", 10, true, true},
};

bool actionIsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool actionIsColorAction(const std::string& name)
{
    return actionIsOneOf(name, {"SetOSDColor", "SetOSDBorderColor", "SetTextColor"});
}

std::string actionText(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString actionQText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

uint64_t actionServerId(const std::string& text)
{
    return macroWholeUInt64(text).value_or(0);
}

// The combo box's own model sorted by item text, ascending; the current item stays current.
void actionSortList(QComboBox* combo)
{
    combo->model()->sort(0);
}

// The text after the first occurrence of "Stream " read as a whole number; -1 for none.
int actionStreamNumber(const std::string& choice)
{
    const size_t at = choice.find("Stream ");
    if (at == std::string::npos) {
        return -1;
    }
    const std::string rest = choice.substr(at + 7);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size() || value > 0x7fffffffU) {
        return -1;
    }
    return static_cast<int>(value);
}

void actionWriteValue(MacroActionModel& action, const std::string& value)
{
    action.setParameter("value", value, "string");
}

}  // namespace

MacroActionView::MacroActionView(int macroType, QWidget* parent)
    : QCustomListWidgetItem(parent), ui(std::make_unique<Ui_MacroActionView>()), macroType(macroType),
      actionCatalogue(std::make_unique<vms_common::kova_core::TActionList>())
{
    ui->setupUi(this);
    for (QComboBox* combo :
         {ui->cbActions, ui->cbActionDevices, ui->cbActionDeviceList, ui->cbActionServerList, ui->cbActionSettingList,
          ui->cbActionPlugins, ui->cbActionParameterList, ui->cbActionExtraParameterList, ui->cbActionLocations}) {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
    ui->edActionParameter->clear();
    ui->edActionExtraParameter->clear();
}

MacroActionView::~MacroActionView()
{
    // The items point at the refs: empty the list first.
    {
        const QSignalBlocker blocker(ui->cbActionDevices);
        ui->cbActionDevices->clear();
    }
    releaseDeviceRefs();
}

void MacroActionView::releaseDeviceRefs()
{
    deviceRefs_.clear();
}

QString MacroActionView::translated(const char* context, const std::string& text) const
{
    return actionQText(translator.translate(context, text));
}

void MacroActionView::reset()
{
    changedPart.clear();
    hideAll();
    buildSourceTypes();
    fillSourceTypes();
}

void MacroActionView::buildSourceTypes()
{
    for (const ActionSourceTypeRow& row : kActionSourceTypes) {
        const bool offered = (macroType == 1 && row.server) || (macroType == 2 && row.viewer);
        if (!offered || (row.code == 7 && !outputsOffered)) {
            continue;
        }
        // An entry present already keeps its code.
        sourceTypes.emplace(row.name, SourceTypeEntry{row.name, row.code});
    }
}

void MacroActionView::fillSourceTypes()
{
    QComboBox* combo = ui->cbActionSourceType;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    for (const auto& [name, entry] : sourceTypes) {
        combo->addItem(translated("SourceType", name), actionQText(name));
    }
    actionSortList(combo);
    combo->insertItem(0, translated("MacroActionView", "Select source type"));
    combo->setCurrentIndex(0);
    comboPopupWidth(combo);
}

void MacroActionView::selectSourceType(int code)
{
    QComboBox* combo = ui->cbActionSourceType;
    const QSignalBlocker blocker(combo);
    const auto entry = std::find_if(sourceTypes.begin(), sourceTypes.end(),
                                    [&](const auto& pair) { return pair.second.code == code; });
    if (entry == sourceTypes.end()) {
        combo->setCurrentIndex(0);
        return;
    }
    combo->setCurrentIndex(combo->findData(actionQText(entry->first)));
}

int MacroActionView::sourceType() const
{
    const QVariant data = ui->cbActionSourceType->currentData();
    if (!data.isValid()) {
        return 0;
    }
    const auto entry = sourceTypes.find(actionText(data.toString()));
    return entry == sourceTypes.end() ? 0 : entry->second.code;
}

void MacroActionView::hideAll()
{
    // A focused line edit that is hidden finishes its editing: with the flags down that reports nothing.
    parameterEditEnabled = false;
    extraParameterEditEnabled = false;
    ui->paSourceType->show();
    const std::initializer_list<QWidget*> hidden{ui->paLocations,
                                                 ui->paDevices,
                                                 ui->paPlugins,
                                                 ui->paActions,
                                                 ui->paParameterServerList,
                                                 ui->paParameterDeviceList,
                                                 ui->paParameterSettingList,
                                                 ui->paPluginEditButton,
                                                 ui->paParameter,
                                                 ui->paExtraParameter,
                                                 ui->edActionParameter,
                                                 ui->cbActionParameterList,
                                                 ui->edActionExtraParameter,
                                                 ui->cbActionExtraParameterList,
                                                 ui->paButton};
    for (QWidget* pane : hidden) {
        pane->hide();
    }
    parameterEditEnabled = true;
    extraParameterEditEnabled = true;
}

void MacroActionView::update(const GenericModel* model)
{
    const auto* notifying = dynamic_cast<const MacroActionModelWrapper*>(model);
    if (notifying == nullptr) {
        return;
    }
    // The row writes the action in the few places its editors name (the controller's own wrapper).
    auto& wrapper = const_cast<MacroActionModelWrapper&>(*notifying);
    MacroActionModel& action = wrapper.action;
    const std::string& K = changedPart;

    hideAll();
    selectSourceType(action.sourceType);
    const int code = sourceType();
    if (code != 0) {
        ui->paActions->show();
    }

    if (code == 7 && !wrapper.outputs.items.empty()) {
        actionCatalogue->alarmOutputSwitch = true;
    }
    if (vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
            vms_common::kova_core_client::ClientOption::EnableCommendSpeaker)) {
        actionCatalogue->microphoneSwitch = true;
    }
    actionCatalogue->setSource(static_cast<unsigned>(code), std::string(), 0);

    const auto keyIn = [&K](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const char* key) { return K == key; });
    };
    switch (code) {
    case 1:
    case 2:
    case 10:
    case 7: {
        MacroDeviceModel& devices = code == 7 ? wrapper.outputs : wrapper.cameras;
        ui->paLocations->show();
        ui->paDevices->show();
        if (keyIn({"", "locations"})) {
            fillLocations(devices, action.textFor("devicelocation"));
        }
        if (keyIn({"", "locations", "devices"})) {
            fillDevices(action.intFor("deviceid"), action.textFor("serverid"), devices);
        }
        if (keyIn({"", "actions", "devices"})) {
            fillActions(action.name);
        }
        if (code == 7 && action.intFor("deviceid") == 0 && parameterConfigurator != nullptr) {
            if (const DeviceRef* selected = selectedDevice()) {
                const auto output = std::find_if(devices.items.begin(), devices.items.end(), [&](const MacroDevice& d) {
                    return d.deviceId == selected->deviceId && d.serverId == selected->serverId;
                });
                if (output != devices.items.end()) {
                    parameterConfigurator->deviceId = output->deviceId;
                }
            }
        }
        break;
    }
    case 3:
    case 4:
    case 5:
        if (keyIn({"", "actions"})) {
            fillActions(action.name);
        }
        if (actionName() == "SetProfileSetting") {
            action.name = "SetProfileSetting";
        }
        if (action.name == "SetProfileSetting") {
            ui->paParameterServerList->show();
            ui->paParameterDeviceList->show();
            ui->paParameterSettingList->show();
            fillServerList(action.textFor("serverid"));
            fillDeviceList(action.intFor("deviceid"), action.textFor("serverid"), wrapper.cameras);
            fillSettingList(wrapper.parameter, action, action.textFor("value"));
        } else if (action.name == "TagVideoStart" || action.name == "TagVideoStop") {
            ui->paParameterServerList->show();
            ui->paParameterDeviceList->show();
            ui->edActionParameter->setText(actionQText(action.textFor("title")));
            fillServerList(action.textFor("serverid"));
            fillDeviceList(action.intFor("deviceid"), action.textFor("serverid"), wrapper.cameras);
        }
        break;
    case 8: {
        ui->paPlugins->show();
        ui->paPluginEditButton->show();
        ui->paActions->show();
        static const PluginInfoList noPlugins;
        const PluginInfoList& plugins = wrapper.plugins ? *wrapper.plugins : noPlugins;
        std::string plugin;
        std::string pluginAction;
        size_t start = 0;
        while (start <= action.name.size()) {
            const size_t dot = action.name.find('.', start);
            const std::string part =
                action.name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (part != "plugin") {
                const bool isPlugin = std::any_of(plugins.items.begin(), plugins.items.end(),
                                                  [&](const PluginInfo& info) { return info.name == part; });
                (isPlugin ? plugin : pluginAction) = part;
            }
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        if (keyIn({"", "plugins"})) {
            fillPlugins(plugins, plugin);
        }
        if (plugin.empty()) {
            plugin = pluginName();
        }
        if (keyIn({"", "actions", "plugins"})) {
            fillPluginActions(plugins, plugin, pluginAction);
        }
        break;
    }
    default:
        if (keyIn({"", "actions"})) {
            fillActions(action.name);
        }
        break;
    }

    if (code != 8 && action.name != "SetProfileSetting" &&
        keyIn({"", "actions", "actionParameters", "devices", "locations"})) {
        updateParameter(wrapper.parameter, action, action.textFor("value"));
    }
    if (actionIsOneOf(action.name, {"SelectDeviceFromPanel", "ShowMessageBox", "EnablePrivacyMask"})) {
        updateExtraParameter(wrapper.parameter, action, action.textFor("extravalue"));
    }
    if (actionIsOneOf(action.name, {"Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"})) {
        updateStreamParameter(wrapper.parameter, action, action.textFor("extravalue"));
    }
}

void MacroActionView::fillLocations(MacroDeviceModel& devices, const std::string& location)
{
    QComboBox* combo = ui->cbActionLocations;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    const kova::StringList& locations = devices.collectLocations();
    combo->clear();
    if (devices.items.empty()) {
        return;
    }
    for (const std::string& each : locations.lines) {
        if (!each.empty()) {
            combo->addItem(actionQText(each));
        }
    }
    actionSortList(combo);
    const QString all = translated("General", "All locations");
    combo->insertItem(0, all);
    if (location.empty() || actionQText(location) == all) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(actionQText(location));
    }
    comboPopupWidth(combo);
}

void MacroActionView::fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices)
{
    QComboBox* combo = ui->cbActionDevices;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    releaseDeviceRefs();
    int selected = 0;
    for (const MacroDevice& device : devices.items) {
        if (!devices.locationFilter.empty() && device.location != devices.locationFilter) {
            continue;
        }
        deviceRefs_.push_back(std::make_unique<DeviceRef>(DeviceRef{device.deviceId, device.serverId}));
        combo->addItem(actionQText(device.name), QVariant::fromValue(static_cast<void*>(deviceRefs_.back().get())));
        if (device.deviceId == deviceId && device.serverId == serverId) {
            selected = combo->count() - 1;
        }
    }
    combo->setCurrentIndex(combo->count() > 0 ? selected : -1);
    actionSortList(combo);
    comboPopupWidth(combo);
}

void MacroActionView::fillActions(const std::string& name)
{
    QComboBox* combo = ui->cbActions;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    for (const vms_common::kova_core::TAction* action : actionCatalogue->actions) {
        if (action != nullptr && action->available) {
            combo->addItem(translated("Action", action->text), actionQText(action->text));
        }
    }
    actionSortList(combo);
    combo->setCurrentIndex(name.empty() ? 0 : combo->findData(actionQText(name)));
    comboPopupWidth(combo);
}

void MacroActionView::fillServerList(const std::string& serverIdText)
{
    QComboBox* combo = ui->cbActionServerList;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    QString remembered;
    if (serverList != nullptr) {
        const uint64_t wanted = actionServerId(serverIdText);
        kova::TReadLocker reader(*serverList->lock);
        for (TKovaServer* server : *serverList) {
            if (server == nullptr) {
                continue;
            }
            const QString description = actionQText(server->GetDescription());
            combo->addItem(description, QVariant::fromValue(static_cast<void*>(server)));
            if (wanted != 0 && server->ServerId() == wanted) {
                remembered = description;
            }
        }
    }
    actionSortList(combo);
    combo->insertItem(0, translated("MacroActionView", "All Servers"));
    if (remembered.isEmpty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(remembered);
    }
    comboPopupWidth(combo);
}

void MacroActionView::fillDeviceList(int deviceId, const std::string& serverIdText, const MacroDeviceModel& devices)
{
    QComboBox* combo = ui->cbActionDeviceList;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    QString remembered;
    for (const MacroDevice& device : devices.items) {
        if (device.serverId != serverIdText) {
            continue;
        }
        combo->addItem(actionQText(device.name));
        if (device.deviceId == deviceId) {
            remembered = actionQText(device.name);
        }
    }
    actionSortList(combo);
    combo->insertItem(0, translated("MacroActionView", "All Devices"));
    if (remembered.isEmpty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(remembered);
    }
    comboPopupWidth(combo);
}

void MacroActionView::fillPlugins(const PluginInfoList& plugins, const std::string& name)
{
    QComboBox* combo = ui->cbActionPlugins;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", "No plug-ins available"));
        combo->setCurrentIndex(0);
        return;
    }
    for (const PluginInfo& info : plugins.items) {
        combo->addItem(actionQText(info.name));
    }
    actionSortList(combo);
    if (!name.empty()) {
        combo->setCurrentText(actionQText(name));
    } else if (plugins.current >= 0 && static_cast<size_t>(plugins.current) < plugins.items.size()) {
        // The name names no listed plug-in: the row's own choice (the first one after a change of source
        // type), or none, never another plug-in that merely comes first.
        combo->setCurrentText(actionQText(plugins.items[size_t(plugins.current)].name));
    } else {
        combo->setCurrentIndex(-1);
    }
    comboPopupWidth(combo);
}

void MacroActionView::fillPluginActions(const PluginInfoList& plugins, const std::string& pluginName,
                                        const std::string& actionName)
{
    QComboBox* combo = ui->cbActions;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", "No plug-in actions available"));
        combo->setCurrentIndex(0);
        return;
    }
    const auto plugin = std::find_if(plugins.items.begin(), plugins.items.end(),
                                     [&](const PluginInfo& info) { return info.name == pluginName; });
    if (plugin != plugins.items.end()) {
        for (const reflect::PluginSettings& entry : plugin->settings.items) {
            combo->addItem(translated("Action", entry.name), actionQText(entry.name));
        }
    }
    actionSortList(combo);
    combo->setCurrentIndex(actionName.empty() ? 0 : combo->findData(actionQText(actionName)));
    comboPopupWidth(combo);
}

void MacroActionView::configure(const std::string& key, MacroParameterModel& model)
{
    if (parameterConfigurator == nullptr) {
        model.items.clear();
        model.current = -1;
        model.visible = false;
        return;
    }
    parameterConfigurator->configure(key, model);
}

void MacroActionView::updateParameter(MacroParameterModel& model, MacroActionModel& action, const std::string& value)
{
    QComboBox* list = ui->cbActionParameterList;
    const QSignalBlocker blocker(list);
    const std::string name = actionName();

    if (parameterConfigurator != nullptr) {
        const int device = action.intFor("deviceid");
        const std::string server = action.textFor("serverid");
        if (device != 0 && !server.empty()) {
            parameterConfigurator->serverId = actionServerId(server);
            parameterConfigurator->deviceId = device;
        } else if (device == 0) {
            if (const DeviceRef* selected = selectedDevice()) {
                parameterConfigurator->serverId = actionServerId(selected->serverId);
                parameterConfigurator->deviceId = selected->deviceId;
            }
        }
    }

    configure(name, model);
    ui->paParameter->setVisible(model.visible);
    if (model.visible && model.items.empty()) {
        ui->edActionParameter->show();
        list->hide();
        if (actionIsOneOf(name, {"SelectPanel", "SelectMapImage", "SelectMapItem"})) {
            actionWriteValue(action, std::string());
        } else {
            ui->edActionParameter->setText(actionQText(value));
            ui->edActionParameter->setReadOnly(model.readOnly);
        }
    } else if (model.visible) {
        ui->edActionParameter->hide();
        list->show();
        fillCounts_.count(list);
        list->clear();
        if (name != "GoToPreset") {
            model.sort();
        }
        const char* context = name == "SwitchMultiLayout" ? "Layout" : "Action";
        int remembered = -1;
        for (const ParameterData& choice : model.items) {
            const QString text = choice.translatable ? translated(context, choice.text) : actionQText(choice.text);
            const std::string data = choice.value.empty() ? choice.text : choice.value;
            list->addItem(text, actionQText(data));
            if (data == value) {
                remembered = list->count() - 1;
            }
        }
        const int preset = name == "GoToPreset" ? macroWholeInt32(value).value_or(0) : 0;
        if (preset != 0) {
            list->setCurrentIndex(preset - 1);
        } else if (remembered >= 0) {
            list->setCurrentIndex(remembered);
        } else {
            list->setCurrentIndex(0);
            actionWriteValue(action, std::string());
        }
        comboPopupWidth(list);
    } else if (actionIsColorAction(name)) {
        ui->paParameter->show();
        list->show();
        ui->edActionParameter->hide();
        fillCounts_.count(list);
        fillColors(value, list);
        actionWriteValue(action, selectedColorText(list));
    } else if (name == "ShowMessageBox") {
        ui->paParameter->show();
        list->show();
        ui->edActionParameter->hide();
        fillCounts_.count(list);
        list->clear();
        QStyle* style = QApplication::style();
        list->addItem(style->standardIcon(QStyle::SP_MessageBoxInformation), translated("MacroActionView", "Info"),
                      QString("info"));
        list->addItem(style->standardIcon(QStyle::SP_MessageBoxWarning), translated("MacroActionView", "Warning"),
                      QString("warning"));
        list->addItem(style->standardIcon(QStyle::SP_MessageBoxCritical), translated("MacroActionView", "Critical"),
                      QString("critical"));
        const int level = list->findData(actionQText(value));
        if (level >= 0) {
            list->setCurrentIndex(level);
        }
        actionWriteValue(action, comboCurrentData(list));
    }

    if (actionIsOneOf(name, {"GET", "POST", "PUT", "UPDATE", "DELETE"})) {
        ui->paParameter->show();
        ui->edActionParameter->show();
        list->hide();
        ui->edActionParameter->setText(actionQText(value));
        ui->paButton->show();
        ui->pbEditAction->setText(translated("MacroActionView", "Authenticate"));
    }

    const QLayout* layout = ui->paParameter->layout();
    const int margins = layout == nullptr ? 0 : layout->contentsMargins().left() + layout->contentsMargins().right();
    ui->paParameter->setMaximumWidth(margins + std::max(list->width(), ui->edActionParameter->width()));
}

void MacroActionView::updateExtraParameter(MacroParameterModel& model, MacroActionModel& /*action*/,
                                           const std::string& extra)
{
    QComboBox* list = ui->cbActionExtraParameterList;
    const QSignalBlocker blocker(list);
    const std::string mainChoice = parameterData();
    if (actionName() == "EnablePrivacyMask") {
        model.items = {ParameterData{"True", "", true}, ParameterData{"False", "", true}};
        model.current = -1;
    } else {
        configure(mainChoice, model);
    }
    ui->paExtraParameter->setVisible(model.visible);
    if (model.visible && model.items.empty()) {
        ui->edActionExtraParameter->show();
        ui->edActionExtraParameter->setText(actionQText(extra));
        list->hide();
    } else if (model.visible) {
        ui->edActionExtraParameter->hide();
        list->show();
        fillCounts_.count(list);
        list->clear();
        int remembered = 0;
        for (const ParameterData& choice : model.items) {
            const QString text = choice.translatable ? translated("Action", choice.text) : actionQText(choice.text);
            const std::string data = choice.value.empty() ? choice.text : choice.value;
            list->addItem(text, actionQText(data));
            if (data == extra) {
                remembered = list->count() - 1;
            }
        }
        list->setCurrentIndex(remembered);
        comboPopupWidth(list);
    } else if (actionIsColorAction(mainChoice)) {
        ui->paExtraParameter->show();
        list->show();
        ui->edActionExtraParameter->hide();
        fillCounts_.count(list);
        fillColors(extra, list);
    } else if (actionName() == "ShowMessageBox") {
        ui->paExtraParameter->show();
        ui->edActionExtraParameter->show();
        ui->edActionExtraParameter->setText(actionQText(extra));
        list->hide();
    }
}

void MacroActionView::updateStreamParameter(MacroParameterModel& model, MacroActionModel& action,
                                            const std::string& extra)
{
    QComboBox* list = ui->cbActionExtraParameterList;
    const QSignalBlocker blocker(list);
    const int stream = actionStreamNumber(parameterData());
    if (stream < 0 || parameterConfigurator == nullptr) {
        return;
    }
    parameterConfigurator->streamSettingParameters(action.name, stream - 1, model);
    ui->paExtraParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    if (model.items.empty()) {
        ui->edActionExtraParameter->show();
        ui->edActionExtraParameter->setText(actionQText(extra));
        list->hide();
        return;
    }
    ui->edActionExtraParameter->hide();
    list->show();
    fillCounts_.count(list);
    list->clear();
    int remembered = 0;
    for (const ParameterData& choice : model.items) {
        list->addItem(translated("Action", choice.text), actionQText(choice.text));
        if (choice.text == extra) {
            remembered = list->count() - 1;
        }
    }
    list->setCurrentIndex(remembered);
    comboPopupWidth(list);
}

void MacroActionView::fillSettingList(MacroParameterModel& model, MacroActionModel& /*action*/,
                                      const std::string& value)
{
    QComboBox* list = ui->cbActionSettingList;
    const QSignalBlocker blocker(list);
    configure(actionName(), model);
    ui->paParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    parameterEditEnabled = true;
    std::string settingName;
    std::string settingValue;
    size_t start = 0;
    while (start < value.size()) {
        const size_t end = std::min(value.find(';', start), value.size());
        const std::string part = value.substr(start, end - start);
        if (const size_t at = part.find("name="); at != std::string::npos) {
            settingName = part.substr(at + 5);
        } else if (const size_t valueAt = part.find("value="); valueAt != std::string::npos) {
            settingValue = part.substr(valueAt + 6);
        }
        start = end + 1;
    }
    ui->edActionParameter->show();
    list->show();
    fillCounts_.count(list);
    list->clear();
    for (const ParameterData& choice : model.items) {
        const QString text = choice.translatable ? translated("Settings", choice.text) : actionQText(choice.text);
        list->addItem(text, actionQText(choice.text));
    }
    actionSortList(list);
    list->setCurrentIndex(settingName.empty() ? 0 : list->findData(actionQText(settingName)));
    comboPopupWidth(list);
    ui->edActionParameter->setText(actionQText(settingValue));
}

void MacroActionView::fillColors(const std::string& colorText, QComboBox* list)
{
    list->clear();
    for (const auto& [name, color] : namedColors()) {
        list->addItem(colorSwatch(color), actionQText(name));
    }
    list->addItem(colorSwatch(customColor), QString(kActionCustomColor));
    if (!colorText.empty()) {
        selectColor(colorFromHexString(colorText), list);
    }
}

void MacroActionView::selectColor(const QColor& color, QComboBox* list)
{
    for (const auto& [name, tableColor] : namedColors()) {
        if (tableColor == color) {
            list->setCurrentText(actionQText(name));
            return;
        }
    }
    customColor = color;
    const int last = list->count() - 1;
    list->setItemIcon(last, colorSwatch(customColor));
    list->setCurrentIndex(last);
}

QColor MacroActionView::selectedColor(const QComboBox* list) const
{
    const std::string name = actionText(list->currentText());
    if (name == kActionCustomColor) {
        return customColor;
    }
    const auto found = namedColors().find(name);
    return found == namedColors().end() ? customColor : found->second;
}

std::string MacroActionView::selectedColorText(const QComboBox* list) const
{
    return colorToHexString(selectedColor(list));
}

std::string MacroActionView::actionName() const
{
    return actionText(ui->cbActions->currentData().toString());
}

std::string MacroActionView::locationText() const
{
    return ui->cbActionLocations->currentIndex() <= 0 ? std::string()
                                                      : actionText(ui->cbActionLocations->currentText());
}

const DeviceRef* MacroActionView::selectedDevice() const
{
    return static_cast<const DeviceRef*>(ui->cbActionDevices->currentData().value<void*>());
}

bool MacroActionView::devicesVisible() const
{
    return ui->cbActionDevices->isVisibleTo(this);
}

std::string MacroActionView::pluginName() const
{
    return actionText(ui->cbActionPlugins->currentText());
}

int MacroActionView::pluginIndex() const
{
    return ui->cbActionPlugins->currentIndex();
}

TKovaServer* MacroActionView::selectedServer() const
{
    return static_cast<TKovaServer*>(ui->cbActionServerList->currentData().value<void*>());
}

std::string MacroActionView::serverListText() const
{
    return actionText(ui->cbActionServerList->currentText());
}

std::string MacroActionView::deviceListText() const
{
    return actionText(ui->cbActionDeviceList->currentText());
}

std::string MacroActionView::settingName() const
{
    return actionText(ui->cbActionSettingList->currentData().toString());
}

std::string MacroActionView::parameterValue() const
{
    if (ui->cbActionParameterList->isVisibleTo(this)) {
        return parameterData();
    }
    if (ui->edActionParameter->isVisibleTo(this)) {
        return actionText(ui->edActionParameter->text());
    }
    return std::string();
}

std::string MacroActionView::parameterData() const
{
    return actionText(ui->cbActionParameterList->currentData().toString());
}

std::string MacroActionView::parameterText() const
{
    return actionText(ui->cbActionParameterList->currentText());
}

int MacroActionView::parameterIndex() const
{
    return ui->cbActionParameterList->currentIndex();
}

std::string MacroActionView::extraParameterValue() const
{
    if (ui->cbActionExtraParameterList->isVisibleTo(this)) {
        return actionText(ui->cbActionExtraParameterList->currentData().toString());
    }
    if (ui->edActionExtraParameter->isVisibleTo(this)) {
        return actionText(ui->edActionExtraParameter->text());
    }
    return std::string();
}

std::string MacroActionView::extraParameterText() const
{
    return actionText(ui->cbActionExtraParameterList->currentText());
}

bool MacroActionView::extraParameterVisible() const
{
    return ui->paExtraParameter->isVisibleTo(this);
}

QComboBox* MacroActionView::parameterCombo() const
{
    return ui->cbActionParameterList;
}

QComboBox* MacroActionView::extraParameterCombo() const
{
    return ui->cbActionExtraParameterList;
}

void MacroActionView::changeEvent(QEvent* event)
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

void actionCall(const std::function<void()>& callback)
{
    // A copy runs: the controller may let go of its callbacks while this one is under way.
    if (const std::function<void()> call = callback) {
        call();
    }
}

}  // namespace

void MacroActionView::on_cbActionSourceType_currentIndexChanged(const QString& /*text*/)
{
    changedPart.clear();
    actionCall(onSourceTypeChanged);
}

void MacroActionView::on_cbActionLocations_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "locations";
    actionCall(onLocationsChanged);
}

void MacroActionView::on_cbActionDevices_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "devices";
    actionCall(onDevicesChanged);
}

void MacroActionView::on_cbActionPlugins_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "plugins";
    actionCall(onPluginsChanged);
}

void MacroActionView::on_cbActions_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "actions";
    actionCall(onActionsChanged);
}

void MacroActionView::on_cbActionServerList_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "actionParameters";
    actionCall(onServerListChanged);
}

void MacroActionView::on_cbActionDeviceList_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "actionParameters";
    actionCall(onDeviceListChanged);
}

void MacroActionView::on_cbActionSettingList_currentIndexChanged(const QString& /*text*/)
{
    actionCall(onSettingListChanged);
}

void MacroActionView::on_cbActionParameterList_currentIndexChanged(const QString& /*text*/)
{
    changedPart = "actionParameters";
    actionCall(onParameterChanged);
}

void MacroActionView::on_cbActionExtraParameterList_currentIndexChanged(const QString& /*text*/)
{
    actionCall(onExtraParameterChanged);
}

void MacroActionView::on_edActionParameter_editingFinished()
{
    if (!parameterEditEnabled || !onParameterChanged) {
        return;
    }
    changedPart = "actionParameters";
    actionCall(onParameterChanged);
}

void MacroActionView::on_edActionExtraParameter_editingFinished()
{
    if (extraParameterEditEnabled) {
        actionCall(onExtraParameterChanged);
    }
}

void MacroActionView::on_btActionPluginEdit_clicked()
{
    actionCall(onPluginEditClicked);
}

void MacroActionView::on_pbEditAction_clicked()
{
    actionCall(onEditActionClicked);
}
