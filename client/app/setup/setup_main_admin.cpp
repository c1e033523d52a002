#include "client/app/setup/setup_main_admin.h"

#include "client/admin/statistics_page.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_server_requests.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include <set>
#include <utility>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

void setupPageMissing(const char* page)
{
    static std::set<std::string> logged;
    if (logged.insert(page).second) {
        vms_common::logger::Logger::instance().infof("setup page %s is not available; its steps are skipped", page);
    }
}

namespace {

// What a preview panel of the profiles and POS pages shows over its picture.
vms_common::kova_core_client::osd::Style setupAdminPreviewStyle()
{
    namespace osd = vms_common::kova_core_client::osd;
    osd::Style style;
    style.id = 0;
    style.name.clear();
    style.enabled = true;
    style.position = 2;
    // The default indicators and the stream's figures; the live time and the borders stay off.
    style.indicators = osd::Style::defaultIndicators();
    for (const osd::Indicator shown : {osd::TextFrameRate, osd::TextResolution, osd::TextLatencyValue}) {
        style.indicators[shown] = true;
    }
    style.backgroundColor = 0;
    style.backgroundOpacity = 50;
    style.borderColor = 0;
    style.borderWidth = 3;
    style.fontColor = 0xBBBBBB;
    style.fontSize = 9;
    return style;
}

}  // namespace

TCtrlMainAdmin::TCtrlMainAdmin(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                               const std::weak_ptr<vms_common::kova_core_client::ImageRequester>& thumbnails,
                               SetupPageFactories factories, SetupPagesMade when)
    : media_(std::move(media)), cameraNames_(std::make_unique<DeviceNameList>(true)),
      ioNames_(std::make_unique<DeviceNameList>(true)),
      systemEvents_(std::make_unique<SetupSystemEvents>([this] { return serverList(); })),
      requests_(std::make_unique<SetupServerRequests>(*this)),
      events_(std::make_unique<SetupServerEventRouter>(*this, *requests_)),
      pages_(std::make_unique<SetupPages>(std::move(factories), thumbnails))
{
    if (when == SetupPagesMade::AtOnce) {
        pages_->build(media_, *this);
    }
}

bool TCtrlMainAdmin::makePages()
{
    if (pages_->made()) {
        return false;
    }
    pages_->build(media_, *this);
    // What init and the calls since gave the controller, given now to the pages as they would have had it.
    setMultiLayoutSource(multiLayouts_);
    setLayoutSource(layouts_);
    if (liveControls_) {
        setLiveControls(liveControls_);
    }
    if (initialized_) {
        initializePages();
    }
    if (serverList_) {
        serverListChanged(serverList_);
    }
    if (currentServer_) {
        showServerOnPages(currentServer_);
        loadIoDevices();
    }
    if (restoreSystemText_ && pages_->get<ICtrlSystemTab>()) {
        pages_->get<ICtrlSystemTab>()->setRestoreSystemText(*restoreSystemText_);
    }
    if (onPagesMade) {
        onPagesMade();
    }
    return true;
}

TCtrlMainAdmin::~TCtrlMainAdmin()
{
    // The pages first (in their fixed order): their callbacks reach the lists and hooks below.
    pages_.reset();
    cameraNames_.reset();
    ioNames_.reset();
    // The rest in reverse declaration order.
    deviceChangedForMacros = nullptr;
    removeProfileFromViewerMacros = nullptr;
    countViewerMacrosWithProfile = nullptr;
    saveSettings = nullptr;
    notifyUserServer = nullptr;
    requestViewerMacro = nullptr;
    isDeviceExporting = nullptr;
    systemEvents_.reset();
}

void TCtrlMainAdmin::editServerMacro(int kind, const std::string& name)
{
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->editServerMacro(kind, name);
    } else {
        setupPageMissing("Server Macros");
    }
}

void TCtrlMainAdmin::editViewerMacro(int kind, const std::string& name)
{
    if (requestViewerMacro) {
        requestViewerMacro(kind, name);
    }
}

void TCtrlMainAdmin::setMultiLayoutSource(IMultiLayoutCtrl* multiLayouts)
{
    multiLayouts_ = multiLayouts;
    if (multiLayouts && pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setMultiLayoutSource(multiLayouts);
    }
}

void TCtrlMainAdmin::setLayoutSource(TCtrlLayout* layouts)
{
    layouts_ = layouts;
    if (layouts && pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->setLayoutList(&layouts->hooks().layouts);
    }
}

void TCtrlMainAdmin::setLiveControls(TCtrlLiveControls* liveControls)
{
    liveControls_ = liveControls;
    if (pages_->get<ICtrlSystemTab>()) {
        pages_->get<ICtrlSystemTab>()->setLiveControls(liveControls);
    }
    if (liveControls) {
        liveControls->onKeyboardConnectionChanged = [this] { liveControlsChanged(); };
        // The System page shows the stored keyboard settings again, as Revert, "No" and a login read them.
        liveControls->onSettingsLoaded = [this] {
            if (pages_ && pages_->get<ICtrlSystemTab>() && liveControls_) {
                pages_->get<ICtrlSystemTab>()->setLiveControls(liveControls_);
            }
        };
    }
}

void TCtrlMainAdmin::liveControlsChanged()
{
    if (pages_->get<ICtrlSystemTab>() && liveControls_) {
        pages_->get<ICtrlSystemTab>()->setKeyboardConnected(liveControls_->keyboardConnected);
    }
}

void TCtrlMainAdmin::init()
{
    initialized_ = true;
    initializeCtrlServers();
    initializePages();
    systemEvents_->init();
}

void TCtrlMainAdmin::initializePages()
{
    initializeSetupDevicesCtrl();
    initializeProfilesCtrl();
    initializeBlinkItemExecuteCtrl();
    initializeCtrlStatistics();
    if (pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->init();
    }
    initializeSetupPosCtrl();
    hideDeviceGroupPage(pages_->get<ITfoDeviceGroup>());
    if (pages_->get<ICtrlPlugins>()) {
        pages_->get<ICtrlPlugins>()->init();
    }
    initializeCtrlSystemTab();
    if (pages_->get<IEdgeServersPage>()) {
        // Read afresh at each call: the list stays, its content is rebuilt.
        pages_->get<IEdgeServersPage>()->setDeviceListSource([this] { return cameraNames_.get(); });
    }
}

void TCtrlMainAdmin::fillSettingsBarPages(SettingsBarPages& pages)
{
    // The servers page the main controller made over its servers controller (null without one).
    pages.set<ICtrlServers>(servers);
    pages.set<ISetupDevicesCtrl>(pages_->get<ISetupDevicesCtrl>());
    pages.set<ISetupProfilesAdminCtrl>(pages_->get<ISetupProfilesAdminCtrl>());
    pages.set<ICalendarCtrl>(pages_->get<IBlinkItemExecuteCtrl>() ? pages_->get<IBlinkItemExecuteCtrl>()->calendar()
                                                                  : nullptr);
    pages.set<ICtrlStatistics>(pages_->get<ICtrlStatistics>());
    pages.set<IServerMacrosConfigCtrl>(pages_->get<IServerMacrosConfigCtrl>());
    pages.set<ISetupPosCtrl>(pages_->get<ISetupPosCtrl>());
    pages.set<ITfoUserGroup>(userGroups);
    pages.set<ITfoDeviceGroup>(pages_->get<ITfoDeviceGroup>());
    pages.set<ICtrlPlugins>(pages_->get<ICtrlPlugins>());
    pages.set<SystemTabView>(pages_->get<ICtrlSystemTab>() ? &pages_->get<ICtrlSystemTab>()->view() : nullptr);
    pages.set<IEdgeServersPage>(pages_->get<IEdgeServersPage>());
    // The pages known by their tab's name alone, under that name.
    for (const SetupPageRow& row : setupPageTable()) {
        const char* tab = row.maker != nullptr ? row.key : nullptr;
        if (ISetupPage* page = tab != nullptr ? pages_->page<ISetupPage>(tab) : nullptr) {
            pages.setAt<ISetupPage>(tab, page);
        }
    }
}

bool TCtrlMainAdmin::isAutoLogoutEnabled()
{
    if (pages_->get<ICtrlSystemTab>()) {
        return pages_->get<ICtrlSystemTab>()->isAutoLogoutEnabled();
    }
    // Without the tab the option itself answers.
    return ClientEnvironment::instance().options.getBool(ClientOption::EnableAutoLogout);
}

// ---- Wiring of the pages

ViewerCallback TCtrlMainAdmin::previewViewer()
{
    return [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
        if (liveControls_) {
            liveControls_->setActiveViewer(viewer);
        }
    };
}

std::function<void()> TCtrlMainAdmin::previewClosed()
{
    return [this] {
        if (liveControls_) {
            liveControls_->setActiveViewer(nullptr);
        }
    };
}

void TCtrlMainAdmin::initializeCtrlServers()
{
    if (!servers) {
        setupPageMissing("Servers");
        return;
    }
    servers->setServerSettingsSaved(
        [this](vms_common::kova_core::TKovaSettings* settings) { return requests_->serverSettingsSaved(settings); });
}

void TCtrlMainAdmin::initializeSetupDevicesCtrl()
{
    ISetupDevicesCtrl* devices = pages_->get<ISetupDevicesCtrl>();
    if (!devices) {
        return;
    }
    devices->setServerCommand([this] { requests_->sendServerCommand(); });
    devices->setPacketSender(
        [this](vms_common::network::TNVPacket* packet) { return requests_->sendToServer(packet); });
    devices->setDeviceBusyQuestion([this](int deviceId) { return requests_->isCurrentDeviceExporting(deviceId); });
    devices->setOpenWebPage([this](const std::string& host, int port, int type, int /*unused*/) {
        requests_->openDeviceWebPage(host, port, type);
    });
    devices->setDeviceLinkedToPos([this](int deviceId) {
        return pages_->get<ISetupPosCtrl>() ? pages_->get<ISetupPosCtrl>()->isDeviceLinked(deviceId) : false;
    });
    devices->setDeviceRemoved([this](int deviceId) {
        if (pages_->get<ISetupPosCtrl>() && pages_->get<ISetupPosCtrl>()->isDeviceLinked(deviceId)) {
            pages_->get<ISetupPosCtrl>()->removeDeviceFromPumps(deviceId);
        }
        if (saveSettings) {
            saveSettings();
        }
    });
    devices->setDeviceChangedForMacros([this](uint64_t serverId, int deviceId, const std::string& text, bool flag) {
        forwardDeviceChange(serverId, deviceId, text, flag);
    });
    devices->setPreviewViewer(previewViewer());
    devices->setPreviewClosed(previewClosed());
    devices->ctrl().init();
}

void TCtrlMainAdmin::initializeProfilesCtrl()
{
    ISetupProfilesAdminCtrl* profiles = pages_->get<ISetupProfilesAdminCtrl>();
    if (!profiles) {
        return;
    }
    const auto& options = ClientEnvironment::instance().options;
    profiles->setShowCroppedResolutions(options.getBool(ClientOption::ShowCroppedResolutions));
    profiles->setPickServer([this](const std::string& text) { return pickServer(text); });
    profiles->setCountMacrosWithProfile([this](const std::string& profile, int& serverCount, int& viewerCount) {
        countMacrosWithProfile(profile, serverCount, viewerCount);
    });
    profiles->setRemoveProfileFromMacros([this](const std::string& profile, int serverCount, int viewerCount) {
        removeProfileFromMacros(profile, serverCount, viewerCount);
    });
    profiles->setActivateProfile([this](int position) { requests_->activateProfile(position); });
    profiles->setRequestProcessSettings(
        [this](int profileId, int deviceId) { requests_->requestProcessSettings(profileId, deviceId); });
    profiles->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    profiles->setPreviewViewer(previewViewer());
    profiles->setPreviewClosed(previewClosed());
    if (options.getBool(ClientOption::ShowFrameRateInPanel)) {
        if (TfoViewerPanelVideo* panel = profiles->ctrl().preview().videoPanel()) {
            panel->setOsdStyle(setupAdminPreviewStyle());
        }
    }
    profiles->ctrl().init();
}

void TCtrlMainAdmin::initializeBlinkItemExecuteCtrl()
{
    if (!pages_->get<IBlinkItemExecuteCtrl>()) {
        return;
    }
    pages_->get<IBlinkItemExecuteCtrl>()->setActivateProfile(
        [this](int position) { requests_->activateProfile(position); });
    pages_->get<IBlinkItemExecuteCtrl>()->init();
}

void TCtrlMainAdmin::initializeCtrlStatistics()
{
    if (!pages_->get<ICtrlStatistics>()) {
        return;
    }
    TfoStatistics& page = pages_->get<ICtrlStatistics>()->statisticsPage();
    page.showMotion = false;
    page.buildHeader();
    page.showStoreFramerate = false;
    page.buildHeader();
    page.showProgFrameSize = false;
    page.buildHeader();
    page.showAvgFrameSize = true;
    page.buildHeader();
    page.showLiveFramerate = false;
    page.buildHeader();
    pages_->get<ICtrlStatistics>()->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    pages_->get<ICtrlStatistics>()->init();
}

void TCtrlMainAdmin::initializeSetupPosCtrl()
{
    ISetupPosCtrl* pos = pages_->get<ISetupPosCtrl>();
    if (!pos) {
        return;
    }
    pos->setHomePreset(
        [this](int deviceId, int preset, int timeout) { requests_->homePresetChanged(deviceId, preset, timeout); });
    pos->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    pos->setProcessRequest([this](int deviceId, int preset, int type, int subType) {
        requests_->requestPosProcess(deviceId, preset, type, subType);
    });
    pos->setPreviewViewer(previewViewer());
    pos->setPreviewClosed(previewClosed());
    if (ClientEnvironment::instance().options.getBool(ClientOption::ShowFrameRateInPanel)) {
        if (TfoViewerPanelVideo* panel = pos->previewPanel()) {
            panel->setOsdStyle(setupAdminPreviewStyle());
        }
    }
    pos->init();
}

void TCtrlMainAdmin::initializeCtrlSystemTab()
{
    ICtrlSystemTab* tab = pages_->get<ICtrlSystemTab>();
    if (!tab) {
        return;
    }
    tab->setKeyboardSettingsHandler([this](int type, bool active, int port, bool customButtons) {
        keyboardSettingsChanged(type, active, port, customButtons);
    });
    tab->setSettingsChangedHandler([this] { systemSettingsChanged(); });
    tab->setDecoderChosenHandler([this](const QString& type) {
        const std::shared_ptr<vms_common::kova_core_client::IMediaService> media = media_.lock();
        applyVideoDecoderChoice(ClientEnvironment::instance().options, media.get(), type);
    });
    SystemTabVideoDecoderView& decoders = tab->videoDecoderPage();
    decoders.setDecoderTypes(videoDecoderChoices());
    decoders.setCurrentDecoderType(
        QString::fromStdString(ClientEnvironment::instance().options.getString(ClientOption::VideoDecoderType)));
    decoders.setHardwareDevices(videoDecoderDevices());
    tab->init();
    if (liveControls_) {
        tab->setKeyboardModel(liveControls_->keyboardType, liveControls_->commPort, liveControls_->keyboardActive,
                              liveControls_->keyboardConnected);
    }
}

void TCtrlMainAdmin::keyboardSettingsChanged(int type, bool active, int port, bool customButtons)
{
    if (liveControls_) {
        liveControls_->setKeyboard(type, port, active, customButtons);
    }
}

void TCtrlMainAdmin::systemSettingsChanged()
{
    if (notifyUserServer) {
        notifyUserServer();
    }
}

void TCtrlMainAdmin::forwardDeviceChange(uint64_t serverId, int deviceId, const std::string& text, bool flag)
{
    if (deviceChangedForMacros) {
        deviceChangedForMacros(serverId, deviceId, text, flag);
    }
}

std::string TCtrlMainAdmin::pickServer(const std::string& text)
{
    if (!servers) {
        setupPageMissing("Servers");
        return std::string();
    }
    return servers->pickServer(text);
}

void TCtrlMainAdmin::countMacrosWithProfile(const std::string& profile, int& serverCount, int& viewerCount)
{
    serverCount = pages_->get<IServerMacrosConfigCtrl>()
                      ? pages_->get<IServerMacrosConfigCtrl>()->countMacrosWithProfile(profile)
                      : 0;
    if (countViewerMacrosWithProfile) {
        countViewerMacrosWithProfile(profile, viewerCount);
    }
}

void TCtrlMainAdmin::removeProfileFromMacros(const std::string& profile, int serverCount, int viewerCount)
{
    if (serverCount > 0 && pages_->get<IServerMacrosConfigCtrl>()) {
        pages_->get<IServerMacrosConfigCtrl>()->removeProfileAndSave(profile);
    }
    if (viewerCount > 0 && removeProfileFromViewerMacros) {
        removeProfileFromViewerMacros(profile);
    }
}

std::string TCtrlMainAdmin::currentTab() const
{
    return setupMenu ? setupMenu->currentName() : std::string();
}

vms_common::kova_core_client::TKovaServerList* TCtrlMainAdmin::serverList() const
{
    if (serverList_) {
        return serverList_;
    }
    return servers ? servers->serverList() : nullptr;
}
