// The setup page "Viewer Macros": the operator's viewer macros, stored on the user server and run by the
// client's viewer macro engine. It works like the server macros page (rows in a MacrosListView, the
// "Macro Rules" dialog, changes kept until Save), asks the user server whether a typed name is taken, and
// keeps the macros in step with the live-mode objects that start or name them: layouts, multi-layouts,
// button panels and map items.
//
//   ViewerMacrosConfigCtrl page(std::move(pluginApi));
//   page.checkName = [&](const std::string& name) { link.checkMacroName(name); };
//   page.init();
//   listClient.setTargets(&page, &engine);           // the list target: setMacros, setNameExists, ...
//   page.saveMacros(link);
//
// The user server's list is awaited from the user's login on: until it comes the rows say "Loading…", and
// when it has not come listWaitMs after the user was applied, that it did not come; showing the page again
// asks for it once more. A logout forgets the rows. A save waits saveWaitMs for the user server's answer to
// each macro stored or removed; what it did not answer is put back as it was before the save, unsaved (Save
// and Revert again), and the page says so.
//
// UI thread only.
#pragma once

#include "client/macros/models/macros_list_model.h"
#include "client/macros/pages/macro_detail_ctrl.h"
#include "client/macros/pages/macro_list_editing.h"
#include "client/macros/pages/macros_list_view.h"
#include "client/macros/pages/viewer_macro_list_target.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/strings/string_list.h"
#include "common/macros/client/macro_action_handler.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ListLoadNotice;

namespace kova {
class IPluginApi;
}
namespace vms_common::kova_core_client {
class TCtrlUserServerConnection;
}

namespace client_macros {

class ViewerMacrosConfigCtrl : public MacroListEditing, public ViewerMacroListTarget {
public:
    // Where a save goes: the user server's viewer-macro delete (0x40110176) and save (0x40110174).
    struct Store {
        std::function<void(int32_t id)> remove;
        std::function<void(int32_t id, const std::string& iniText)> save;
    };

    explicit ViewerMacrosConfigCtrl(std::unique_ptr<kova::IPluginApi> pluginApi);
    ~ViewerMacrosConfigCtrl() override;
    ViewerMacrosConfigCtrl(const ViewerMacrosConfigCtrl&) = delete;
    ViewerMacrosConfigCtrl& operator=(const ViewerMacrosConfigCtrl&) = delete;

    void init();

    void createMacro() override;
    // The new macro's uid text; empty when the dialog was cancelled.
    QString createMacro(const std::string& name);
    void deleteSelectedMacro() override;
    void copySelectedMacro() override;
    void editSelectedMacro() override;
    void changeMacro(MacroModel& macro);
    void selectMacroByName(const std::string& name);
    bool macroNameExists(const std::string& name) const;
    void setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>& list) override;
    void reloadRows();
    void saveMacros(vms_common::kova_core_client::TCtrlUserServerConnection& link);
    void saveMacros(const Store& store);
    void clearMacros();
    void rebuildMacros();
    void macroRowChanged(MacroModel& macro);
    void setNameExists(bool exists) override;
    void setMacrosReceivedCallback(std::function<void()> callback) { onMacrosReceived = std::move(callback); }
    void openCalendarMacro(int kind, const std::string& summary);
    // The uid text of the macro opened or created for the button or polygon; empty when cancelled.
    QString openButtonMacro(const std::string& name, const QString& uid);
    QString openPolygonMacro(const std::string& name, const QString& uid);
    void deleteMacro(const QString& uid);
    void clearLayoutReferences(const std::string& layout);
    kova::StringList macrosUsingLayout(const std::string& layout) const;
    void renameLayout(const std::string& oldName, const std::string& newName);
    void clearMultiLayoutReferences(const std::string& multiLayout);
    void renameMultiLayoutReferences(const std::string& oldName, const std::string& newName);
    void regionClickValues(kova::StringList& values, const std::string& layout) const;
    void countProfileUse(const std::string& profile, int& count) const;
    void removeProfile(const std::string& profile);
    void renameMacroReferences(const std::string& oldName, const std::string& newName);
    void updateDeviceLocation(uint64_t server, int deviceId, const std::string& location, bool camera) override;
    int macroCount() const override { return listModel.rowCount(); }
    void setEnabled(bool value);

    // ---- The list of the user server
    enum class ListState { Idle, Awaited, Failed, Received };
    // A logout: the rows and the macros go, nothing is awaited.
    void forgetMacros() override;
    // The list is asked for or due: "Loading…" until it comes, what failed after listWaitMs.
    void awaitMacros() override;
    // A whole list came (its rows came with setMacros).
    void macrosArrived() override;
    // The page is shown: a list that did not come is asked for again.
    void pageShown();
    // The user server's answer to a save: the macro of that id and uid text stored, or that id removed.
    void saveAnswered(int32_t id, const std::string& uid, bool removed) override;
    // Whether answers of the last save are still awaited.
    bool saveAwaited() const { return !pendingStores_.empty() || !pendingRemovals_.empty(); }
    ListState listState() const { return listState_; }
    // The notice over the rows.
    ListLoadNotice& listNotice() const { return *listNotice_; }

    MacrosListView view;
    MacroDetailCtrl detail;
    std::vector<vms_common::kova_core_client::MacroViewer> macros;
    uint64_t serverId = 0;
    bool modified = false;
    QString currentUid = QStringLiteral("-");
    std::function<void(bool)> onModified;
    std::function<void(const QString&)> onMacroDeleted;
    // The uid text of a macro the operator renamed on the page (after the references to its old name follow).
    std::function<void(const QString&)> onMacroRenamed;
    std::function<void(const std::string&)> checkName;
    std::vector<int> deletedIds;
    MacroEditorSources editorContext;
    MacrosAbstractListModel listModel;
    std::function<void()> onMacrosReceived;

    // The operator named first in every audit line; empty: the logged-in operator.
    std::string auditUser;
    // Asks before a deletion; a Yes/No warning box unless replaced.
    std::function<bool()> confirmDelete;
    std::function<void(const QString&)> showStatus;
    // Asks the user server for the list again (its viewer macro list request).
    std::function<void()> requestList;
    int listWaitMs = 20000;
    int saveWaitMs = 15000;

private:
    void clearMapItemMacroUid(const QString& uid);
    QString openPresetMacro(const std::string& name, const QString& uid, bool button);
    // Flags every row whose "SwitchLayout"/"SwitchMultiLayout" value is the name, giving it the new value;
    // true when any changed.
    bool replaceSwitchValue(const std::string& actionName, const std::string& name, const std::string& value);
    void afterRowsChanged();
    void listWaitEnded();
    void saveWaitEnded();
    void forgetSave();

    std::unique_ptr<ListLoadNotice> listNotice_;
    QTimer listWait_;
    ListState listState_ = ListState::Idle;
    // The last save: its rows as they were before it, and what of it the user server has not answered.
    QTimer saveWait_;
    std::vector<MacroModel> savedRows_;
    std::set<std::string> pendingStores_;
    std::set<int> pendingRemovals_;
};

}  // namespace client_macros
