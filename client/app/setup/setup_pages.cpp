#include "client/app/setup/setup_pages.h"

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_table.h"

#include <utility>

namespace {

template <typename Page, typename Factory, typename... Args>
Page setupPagesBuild(const Factory& factory, const char* name, Args&&... args)
{
    if (!factory) {
        setupPageMissing(name);
        return Page();
    }
    return factory(std::forward<Args>(args)...);
}

}  // namespace

SetupPages::SetupPages(SetupPageFactories factories,
                       std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails)
    : factories_(std::move(factories)), thumbnails_(std::move(thumbnails))
{
}

SetupPages::~SetupPages()
{
    systemTab_.reset();
    devices_.reset();
    statistics_.reset();
    serverMacros_.reset();
    blink_.reset();
    pos_.reset();
    profiles_.reset();
    deviceGroups_.reset();
    plugins_.reset();
    edgeServers_.reset();
    tabPages_.clear();
    userSchemes_.reset();
    failover_.reset();
}

void SetupPages::build(const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media, IMacroCtrl& macros)
{
    if (made_) {
        return;
    }
    made_ = true;
    // Built into locals in the fixed order, so that a failing step destroys the earlier pages in reverse.
    SetupPageFactories factories = std::move(factories_);
    factories_ = SetupPageFactories();
    const std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails = std::move(thumbnails_);
    thumbnails_.reset();
    auto failover = setupPagesBuild<std::shared_ptr<ISetupFailoverCtrl>>(factories.failover, "Failover");
    auto edgeServers = setupPagesBuild<std::unique_ptr<IEdgeServersPage>>(factories.edgeServers, "Edge Server");
    auto userSchemes = setupPagesBuild<std::shared_ptr<IUserSchemesCtrl>>(factories.userSchemes, "User Schemes");
    TabPages tabPages;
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
    auto blink = setupPagesBuild<std::unique_ptr<IBlinkItemExecuteCtrl>>(factories.blink, "Calendar");
    auto serverMacros =
        setupPagesBuild<std::unique_ptr<IServerMacrosConfigCtrl>>(factories.serverMacros, "Server Macros");
    auto devices = setupPagesBuild<std::unique_ptr<ISetupDevicesCtrl>>(factories.devices, "Devices", media, thumbnails);
    auto statistics = setupPagesBuild<std::unique_ptr<ICtrlStatistics>>(factories.statistics, "Statistics");
    auto systemTab = setupPagesBuild<std::unique_ptr<ICtrlSystemTab>>(factories.systemTab, "System");
    auto pos = setupPagesBuild<std::unique_ptr<ISetupPosCtrl>>(factories.pos, "POS", media);
    auto profiles =
        setupPagesBuild<std::unique_ptr<ISetupProfilesAdminCtrl>>(factories.profiles, "Profiles", media, thumbnails);
    auto deviceGroups = setupPagesBuild<std::unique_ptr<ITfoDeviceGroup>>(factories.deviceGroups, "Device Groups");
    auto plugins = setupPagesBuild<std::unique_ptr<ICtrlPlugins>>(factories.plugins, "Plugins", macros);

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

bool SetupPages::toBeMade(const std::string& tab) const
{
    if (made_) {
        return false;
    }
    const SetupPageRow* row = setupPageRow(tab);
    return row != nullptr && row->factory != nullptr && row->factory(factories_);
}
