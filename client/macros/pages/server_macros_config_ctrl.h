// The setup page "Server Macros": the macros of the recording server selected in the setup mode, as rows
// of a MacrosListView. Add, Edit, Copy and Delete run the "Macro Rules" dialog; every change stays in
// memory (the rows, and the server's macro objects rebuilt from them) until Save sends it to the server as
// HTTP requests inside NVPackets: PUT "/server/macros/<id>" or POST "/server/macros" per changed row, then
// DELETE "/server/macros/<id>" per deleted macro, then GET "/server/macros" for the stored list.
//
//   ServerMacrosConfigCtrl page(std::move(pluginApi));
//   page.init();
//   page.server = server;  page.serverId = id;
//   { kova::TReadLocker reader(*server->macros->lock); page.setMacros(server->macros.get()); }
//   page.createMacro();  ...  page.saveMacros();
//
// The server's macro list belongs to its link, which replaces it under its write lock when a list
// arrives; every change made here takes that write lock once for the whole operation. UI thread only.
#pragma once

#include "client/macros/models/macros_list_model.h"
#include "client/macros/pages/macro_detail_ctrl.h"
#include "client/macros/pages/macro_list_editing.h"
#include "client/macros/pages/macros_list_view.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/lists/typed_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kova {
class IPluginApi;
}
namespace vms_common::kova_core {
class TMacro;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}
namespace vms_common::network {
class HttpRequestPayload;
}

namespace client_macros {

class ServerMacrosConfigCtrl : public MacroListEditing {
public:
    using MacroList = kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>;

    explicit ServerMacrosConfigCtrl(std::unique_ptr<kova::IPluginApi> pluginApi);
    ~ServerMacrosConfigCtrl() override;
    ServerMacrosConfigCtrl(const ServerMacrosConfigCtrl&) = delete;
    ServerMacrosConfigCtrl& operator=(const ServerMacrosConfigCtrl&) = delete;

    void init();

    void createMacro() override;
    void createMacro(const std::string& name);
    void deleteSelectedMacro() override;
    void copySelectedMacro() override;
    void editSelectedMacro() override;
    void changeMacro(MacroModel& macro);
    void selectMacroByName(const std::string& name);
    bool macroNameExists(const std::string& name) const;
    // The caller holds the list's read lock; null keeps the rows. Rows that got a fresh uid are saved at once
    // while the page is shown, else when it is shown next (pageShown): a page never opened writes nothing.
    void setMacros(MacroList* list);
    // The page came into view: the fresh uids of a list that arrived while it was hidden are saved now.
    void pageShown();
    void refreshMacro(int id);
    void saveMacros();
    void clearMacros();
    void rebuildMacros();
    void macroRowChanged(MacroModel& macro);
    void openCalendarMacro(int kind, const std::string& summary);
    void countProfileUse(const std::string& profile, int& count) const;
    void removeProfile(const std::string& profile);
    void renameMacroReferences(const std::string& oldName, const std::string& newName);
    void updateDeviceLocation(uint64_t server, int deviceId, const std::string& location, bool camera) override;
    int macroCount() const override { return listModel.rowCount(); }
    void setReadOnly(bool value);
    void setEnabled(bool value);
    // The server's answer to one of the requests Save sent (object message 100): a status outside 200..299
    // marks that request's row changed again and shows the status.
    void requestAnswered(const std::string& method, const std::string& path, int status);

    MacrosListView view;
    MacroDetailCtrl detail;
    MacroList* macroList = nullptr;  // Not owned.
    vms_common::kova_core_client::TKovaServer* server = nullptr;  // Not owned.
    uint64_t serverId = 0;
    bool readOnly = false;
    bool modified = false;
    // A list with fresh uids arrived while the page was hidden; they are saved when it is shown.
    bool uidSavePending = false;
    QString currentUid = QStringLiteral("-");
    std::function<void(bool)> onModified;
    std::vector<int> deletedIds;
    MacroEditorSources editorContext;
    MacrosAbstractListModel listModel;

    // The operator named first in every audit line; empty: the logged-in operator.
    std::string auditUser;
    // Sends one request; the server link's SendHttpRequest unless a test replaces it.
    std::function<void(const vms_common::network::HttpRequestPayload&)> sendRequest;
    // Asks before a deletion; a Yes/No warning box unless replaced.
    std::function<bool()> confirmDelete;
    // Tells the operator what went wrong with a save; a warning box unless replaced.
    std::function<void(const QString&)> showStatus;

private:
    void rebuildMacrosLocked();
    void setMacrosLocked(MacroList* list);
    void send(int method, const std::string& path, const std::string* body);

    // Each PUT or POST that saves sent and the server has not answered, in sending order: "<method> <path>"
    // and the uid text of its row. The server answers in order, so the first of a key is the one answered.
    std::vector<std::pair<std::string, std::string>> sentRows;
};

}  // namespace client_macros
