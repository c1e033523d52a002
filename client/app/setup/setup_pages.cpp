#include "client/app/setup/setup_pages.h"

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_table.h"

#include <utility>
#include <vector>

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

// The pages known by their tab's name alone, deleted in the table's order of their rows (or the reverse).
void setupPagesDeleteTabPages(SetupPages::TabPages& pages, bool reverse)
{
    const std::vector<SetupPageRow>& rows = setupPageTable();
    if (reverse) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            pages.erase(row->name);
        }
    } else {
        for (const SetupPageRow& row : rows) {
            pages.erase(row.name);
        }
    }
    pages.clear();
}

// The pages known by their tab's name alone while the others are built: a later page that fails to build
// takes them with it in the reverse of the order they were made in.
struct SetupTabPagesBuilt {
    SetupTabPagesBuilt() = default;
    ~SetupTabPagesBuilt() { setupPagesDeleteTabPages(pages, true); }
    SetupTabPagesBuilt(const SetupTabPagesBuilt&) = delete;
    SetupTabPagesBuilt& operator=(const SetupTabPagesBuilt&) = delete;

    SetupPages::TabPages pages;
};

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
    setupPagesDeleteTabPages(tabPages_, false);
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
    auto edgeServers = setupPagesBuild<std::unique_ptr<IEdgeServersPage>>(factories.edgeServers, "Edge Server");
    SetupTabPagesBuilt tabPages;
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.maker != nullptr) {
            const auto maker = factories.tabPages.find(row.name);
            if (maker == factories.tabPages.end() || !maker->second) {
                setupPageMissing(row.name);
            } else if (std::unique_ptr<ISetupPage> page = maker->second()) {
                tabPages.pages[row.name] = std::move(page);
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

    edgeServers_ = std::move(edgeServers);
    tabPages_ = std::exchange(tabPages.pages, {});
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
