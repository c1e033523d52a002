/*
 * Keeps the rows in listModel, the server's TMacro objects in macroList and the requests to the
 * server in step. A list comes in through setMacros, which turns objects into rows; an edit goes
 * the other way, changing rows first and then rebuilding the objects from them. saveMacros sends
 * the rows marked modified, and requestAnswered ties an answer back to its row through sentRows.
 * The page-wide modified flag drives onModified, while the flag in a row decides whether that row
 * is sent. The methods ending in Locked leave locking to their caller, so code that already holds
 * the list's lock uses those.
 */
#include "client/macros/pages/server_macros_config_ctrl.h"

#include "client/macros/pages/macro_page_dialogs.h"
#include "client/macros/pages/macro_page_rows.h"

#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/convert/macro_record_entries.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QObject>

#include <algorithm>
#include <set>

namespace {

// These numbers go unchanged into HttpRequestPayload as the method, so they cannot be renumbered
// here alone.
constexpr int kGet = 1;
constexpr int kPut = 2;
constexpr int kPost = 3;
constexpr int kDelete = 4;

// The text becomes the start of a sentRows key, which requestAnswered compares exactly with the
// method it is given. The default branch covers kDelete.
const char* methodText(int method)
{
    switch (method) {
    case kGet:
        return "GET";
    case kPut:
        return "PUT";
    case kPost:
        return "POST";
    default:
        return "DELETE";
    }
}

}  // namespace

namespace client_macros {

ServerMacrosConfigCtrl::ServerMacrosConfigCtrl(std::unique_ptr<kova::IPluginApi> pluginApi)
    : detail(MacroTypeServer, std::move(pluginApi))
{
    // The server is looked up when a request is sent, not when the page is built, so the page can
    // be created first and given its server later. While server is null a request is dropped here.
    sendRequest = [this](const vms_common::network::HttpRequestPayload& request) {
        if (server != nullptr) {
            CommandsOf(*server).SendHttpRequest(request);
        }
    };
    confirmDelete = macro_page_rows::askToDelete;
    showStatus = macro_page_rows::showWarning;
}

ServerMacrosConfigCtrl::~ServerMacrosConfigCtrl()
{
    // listModel is declared after view and is therefore destroyed before it; without this the view
    // would still point at a dead model.
    view.setModel(nullptr);
}

void ServerMacrosConfigCtrl::init()
{
    macro_page_dialogs::initPage(*this);
}

void ServerMacrosConfigCtrl::createMacro()
{
    // The dialog's server is set just before it opens, because serverId can have changed since the
    // last macro was created.
    detail.serverId = serverId;
    createMacro(std::string());
}

void ServerMacrosConfigCtrl::createMacro(const std::string& name)
{
    macro_page_dialogs::createMacro(*this, MacroTypeServer, name, "ServerMacrosConfigCtrl::createMacro",
                                    macro_page_dialogs::pageAudit(*this));
}

void ServerMacrosConfigCtrl::changeMacro(MacroModel& macro)
{
    macro_page_dialogs::changeMacro(*this, macro, macro_page_dialogs::pageAudit(*this));
}

void ServerMacrosConfigCtrl::editSelectedMacro()
{
    macro_page_dialogs::editSelectedMacro(*this, macro_page_dialogs::pageAudit(*this));
}

void ServerMacrosConfigCtrl::copySelectedMacro()
{
    macro_page_dialogs::copySelectedMacro(*this, MacroTypeServer, "ServerMacrosConfigCtrl::copySelectedMacro",
                                          macro_page_dialogs::pageAudit(*this));
}

void ServerMacrosConfigCtrl::deleteSelectedMacro()
{
    // The callback receives the uid of the deleted macro; this page has nothing further to do with
    // it.
    macro_page_dialogs::deleteSelectedMacro(*this, macro_page_dialogs::pageAudit(*this), [](const QString&) {});
}

void ServerMacrosConfigCtrl::selectMacroByName(const std::string& name)
{
    macro_page_dialogs::selectMacroByName(*this, name);
}

bool ServerMacrosConfigCtrl::macroNameExists(const std::string& name) const
{
    return macro_page_rows::nameExists(listModel.macros, name);
}

void ServerMacrosConfigCtrl::setMacros(MacroList* list)
{
    setMacrosLocked(list);
}

// Needs the list's lock held by the caller: setMacros is called under the read lock,
// updateDeviceLocation calls this under the write lock. With a null list the old rows stay, but
// macroList becomes null, so refreshMacro and macroRowChanged return at once.
void ServerMacrosConfigCtrl::setMacrosLocked(MacroList* list)
{
    macroList = list;
    bool anyNewUid = false;
    if (list != nullptr) {
        const std::vector<MacroModel> previous = listModel.macros;
        std::vector<MacroModel> rows;
        KovaMacroConverter converter = macro_page_rows::pageConverter(MacroTypeServer, editorContext);
        for (const vms_common::kova_core::TMacro* object : *list) {
            if (object == nullptr) {
                continue;
            }
            MacroModel row;
            row.type = MacroTypeServer;
            row.modified = false;
            // The flag was cleared just above, so a row that comes back modified was marked by the
            // converter, which is how a fresh uid is noticed further down. An object the converter
            // rejects gets no row.
            if (!converter.macroToModel(*object, row, previous)) {
                continue;
            }
            row.type = MacroTypeServer;
            if (editorContext.profiles) {
                // The profile lock is taken while the caller holds the macro list's lock. Code
                // that needs both must keep that order, or two threads could block each other.
                kova::TReadLocker reader(*editorContext.profiles->lock);
                row.profileName = editorContext.profiles->profileName(row.profileId);
            }
            anyNewUid = anyNewUid || row.modified;
            rows.push_back(std::move(row));
        }
        listModel.clear();
        listModel.setMacros(rows);
    }
    // "-" means that no macro is selected. The rows were just replaced, so the remembered
    // selection has to be applied to the new ones.
    if (currentUid != QStringLiteral("-")) {
        view.setCurrentUid(currentUid);
    }
    // Unsaved edits stay reported: a list that arrives meanwhile must not disable Save and Cancel.
    if (onModified) {
        onModified(modified);
    }
    if (anyNewUid) {
        if (view.isVisible()) {
            saveMacros();
        } else {
            uidSavePending = true;
        }
    }
}

void ServerMacrosConfigCtrl::pageShown()
{
    if (uidSavePending) {
        // Cleared before the save, so a list that arrives during it can set the flag anew without
        // losing it here.
        uidSavePending = false;
        saveMacros();
    }
}

void ServerMacrosConfigCtrl::refreshMacro(int id)
{
    if (macroList == nullptr) {
        return;
    }
    MacroModel row;
    if (!listModel.getMacroById(id, row)) {
        return;
    }
    {
        // The lock covers the search and the conversion, since the object belongs to the list and
        // may be replaced once the lock is gone. The view is updated from the finished row after
        // the lock is released.
        kova::TReadLocker reader(*macroList->lock);
        const auto found =
            std::find_if(macroList->begin(), macroList->end(),
                         [&](const vms_common::kova_core::TMacro* m) { return m != nullptr && m->id == id; });
        if (found == macroList->end()) {
            return;
        }
        KovaMacroConverter converter = macro_page_rows::pageConverter(MacroTypeServer, editorContext);
        converter.macroToModel(**found, row, listModel.macros);
        row.type = MacroTypeServer;
    }
    view.updateMacro(row);
}

// Can run from setMacrosLocked with the list's lock already held, so it must not take that lock
// itself. It works from the rows and never reads the server's objects.
void ServerMacrosConfigCtrl::saveMacros()
{
    // Remembered because the list requested at the end replaces all rows; setMacrosLocked then
    // selects this uid again. With nothing selected the earlier uid is kept.
    const QString shown = view.currentUid();
    if (shown != QStringLiteral("-")) {
        currentUid = shown;
    }
    if (server == nullptr) {
        // Nothing can be sent: every change stays marked and reported, and the operator is told.
        if (showStatus) {
            showStatus(QObject::tr("No recording server is connected: the macros were not saved."));
        }
        return;
    }
    macro_page_dialogs::takeChangedRows(*this, [this](const MacroModel& row, const std::string& body) {
        // An id of 0 marks a macro the server has not numbered yet. Id 7 gives "PUT
        // /server/macros/7", id 0 gives "POST /server/macros".
        const int method = row.id != 0 ? kPut : kPost;
        const std::string path = row.id != 0 ? "/server/macros/" + std::to_string(row.id) : "/server/macros";
        send(method, path, &body);
        sentRows.emplace_back(std::string(methodText(method)) + " " + path, row.uidText());
    });
    for (int id : deletedIds) {
        send(kDelete, "/server/macros/" + std::to_string(id), nullptr);
    }
    deletedIds.clear();
    // Sent last, so the list that comes back already reflects the changes and deletions above.
    send(kGet, "/server/macros", nullptr);
}

void ServerMacrosConfigCtrl::requestAnswered(const std::string& method, const std::string& path, int status)
{
    const std::string key = method + " " + path;
    // Two new macros share the key "POST /server/macros", so the first match is taken and erased,
    // leaving the second entry for the next answer. Answers to DELETE and GET have no entry and
    // end here.
    const auto sent =
        std::find_if(sentRows.begin(), sentRows.end(), [&](const auto& entry) { return entry.first == key; });
    if (sent == sentRows.end()) {
        return;
    }
    const QString uid = QString::fromStdString(sent->second);
    sentRows.erase(sent);
    if (status >= 200 && status < 300) {
        return;
    }
    // The row may have been deleted while the answer was on its way. The page is reported modified
    // and the status shown even then.
    const int row = listModel.rowOfUid(uid);
    if (row >= 0) {
        listModel.macros[size_t(row)].modified = true;
    }
    modified = true;
    if (onModified) {
        onModified(true);
    }
    if (showStatus) {
        showStatus(QObject::tr("The recording server refused %1 %2 (status %3).")
                       .arg(QString::fromStdString(method), QString::fromStdString(path))
                       .arg(status));
    }
}

// Leaves macroList and currentUid alone and does not call onModified.
void ServerMacrosConfigCtrl::clearMacros()
{
    listModel.clear();
    deletedIds.clear();
    modified = false;
}

void ServerMacrosConfigCtrl::rebuildMacros()
{
    if (macroList != nullptr) {
        kova::TWriteLocker writer(*macroList->lock);
        rebuildMacrosLocked();
        return;
    }
    rebuildMacrosLocked();
}

// Expects the write lock to be held when there is a list. Every object is replaced, so no pointer
// or iterator into the list may be used afterwards.
void ServerMacrosConfigCtrl::rebuildMacrosLocked()
{
    if (macroList != nullptr) {
        // The new macros take over the old ones' records instead of freeing every one and allocating as
        // many again. Only from macros the list frees: each right after, in one pass.
        MacroRecordEntries entries;
        if (macroList->ownsObjects()) {
            for (vms_common::kova_core::TMacro*& old : *macroList) {
                if (old != nullptr) {
                    entries.takeFrom(*old);
                    delete old;
                    // Nulled because Clear on an owning list would otherwise free the same object
                    // a second time.
                    old = nullptr;
                }
            }
        }
        macroList->Clear();
        macroList->reserve(listModel.macros.size());
        for (const MacroModel& row : listModel.macros) {
            auto* object = new vms_common::kova_core::TMacro();
            KovaMacroConverter::modelToMacro(row, *object, &entries);
            macroList->Add(object);
        }
    }
    modified = true;
    if (onModified) {
        onModified(true);
    }
}

void ServerMacrosConfigCtrl::macroRowChanged(MacroModel& macro)
{
    if (macroList == nullptr) {
        return;
    }
    {
        // One write lock spans the search, the change and the rebuild, so no other thread can
        // replace the list in between.
        kova::TWriteLocker writer(*macroList->lock);
        const auto found =
            std::find_if(macroList->begin(), macroList->end(),
                         [&](const vms_common::kova_core::TMacro* m) { return m != nullptr && m->id == macro.id; });
        if (found == macroList->end()) {
            return;
        }
        (*found)->active = macro.active;
        macro.modified = true;
        // The row must carry the new state as well: the rebuild below makes the objects from the
        // rows, so a change made in the object alone would be lost.
        const int row = listModel.rowOfUuid(macro.uid);
        if (row >= 0) {
            listModel.macros[size_t(row)].active = macro.active;
            listModel.macros[size_t(row)].modified = true;
        }
        rebuildMacrosLocked();
    }
}

void ServerMacrosConfigCtrl::openCalendarMacro(int kind, const std::string& summary)
{
    macro_page_dialogs::openCalendarMacro(*this, kind, summary);
}

void ServerMacrosConfigCtrl::countProfileUse(const std::string& profile, int& count) const
{
    count = macro_page_rows::countProfileUse(listModel.macros, profile);
}

void ServerMacrosConfigCtrl::removeProfile(const std::string& profile)
{
    macro_page_rows::removeProfile(listModel.macros, profile);
}

void ServerMacrosConfigCtrl::renameMacroReferences(const std::string& oldName, const std::string& newName)
{
    macro_page_dialogs::renameMacroReferences(*this, MacroTypeServer, oldName, newName);
}

// The parameter server is an id and hides the page's member of the same name.
void ServerMacrosConfigCtrl::updateDeviceLocation(uint64_t server, int deviceId, const std::string& location,
                                                  bool camera)
{
    if (macroList == nullptr) {
        return;
    }
    kova::TWriteLocker writer(*macroList->lock);
    // The objects are changed first and the rows made again from them. The ids are kept aside
    // because a mark can only be set once the new rows exist.
    std::set<int> changedIds;
    for (vms_common::kova_core::TMacro* object : *macroList) {
        if (object != nullptr && macro_page_rows::relocateDevice(*object, server, deviceId, location, camera)) {
            changedIds.insert(object->id);
        }
    }
    const bool wasModified = modified;
    setMacrosLocked(macroList);
    for (MacroModel& row : listModel.macros) {
        if (changedIds.count(row.id) != 0) {
            row.modified = true;
        }
    }
    // A rebuild sets modified, so it runs only when some macro really refers to the moved device.
    if (!changedIds.empty()) {
        rebuildMacrosLocked();
    } else {
        modified = wasModified;
    }
}

void ServerMacrosConfigCtrl::setReadOnly(bool value)
{
    readOnly = value;
    view.setReadOnly(value);
}

void ServerMacrosConfigCtrl::setEnabled(bool value)
{
    view.setEnabled(value);
}

// A null body sends the request without one, as for GET and DELETE.
void ServerMacrosConfigCtrl::send(int method, const std::string& path, const std::string* body)
{
    vms_common::network::HttpRequestPayload request(method, path);
    if (body != nullptr) {
        request.setBody(body->data(), int32_t(body->size()), "text/ini");
    }
    if (sendRequest) {
        sendRequest(request);
    }
}

}  // namespace client_macros
