#include "client/app/setup/setup_main_admin.h"

#include "client/admin/statistics_page.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_neighbour_pages.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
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

template <typename Page, typename Factory, typename... Args>
Page setupAdminBuild(const Factory& factory, const char* name, Args&&... args)
{
    if (!factory) {
        setupPageMissing(name);
        return Page();
    }
    return factory(std::forward<Args>(args)...);
}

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
      ioNames_(std::make_unique<DeviceNameList>(true))
{
    factories_ = std::move(factories);
    if (when == SetupPagesMade::AtOnce) {
        buildPages(thumbnails);
        return;
    }
    thumbnails_ = thumbnails;
}

void TCtrlMainAdmin::buildPages(const std::weak_ptr<vms_common::kova_core_client::ImageRequester>& thumbnails)
{
    pagesMade_ = true;
    // Built into locals in the fixed order, so that a failing step destroys the earlier pages in reverse.
    SetupPageFactories factories = std::move(factories_);
    factories_ = SetupPageFactories();
    auto failover = setupAdminBuild<std::shared_ptr<ISetupFailoverCtrl>>(factories.failover, "Failover");
    auto edgeServers = setupAdminBuild<std::unique_ptr<IEdgeServersPage>>(factories.edgeServers, "Edge Server");
    auto userSchemes = setupAdminBuild<std::shared_ptr<IUserSchemesCtrl>>(factories.userSchemes, "User Schemes");
    std::map<std::string, std::unique_ptr<ISetupPage>> tabPages;
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.make != nullptr) {
            const auto maker = factories.tabPages.find(row.name);
            if (maker == factories.tabPages.end() || !maker->second) {
                setupPageMissing(row.name);
            } else if (std::unique_ptr<ISetupPage> page = maker->second()) {
                tabPages[row.name] = std::move(page);
            }
        }
    }
    auto blink = setupAdminBuild<std::unique_ptr<IBlinkItemExecuteCtrl>>(factories.blink, "Calendar");
    auto serverMacros =
        setupAdminBuild<std::unique_ptr<IServerMacrosConfigCtrl>>(factories.serverMacros, "Server Macros");
    auto devices =
        setupAdminBuild<std::unique_ptr<ISetupDevicesCtrl>>(factories.devices, "Devices", media_, thumbnails);
    auto statistics = setupAdminBuild<std::unique_ptr<ICtrlStatistics>>(factories.statistics, "Statistics");
    auto systemTab = setupAdminBuild<std::unique_ptr<ICtrlSystemTab>>(factories.systemTab, "System");
    auto pos = setupAdminBuild<std::unique_ptr<ISetupPosCtrl>>(factories.pos, "POS", media_);
    auto profiles =
        setupAdminBuild<std::unique_ptr<ISetupProfilesAdminCtrl>>(factories.profiles, "Profiles", media_, thumbnails);
    auto deviceGroups = setupAdminBuild<std::unique_ptr<ITfoDeviceGroup>>(factories.deviceGroups, "Device Groups");
    auto plugins =
        setupAdminBuild<std::unique_ptr<ICtrlPlugins>>(factories.plugins, "Plugins", static_cast<IMacroCtrl&>(*this));

    failover_ = std::move(failover);
    edgeServers_ = std::move(edgeServers);
    userSchemes_ = std::move(userSchemes);
    tabPages_ = std::move(tabPages);
    blink_ = std::move(blink);
    serverMacros_ = std::move(serverMacros);
    devices_ = std::move(devices);
    statistics_ = std::move(statistics);
    systemTab_ = std::move(systemTab);
    pos_ = std::move(pos);
    profiles_ = std::move(profiles);
    deviceGroups_ = std::move(deviceGroups);
    plugins_ = std::move(plugins);
}

bool TCtrlMainAdmin::makePages()
{
    if (pagesMade_) {
        return false;
    }
    buildPages(thumbnails_);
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
    if (restoreSystemTextSet_ && systemTab_) {
        systemTab_->setRestoreSystemText(restoreSystemText_);
    }
    if (onPagesMade) {
        onPagesMade();
    }
    return true;
}

bool TCtrlMainAdmin::pageToBeMade(const std::string& tab) const
{
    if (pagesMade_) {
        return false;
    }
    const SetupPageRow* row = setupPageRow(tab);
    return row != nullptr && row->factory != nullptr && row->factory(factories_);
}

TCtrlMainAdmin::~TCtrlMainAdmin()
{
    systemTab_.reset();
    devices_.reset();
    statistics_.reset();
    cameraNames_.reset();
    ioNames_.reset();
    serverMacros_.reset();
    blink_.reset();
    pos_.reset();
    profiles_.reset();
    deviceGroups_.reset();
    plugins_.reset();
    edgeServers_.reset();
    // The rest in reverse declaration order.
    deviceChangedForMacros = nullptr;
    removeProfileFromViewerMacros = nullptr;
    countViewerMacrosWithProfile = nullptr;
    saveSettings = nullptr;
    notifyUserServer = nullptr;
    requestViewerMacro = nullptr;
    isDeviceExporting = nullptr;
    tabPages_.clear();
    userSchemes_.reset();
    failover_.reset();
    unhandledEvents_.clear();
}

void TCtrlMainAdmin::editServerMacro(int kind, const std::string& name)
{
    if (serverMacros_) {
        serverMacros_->editServerMacro(kind, name);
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
    if (multiLayouts && serverMacros_) {
        serverMacros_->setMultiLayoutSource(multiLayouts);
    }
}

void TCtrlMainAdmin::setLayoutSource(TCtrlLayout* layouts)
{
    layouts_ = layouts;
    if (layouts && serverMacros_) {
        serverMacros_->setLayoutList(&layouts->hooks().layouts);
    }
}

void TCtrlMainAdmin::setLiveControls(TCtrlLiveControls* liveControls)
{
    liveControls_ = liveControls;
    if (systemTab_) {
        systemTab_->setLiveControls(liveControls);
    }
    if (liveControls) {
        liveControls->onKeyboardConnectionChanged = [this] { liveControlsChanged(); };
    }
}

void TCtrlMainAdmin::liveControlsChanged()
{
    if (systemTab_ && liveControls_) {
        systemTab_->setKeyboardConnected(liveControls_->keyboardConnected);
    }
}

void TCtrlMainAdmin::init()
{
    initialized_ = true;
    initializeCtrlServers();
    initializePages();
    initializeMainMonitorBar();
}

void TCtrlMainAdmin::initializePages()
{
    initializeSetupDevicesCtrl();
    initializeProfilesCtrl();
    initializeBlinkItemExecuteCtrl();
    initializeCtrlStatistics();
    if (serverMacros_) {
        serverMacros_->init();
    }
    initializeSetupPosCtrl();
    hideDeviceGroupPage(deviceGroups_.get());
    if (plugins_) {
        plugins_->init();
    }
    initializeCtrlSystemTab();
    if (edgeServers_) {
        // Read afresh at each call: the list stays, its content is rebuilt.
        edgeServers_->setDeviceListSource([this] { return cameraNames_.get(); });
    }
}

void TCtrlMainAdmin::fillControllers(SetupControllers& controllers)
{
    controllers.devices = devices_.get();
    controllers.profiles = profiles_.get();
    controllers.blink = blink_.get();
    controllers.statistics = statistics_.get();
    controllers.serverMacros = serverMacros_.get();
    controllers.pos = pos_.get();
    controllers.userGroups = userGroups;
    controllers.deviceGroups = deviceGroups_.get();
    controllers.plugins = plugins_.get();
    controllers.systemTab = systemTab_.get();
    controllers.failover = failover_;
    controllers.edgeServers = edgeServers_.get();
    controllers.userSchemes = userSchemes_;
}

void TCtrlMainAdmin::fillSettingsBarPages(SettingsBarPages& pages)
{
    // The servers page the main controller made over its servers controller (null without one).
    pages.servers = servers;
    pages.devices = devices_.get();
    pages.profiles = profiles_.get();
    pages.calendar = blink_ ? blink_->calendar() : nullptr;
    pages.statistics = statistics_.get();
    pages.serverMacros = serverMacros_.get();
    pages.pos = pos_.get();
    pages.userGroups = userGroups;
    pages.deviceGroups = deviceGroups_.get();
    pages.plugins = plugins_.get();
    pages.systemTab = systemTab_ ? &systemTab_->view() : nullptr;
    pages.failover = failover_;
    pages.edgeServers = edgeServers_.get();
    pages.userSchemes = userSchemes_;
    for (const auto& [tab, page] : tabPages_) {
        pages.tabPages[tab] = page.get();
    }
}

bool TCtrlMainAdmin::isAutoLogoutEnabled()
{
    if (systemTab_) {
        return systemTab_->isAutoLogoutEnabled();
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
        [this](vms_common::kova_core::TKovaSettings* settings) { return serverSettingsSaved(settings); });
}

void TCtrlMainAdmin::initializeSetupDevicesCtrl()
{
    ISetupDevicesCtrl* devices = devices_.get();
    if (!devices) {
        return;
    }
    devices->setServerCommand([this] { sendServerCommand(); });
    devices->setPacketSender([this](vms_common::network::TNVPacket* packet) { return sendToServer(packet); });
    devices->setDeviceBusyQuestion([this](int deviceId) { return isCurrentDeviceExporting(deviceId); });
    devices->setOpenWebPage(
        [this](const std::string& host, int port, int type, int /*unused*/) { openDeviceWebPage(host, port, type); });
    devices->setDeviceLinkedToPos([this](int deviceId) { return pos_ ? pos_->isDeviceLinked(deviceId) : false; });
    devices->setDeviceRemoved([this](int deviceId) {
        if (pos_ && pos_->isDeviceLinked(deviceId)) {
            pos_->removeDeviceFromPumps(deviceId);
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
    devices->init();
}

void TCtrlMainAdmin::initializeProfilesCtrl()
{
    ISetupProfilesAdminCtrl* profiles = profiles_.get();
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
    profiles->setActivateProfile([this](int position) { activateProfile(position); });
    profiles->setRequestProcessSettings(
        [this](int profileId, int deviceId) { requestProcessSettings(profileId, deviceId); });
    profiles->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    profiles->setPreviewViewer(previewViewer());
    profiles->setPreviewClosed(previewClosed());
    if (options.getBool(ClientOption::ShowFrameRateInPanel)) {
        if (TfoViewerPanelVideo* panel = profiles->previewPanel()) {
            panel->setOsdStyle(setupAdminPreviewStyle());
        }
    }
    profiles->init();
}

void TCtrlMainAdmin::initializeBlinkItemExecuteCtrl()
{
    if (!blink_) {
        return;
    }
    blink_->setActivateProfile([this](int position) { activateProfile(position); });
    blink_->init();
}

void TCtrlMainAdmin::initializeCtrlStatistics()
{
    if (!statistics_) {
        return;
    }
    TfoStatistics& page = statistics_->statisticsPage();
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
    statistics_->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    statistics_->init();
}

void TCtrlMainAdmin::initializeSetupPosCtrl()
{
    ISetupPosCtrl* pos = pos_.get();
    if (!pos) {
        return;
    }
    pos->setHomePreset([this](int deviceId, int preset, int timeout) { homePresetChanged(deviceId, preset, timeout); });
    pos->setDeviceChanged([this](int deviceId) { deviceChanged(deviceId); });
    pos->setProcessRequest([this](int deviceId, int preset, int type, int subType) {
        requestPosProcess(deviceId, preset, type, subType);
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
    ICtrlSystemTab* tab = systemTab_.get();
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
    tab->init();
    if (liveControls_) {
        tab->setKeyboardModel(liveControls_->keyboardType, liveControls_->commPort, liveControls_->keyboardActive,
                              liveControls_->keyboardConnected);
    }
}

void TCtrlMainAdmin::initializeMainMonitorBar()
{
    if (!monitorBar) {
        setupPageMissing("main monitor bar");
        return;
    }
    monitorBar->onAlarmClicked = [this](vms_common::kova_core_client::SignalViewer* event) { showSystemEvent(event); };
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
    serverCount = serverMacros_ ? serverMacros_->countMacrosWithProfile(profile) : 0;
    if (countViewerMacrosWithProfile) {
        countViewerMacrosWithProfile(profile, viewerCount);
    }
}

void TCtrlMainAdmin::removeProfileFromMacros(const std::string& profile, int serverCount, int viewerCount)
{
    if (serverCount > 0 && serverMacros_) {
        serverMacros_->removeProfileAndSave(profile);
    }
    if (viewerCount > 0 && removeProfileFromViewerMacros) {
        removeProfileFromViewerMacros(profile);
    }
}

std::string TCtrlMainAdmin::currentTab() const
{
    return setupMenu ? setupMenu->currentName() : std::string();
}

bool TCtrlMainAdmin::isMacroTab() const
{
    const SetupPageRow* row = setupPageRow(currentTab());
    return row != nullptr && row->readsMacros;
}

vms_common::kova_core_client::TKovaServerList* TCtrlMainAdmin::serverList() const
{
    if (serverList_) {
        return serverList_;
    }
    return servers ? servers->serverList() : nullptr;
}
