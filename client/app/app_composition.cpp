#include "client/app/app_composition.h"

#include "client/app/app_events.h"
#include "client/app/main_event_dispatcher.h"
#include "client/login/dialogs/auto_logout_message_box.h"

#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/app/ctrl_main.h"
#include "client/app/kova_event_filter.h"
#include "client/app/live_decoder_ctrl.h"
#include "client/app/live_export_ctrl.h"
#include "client/app/live_multi_layout_ctrl.h"
#include "client/app/live_person_layouts.h"
#include "client/app/live_search_layout.h"
#include "client/app/live_system_warnings.h"
#include "client/app/live_video_wall_ctrl.h"
#include "client/app/live_viewer_macros.h"
#include "client/app/setup/setup_calendar_page.h"
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_edge_servers_page.h"
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_plugins_page.h"
#include "client/app/setup/setup_pos_page.h"
#include "client/app/setup/setup_profiles_page.h"
#include "client/app/setup/setup_statistics_page.h"
#include "client/app/setup/setup_system_tab.h"
#include "client/app/setup/setup_user_management_pages.h"
#include "client/app/viewer_macro_engine_entry.h"
#include "client/edge/admin/edge_request_view.h"
#include "client/edge/previews/edge_preview_image_cache.h"
#include "client/edge/previews/edge_preview_image_requester.h"
#include "client/edge/screens/edge_recording_view.h"
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "client/monitors/setup/monitors_setup_screens.h"
#include "client/search/tags/search_video_tag_layout.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "common/model/directories/directory_sets.h"

#include <memory>

MainControllerParts composeMainControllerParts(const vms_common::kova_core_client::BaseClientDirectories& folders)
{
    setUserProfileDlgFactory(makeSetupUserProfileDlg);
    // The timeline and event list panels and the export dialogs follow the user schemes over their own
    // clients.
    setUserSchemeServiceMaker([](vms_common::rest_collection::Client& client, QObject* receiver) {
        return std::make_shared<UserSchemeService>(client, receiver);
    });

    MainControllerParts parts;
    parts.monitors = [] {
        auto monitors = std::make_unique<MonitorsCtrl>();
        monitors->setScreens(std::make_unique<MonitorsSetupScreens>());
        return monitors;
    };
    parts.videoWall = [] { return std::make_unique<LiveVideoWallCtrl>(); };
    parts.userGroups = [] { return std::make_unique<SetupUserGroupPage>(); };
    parts.servers = [](int commandPort) { return std::make_unique<CtrlServers>(commandPort); };
    parts.previewImageRequester = [](vms_common::kova_core_client::TKovaServerList* servers) {
        return std::make_shared<edge_recording::PreviewImageRequester>(servers);
    };
    parts.viewerMacroEngine = [] { return std::make_unique<ViewerMacroEngineEntry>(); };
    parts.clientApi = [](int listenPort) { return std::make_unique<ClientCommandApi>(listenPort); };
    parts.clipConnections = makeClipConnections;
    parts.macroApiClient = [] { return std::make_unique<client_macros::ViewerMacroApiClient>(); };
    parts.loginRoleScheme = [] { return std::make_unique<LoginRoleScheme>(); };

    LiveModeParts& live = parts.live;
    live.viewerMacrosConfig = [] { return std::make_unique<LiveViewerMacrosConfig>(); };
    live.multiLayout = [] { return std::make_unique<LiveMultiLayoutCtrl>(); };
    live.decoderMain = [] { return std::make_unique<LiveDecoderCtrl>(); };
    live.remoteLayout = [] { return std::make_unique<RemoteLayoutMirror>(); };
    live.exportCtrl = liveExportCtrlMaker(folders.rootDirectory, folders.playerDirectory);
    live.layoutDatabase = [](LiveModeParts::Playbacks& p, LayoutControllerContext context) {
        return std::make_unique<LiveLayoutDatabase>(p, std::move(context));
    };
    live.layoutMatch = [](LiveModeParts::Playbacks& p, LayoutControllerContext context) {
        return std::make_unique<LiveLayoutMatch>(p, std::move(context));
    };
    live.layoutKovaSearch = [](LiveModeParts::Playbacks& p, LayoutControllerContext context) {
        return std::make_unique<LiveKovaSearch>(p, std::move(context));
    };
    live.systemWarnings = [] { return std::make_unique<LiveSystemWarnings>(); };
    live.edgeRequestView = [] { return std::make_unique<edge_recording::EdgeRequestView>(); };
    live.edgeRecordingView = [] { return std::make_unique<edge_recording::EdgeRecordingView>(); };
    live.edgePreviewCache = [] { return std::make_unique<edge_recording::PreviewImageCache>(); };
    live.videoTagView = [] { return std::make_unique<VideoTagLayoutWidget>(); };

    SetupPageFactories& setup = parts.setup;
    setup.set<IEdgeServersPage>([](const SetupPageContext&) { return std::make_unique<SetupEdgeServersPage>(); });
    // The pages known by their tab's name alone: each row's own maker.
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.maker != nullptr) {
            setup.setTab(row.name, row.maker);
        }
    }
    setup.set<IBlinkItemExecuteCtrl>(makeSetupCalendarPage);
    setup.set<IServerMacrosConfigCtrl>(
        [](const SetupPageContext&) { return std::make_unique<SetupServerMacrosPage>(); });
    setup.set<ISetupDevicesCtrl>(makeSetupDevicesPageWithViews);
    setup.set<ICtrlStatistics>([](const SetupPageContext&) { return std::make_unique<SetupStatisticsPage>(); });
    setup.set<ICtrlSystemTab>([](const SetupPageContext&) { return std::make_unique<SetupSystemTab>(); });
    setup.set<ISetupPosCtrl>(makeSetupPosPage);
    setup.set<ISetupProfilesAdminCtrl>(makeSetupProfilesPageWithForm);
    setup.set<ITfoDeviceGroup>([](const SetupPageContext&) { return std::make_unique<SetupDeviceGroupPage>(); });
    setup.set<ICtrlPlugins>(
        [](const SetupPageContext& context) { return std::make_unique<SetupPluginsPage>(context.macros); });
    return parts;
}

namespace {

// The records hold makers only; their sizes in makers check that the list below names every one.
constexpr size_t kCompositionMakerSize = sizeof(std::function<void()>);
constexpr size_t kCompositionMainMakers = 10;
constexpr size_t kCompositionLiveMakers = 13;
static_assert(sizeof(LiveModeParts) == kCompositionLiveMakers * kCompositionMakerSize,
              "a live-mode maker was added: name it in forEachMainControllerPart");
static_assert(sizeof(MainControllerParts) ==
                  kCompositionMainMakers * kCompositionMakerSize + sizeof(LiveModeParts) + sizeof(SetupPageFactories),
              "a main controller maker was added: name it in forEachMainControllerPart");

}  // namespace

void forEachMainControllerPart(const MainControllerParts& parts,
                               const std::function<void(const char* name, bool set)>& visit)
{
    const auto see = [&visit](const char* name, const auto& maker) { visit(name, static_cast<bool>(maker)); };
    see("monitors", parts.monitors);
    see("videoWall", parts.videoWall);
    see("userGroups", parts.userGroups);
    see("servers", parts.servers);
    see("previewImageRequester", parts.previewImageRequester);
    see("viewerMacroEngine", parts.viewerMacroEngine);
    see("clientApi", parts.clientApi);
    see("clipConnections", parts.clipConnections);
    see("macroApiClient", parts.macroApiClient);
    see("loginRoleScheme", parts.loginRoleScheme);

    const LiveModeParts& live = parts.live;
    see("live.viewerMacrosConfig", live.viewerMacrosConfig);
    see("live.multiLayout", live.multiLayout);
    see("live.decoderMain", live.decoderMain);
    see("live.remoteLayout", live.remoteLayout);
    see("live.exportCtrl", live.exportCtrl);
    see("live.layoutDatabase", live.layoutDatabase);
    see("live.layoutMatch", live.layoutMatch);
    see("live.layoutKovaSearch", live.layoutKovaSearch);
    see("live.systemWarnings", live.systemWarnings);
    see("live.edgeRequestView", live.edgeRequestView);
    see("live.videoTagView", live.videoTagView);
    see("live.edgeRecordingView", live.edgeRecordingView);
    see("live.edgePreviewCache", live.edgePreviewCache);

    // The setup pages' makers by the rows whose pages the setup mode makes, under the rows' keys.
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.key != nullptr) {
            see((std::string("setup ") + row.key).c_str(), parts.setup.has(row.key));
        }
    }
}

void bindApplicationEvents(KovaEventFilter& filter, TCtrlMain& ctrlMain)
{
    filter.onActivity = [&ctrlMain] { ctrlMain.autoLogoutBox().resetActivity(); };
    filter.onKovaEvent = [&ctrlMain](KovaEvent& event) { return ctrlMain.dispatcher().handleEvent(event); };
    // The event keeps its share of the object while the handler runs.
    filter.onObjectEvent = [&ctrlMain](ObjectPostEvent& event) {
        return ctrlMain.objectEvents.handle(event.code(), event.object());
    };
    filter.onKeyPress = [&ctrlMain](QKeyEvent& event) { return ctrlMain.dispatcher().handleKey(event); };
    filter.isActivityWatched = [] { return operatorActivityWatched(); };
}
