#include "client/app/setup/setup_pages.h"

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_table.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The pages the others wait on at their construction come first and go in an order of their own; every
// other made page is made and deleted in the table's order, between them (made) or after them (deleted).
constexpr const char* kSetupPagesMadeFirst[] = {IEdgeServersPage::kSetupTab};
constexpr const char* kSetupPagesMadeLast[] = {
    IBlinkItemExecuteCtrl::kSetupTab,   IServerMacrosConfigCtrl::kSetupTab, ISetupDevicesCtrl::kSetupTab,
    ICtrlStatistics::kSetupTab,         ICtrlSystemTab::kSetupTab,          ISetupPosCtrl::kSetupTab,
    ISetupProfilesAdminCtrl::kSetupTab, ITfoDeviceGroup::kSetupTab,         ICtrlPlugins::kSetupTab,
};
constexpr const char* kSetupPagesDeletedFirst[] = {
    ICtrlSystemTab::kSetupTab,          ISetupDevicesCtrl::kSetupTab,     ICtrlStatistics::kSetupTab,
    IServerMacrosConfigCtrl::kSetupTab, IBlinkItemExecuteCtrl::kSetupTab, ISetupPosCtrl::kSetupTab,
    ISetupProfilesAdminCtrl::kSetupTab, ITfoDeviceGroup::kSetupTab,       ICtrlPlugins::kSetupTab,
    IEdgeServersPage::kSetupTab,
};

template <size_t N>
bool setupPagesListed(const char* const (&list)[N], const std::string& key)
{
    return std::find_if(std::begin(list), std::end(list), [&key](const char* named) { return key == named; }) !=
           std::end(list);
}

// The rows whose pages the setup mode makes, in the table's order.
std::vector<const SetupPageRow*> setupPagesMadeRows()
{
    std::vector<const SetupPageRow*> rows;
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.factory != nullptr) {
            rows.push_back(&row);
        }
    }
    return rows;
}

// The rows of the made pages in the order they are made in.
std::vector<const SetupPageRow*> setupPagesMadeOrder()
{
    const std::vector<const SetupPageRow*> rows = setupPagesMadeRows();
    std::vector<const SetupPageRow*> order;
    const auto add = [&](const char* key) {
        for (const SetupPageRow* row : rows) {
            if (row->key != nullptr && key == std::string(row->key)) {
                order.push_back(row);
            }
        }
    };
    for (const char* key : kSetupPagesMadeFirst) {
        add(key);
    }
    for (const SetupPageRow* row : rows) {
        if (row->key != nullptr && !setupPagesListed(kSetupPagesMadeFirst, row->key) &&
            !setupPagesListed(kSetupPagesMadeLast, row->key)) {
            order.push_back(row);
        }
    }
    for (const char* key : kSetupPagesMadeLast) {
        add(key);
    }
    return order;
}

// The pages built so far, in the order they were made in: a later page that fails to build takes them with
// it in the reverse of that order.
struct SetupPagesBuilt {
    SetupPagesBuilt() = default;
    ~SetupPagesBuilt()
    {
        while (!pages.empty()) {
            pages.pop_back();
        }
    }
    SetupPagesBuilt(const SetupPagesBuilt&) = delete;
    SetupPagesBuilt& operator=(const SetupPagesBuilt&) = delete;

    std::vector<std::pair<std::string, SetupMadePage>> pages;
};

}  // namespace

void SetupPageFactories::setTab(const std::string& tab, std::unique_ptr<ISetupPage> (*make)())
{
    if (make == nullptr) {
        makers_.erase(tab);
        return;
    }
    setAt<ISetupPage>(tab, [make](const SetupPageContext&) { return make(); });
}

bool SetupPageFactories::has(const std::string& key) const
{
    return find(key) != nullptr;
}

const SetupPageFactories::Maker* SetupPageFactories::find(const std::string& key) const
{
    const auto found = makers_.find(key);
    return found == makers_.end() || !found->second ? nullptr : &found->second;
}

SetupPages::SetupPages(SetupPageFactories factories,
                       std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails)
    : factories_(std::move(factories)), thumbnails_(std::move(thumbnails))
{
}

SetupPages::~SetupPages()
{
    for (const char* key : kSetupPagesDeletedFirst) {
        pages_.erase(key);
    }
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.key != nullptr) {
            pages_.erase(row.key);
        }
    }
    pages_.clear();
}

void SetupPages::build(const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media, IMacroCtrl& macros)
{
    if (made_) {
        return;
    }
    made_ = true;
    // Built into a local list in the fixed order, so that a failing step destroys the earlier pages in reverse.
    SetupPageFactories factories = std::move(factories_);
    factories_ = SetupPageFactories();
    const SetupPageContext context{media, std::exchange(thumbnails_, {}), macros};
    SetupPagesBuilt built;
    for (const SetupPageRow* row : setupPagesMadeOrder()) {
        const SetupPageFactories::Maker* maker = factories.find(row->key);
        if (maker == nullptr) {
            setupPageMissing(row->name);
        } else if (SetupMadePage page = (*maker)(context)) {
            built.pages.emplace_back(row->key, std::move(page));
        }
    }
    for (auto& [key, page] : built.pages) {
        pages_[key] = std::move(page);
    }
    built.pages.clear();
}

bool SetupPages::toBeMade(const std::string& tab) const
{
    if (made_) {
        return false;
    }
    const SetupPageRow* row = setupPageRow(tab);
    return row != nullptr && row->factory != nullptr && row->factory(factories_);
}
