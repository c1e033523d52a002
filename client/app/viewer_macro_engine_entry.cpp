/*
 * Connects the macro engine with the client's controllers behind the ViewerMacroEngine interface.
 * setViewerParts only stores where the controllers are; init, called after it, looks up the
 * concrete ones, binds them to the engine and connects the receiver of the macro list. The other
 * methods pass their calls on to the engine. Small adapters kept in sources_ stand between engine
 * and setup controllers, so a controller that is absent turns into an empty answer or a log line.
 */
#include "client/app/viewer_macro_engine_entry.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/system/ctrl_system_tab.h"
#include "client/admin/system/ctrl_system_warnings.h"
#include "client/admin/system_tab_microphone_view.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_export_ctrl.h"
#include "client/app/live_multi_layout_ctrl.h"
#include "client/app/live_system_warnings.h"
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_system_tab.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/macros/runtime/client_macro_controllers.h"
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/macros/client/api_action_source.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include <string>

namespace {

// Looks the server up at each call, so a macro gets the selection of that moment. Without a
// controller there is no list, and without a selected server the host is empty.
class EntryServers : public client_macros::MacroServers {
public:
    vms_common::kova_core_client::TKovaServerList* serverList() override
    {
        return servers ? servers->serverList() : nullptr;
    }
    std::string currentHost() override
    {
        vms_common::kova_core_client::TKovaServer* selected = servers ? servers->model().selectedServer() : nullptr;
        return selected ? selected->Host() : std::string();
    }

    CtrlServers* servers = nullptr;  // Not owned.
};

// With no controller set, the view counts as hidden and a request to show it does nothing.
class EntryWarnings : public client_macros::MacroSystemWarnings {
public:
    bool isViewVisible() override { return warnings && warnings->isViewVisible(); }
    void showSystemEventView() override
    {
        if (warnings) {
            warnings->showSystemEventView();
        }
    }

    CtrlSystemWarnings* warnings = nullptr;  // Not owned.
};

// The system tab's microphone page exists only once the setup mode has built its tab; a macro that needs it
// before anyone entered the setup mode has the setup pages made.
class EntryMicrophone : public client_macros::MacroMicrophone {
public:
    void setConversation(const std::string& audioDevice, bool start) override
    {
        // This must come before the lookup below, which can only find a tab that has been made.
        if (admin) {
            admin->makePages();
        }
        // No admin, no tab, a tab of another class and a tab without a microphone view all end as
        // a null view, and so in the one warning below.
        auto* tab = admin ? dynamic_cast<SetupSystemTab*>(admin->pages().get<ICtrlSystemTab>()) : nullptr;
        SystemTabMicrophoneView* view = tab ? tab->ctrl().microphoneView() : nullptr;
        if (!view) {
            vms_common::logger::Logger::instance().warningf("MACRO: no microphone page for '%s'", audioDevice.c_str());
            return;
        }
        // Ending a conversation passes an empty device name, whatever device the caller named.
        view->setConversationActive(start, start ? audioDevice : std::string());
    }

    TCtrlMainAdmin* admin = nullptr;  // Not owned.
};

}  // namespace

// The adapters are members by value: init hands their addresses to the engine, so this record has
// to stay in place as long as the engine lives.
struct ViewerMacroEngineEntry::Sources {
    TCtrlMainViewer* viewer = nullptr;
    client_macros::ViewerMacroApiClient* macroApi = nullptr;
    EntryServers servers;
    EntryWarnings warnings;
    EntryMicrophone microphone;
};

ViewerMacroEngineEntry::ViewerMacroEngineEntry()
    : sources_(std::make_unique<Sources>()), engine_(std::make_unique<client_macros::ViewerMacroEngine>())
{
}

ViewerMacroEngineEntry::~ViewerMacroEngineEntry()
{
    // The engine goes first, whatever the order of the members, because it was bound to adapters
    // that sources_ owns.
    engine_.reset();
}

void ViewerMacroEngineEntry::setViewerParts(TCtrlMainViewer* viewer, TCtrlMainAdmin* admin, CtrlServers* servers,
                                            vms_common::kova_core_client::IMacroApiClient* macroApi)
{
    sources_->viewer = viewer;
    sources_->servers.servers = servers;
    sources_->microphone.admin = admin;
    // A receiver of another class becomes null here, and init then connects no macro list.
    sources_->macroApi = dynamic_cast<client_macros::ViewerMacroApiClient*>(macroApi);
    if (viewer) {
        // The warnings adapter is pointed at a controller only when the live mode has this
        // concrete class; init leaves the slot unbound otherwise.
        if (auto* live = dynamic_cast<LiveSystemWarnings*>(viewer->ctrlSystemWarnings.get())) {
            sources_->warnings.warnings = &live->ctrl();
        }
    }
}

void ViewerMacroEngineEntry::init(MonitorsCtrl* monitors,
                                  vms_common::kova_core_client::TCtrlUserServerConnection* userServer)
{
    client_macros::VexorClientControllers bound;
    bound.monitors = monitors;
    // These two adapters are bound even when nothing stands behind them, as they check for that at
    // each call. They are therefore not among the slots noted as missing below.
    bound.servers = &sources_->servers;
    bound.systemTab = &sources_->microphone;
    bound.userServer = userServer;
    // Without a viewer, the slots filled in this block keep the record's defaults. The casts do
    // the same for a controller of another class.
    if (TCtrlMainViewer* viewer = sources_->viewer) {
        bound.layouts = viewer->ctrlLayout.get();
        // The layout controller may be null even when there is a viewer, so it is tested before
        // its playback buttons are reached.
        bound.playback = viewer->ctrlLayout ? viewer->ctrlLayout->playbackButtons().getPlayback(0) : nullptr;
        bound.signalList = viewer->signalList.get();
        if (auto* multi = dynamic_cast<LiveMultiLayoutCtrl*>(viewer->multiLayoutCtrl.get())) {
            bound.multiLayouts = &multi->controller();
        }
        if (auto* exports = dynamic_cast<LiveExportCtrl*>(viewer->ctrlExport.get())) {
            bound.exporter = &exports->controller();
        }
    }
    // Unlike the two adapters above, this one is bound only with a controller behind it, so that a
    // missing one shows up in the warning.
    if (sources_->warnings.warnings) {
        bound.systemWarnings = &sources_->warnings;
    }
    // Comes before setTargets, so the engine has its controllers by the time it is named as a
    // target for the macro list.
    engine_->init(bound);
    if (sources_->macroApi) {
        // The user server's list reaches the viewer macros page, when the live mode has one, and the engine.
        client_macros::ViewerMacroListTarget* page = nullptr;
        if (sources_->viewer != nullptr) {
            if (auto* setup = dynamic_cast<SetupViewerMacrosPage*>(sources_->viewer->viewerMacrosConfigCtrl.get())) {
                page = &setup->page();
            }
        }
        // The page may be null here; the engine is passed as a target either way.
        sources_->macroApi->setTargets(page, engine_.get());
    }
    std::string missing;
    // Collects the names of empty slots with commas between them: without playback and export the
    // text is "playback, export".
    const auto note = [&missing](const void* slot, const char* name) {
        if (!slot) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    };
    note(bound.monitors, "monitors");
    note(bound.layouts, "layouts");
    note(bound.multiLayouts, "multi-layouts");
    note(bound.signalList, "signals");
    note(bound.playback, "playback");
    note(bound.systemWarnings, "system warnings");
    note(bound.exporter, "export");
    note(bound.userServer, "user server");
    // One warning names all the gaps together. It changes nothing in the engine, which already
    // received the record above.
    if (!missing.empty()) {
        vms_common::logger::Logger::instance().warningf(
            "MACRO: the client macro actions are off, the client has no %s controller", missing.c_str());
    }
}

void ViewerMacroEngineEntry::stop()
{
    engine_->stop();
}

bool ViewerMacroEngineEntry::executeApiAction(const vms_common::kova_core::TAction& action)
{
    return engine_->executeApiAction(action);
}

bool ViewerMacroEngineEntry::executeConnectionAction(const vms_common::kova_core::TAction& action,
                                                     const vms_common::kova_core_client::ApiActionSource& source)
{
    // The macro name and account travel with the action; dropConnectionActions later uses the same
    // macro name to find what to drop.
    return engine_->executeApiAction(action, source.macroName, source.account);
}

void ViewerMacroEngineEntry::setPeerAnswer(
    std::function<void(const std::string& macroName, const std::string& text)> answer)
{
    // Replaces the answer function set before; an empty one removes it.
    engine_->actionHandler().answerPeer = std::move(answer);
}

void ViewerMacroEngineEntry::dropConnectionActions(const vms_common::kova_core_client::ApiActionSource& source)
{
    engine_->dropConnectionActions(source.macroName);
}

void ViewerMacroEngineEntry::setActive(bool active)
{
    engine_->setActive(active);
}

// The caller's time is not used: the engine's step takes no time.
void ViewerMacroEngineEntry::periodicStep(const kova::TDateTime& /*now*/)
{
    engine_->tick();
}

void ViewerMacroEngineEntry::executeMacro(const std::string& macroName)
{
    engine_->executeMacro(macroName, "UserButtonClick");
}

void ViewerMacroEngineEntry::queueSignal(const vms_common::kova_core::TSignal& signal)
{
    // The engine takes ownership of this copy, so the caller's signal need not outlive the call.
    engine_->addSignal(std::make_unique<vms_common::kova_core::TSignal>(signal));
}

void ViewerMacroEngineEntry::keyboardFunctionKey(int key)
{
    engine_->raiseKeyboardSignal(key);
}
