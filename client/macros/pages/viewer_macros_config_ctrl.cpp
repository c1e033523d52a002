/*
 * Holds the operator's viewer macros twice, as MacroViewer objects in macros and as rows in
 * listModel, and keeps the two in step. reloadRows makes the rows from the objects, and
 * rebuildMacros makes the objects from the rows and reports the page modified. Layout renames and
 * device moves change the objects first and then reload, while dialog edits and switch-action
 * changes start from the rows. A save is followed until each store and removal is answered; if
 * saveWait_ runs out first, the unanswered part returns as unsaved changes. A second timer watches
 * for the list itself, and a wait that failed is started again when the page is next shown.
 */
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
#include "client/widgets/lists/list_load_notice.h"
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
    // The dot takes part in the comparison, so the old name "Lobby" matches "Lobby.Door" but not
    // "Lobby2.Door". A text shorter than the prefix does not match either.
    if (text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    text = newName + "." + text.substr(prefix.size());
    return true;
}

}  // namespace

namespace client_macros {

ViewerMacrosConfigCtrl::ViewerMacrosConfigCtrl(std::unique_ptr<kova::IPluginApi> pluginApi)
    : detail(MacroTypeViewer, std::move(pluginApi)), listNotice_(std::make_unique<ListLoadNotice>(view.form().lwMacros))
{
    confirmDelete = macro_page_rows::askToDelete;
    showStatus = macro_page_rows::showWarning;
    listWait_.setSingleShot(true);
    // The view is the context object of both connections, so Qt drops them when the view is
    // destroyed.
    QObject::connect(&listWait_, &QTimer::timeout, &view, [this] {
        vms_common::logger::guardedCall("ViewerMacrosConfigCtrl::listWaitEnded", [this] { listWaitEnded(); });
    });
    saveWait_.setSingleShot(true);
    QObject::connect(&saveWait_, &QTimer::timeout, &view, [this] {
        vms_common::logger::guardedCall("ViewerMacrosConfigCtrl::saveWaitEnded", [this] { saveWaitEnded(); });
    });
}

ViewerMacrosConfigCtrl::~ViewerMacrosConfigCtrl()
{
    // The timers stop first so that neither fires into a page being taken apart. The notice was
    // built on the view's list widget and goes while that widget still exists; last, the view lets
    // go of the model.
    listWait_.stop();
    saveWait_.stop();
    listNotice_.reset();
    view.setModel(nullptr);
}

void ViewerMacrosConfigCtrl::init()
{
    macro_page_dialogs::initPage(*this);
    // checkName is read at the time of the call, so it may be set after init. The answer comes
    // back through setNameExists.
    detail.checkNameRemotely = [this](const std::string& name) {
        if (checkName) {
            checkName(name);
        }
    };
}

void ViewerMacrosConfigCtrl::createMacro()
{
    createMacro(std::string());
}

QString ViewerMacrosConfigCtrl::createMacro(const std::string& name)
{
    return macro_page_dialogs::createMacro(*this, MacroTypeViewer, name, "ViewerMacrosConfigCtrl::createMacro",
                                           macro_page_dialogs::pageAudit(*this));
}

void ViewerMacrosConfigCtrl::changeMacro(MacroModel& macro)
{
    macro_page_dialogs::changeMacro(*this, macro, macro_page_dialogs::pageAudit(*this));
}

void ViewerMacrosConfigCtrl::editSelectedMacro()
{
    macro_page_dialogs::editSelectedMacro(*this, macro_page_dialogs::pageAudit(*this));
}

void ViewerMacrosConfigCtrl::copySelectedMacro()
{
    macro_page_dialogs::copySelectedMacro(*this, MacroTypeViewer, "ViewerMacrosConfigCtrl::copySelectedMacro",
                                          macro_page_dialogs::pageAudit(*this));
}

void ViewerMacrosConfigCtrl::deleteSelectedMacro()
{
    // The map items and button panels that run the macro forget it.
    macro_page_dialogs::deleteSelectedMacro(*this, macro_page_dialogs::pageAudit(*this), [this](const QString& uid) {
        clearMapItemMacroUid(uid);
        if (onMacroDeleted) {
            onMacroDeleted(uid);
        }
    });
}

// Removes a macro by uid without asking confirmDelete; an unknown uid changes nothing. The macro
// is a copy, so its name and uid stay usable after the row is gone.
void ViewerMacrosConfigCtrl::deleteMacro(const QString& uid)
{
    MacroModel macro;
    if (!listModel.getMacroByUid(uid, macro)) {
        return;
    }
    macro_page_rows::audit(auditUser, "DeletedMacro", macro.name);
    // Only a macro with an id has something to remove on the user server; one with id 0 just
    // leaves the rows.
    if (macro.id != 0) {
        deletedIds.push_back(macro.id);
    }
    listModel.removeMacro(macro.uid);
    rebuildMacros();
}

void ViewerMacrosConfigCtrl::selectMacroByName(const std::string& name)
{
    macro_page_dialogs::selectMacroByName(*this, name);
}

bool ViewerMacrosConfigCtrl::macroNameExists(const std::string& name) const
{
    return macro_page_rows::nameExists(listModel.macros, name);
}

void ViewerMacrosConfigCtrl::setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>& list)
{
    // The page's own list may be passed in to refresh the rows; then there is nothing to copy.
    if (&list != &macros) {
        macros = list;
    }
    reloadRows();
    if (onMacrosReceived) {
        onMacrosReceived();
    }
}

// Replaces all rows with ones made from macros, so a change made only in a row is lost unless
// rebuildMacros ran before. The old rows are handed to the converter along with each object.
void ViewerMacrosConfigCtrl::reloadRows()
{
    const std::vector<MacroModel> previous = listModel.macros;
    KovaMacroConverter converter = macro_page_rows::pageConverter(MacroTypeViewer, editorContext);
    std::vector<MacroModel> rows;
    for (const auto& object : macros) {
        MacroModel row;
        row.modified = false;
        if (converter.macroToModel(object, row, previous)) {
            row.type = MacroTypeViewer;
            rows.push_back(std::move(row));
        }
    }
    // The view is detached while the rows are exchanged, so it never reads a half-filled model.
    // The remembered selection is applied once the model is back.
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
    // The callbacks hold a reference to link, which is enough because the other saveMacros uses
    // the store only during the call and does not keep it.
    Store store;
    store.remove = [&link](int32_t id) { link.removeViewerMacro(id); };
    store.save = [&link](int32_t id, const std::string& text) { link.storeViewerMacro(id, text); };
    saveMacros(store);
}

void ViewerMacrosConfigCtrl::saveMacros(const Store& store)
{
    // What the save sends is awaited as answered; an earlier save's unanswered rest is this one's too.
    saveWait_.stop();
    // The snapshot is taken before takeChangedRows handles the rows, since saveWaitEnded restores
    // unanswered ones from it.
    savedRows_ = listModel.macros;
    for (int id : deletedIds) {
        if (store.remove) {
            store.remove(id);
            pendingRemovals_.insert(id);
        }
    }
    deletedIds.clear();
    const QString shown = view.currentUid();
    if (shown != QStringLiteral("-")) {
        currentUid = shown;
    }
    // The texts are collected first and sent afterwards, so every awaited uid is in pendingStores_
    // before the first store goes out.
    std::vector<std::pair<int32_t, std::string>> texts;
    macro_page_dialogs::takeChangedRows(*this, [this, &texts, &store](const MacroModel& row, const std::string& text) {
        texts.emplace_back(row.id, text);
        if (store.save) {
            pendingStores_.insert(row.uidText());
        }
    });
    for (const auto& [id, text] : texts) {
        if (store.save) {
            store.save(id, text);
        }
    }
    // Two changed rows and one deletion leave three answers to wait for. With nothing awaited the
    // snapshot has no further use.
    if (saveAwaited()) {
        saveWait_.start(saveWaitMs);
    } else {
        savedRows_.clear();
    }
}

// Stores are matched by uid and removals by id, because a new macro still has id 0 when it is
// sent. An answer nobody waits for erases nothing.
void ViewerMacrosConfigCtrl::saveAnswered(int32_t id, const std::string& uid, bool removed)
{
    if (removed) {
        pendingRemovals_.erase(id);
    } else {
        pendingStores_.erase(uid);
    }
    // The timer is stopped while saveMacros is sending, so an answer that arrives in the middle of
    // it leaves the snapshot in place; saveMacros checks again at its end.
    if (!saveAwaited() && saveWait_.isActive()) {
        saveWait_.stop();
        savedRows_.clear();
    }
}

// Ends the wait without restoring any row. The timer, the snapshot and both pending sets belong
// together and are dropped together.
void ViewerMacrosConfigCtrl::forgetSave()
{
    saveWait_.stop();
    savedRows_.clear();
    pendingStores_.clear();
    pendingRemovals_.clear();
}

void ViewerMacrosConfigCtrl::saveWaitEnded()
{
    if (!saveAwaited()) {
        return;
    }
    // Counted now because forgetSave empties both sets before the log line and the message use the
    // number.
    const size_t unanswered = pendingStores_.size() + pendingRemovals_.size();
    // The rows the user server did not answer for go back to what the page had before the save, unsaved.
    for (const std::string& uid : pendingStores_) {
        const auto before = std::find_if(savedRows_.begin(), savedRows_.end(),
                                         [&uid](const MacroModel& row) { return row.uidText() == uid; });
        // A uid still pending from an earlier save may have no row in the latest snapshot; there
        // is nothing to restore for it.
        if (before == savedRows_.end()) {
            continue;
        }
        const auto now = std::find_if(listModel.macros.begin(), listModel.macros.end(),
                                      [&uid](const MacroModel& row) { return row.uidText() == uid; });
        // A row still listed is restored in its place. One that is gone, for example because a
        // list without it arrived after the save, is added at the end.
        if (now != listModel.macros.end()) {
            *now = *before;
            now->modified = true;
        } else {
            listModel.macros.push_back(*before);
            listModel.macros.back().modified = true;
        }
    }
    // A list received since the save may have brought the macro back, so its row is taken out
    // again. Queuing the id once more makes the next save repeat the removal.
    for (int id : pendingRemovals_) {
        listModel.macros.erase(std::remove_if(listModel.macros.begin(), listModel.macros.end(),
                                              [id](const MacroModel& row) { return row.id == id; }),
                               listModel.macros.end());
        deletedIds.push_back(id);
    }
    forgetSave();
    // A copy is needed because clear empties the very vector the rows would be read from.
    const std::vector<MacroModel> rows = listModel.macros;
    view.setModel(nullptr);
    listModel.clear();
    listModel.setMacros(rows);
    view.setModel(&listModel);
    rebuildMacros();
    vms_common::logger::Logger::instance().errorf(
        "%s: the user server did not answer %zu of the viewer macros saved within %d ms; they are kept unsaved",
        "ViewerMacrosConfigCtrl", unanswered, saveWaitMs);
    if (showStatus) {
        showStatus(QObject::tr("The user server did not confirm the save of %n viewer macro change(s): they are kept "
                               "here, not saved. Save again, or Revert to the user server's macros.",
                               nullptr, static_cast<int>(unanswered)));
    }
}

// Clears the rows and the pending work but not macros or currentUid, and does not call onModified;
// forgetMacros does those itself.
void ViewerMacrosConfigCtrl::clearMacros()
{
    forgetSave();
    listModel.clear();
    deletedIds.clear();
    modified = false;
}

// Replaces every object, so iterators into macros are invalid afterwards. It sets modified whether
// or not anything differs, which is why callers run it only after a real change.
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
    // The row needs the new state too, because rebuildMacros makes the objects from the rows and
    // would otherwise undo the change in the object. A macro without a row has a negative index.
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
    macro_page_dialogs::openCalendarMacro(*this, kind, summary);
}

QString ViewerMacrosConfigCtrl::openButtonMacro(const std::string& name, const QString& uid)
{
    // The search is emptied while the macro is selected and edited, then put back, so the
    // operator's filter outlasts the dialog.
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

// Tries the uid first, then the name, and creates a macro only when neither is found. A button
// with an outdated uid but the name of an existing macro therefore opens that macro and gets its
// uid back. The caller stores the result as its link.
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
        // The uid was read before the dialog opens, because an edit there can rename the macro and
        // the name would no longer find it.
        selectMacroByName(name);
        editSelectedMacro();
        return opened;
    }
    // The flag is raised only while this createMacro runs; left set, it would also affect the next
    // macro created in the ordinary way.
    bool& flag = button ? detail.withUserButtonSignal : detail.withMapPolygonSignal;
    flag = true;
    detail.presetSignalValue = name;
    const QString created = createMacro(name);
    flag = false;
    return created;
}

// Changes the rows' action models only; the caller must run afterRowsChanged when it returns true.
// The whole value has to match, so "Lobby" does not touch an action that switches to "Lobby2".
// False lets the caller leave the page unmodified.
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
    KovaMacroConverter converter = macro_page_rows::pageConverter(MacroTypeViewer, editorContext);
    for (MacroModel& row : listModel.macros) {
        if (row.modified) {
            // replaceSwitchValue changed the action models, so the rows' action text is made again
            // from them before the objects are rebuilt and the view is refreshed. Rows modified
            // earlier pass through here as well.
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
    // The action stays in the macro with an empty value; it is not removed.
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
            // add is called for each matching action, not once per macro.
            if (action.name == "SwitchLayout" && action.textFor("value") == layout) {
                names.add(row.name);
            }
        }
    }
    return names;
}

void ViewerMacrosConfigCtrl::regionClickValues(kova::StringList& values, const std::string& layout) const
{
    // With the dot in the prefix, layout "Lobby" yields "Lobby.Door" but not "Lobby2.Door".
    // Matches are added to what values already holds.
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

// Works on the objects, then makes the rows from them. Renaming "Lobby" to "Entrance" changes a
// SwitchLayout value "Lobby" as a whole, while signal values and macro names such as "Lobby.Door"
// change only their leading part, to "Entrance.Door".
void ViewerMacrosConfigCtrl::renameLayout(const std::string& oldName, const std::string& newName)
{
    for (auto& object : macros) {
        for (vms_common::kova_core::TAction* action : object.actions) {
            if (action != nullptr && action->text == "SwitchLayout" && action->getString("value") == oldName) {
                // Here the type comes before the value; setParameter of the row's action model in
                // replaceSwitchValue takes them the other way round.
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
                    // value is a copy, so the new text has to be written back into the signal.
                    signal->setParameter("value", "string", value);
                }
            }
        }
        replaceLeadingName(object.name, oldName, newName);
    }
    reloadRows();
    // Every row is marked, whether it named the layout or not, so the next save stores the whole
    // list. The marks have to follow reloadRows, which creates the rows.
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
    macro_page_dialogs::renameMacroReferences(*this, MacroTypeViewer, oldName, newName);
    // Looked up by the new name, so it must follow the rename; if no macro has that name, nobody
    // is notified.
    const QString uid = listModel.uidOfName(newName);
    if (onMacroRenamed && !uid.isEmpty()) {
        onMacroRenamed(uid);
    }
}

void ViewerMacrosConfigCtrl::updateDeviceLocation(uint64_t server, int deviceId, const std::string& location,
                                                  bool camera)
{
    // The ids carry the result across reloadRows, which replaces the rows, so the marks can be set
    // on the new ones.
    std::set<int> changedIds;
    for (auto& object : macros) {
        if (macro_page_rows::relocateDevice(object, server, deviceId, location, camera)) {
            changedIds.insert(object.id);
        }
    }
    reloadRows();
    for (MacroModel& row : listModel.macros) {
        if (changedIds.count(row.id) != 0) {
            row.modified = true;
        }
    }
    // Skipped when no macro refers to the device, since rebuildMacros would report the page as
    // modified.
    if (!changedIds.empty()) {
        rebuildMacros();
    }
}

void ViewerMacrosConfigCtrl::setEnabled(bool value)
{
    view.setEnabled(value);
}

void ViewerMacrosConfigCtrl::forgetMacros()
{
    // The pending save goes first: if its timer ran out later, it would put this user's rows into
    // the next user's list.
    forgetSave();
    listWait_.stop();
    listState_ = ListState::Idle;
    listNotice_->loaded();
    macros.clear();
    clearMacros();
    // Without this the next list would be searched for the former user's selection.
    currentUid = QStringLiteral("-");
    // Detaching and attaching again makes the view take up the emptied model.
    view.setModel(nullptr);
    view.setModel(&listModel);
    if (onModified) {
        onModified(false);
    }
}

void ViewerMacrosConfigCtrl::awaitMacros()
{
    listState_ = ListState::Awaited;
    listNotice_->loading();
    // Starting a running timer restarts it, so each new request gets the full wait.
    listWait_.start(listWaitMs);
}

void ViewerMacrosConfigCtrl::macrosArrived()
{
    listWait_.stop();
    listState_ = ListState::Received;
    listNotice_->loaded();
}

void ViewerMacrosConfigCtrl::pageShown()
{
    // Only a failed wait leads to a new request; a list that has arrived or is still awaited is
    // not asked for again. awaitMacros then leaves the Failed state, so showing the page
    // repeatedly does not send more requests during the wait.
    if (listState_ != ListState::Failed) {
        return;
    }
    if (requestList) {
        requestList();
    }
    awaitMacros();
}

void ViewerMacrosConfigCtrl::listWaitEnded()
{
    // A timeout counts only while the list is still awaited, so it cannot turn a received list
    // into a failed one.
    if (listState_ != ListState::Awaited) {
        return;
    }
    listState_ = ListState::Failed;
    vms_common::logger::Logger::instance().errorf("%s: the viewer macros did not come from the user server in %d ms",
                                                  "ViewerMacrosConfigCtrl", listWaitMs);
    listNotice_->failed(QObject::tr("The viewer macros did not come from the user server. Open the page again to "
                                    "ask once more."));
}

void ViewerMacrosConfigCtrl::clearMapItemMacroUid(const QString& uid)
{
    // Without a registered map item controller there are no records to update.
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
        // Only records linked to this macro are written; links to other macros stay as they are.
        if (items->data(recordUid, "MacroUid", false).toString() == uid) {
            items->setData(recordUid, "MacroUid", QVariant(QString()), false, false);
        }
    }
}

}  // namespace client_macros
