#include "client/macros/editors/actions/macro_action_ctrl.h"

#include "client/admin/system/alarm_sounds.h"
#include "client/macros/convert/macro_number_text.h"
#include "client/macros/editors/dialogs/action_button_dialog.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_row_ctrl_impl.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kSourceOutput = 7;
constexpr int kSourcePlugin = 8;
const std::string kAnyDevice = std::to_string(macroAnyDeviceId);

bool oneOf(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char* candidate) { return name == candidate; });
}

bool isProfileOrTagAction(const std::string& name)
{
    return oneOf(name, {"SetProfileSetting", "TagVideoStart", "TagVideoStop"});
}

bool isColorAction(const std::string& name)
{
    return oneOf(name, {"SetOSDColor", "SetOSDBorderColor", "SetTextColor"});
}

uint64_t wholeServerId(const std::string& text)
{
    return macroWholeUInt64(text).value_or(0);
}

std::string qobjectText(const char* text)
{
    return QCoreApplication::translate("QObject", text).toStdString();
}

}  // namespace

template class MacroRowCtrl<MacroActionModelWrapper, MacroActionModel, &MacroActionModelWrapper::action,
                            MacroActionView, MacroActionsListView, ActionParameterConfigurator>;

MacroActionCtrl::MacroActionCtrl(int type, MacroPluginCtrl& plugins)
    : MacroRowCtrl(type), soundPreview([](const std::string& name) { return playSound(name); }), pluginCtrl(&plugins),
      requestDialog(std::make_unique<ActionButtonDialog>())
{
    view->onSourceTypeChanged = [this] { actionSourceTypeChange(); };
    view->onDevicesChanged = [this] { deviceChanged(); };
    view->onLocationsChanged = [this] { locationChanged(); };
    view->onActionsChanged = [this] { actionChanged(); };
    view->onParameterChanged = [this] { parameterChanged(); };
    view->onExtraParameterChanged = [this] { extraParameterChanged(); };
    view->onServerListChanged = [this] { serverChanged(); };
    view->onDeviceListChanged = [this] { deviceListChanged(); };
    view->onSettingListChanged = [this] { settingChanged(); };
    view->onPluginsChanged = [this] { pluginChanged(); };
    view->onEditActionClicked = [this] { editRequest(); };
    view->onPluginEditClicked = [this] { editPluginAction(); };
}

MacroActionCtrl::~MacroActionCtrl()
{
    // Deaf to the form before the row goes: the base lets go of the callbacks every row has.
    releaseRowCallbacks();
    view->onActionsChanged = nullptr;
    view->onServerListChanged = nullptr;
    view->onDeviceListChanged = nullptr;
    view->onSettingListChanged = nullptr;
    view->onEditActionClicked = nullptr;
    requestDialog.reset();
}

void MacroActionCtrl::loadDevices(vms_common::kova_core_client::TKovaServerList* servers)
{
    serverList = servers;
    if (serverList == nullptr) {
        return;
    }
    if (auto* devices = serverList->MergedDevices()) {
        devices->lockShared();
        model->cameras.items.clear();
        model->cameras.current = -1;
        for (int32_t i = 0; i < devices->count(); ++i) {
            model->cameras.items.push_back(macroRowCamera(*devices->get(i)));
        }
        devices->unlockShared();
    }
    macroRowLoadModules(*serverList, model->outputs);
}

bool MacroActionCtrl::serverHasOutputs(uint64_t serverId) const
{
    if (serverList == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*serverList->lock);
    for (vms_common::kova_core_client::TKovaServer* server : *serverList) {
        if (serverId != 0 && server->ServerId() != serverId) {
            continue;
        }
        if (server->Lists().ioDevices && server->Lists().ioDevices->items &&
            !server->Lists().ioDevices->items->empty()) {
            return true;
        }
        if (serverId != 0) {
            return false;
        }
    }
    return false;
}

void MacroActionCtrl::init(const MacroActionModel& action)
{
    MacroActionModel& edited = model->action;
    copyRecord(action, edited);
    if (macroType == 1 && text("serverid").empty()) {
        setText("serverid", std::to_string(defaultServerId));
    }
    styleRow();

    view->outputsOffered = serverHasOutputs(defaultServerId);
    resetForm();
    if (soundFiles != nullptr) {
        soundFiles->load();
    }
    addToList();
    requestDialog->init();
    requestPlugins(pluginCtrl, "actions", [this] { selectPluginOfName(); });
    notify();
    initialised = true;
}

void MacroActionCtrl::release(MacroActionModel& action)
{
    takeOffScreen();
    getModel(action);
}

void MacroActionCtrl::refresh()
{
    applyAction();
}

void MacroActionCtrl::markInitialised()
{
    notify();
    initialised = true;
}

void MacroActionCtrl::actionSourceTypeChange()
{
    if (changeSourceType(view->sourceType(), kSourcePlugin, pluginCtrl, "actions") && macroType == 1) {
        setText("serverid", std::to_string(defaultServerId));
    }
    notify();
    if (!applyAction()) {
        return;
    }
    notify();
}

void MacroActionCtrl::actionChanged()
{
    MacroActionModel& action = model->action;
    if (macroType == 2) {
        setText("serverid", "");
    }
    setText("deviceid", "0");
    if (action.sourceType == kSourcePlugin) {
        action.parameters.clear();
        action.name = pluginActionName();
    } else {
        view->parameterEditEnabled = model->parameter.items.empty();
        action.name = view->actionName();
        if (initialised) {
            setText("value", "");
        }
    }
    if (isMapPanelAction()) {
        fireMapPanelAction();
    } else {
        notify();
    }
    if (!view->devicesVisible()) {
        setText("devicetype", "");
        setText("devicelocation", "");
    }
    applyAction();
}

bool MacroActionCtrl::applyAction()
{
    MacroActionModel& action = model->action;
    if (action.name == "SelectDevice") {
        selectDeviceByName(view->parameterData());
    }
    if (action.name.empty()) {
        action.name = action.sourceType == kSourcePlugin ? pluginActionName() : view->actionName();
    }
    const std::string value = text("value");
    if ((value.empty() || value == "0") && action.name != "SetProfileSetting") {
        if (action.name == "GoToPreset") {
            const int current = model->parameter.current;
            setText("value", current < 0 ? "1" : std::to_string(current + 1));
        } else {
            setText("value", view->parameterValue());
        }
    }
    if (text("value").empty() && action.name == "SetProfileSetting") {
        setText("value", settingValueText());
    }

    const MacroParameter* device = action.find("deviceid");
    const int32_t deviceId = recordDevice();
    bool anyDevice = false;
    if (device != nullptr && deviceId == macroAnyDeviceId) {
        anyDevice = true;
    } else if (deviceId == 0 && isProfileOrTagAction(action.name)) {
        anyDevice = true;
    }
    if (anyDevice) {
        setText("deviceid", kAnyDevice);
        setText("devicelocation", "");
    }
    if (text("serverid").empty() && isProfileOrTagAction(action.name)) {
        setText("serverid", view->serverListText() == qobjectText("All Servers") ? "1" : "0");
    }

    const bool deviceKnown = recordDevice() != 0 && !text("serverid").empty();
    if (view->devicesVisible() && !deviceKnown) {
        if (const DeviceRef* chosen = view->selectedDevice()) {
            const MacroDeviceModel& devices = action.sourceType == kSourceOutput ? model->outputs : model->cameras;
            for (const MacroDevice& entry : devices.items) {
                if (entry.deviceId != chosen->deviceId || entry.serverId != chosen->serverId) {
                    continue;
                }
                setText("serverid", entry.serverId);
                setText("deviceid", std::to_string(entry.deviceId));
                setText("devicetype", entry.type);
                pointConfigurator(recordServer(), recordDevice());
            }
        }
    }
    return applyExtraParameter();
}

void MacroActionCtrl::deviceChanged()
{
    const bool output = model->action.sourceType == kSourceOutput;
    const MacroDeviceModel& devices = output ? model->outputs : model->cameras;
    const MacroDevice* found = chosenDevice(devices);
    if (found == nullptr) {
        storeDevice("0", 0, "");
        return;
    }
    if (output) {
        pointConfigurator(wholeServerId(found->serverId), found->deviceId);
    }
    storeDevice(found->serverId, found->deviceId, found->type);
}

void MacroActionCtrl::locationChanged()
{
    storeLocation(model->action.sourceType == kSourceOutput ? model->outputs : model->cameras);
}

void MacroActionCtrl::serverChanged()
{
    if (vms_common::kova_core_client::TKovaServer* server = view->selectedServer()) {
        setText("serverid", std::to_string(server->ServerId()));
    } else {
        setText("serverid", view->serverListText() == qobjectText("All Servers") ? "1" : "");
        setText("deviceid", kAnyDevice);
    }
    notify();
}

void MacroActionCtrl::deviceListChanged()
{
    const std::string shown = view->deviceListText();
    if (shown == qobjectText("All Devices")) {
        setText("deviceid", kAnyDevice);
        notify();
        return;
    }
    if (model->action.sourceType == kSourceOutput) {
        model->cameras.items = model->outputs.items;
        model->cameras.current = model->outputs.current;
        model->cameras.locationFilter = model->outputs.locationFilter;
        model->cameras.deviceNames = model->outputs.deviceNames;
        model->cameras.locations = model->outputs.locations;
    }
    if (vms_common::kova_core_client::TKovaServer* server = view->selectedServer()) {
        const std::string serverText = std::to_string(server->ServerId());
        for (const MacroDevice& entry : model->cameras.items) {
            if (entry.name == shown && entry.serverId == serverText) {
                setText("serverid", entry.serverId);
                setText("deviceid", std::to_string(entry.deviceId));
                setText("devicetype", entry.type);
                setText("devicelocation", entry.location);
            }
        }
    }
    notify();
}

void MacroActionCtrl::settingChanged()
{
    setText("value", settingValueText());
    notify();
}

std::string MacroActionCtrl::settingValueText() const
{
    return "name=" + view->settingName() + ";value=" + view->parameterValue();
}

void MacroActionCtrl::parameterChanged()
{
    const std::string& name = model->action.name;
    const std::string shown = view->parameterValue();
    if (name == "SelectDevice") {
        selectDeviceByName(shown);
        setText("value", shown);
    } else if (name == "PlaySound") {
        if (soundPreview) {
            soundPreview(shown);
        }
        setText("value", shown);
    } else if (name == "GoToPreset") {
        setText("value", std::to_string(view->parameterIndex() + 1));
    } else if (name == "SetProfileSetting") {
        setText("value", settingValueText());
    } else if (isColorAction(name)) {
        const std::optional<std::string> colour = colorChoice(view->parameterCombo());
        if (!colour) {
            return;
        }
        setText("value", *colour);
    } else if (model->action.sourceType == kSourceOutput) {
        std::string stored = shown;
        // "DO n" names output n of a Wago module; a text without digits names no output and stays as it is.
        if (!shown.empty() && macroRowDigitsOnly(shown) &&
            macroRowWagoModule(serverList, recordServer(), recordDevice())) {
            stored = "DO " + shown;
        }
        setText("value", stored);
    } else {
        setText("value", shown);
    }
    if (isMapPanelAction()) {
        fireMapPanelAction();
    } else {
        notify();
    }
    const bool extra = oneOf(name, {"SelectDeviceFromPanel", "Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"});
    setText("extravalue", extra ? view->extraParameterValue() : std::string());
}

std::optional<std::string> MacroActionCtrl::colorChoice(QComboBox* list)
{
    if (list != nullptr && list->currentText() == QStringLiteral("Custom color")) {
        QColorDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setCurrentColor(view->selectedColor(list));
        const std::weak_ptr<bool> guard = alive;
        const int result = modal_dialogs::runModal(dialog);
        // The nested loop of the dialog may have deleted this row (its list was cleared meanwhile).
        if (guard.expired()) {
            return std::nullopt;
        }
        if (result == QDialog::Accepted) {
            view->selectColor(dialog.selectedColor(), list);
        }
    }
    return view->selectedColorText(list);
}

void MacroActionCtrl::extraParameterChanged()
{
    if (!applyExtraParameter()) {
        return;
    }
    notify();
}

bool MacroActionCtrl::applyExtraParameter()
{
    setText("extravalue", "");
    if (!view->extraParameterVisible()) {
        return true;
    }
    if (isColorAction(view->parameterValue())) {
        const std::optional<std::string> colour = colorChoice(view->extraParameterCombo());
        if (!colour) {
            return false;
        }
        setText("extravalue", *colour);
    } else {
        setText("extravalue", view->extraParameterValue());
    }
    return true;
}

void MacroActionCtrl::selectDeviceByName(const std::string& name)
{
    for (const MacroDevice& entry : model->cameras.items) {
        if (entry.name != name) {
            continue;
        }
        setText("serverid", entry.serverId);
        setText("deviceid", std::to_string(entry.deviceId));
        setText("devicetype", entry.type);
        setText("devicelocation", entry.location);
    }
}

bool MacroActionCtrl::isMapPanelAction() const
{
    return oneOf(model->action.name, {"SwitchLayout", "SelectPanel", "SelectMapImage", "SelectMapItem"});
}

void MacroActionCtrl::fireMapPanelAction()
{
    if (!onMapPanelAction) {
        return;
    }
    const std::string& name = model->action.name;
    if (name == "SwitchLayout") {
        onMapPanelAction(ryx::MapPanelAction::switchLayout);
    } else if (name == "SelectPanel") {
        onMapPanelAction(ryx::MapPanelAction::selectPanel);
    } else if (name == "SelectMapImage") {
        onMapPanelAction(ryx::MapPanelAction::selectMapImage);
    } else if (name == "SelectMapItem") {
        onMapPanelAction(ryx::MapPanelAction::selectMapItem);
    }
}

std::string MacroActionCtrl::pluginActionName() const
{
    return pluginEntryName(view->actionName());
}

void MacroActionCtrl::pluginChanged()
{
    choosePlugin([this] { return view->actionName(); });
}

void MacroActionCtrl::prepareRequestDialog()
{
    struct Field {
        const char* name;
        const char* type;
    };
    const Field fields[] = {{"Username", "string"},
                            {"Password", "password"},
                            {"Body", "longstring"},
                            {"Skip certificate verification", "boolean"}};
    requestDialog->setTitle("Basic Authentication");
    for (const Field& field : fields) {
        const MacroParameter* stored = model->action.find(field.name);
        std::string value = stored != nullptr ? stored->value : std::string();
        if (stored == nullptr && std::string(field.type) == "boolean") {
            value = "0";
        }
        requestDialog->addParameter(QCoreApplication::translate("MacroActionCtrl", field.name).toStdString(),
                                    field.type, value, field.name, "");
    }
}

void MacroActionCtrl::editRequest()
{
    requestDialog->clear();
    if (oneOf(view->actionName(), {"GET", "POST", "PUT", "UPDATE", "DELETE"})) {
        prepareRequestDialog();
    }
    const std::weak_ptr<bool> guard = alive;
    const bool accepted = requestDialog->execAccepted();
    if (guard.expired()) {
        return;
    }
    if (!accepted) {
        requestDialog->clear();
        return;
    }
    const std::string value = text("value");
    model->action.parameters.clear();
    appendParameter("value", value);
    appendParameter("serverid", std::to_string(defaultServerId));
    const QTableWidget* table = requestDialog->parametersTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* label = qobject_cast<const QLabel*>(table->cellWidget(row, 0));
        const QWidget* editor = table->cellWidget(row, 1);
        if (label != nullptr && editor != nullptr) {
            appendParameter(label->objectName().toStdString(), pluginEditorText(editor));
        }
    }
    // The credentials now live in the action only; the dialog's editors are wiped.
    requestDialog->clear();
}

void MacroActionCtrl::syncPluginWindow()
{
    auto& plugins = model->plugins->items;
    if (model->action.sourceType != kSourcePlugin || plugins.empty()) {
        return;
    }
    if (pointPluginWindow()) {
        pluginEntryIndex = -1;
        const auto& entries = plugins[pluginIndex].settings.items;
        if (entries.empty()) {
            if (!model->action.parameters.empty()) {
                model->plugins->notifyViews();
                return;
            }
        } else if (choosePluginEntry(view->actionName()) && model->action.parameters.empty()) {
            fillPluginDefaults();
        }
        // A line end is stored as the text \\r\\n in the line-based macro text; the window shows real ones.
        copyParametersToSettings(
            [](const std::string& value) { return kova::stringReplace(value, "\\r\\n", "\r\n", true); });
    }
    model->plugins->notifyViews();
}

void MacroActionCtrl::fillPluginDefaults()
{
    appendPluginDefaults();
}

void MacroActionCtrl::editPluginAction()
{
    if (!model->action.name.empty()) {
        syncPluginWindow();
    }
    if (!runPluginWindow()) {
        return;
    }
    model->action.parameters.clear();
    const std::vector<reflect::PluginSetting>* settings = chosenPluginSettings();
    if (settings == nullptr) {
        return;
    }
    appendParameter("pluginurl", kova::stringReplace(model->plugins->items[pluginIndex].settingsPath, "/getactions",
                                                     "/executeaction", true));
    appendPluginWindow(settings->size());
}
