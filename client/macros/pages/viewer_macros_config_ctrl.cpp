#include "client/macros/pages/viewer_macros_config_ctrl.h"

#include "client/config/config_members.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/pages/macro_page_dialogs.h"
#include "client/macros/pages/macro_page_rows.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/delimited_fields.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <set>

namespace {

constexpr int kMapItemKind = 11;

// "<old>.<rest>" -> "<new>.<rest>" when the text starts with the old name and a dot; otherwise unchanged.
// Only the leading name is the layout's: "Lobby.LobbyDoor" keeps its panel name.
bool replaceLeadingName(std::string& text, const std::string& oldName, const std::string& newName)
{
    const std::string prefix = oldName + ".";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    text = newName + "." + text.substr(prefix.size());
    return true;
}

KovaMacroConverter viewerConverter(const MacroEditorSources& sources)
{
    KovaMacroConverter converter(MacroTypeViewer);
    converter.servers = sources.servers;
    converter.monitors = sources.monitors;
    converter.layouts = sources.layouts;
    return converter;
}

}  // namespace

namespace client_macros {

ViewerMacrosConfigCtrl::ViewerMacrosConfigCtrl(std::unique_ptr<kova::IPluginApi> pluginApi)
    : detail(MacroTypeViewer, std::move(pluginApi))
{
    confirmDelete = [] {
        QCustomMessageBox box(QMessageBox::Warning, QString(),
                              QObject::tr("Are you sure you want to delete this Macro?"),
                              QMessageBox::Yes | QMessageBox::No, nullptr);
        return modal_dialogs::runModal(box) == QMessageBox::Yes;
    };
    showStatus = [](const QString& text) { QCustomMessageBox::warning(QString(), text); };
}

ViewerMacrosConfigCtrl::~ViewerMacrosConfigCtrl()
{
    view.setModel(nullptr);
}

void ViewerMacrosConfigCtrl::init()
{
    view.hide();
    view.returnPressed = [this] { editSelectedMacro(); };
    view.deletePressed = [this] { deleteSelectedMacro(); };
    view.currentChanged = [this] { currentUid = view.currentUid(); };
    view.setModel(&listModel);
    detail.serverId = serverId;
    detail.context = &editorContext;
    detail.nameExists = [this](const std::string& name) { return macroNameExists(name); };
    detail.checkNameRemotely = [this](const std::string& name) {
        if (checkName) {
            checkName(name);
        }
    };
    listModel.rowChanged = [this](MacroModel& macro) { macroRowChanged(macro); };
}

void ViewerMacrosConfigCtrl::createMacro()
{
    createMacro(std::string());
}

QString ViewerMacrosConfigCtrl::createMacro(const std::string& name)
{
    QString uid;
    try {
        MacroModel macro;
        macro.type = MacroTypeViewer;
        macro.name = name;
        detail.edit(macro);
        if (detail.exec()) {
            detail.takeMacro(macro);
            macro.modified = true;
            listModel.addMacro(macro);
            rebuildMacros();
            audit("CreatedMacro", macro.name);
            uid = QString::fromStdString(macro.uidText());
        }
    } catch (...) {
        vms_common::logger::logCaughtException("ViewerMacrosConfigCtrl::createMacro");
    }
    detail.clear();
    return uid;
}

void ViewerMacrosConfigCtrl::changeMacro(MacroModel& macro)
{
    macro_page_dialogs::changeMacro(*this, macro,
                                    [this](const char* event, const std::string& name) { audit(event, name); });
}

void ViewerMacrosConfigCtrl::editSelectedMacro()
{
    macro_page_dialogs::editSelectedMacro(*this,
                                          [this](const char* event, const std::string& name) { audit(event, name); });
}

void ViewerMacrosConfigCtrl::copySelectedMacro()
{
    macro_page_dialogs::copySelectedMacro(*this, MacroTypeViewer, "ViewerMacrosConfigCtrl::copySelectedMacro",
                                          [this](const char* event, const std::string& name) { audit(event, name); });
}

void ViewerMacrosConfigCtrl::deleteSelectedMacro()
{
    MacroModel macro;
    const QString uid = view.currentUid();
    if (uid == QStringLiteral("-") || !listModel.getMacroByUid(uid, macro)) {
        return;
    }
    if (!confirmDelete || !confirmDelete()) {
        return;
    }
    const QString uidText = QString::fromStdString(macro.uidText());
    clearMapItemMacroUid(uidText);
    if (onMacroDeleted) {
        onMacroDeleted(uidText);
    }
    const int row = listModel.removeMacro(macro.uid);
    if (row < 0) {
        return;
    }
    audit("DeletedMacro", macro.name);
    if (macro.id != 0) {
        deletedIds.push_back(macro.id);
    }
    rebuildMacros();
    const int count = listModel.rowCount();
    const int next = std::max(0, row == count ? row - 1 : row);
    MacroModel shown;
    if (next < count && listModel.getMacro(next, shown)) {
        view.setCurrentUid(QString::fromStdString(shown.uidText()));
    }
}

void ViewerMacrosConfigCtrl::deleteMacro(const QString& uid)
{
    MacroModel macro;
    if (!listModel.getMacroByUid(uid, macro)) {
        return;
    }
    audit("DeletedMacro", macro.name);
    if (macro.id != 0) {
        deletedIds.push_back(macro.id);
    }
    listModel.removeMacro(macro.uid);
    rebuildMacros();
}

void ViewerMacrosConfigCtrl::selectMacroByName(const std::string& name)
{
    MacroModel macro;
    if (listModel.getMacroByName(name, macro)) {
        view.setCurrentUid(QString::fromStdString(macro.uidText()));
    }
}

bool ViewerMacrosConfigCtrl::macroNameExists(const std::string& name) const
{
    return macro_page_rows::nameExists(listModel.macros, name);
}

void ViewerMacrosConfigCtrl::setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>& list)
{
    if (&list != &macros) {
        macros = list;
    }
    reloadRows();
    if (onMacrosReceived) {
        onMacrosReceived();
    }
}

void ViewerMacrosConfigCtrl::reloadRows()
{
    const std::vector<MacroModel> previous = listModel.macros;
    KovaMacroConverter converter = viewerConverter(editorContext);
    std::vector<MacroModel> rows;
    for (const auto& object : macros) {
        MacroModel row;
        row.modified = false;
        if (converter.macroToModel(object, row, previous)) {
            row.type = MacroTypeViewer;
            rows.push_back(std::move(row));
        }
    }
    view.setModel(nullptr);
    listModel.clear();
    listModel.setMacros(rows);
    view.setModel(&listModel);
    if (currentUid != QStringLiteral("-")) {
        view.setCurrentUid(currentUid);
    }
    // Unsaved edits stay reported as such.
    if (onModified) {
        onModified(modified);
    }
}

void ViewerMacrosConfigCtrl::saveMacros(vms_common::kova_core_client::TCtrlUserServerConnection& link)
{
    Store store;
    store.remove = [&link](int32_t id) { link.removeViewerMacro(id); };
    store.save = [&link](int32_t id, const std::string& text) { link.storeViewerMacro(id, text); };
    saveMacros(store);
}

void ViewerMacrosConfigCtrl::saveMacros(const Store& store)
{
    for (int id : deletedIds) {
        if (store.remove) {
            store.remove(id);
        }
    }
    deletedIds.clear();
    const QString shown = view.currentUid();
    if (shown != QStringLiteral("-")) {
        currentUid = shown;
    }
    std::vector<std::pair<int32_t, std::string>> texts;
    for (MacroModel& row : listModel.macros) {
        if (!row.modified) {
            continue;
        }
        std::string text;
        if (!KovaMacroConverter::modelToIni(row, text)) {
            if (showStatus) {
                showStatus(QObject::tr("The macro \"%1\" cannot be saved: its name or a value holds a line break.")
                               .arg(QString::fromStdString(row.name)));
            }
            continue;
        }
        texts.emplace_back(row.id, std::move(text));
        row.modified = false;
    }
    modified = std::any_of(listModel.macros.begin(), listModel.macros.end(),
                           [](const MacroModel& row) { return row.modified; });
    for (const auto& [id, text] : texts) {
        if (store.save) {
            store.save(id, text);
        }
    }
}

void ViewerMacrosConfigCtrl::clearMacros()
{
    listModel.clear();
    deletedIds.clear();
    modified = false;
}

void ViewerMacrosConfigCtrl::rebuildMacros()
{
    macros.clear();
    macros.reserve(listModel.macros.size());
    for (const MacroModel& row : listModel.macros) {
        vms_common::kova_core_client::MacroViewer object;
        KovaMacroConverter::modelToMacro(row, object);
        macros.push_back(std::move(object));
    }
    modified = true;
    if (onModified) {
        onModified(true);
    }
}

void ViewerMacrosConfigCtrl::macroRowChanged(MacroModel& macro)
{
    const auto found = std::find_if(macros.begin(), macros.end(), [&](const auto& m) { return m.id == macro.id; });
    if (found == macros.end()) {
        return;
    }
    found->active = macro.active;
    macro.modified = true;
    const int row = listModel.rowOfUuid(macro.uid);
    if (row >= 0) {
        listModel.macros[size_t(row)].active = macro.active;
        listModel.macros[size_t(row)].modified = true;
    }
    rebuildMacros();
}

void ViewerMacrosConfigCtrl::setNameExists(bool exists)
{
    detail.setNameExists(exists);
}

void ViewerMacrosConfigCtrl::openCalendarMacro(int kind, const std::string& summary)
{
    std::string name;
    if (!summary.empty()) {
        if (kind == 1 || kind == 3) {
            name = "voverir.start." + summary;
        } else if (kind == 2 || kind == 4) {
            name = "voverir.end." + summary;
        }
    }
    if (listModel.rowOfName(name) < 0) {
        detail.withGenericEventSignal = true;
        detail.presetSignalValue = name;
        createMacro(name);
        detail.withGenericEventSignal = false;
        return;
    }
    selectMacroByName(name);
    editSelectedMacro();
}

QString ViewerMacrosConfigCtrl::openButtonMacro(const std::string& name, const QString& uid)
{
    const QString search = QString::fromStdString(view.searchText());
    view.on_leSearch_textChanged(QString());
    const QString result = openPresetMacro(name, uid, true);
    view.on_leSearch_textChanged(search);
    return result;
}

QString ViewerMacrosConfigCtrl::openPolygonMacro(const std::string& name, const QString& uid)
{
    return openPresetMacro(name, uid, false);
}

QString ViewerMacrosConfigCtrl::openPresetMacro(const std::string& name, const QString& uid, bool button)
{
    if (!uid.isEmpty() && listModel.rowOfUid(uid) >= 0) {
        view.setCurrentUid(uid);
        editSelectedMacro();
        return uid;
    }
    if (!name.empty() && listModel.rowOfName(name) >= 0) {
        // The opened macro's own uid, so the caller links the button or polygon to it.
        const QString opened = listModel.uidOfName(name);
        selectMacroByName(name);
        editSelectedMacro();
        return opened;
    }
    bool& flag = button ? detail.withUserButtonSignal : detail.withMapPolygonSignal;
    flag = true;
    detail.presetSignalValue = name;
    const QString created = createMacro(name);
    flag = false;
    return created;
}

bool ViewerMacrosConfigCtrl::replaceSwitchValue(const std::string& actionName, const std::string& name,
                                                const std::string& value)
{
    bool any = false;
    for (MacroModel& row : listModel.macros) {
        bool changed = false;
        for (MacroActionModel& action : row.actionsModel.items) {
            if (action.name == actionName && action.textFor("value") == name) {
                action.setParameter("value", value, "string");
                changed = true;
            }
        }
        if (changed) {
            row.modified = true;
            any = true;
        }
    }
    return any;
}

void ViewerMacrosConfigCtrl::afterRowsChanged()
{
    KovaMacroConverter converter = viewerConverter(editorContext);
    for (MacroModel& row : listModel.macros) {
        if (row.modified) {
            converter.actionsToText(row);
        }
    }
    rebuildMacros();
    for (const MacroModel& row : listModel.macros) {
        if (row.modified) {
            view.updateMacro(row);
        }
    }
}

void ViewerMacrosConfigCtrl::clearLayoutReferences(const std::string& layout)
{
    if (replaceSwitchValue("SwitchLayout", layout, std::string())) {
        afterRowsChanged();
    }
}

void ViewerMacrosConfigCtrl::clearMultiLayoutReferences(const std::string& multiLayout)
{
    if (replaceSwitchValue("SwitchMultiLayout", multiLayout, std::string())) {
        afterRowsChanged();
    }
}

void ViewerMacrosConfigCtrl::renameMultiLayoutReferences(const std::string& oldName, const std::string& newName)
{
    if (replaceSwitchValue("SwitchMultiLayout", oldName, newName)) {
        afterRowsChanged();
    }
}

kova::StringList ViewerMacrosConfigCtrl::macrosUsingLayout(const std::string& layout) const
{
    kova::StringList names;
    for (const MacroModel& row : listModel.macros) {
        for (const MacroActionModel& action : row.actionsModel.items) {
            if (action.name == "SwitchLayout" && action.textFor("value") == layout) {
                names.add(row.name);
            }
        }
    }
    return names;
}

void ViewerMacrosConfigCtrl::regionClickValues(kova::StringList& values, const std::string& layout) const
{
    const std::string prefix = layout + ".";
    for (const MacroModel& row : listModel.macros) {
        for (const MacroSignalModel& signal : row.signalsModel.items) {
            const std::string value = signal.textFor("value");
            if (signal.name == "RegionClick" && value.compare(0, prefix.size(), prefix) == 0) {
                values.add(value);
            }
        }
    }
}

void ViewerMacrosConfigCtrl::renameLayout(const std::string& oldName, const std::string& newName)
{
    for (auto& object : macros) {
        for (vms_common::kova_core::TAction* action : object.actions) {
            if (action != nullptr && action->text == "SwitchLayout" && action->getString("value") == oldName) {
                action->setParameter("value", "string", newName);
            }
        }
        for (vms_common::kova_core::TSignal* signal : object.expectedSignals) {
            if (signal == nullptr) {
                continue;
            }
            if (signal->text == "UserButtonClick" || signal->text == "RegionClick" ||
                signal->text == "MapPolygonClick") {
                std::string value = signal->getString("value");
                if (replaceLeadingName(value, oldName, newName)) {
                    signal->setParameter("value", "string", value);
                }
            }
        }
        replaceLeadingName(object.name, oldName, newName);
    }
    reloadRows();
    for (MacroModel& row : listModel.macros) {
        row.modified = true;
    }
    rebuildMacros();
}

void ViewerMacrosConfigCtrl::countProfileUse(const std::string& profile, int& count) const
{
    count = macro_page_rows::countProfileUse(listModel.macros, profile);
}

void ViewerMacrosConfigCtrl::removeProfile(const std::string& profile)
{
    macro_page_rows::removeProfile(listModel.macros, profile);
}

void ViewerMacrosConfigCtrl::renameMacroReferences(const std::string& oldName, const std::string& newName)
{
    KovaMacroConverter converter = viewerConverter(editorContext);
    for (const MacroModel& row :
         macro_page_rows::renameMacroReferences(listModel.macros, oldName, newName, converter)) {
        view.updateMacro(row);
    }
}

void ViewerMacrosConfigCtrl::updateDeviceLocation(uint64_t server, int deviceId, const std::string& location,
                                                  bool camera)
{
    std::set<int> changedIds;
    for (auto& object : macros) {
        for (vms_common::kova_core::TAction* action : object.actions) {
            if (action != nullptr && macro_page_rows::sameDevice(*action, server, deviceId, camera)) {
                action->setParameter("devicelocation", "string", location);
                changedIds.insert(object.id);
            }
        }
        for (vms_common::kova_core::TSignal* signal : object.expectedSignals) {
            if (signal != nullptr && macro_page_rows::sameDevice(*signal, server, deviceId, camera)) {
                signal->setParameter("devicelocation", "string", location);
                changedIds.insert(object.id);
            }
        }
    }
    reloadRows();
    for (MacroModel& row : listModel.macros) {
        if (changedIds.count(row.id) != 0) {
            row.modified = true;
        }
    }
    if (!changedIds.empty()) {
        rebuildMacros();
    }
}

void ViewerMacrosConfigCtrl::setEnabled(bool value)
{
    view.setEnabled(value);
}

void ViewerMacrosConfigCtrl::clearMapItemMacroUid(const QString& uid)
{
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kMapItemKind);
    if (items == nullptr) {
        return;
    }
    // The records the controller holds (its backend, when it has one, is not asked).
    for (const auto& record : items->items(false)) {
        if (!record) {
            continue;
        }
        const QString recordUid = QString::fromStdString(record->uid.value);
        if (items->data(recordUid, "MacroUid", false).toString() == uid) {
            items->setData(recordUid, "MacroUid", QVariant(QString()), false, false);
        }
    }
}

void ViewerMacrosConfigCtrl::audit(const char* event, const std::string& name) const
{
    vms_common::logger::Logger::instance().userf("%s;%s;Operator;Setup;MacroName=%s",
                                                 kova::auditField(auditUser).c_str(), event,
                                                 kova::auditField(name).c_str());
}

}  // namespace client_macros
