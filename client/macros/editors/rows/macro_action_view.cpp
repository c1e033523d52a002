/*
 * Fills the editor row of one macro action from its stored parameters and reports the operator's
 * changes through callbacks. update() is the centre: it settles the source type, sets the action
 * catalogue for it, and then fills devices, actions, main parameter and extra parameter in that
 * order, because the later lists read the current choice of the earlier ones. changedPart limits
 * the work to what depends on the last change; an empty part refills the row. The fillers here
 * block a combo box's signals while they rebuild it, so their own changes are not taken for the
 * operator's. The slots at the end name the changed part and call the matching callback.
 */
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

// Shown in the list and compared again in selectedColor(), so it is deliberately the same text in
// both places; translating only the entry would make the custom colour unrecognisable.
constexpr const char* kActionCustomColor = "Custom color";

// One source type: the name is the key in sourceTypes, the code is what update() switches on, and
// the two flags say whether macros of type 1 (server) or of type 2 (viewer) may use it.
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

// An empty text or one that is not a whole number gives 0, which fillServerList() treats as no
// server.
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
    // 7 is the length of "Stream ", blank included. "Stream 2" gives 2, while "Stream " and
    // "Stream 2b" give -1.
    const std::string rest = choice.substr(at + 7);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The whole rest must be digits, hence the test that reading stopped at its end. The upper
    // bound keeps the cast to int from overflowing.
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
    : MacroRowView(macroType, "MacroActionView", parent), ui(std::make_unique<Ui_MacroActionView>()),
      actionCatalogue(std::make_unique<vms_common::kova_core::TActionList>())
{
    ui->setupUi(this);
    setRowLists({ui->cbActionSourceType, ui->cbActionLocations, ui->cbActionDevices, ui->cbActionPlugins});
    for (QComboBox* combo :
         {ui->cbActions, ui->cbActionDevices, ui->cbActionDeviceList, ui->cbActionServerList, ui->cbActionSettingList,
          ui->cbActionPlugins, ui->cbActionParameterList, ui->cbActionExtraParameterList, ui->cbActionLocations}) {
        // setupUi() has already connected the slots, so clearing without the blocker would report
        // changes from a row that is still being constructed.
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
    ui->edActionParameter->clear();
    ui->edActionExtraParameter->clear();
}

MacroActionView::~MacroActionView() = default;

void MacroActionView::buildSourceTypes()
{
    for (const ActionSourceTypeRow& row : kActionSourceTypes) {
        // Type 1 is offered everything except Viewer and ServerViewer, type 2 everything except
        // Server; Output also needs outputsOffered. Any other macro type is offered nothing.
        const bool offered = (macroType == 1 && row.server) || (macroType == 2 && row.viewer);
        if (!offered || (row.code == 7 && !outputsOffered)) {
            continue;
        }
        // An entry present already keeps its code.
        sourceTypes.emplace(row.name, row.code);
    }
}

// The edits and lists inside the two parameter panes are named beside the panes themselves. A pane
// shown again for the next action would otherwise bring back whichever editor the previous action
// had used.
void MacroActionView::hideAll()
{
    hidePanes(ui->paSourceType,
              {ui->paLocations, ui->paDevices, ui->paPlugins, ui->paActions, ui->paParameterServerList,
               ui->paParameterDeviceList, ui->paParameterSettingList, ui->paPluginEditButton, ui->paParameter,
               ui->paExtraParameter, ui->edActionParameter, ui->cbActionParameterList, ui->edActionExtraParameter,
               ui->cbActionExtraParameterList, ui->paButton});
}

void MacroActionView::update(const GenericModel* model)
{
    const NameRefresh refresh(*this);
    const auto* notifying = dynamic_cast<const MacroActionModelWrapper*>(model);
    if (notifying == nullptr) {
        return;
    }
    // The row writes the action in the few places its editors name (the controller's own wrapper).
    auto& wrapper = const_cast<MacroActionModelWrapper&>(*notifying);
    MacroActionModel& action = wrapper.action;
    const std::string& K = changedPart;
    const int code = showSourceType(action.sourceType, ui->paActions);

    if (code == 7 && !wrapper.outputs.items.empty()) {
        actionCatalogue->alarmOutputSwitch = true;
    }
    if (vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
            vms_common::kova_core_client::ClientOption::EnableCommendSpeaker)) {
        actionCatalogue->microphoneSwitch = true;
    }
    // Has to precede fillActions(), which lists the catalogue's entries by their available flag.
    actionCatalogue->setSource(static_cast<unsigned>(code), std::string(), 0);

    switch (code) {
    case 1:
    case 2:
    case 10:
    case 7: {
        // Outputs have a device list of their own; the other three source types of this case
        // choose among the cameras.
        MacroDeviceModel& devices = code == 7 ? wrapper.outputs : wrapper.cameras;
        ui->paLocations->show();
        ui->paDevices->show();
        // The conditions follow the dependencies: a new location refills locations and devices, a
        // new device only the actions. The location list therefore comes before the devices, and
        // the devices before the actions.
        if (keyIn(K, {"", "locations"})) {
            fillLocationList(devices, action.textFor("devicelocation"), true);
        }
        if (keyIn(K, {"", "locations", "devices"})) {
            fillDevices(action.intFor("deviceid"), action.textFor("serverid"), devices);
        }
        if (keyIn(K, {"", "actions", "devices"})) {
            fillActions(action.name);
        }
        // With no device stored yet, the configurator is given the one now selected in the list,
        // provided it is among the outputs. Device and server id must both match, since a device
        // id alone need not be unique across servers.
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
        if (keyIn(K, {"", "actions"})) {
            fillActions(action.name);
        }
        // The operator's choice is in the list before it is in the action. Copying this one name
        // over lets the test below open the three extra panes at once; any other choice leaves the
        // stored name alone.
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
            ui->edActionParameter->setText(rowQText(action.textFor("title")));
            fillServerList(action.textFor("serverid"));
            fillDeviceList(action.intFor("deviceid"), action.textFor("serverid"), wrapper.cameras);
        }
        break;
    case 8:
        showPluginChoice(wrapper.plugins.get(), action.name, "actions", {ui->paPlugins, ui->paPluginEditButton},
                         [this](const PluginInfoList& plugins, const std::string& plugin, const std::string& entry) {
                             fillPluginActions(plugins, plugin, entry);
                         });
        break;
    default:
        if (keyIn(K, {"", "actions"})) {
            fillActions(action.name);
        }
        break;
    }

    // Plug-in actions have their settings edited behind the edit button. SetProfileSetting was
    // already served by fillSettingList(), which uses the same parameter model and the same line
    // edit; running both would overwrite its value.
    if (code != 8 && action.name != "SetProfileSetting" &&
        keyIn(K, {"", "actions", "actionParameters", "devices", "locations"})) {
        updateParameter(wrapper.parameter, action, action.textFor("value"));
    }
    // The extra parameter depends on the main one: both updates below read parameterData(), so
    // they must come after updateParameter() has filled and set that list.
    if (actionIsOneOf(action.name, {"SelectDeviceFromPanel", "ShowMessageBox", "EnablePrivacyMask"})) {
        updateExtraParameter(wrapper.parameter, action, action.textFor("extravalue"));
    }
    if (actionIsOneOf(action.name, {"Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"})) {
        updateStreamParameter(wrapper.parameter, action, action.textFor("extravalue"));
    }
}

void MacroActionView::fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices)
{
    QComboBox* combo = ui->cbActionDevices;
    const QSignalBlocker blocker(combo);
    const int selected = fillDeviceEntries(devices, deviceId, serverId);
    // The index belongs to the unsorted order, so it is set before sorting; the sort then carries
    // the current item along to its new place.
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
            // The operator sees the translation, the item data keeps the catalogue's own text.
            // actionName() reads the data, so comparisons with names such as "GoToPreset" work in
            // any language.
            combo->addItem(translated("Action", action->text), rowQText(action->text));
        }
    }
    actionSortList(combo);
    // Looked up after sorting, because sorting moves the entries; with no stored name this takes
    // the first one in sorted order. A name that is not available here gives -1, and actionName()
    // is then empty.
    combo->setCurrentIndex(name.empty() ? 0 : combo->findData(rowQText(name)));
    comboPopupWidth(combo);
}

void MacroActionView::fillServerList(const std::string& serverIdText)
{
    QComboBox* combo = ui->cbActionServerList;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    // Server 0 is no server: it names none.
    const uint64_t wanted = actionServerId(serverIdText);
    const QString remembered = addServerEntries(combo, wanted != 0 ? std::optional(wanted) : std::nullopt, true);
    selectRemembered(combo, translated("MacroActionView", "All Servers"), remembered);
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
        // Server ids are compared as texts here. For an empty id only devices that themselves have
        // no server id are listed.
        if (device.serverId != serverIdText) {
            continue;
        }
        combo->addItem(rowQText(device.name));
        if (device.deviceId == deviceId) {
            // The entries carry no data, only the device's name, so the remembered one is found
            // again by name and deviceListText() is the way to read the choice.
            remembered = rowQText(device.name);
        }
    }
    selectRemembered(combo, translated("MacroActionView", "All Devices"), remembered);
    comboPopupWidth(combo);
}

void MacroActionView::fillPluginActions(const PluginInfoList& plugins, const std::string& pluginName,
                                        const std::string& actionName)
{
    QComboBox* combo = ui->cbActions;
    const QSignalBlocker blocker(combo);
    if (!startPluginEntries(combo, plugins, "No plug-in actions available")) {
        return;
    }
    const auto plugin = std::find_if(plugins.items.begin(), plugins.items.end(),
                                     [&](const PluginInfo& info) { return info.name == pluginName; });
    // An unknown plug-in leaves the list empty; the index then becomes -1 even when 0 is asked
    // for.
    if (plugin != plugins.items.end()) {
        for (const reflect::PluginSettings& entry : plugin->settings.items) {
            combo->addItem(translated("Action", entry.name), rowQText(entry.name));
        }
    }
    actionSortList(combo);
    combo->setCurrentIndex(actionName.empty() ? 0 : combo->findData(rowQText(actionName)));
    comboPopupWidth(combo);
}

// Works on the action selected in the list, which can be newer than the stored name. The
// configurator's answer decides first: visible without items gives a line edit, visible with items
// a list. If it shows nothing, colour actions and ShowMessageBox get lists built here. The request
// names come last and override whatever was chosen before. Some paths also write the stored value,
// so this is not a mere display update.
void MacroActionView::updateParameter(MacroParameterModel& model, MacroActionModel& action, const std::string& value)
{
    QComboBox* list = ui->cbActionParameterList;
    const QSignalBlocker blocker(list);
    const std::string name = actionName();

    if (parameterConfigurator != nullptr) {
        const int device = action.intFor("deviceid");
        const std::string server = action.textFor("serverid");
        // The configurator needs its device before configureWith() asks it for choices. A stored
        // device counts only together with its server: id 12 with server "5" sets both. With id 0
        // the device selected in the list stands in; an id without a server leaves the
        // configurator as it was.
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

    configureWith(parameterConfigurator, name, model);
    ui->paParameter->setVisible(model.visible);
    if (model.visible && model.items.empty()) {
        ui->edActionParameter->show();
        list->hide();
        if (actionIsOneOf(name, {"SelectPanel", "SelectMapImage", "SelectMapItem"})) {
            // With nothing to pick from, the stored value of these three is emptied and not
            // offered as free text.
            actionWriteValue(action, std::string());
        } else {
            ui->edActionParameter->setText(rowQText(value));
            ui->edActionParameter->setReadOnly(model.readOnly);
        }
    } else if (model.visible) {
        ui->edActionParameter->hide();
        list->show();
        // Presets keep the configurator's order, because the stored preset number is turned into a
        // list position below; sorting would select the wrong one.
        if (name != "GoToPreset") {
            model.sort();
        }
        const char* context = name == "SwitchMultiLayout" ? "Layout" : "Action";
        const int remembered = fillChoices(
            list, model, context, [&value](const std::string& data) { return data == value; }, -1);
        const int preset = name == "GoToPreset" ? macroWholeInt32(value).value_or(0) : 0;
        if (preset != 0) {
            // Preset numbers start at 1 and list positions at 0: value "3" selects position 2. A
            // value that is empty or no number reads as 0 and falls through to the ordinary match.
            list->setCurrentIndex(preset - 1);
        } else if (remembered >= 0) {
            list->setCurrentIndex(remembered);
        } else {
            // No choice matches the stored value. The list shows its first entry while the stored
            // value is emptied, so the entry shown is not yet the action's value.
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
        // Read back from the list, so that the action stores what is shown: an action without a
        // colour gets the colour of the entry that is current after filling.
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
        // "warning" selects the second entry. An empty or unknown level gives -1 and is skipped,
        // which leaves the first entry current, and "info" is then stored below.
        const int level = list->findData(rowQText(value));
        if (level >= 0) {
            list->setCurrentIndex(level);
        }
        actionWriteValue(action, comboCurrentData(list));
    }

    // Placed after the other cases on purpose: whatever they showed, these names end with the line
    // edit in place of the list, and with the button for the credentials.
    if (actionIsOneOf(name, {"GET", "POST", "PUT", "UPDATE", "DELETE"})) {
        ui->paParameter->show();
        ui->edActionParameter->show();
        list->hide();
        ui->edActionParameter->setText(rowQText(value));
        ui->paButton->show();
        ui->pbEditAction->setText(translated("MacroActionView", "Authenticate"));
    }

    const QLayout* layout = ui->paParameter->layout();
    const int margins = layout == nullptr ? 0 : layout->contentsMargins().left() + layout->contentsMargins().right();
    // Keeps the pane as narrow as its wider editor: margins of 6 and 6 with widths of 120 and 200
    // give at most 212.
    ui->paParameter->setMaximumWidth(margins + std::max(list->width(), ui->edActionParameter->width()));
}

// Fills the second parameter, whose kind follows from the choice in the main list. It only
// displays: unlike updateParameter() it never writes the stored value back.
void MacroActionView::updateExtraParameter(MacroParameterModel& model, MacroActionModel& /*action*/,
                                           const std::string& extra)
{
    QComboBox* list = ui->cbActionExtraParameterList;
    const QSignalBlocker blocker(list);
    const std::string mainChoice = parameterData();
    if (actionName() == "EnablePrivacyMask") {
        // Fixed choices instead of the configurator's. The model is the one updateParameter()
        // used, so its items are replaced here, while its visible flag keeps the value it had.
        model.items = {ParameterData{"True", "", true}, ParameterData{"False", "", true}};
        model.current = -1;
    } else {
        configureWith(parameterConfigurator, mainChoice, model);
    }
    ui->paExtraParameter->setVisible(model.visible);
    if (model.visible && model.items.empty()) {
        ui->edActionExtraParameter->show();
        ui->edActionExtraParameter->setText(rowQText(extra));
        list->hide();
    } else if (model.visible) {
        ui->edActionExtraParameter->hide();
        list->show();
        // When no choice matches the stored text, the fallback given here is position 0.
        list->setCurrentIndex(fillChoices(
            list, model, "Action", [&extra](const std::string& data) { return data == extra; }, 0));
        // The entries can differ in length from one main choice to the next, so the popup is
        // measured again after each fill.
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
        ui->edActionExtraParameter->setText(rowQText(extra));
        list->hide();
    }
}

// Fills the extra parameter for the stream settings. Its choices depend on the stream named in the
// main list, so that list has to be filled already.
void MacroActionView::updateStreamParameter(MacroParameterModel& model, MacroActionModel& action,
                                            const std::string& extra)
{
    QComboBox* list = ui->cbActionExtraParameterList;
    const QSignalBlocker blocker(list);
    const int stream = actionStreamNumber(parameterData());
    // No readable stream number or no configurator: the extra pane is left exactly as it was.
    if (stream < 0 || parameterConfigurator == nullptr) {
        return;
    }
    // The list counts streams from 1 and the configurator from 0: "Stream 2" is asked for as 1.
    parameterConfigurator->streamSettingParameters(action.name, stream - 1, model);
    ui->paExtraParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    if (model.items.empty()) {
        ui->edActionExtraParameter->show();
        ui->edActionExtraParameter->setText(rowQText(extra));
        list->hide();
        return;
    }
    ui->edActionExtraParameter->hide();
    list->show();
    fillCounts_.count(list);
    list->clear();
    // Stays 0 when the stored text is not offered, so the first choice is shown; the action itself
    // is not changed.
    int remembered = 0;
    for (const ParameterData& choice : model.items) {
        list->addItem(translated("Action", choice.text), rowQText(choice.text));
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
    configureWith(parameterConfigurator, actionName(), model);
    ui->paParameter->setVisible(model.visible);
    if (!model.visible) {
        return;
    }
    // Until this is set, editing the parameter text reports nothing; see
    // on_edActionParameter_editingFinished().
    parameterEditEnabled = true;
    std::string settingName;
    std::string settingValue;
    size_t start = 0;
    // Takes the stored value apart at the semicolons: "name=Gain;value=5" gives the setting "Gain"
    // and the value "5". A part with neither key is ignored, and if a key occurs twice the last
    // one counts.
    while (start < value.size()) {
        // Without a further semicolon find() returns npos; the minimum turns it into the end of
        // the text, and the step past it ends the loop.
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
        const QString text = choice.translatable ? translated("Settings", choice.text) : rowQText(choice.text);
        list->addItem(text, rowQText(choice.text));
    }
    actionSortList(list);
    // After sorting, for the same reason as in fillActions(). A setting that is no longer offered
    // leaves the list without a selection.
    list->setCurrentIndex(settingName.empty() ? 0 : list->findData(rowQText(settingName)));
    comboPopupWidth(list);
    ui->edActionParameter->setText(rowQText(settingValue));
}

void MacroActionView::fillColors(const std::string& colorText, QComboBox* list)
{
    list->clear();
    for (const auto& [name, color] : namedColors()) {
        list->addItem(colorSwatch(color), rowQText(name));
    }
    // Must stay the last entry: selectColor() reaches it by position, not by name.
    list->addItem(colorSwatch(customColor), QString(kActionCustomColor));
    // An empty text selects nothing, which leaves the first named colour current.
    if (!colorText.empty()) {
        selectColor(colorFromHexString(colorText), list);
    }
}

// A colour from the table selects its name. Any other becomes the row's custom colour: it is
// remembered, the last entry's swatch is redrawn and that entry selected. The list must have been
// filled by fillColors() before.
void MacroActionView::selectColor(const QColor& color, QComboBox* list)
{
    for (const auto& [name, tableColor] : namedColors()) {
        if (tableColor == color) {
            list->setCurrentText(rowQText(name));
            return;
        }
    }
    // There is one custom colour per row, used by the main and the extra list alike; setting it
    // for one changes what "Custom color" means for the other.
    customColor = color;
    const int last = list->count() - 1;
    list->setItemIcon(last, colorSwatch(customColor));
    list->setCurrentIndex(last);
}

QColor MacroActionView::selectedColor(const QComboBox* list) const
{
    const std::string name = rowText(list->currentText());
    if (name == kActionCustomColor) {
        return customColor;
    }
    const auto found = namedColors().find(name);
    // A text that is no table name, such as the empty text of a list without a selection, also
    // falls back to the custom colour.
    return found == namedColors().end() ? customColor : found->second;
}

std::string MacroActionView::selectedColorText(const QComboBox* list) const
{
    return colorToHexString(selectedColor(list));
}

std::string MacroActionView::actionName() const
{
    return rowText(ui->cbActions->currentData().toString());
}

// Asks whether the list is shown within this row, not on the screen. isVisible() would be false
// for as long as the surrounding window has not been opened.
bool MacroActionView::devicesVisible() const
{
    return ui->cbActionDevices->isVisibleTo(this);
}

// The entry's data is an untyped pointer and the cast checks nothing, so entries of this list may
// hold a server pointer or no data at all. Without data the result is null. The server is not
// owned here.
TKovaServer* MacroActionView::selectedServer() const
{
    return static_cast<TKovaServer*>(ui->cbActionServerList->currentData().value<void*>());
}

std::string MacroActionView::serverListText() const
{
    return rowText(ui->cbActionServerList->currentText());
}

std::string MacroActionView::deviceListText() const
{
    return rowText(ui->cbActionDeviceList->currentText());
}

std::string MacroActionView::settingName() const
{
    return rowText(ui->cbActionSettingList->currentData().toString());
}

std::string MacroActionView::parameterValue() const
{
    return shownValue(ui->cbActionParameterList, ui->cbActionParameterList, ui->edActionParameter);
}

// The untranslated item data, for comparing and storing; parameterText() gives the visible text.
// Colour entries are added without data, so for them this is empty and selectedColorText() has to
// be used.
std::string MacroActionView::parameterData() const
{
    return rowText(ui->cbActionParameterList->currentData().toString());
}

std::string MacroActionView::parameterText() const
{
    return rowText(ui->cbActionParameterList->currentText());
}

int MacroActionView::parameterIndex() const
{
    return ui->cbActionParameterList->currentIndex();
}

std::string MacroActionView::extraParameterValue() const
{
    return shownValue(ui->cbActionExtraParameterList, ui->cbActionExtraParameterList, ui->edActionExtraParameter);
}

std::string MacroActionView::extraParameterText() const
{
    return rowText(ui->cbActionExtraParameterList->currentText());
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

void MacroActionView::retranslateForm()
{
    ui->retranslateUi(this);
}

// The slots from here on are connected by name in setupUi(), so object names and slot names have
// to change together.
void MacroActionView::on_cbActionSourceType_currentIndexChanged(const QString& /*text*/)
{
    // Everything in the row depends on the source type, so the part is left empty and update()
    // refills it all.
    partChanged("", onSourceTypeChanged);
}

void MacroActionView::on_cbActionLocations_currentIndexChanged(const QString& /*text*/)
{
    partChanged("locations", onLocationsChanged);
}

void MacroActionView::on_cbActionDevices_currentIndexChanged(const QString& /*text*/)
{
    partChanged("devices", onDevicesChanged);
}

void MacroActionView::on_cbActionPlugins_currentIndexChanged(const QString& /*text*/)
{
    partChanged("plugins", onPluginsChanged);
}

void MacroActionView::on_cbActions_currentIndexChanged(const QString& /*text*/)
{
    partChanged("actions", onActionsChanged);
}

void MacroActionView::on_cbActionServerList_currentIndexChanged(const QString& /*text*/)
{
    // Server and device are reported as a change of the parameters: update() then refreshes the
    // parameter editors but does not refill the action list.
    partChanged("actionParameters", onServerListChanged);
}

void MacroActionView::on_cbActionDeviceList_currentIndexChanged(const QString& /*text*/)
{
    partChanged("actionParameters", onDeviceListChanged);
}

void MacroActionView::on_cbActionSettingList_currentIndexChanged(const QString& /*text*/)
{
    // Only the callback, with no part named: this choice and that of the extra parameter do not
    // ask for another part of the row to be refilled.
    call(onSettingListChanged);
}

void MacroActionView::on_cbActionParameterList_currentIndexChanged(const QString& /*text*/)
{
    partChanged("actionParameters", onParameterChanged);
}

void MacroActionView::on_cbActionExtraParameterList_currentIndexChanged(const QString& /*text*/)
{
    call(onExtraParameterChanged);
}

void MacroActionView::on_edActionParameter_editingFinished()
{
    // A line edit raises editingFinished on Enter and on losing the focus, so it can come without
    // the operator having meant a change. It counts only once fillSettingList() has enabled it and
    // when someone listens; otherwise no part is marked as changed.
    if (!parameterEditEnabled || !onParameterChanged) {
        return;
    }
    partChanged("actionParameters", onParameterChanged);
}

void MacroActionView::on_edActionExtraParameter_editingFinished()
{
    if (extraParameterEditEnabled) {
        call(onExtraParameterChanged);
    }
}

void MacroActionView::on_btActionPluginEdit_clicked()
{
    call(onPluginEditClicked);
}

void MacroActionView::on_pbEditAction_clicked()
{
    call(onEditActionClicked);
}
