// The users and roles page's role tree on a large installation: 200 roles with nine rights lists of 50
// entries each (about 92,000 items) loaded into the role service and expanded in its tree view, and one
// keystroke of the tree's search; and the device groups page's device tree of 10,000 devices in 500
// locations. References, in the same process: the same tree as a QStandardItemModel under a
// QSortFilterProxyModel with recursive filtering (filled from ready texts, sorted, expanded, one fixed-string
// filter), and for the device tree the same branch records built and written as their JSON collection with
// nlohmann::json, dumped and parsed again: the round trip a JSON hand-over of them would make.
//
// All on this thread; reports process CPU time. Run:
//   build-rel/bench/admin_bench --benchmark_filter='RoleTree|StandardRoleTree|LoadDevices|DeviceRecordsJson'
#include "bench/bench_offscreen_app.h"
#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/user_group_service.h"
#include "client/admin/usermanagement/user_service.h"
#include "common/system/os/os_utilities.h"

#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reference tree holds, per role, the role itself, nine list rows and 9 * 50 entries, so 460
// items, and 200 roles give 92,000. Changing either count changes both sides alike, since both
// fill loops use these constants.
constexpr int kRoleBenchRoles = 200;
constexpr int kRoleBenchEntries = 50;
constexpr int kDeviceBenchDevices = 10000;
constexpr int kDeviceBenchLocations = 500;
// The position in this array is the list number inside the entry texts: index 4 is "multiLayouts",
// which the default layout and the search texts refer to. The fill loops and item counts use a
// literal 9, so the array's length and those must change together.
const char* const kRoleBenchLists[] = {"users",   "servers",      "deviceGroups", "monitors", "multiLayouts",
                                       "layouts", "fixedLayouts", "viewerMacros", "functions"};

// A connection owner that goes nowhere: functions posted to it are dropped, not run, and its
// connection info is empty. The benchmarks therefore call the role service's load methods directly
// instead of waiting for a delivery.
class RoleBenchOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

// Gives each entry a text of its own, for example "entry 17.4.3" for role 17, list 4, entry 3. The
// dots after the numbers let a search for "entry 17.4." pick one list of one role.
std::string roleBenchEntry(int role, int list, int entry)
{
    return "entry " + std::to_string(role) + "." + std::to_string(list) + "." + std::to_string(entry);
}

// The roles collection as an already built JSON value, so neither building nor parsing it falls
// into the timed loops.
struct RoleBenchData {
    RoleBenchData()
    {
        nlohmann::json items = nlohmann::json::array();
        for (int role = 0; role < kRoleBenchRoles; ++role) {
            // The default layout is named after entry 7 of list 4, so it is a name that also
            // stands in the role's own "multiLayouts" list. This needs more than seven entries per
            // list.
            nlohmann::json record{{"id", "R" + std::to_string(role)},
                                  {"name", "Role " + std::to_string(role)},
                                  {"ptzPriority", role % 10},
                                  {"defaultMultiLayout", roleBenchEntry(role, 4, 7)},
                                  {"userScheme", ""}};
            for (int list = 0; list < 9; ++list) {
                nlohmann::json entries = nlohmann::json::array();
                for (int entry = 0; entry < kRoleBenchEntries; ++entry) {
                    // Entry ids restart at 0 in each list, so an id is unique only within its
                    // list; the name tells entries apart over the whole tree.
                    entries.push_back({{"id", std::to_string(entry)}, {"name", roleBenchEntry(role, list, entry)}});
                }
                record[kRoleBenchLists[list]] = entries;
            }
            items.push_back(record);
        }
        collection = {{"href", "/usermanagement/v1/roles"}, {"count", kRoleBenchRoles}, {"items", items}};
    }
    // Qt needs the application object before any widget exists. RoleBenchService has widgets but
    // makes no application, so a benchmark must call roleBenchData() before it constructs one.
    QApplication& app = benchOffscreenApplication("role_tree_bench");
    nlohmann::json collection;
};

RoleBenchData& roleBenchData()
{
    // Made on first use and never deleted, so the reference stays valid until the process ends and
    // no destructor runs during static teardown.
    static auto* data = new RoleBenchData();
    return *data;
}

// Members are built in declaration order, and the order matters: the client takes the owner, the
// user service takes the client, and the role service takes both the client and the user service.
// Destruction runs the other way, so this struct lets go of the role service first.
struct RoleBenchService {
    RoleBenchService()
        : client(owner), users(std::make_shared<UserService>(client, nullptr, nullptr)),
          roles(std::make_shared<UserGroupService>(client, nullptr, *users))
    {
        // Connects the role service to the view and the remove button; the other widget slots are
        // null. Nothing else here gives the view a model, so the later expandAll relies on this
        // call.
        roles->init({&view, nullptr, &remove, nullptr}, {});
    }
    RoleBenchOwner owner;
    vms_common::rest_collection::Client client;
    QTreeView view;
    QPushButton remove;
    std::shared_ptr<UserService> users;
    std::shared_ptr<UserGroupService> roles;
};

// The reference tree: the same texts in a QStandardItemModel.
void roleBenchFillStandard(QStandardItemModel& model)
{
    // Each role's subtree is completed before it is appended to the model, so the proxy sees one
    // insertion per role instead of one per entry. appendRow hands ownership to the parent, and
    // model.clear() later frees the whole tree.
    for (int role = 0; role < kRoleBenchRoles; ++role) {
        auto* roleItem = new QStandardItem(QStringLiteral("Role %1").arg(role));
        for (int list = 0; list < 9; ++list) {
            auto* listItem = new QStandardItem(QString::fromLatin1(kRoleBenchLists[list]));
            for (int entry = 0; entry < kRoleBenchEntries; ++entry) {
                listItem->appendRow(new QStandardItem(QString::fromStdString(roleBenchEntry(role, list, entry))));
            }
            roleItem->appendRow(listItem);
        }
        model.appendRow(roleItem);
    }
}

// Each iteration runs a full reload in order: save the view state, clear, load, finish, restore
// with no saved state, then expand. The service outlives the iterations, so from the second one
// on, the clear also has a loaded tree to remove.
void BM_RoleTreeReloadExpand(benchmark::State& state)
{
    RoleBenchData& data = roleBenchData();
    RoleBenchService made;
    for (auto _ : state) {
        made.roles->saveViewState();
        made.roles->clear();
        made.roles->onLoad(data.collection);
        made.roles->onLoaded();
        made.roles->restoreViewState(std::nullopt);
        made.view.expandAll();
        if (made.roles->proxy().rowCount() != kRoleBenchRoles) {
            state.SkipWithError("not every role loaded");
            return;
        }
    }
    // Counts only the leaf entries, 200 * 9 * 50 = 90,000 per iteration, not role or list rows.
    // The reference uses the same formula, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kRoleBenchRoles * 9 * kRoleBenchEntries);
}

void BM_StandardRoleTreeReloadExpand(benchmark::State& state)
{
    // Called for its side effect: it creates the application that the QTreeView below needs.
    roleBenchData();
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setModel(&proxy);
    for (auto _ : state) {
        // Deletes the previous iteration's items, so from the second iteration on, the teardown is
        // timed here as in the service's reload.
        model.clear();
        roleBenchFillStandard(model);
        proxy.sort(0, Qt::AscendingOrder);
        view.expandAll();
        if (proxy.rowCount() != kRoleBenchRoles) {
            state.SkipWithError("not every role shown");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoleBenchRoles * 9 * kRoleBenchEntries);
}

// One keystroke: the search text grows by a character, then shrinks back on the next iteration.
void BM_RoleTreeFilterKeystroke(benchmark::State& state)
{
    RoleBenchData& data = roleBenchData();
    RoleBenchService made;
    // The tree is loaded once before timing, so the loop measures only the filter change.
    made.roles->onLoad(data.collection);
    made.roles->onLoaded();
    const std::string texts[] = {"entry 17.4.", "entry 17.4.3"};
    int flip = 0;
    for (auto _ : state) {
        made.roles->proxy().setFilterText(texts[flip]);
        benchmark::DoNotOptimize(made.roles->proxy().rowCount());
        // Alternating the texts means no call sets the filter that is already active.
        flip = 1 - flip;
    }
}

void BM_StandardRoleTreeFilterKeystroke(benchmark::State& state)
{
    roleBenchData();
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&model);
    roleBenchFillStandard(model);
    proxy.sort(0, Qt::AscendingOrder);
    // The first text matches the 50 entries of one list, the second 11 of them: 3 and 30 to 39.
    // Recursive filtering also keeps their list and role rows, so the top level shows one role
    // either way. The first iteration starts from the unfiltered tree and has more rows to remove
    // than later ones.
    const QString texts[] = {QStringLiteral("entry 17.4."), QStringLiteral("entry 17.4.3")};
    int flip = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(texts[flip]);
        benchmark::DoNotOptimize(proxy.rowCount());
        flip = 1 - flip;
    }
}

// Of the 10,000 devices, 9,750 have a location, spread by i % 500: locations 0 to 249 get 20
// devices each, 250 to 499 get 19.
struct DeviceBenchData {
    DeviceBenchData() : list(true)
    {
        for (int i = 0; i < kDeviceBenchDevices; ++i) {
            auto* entry = new vms_common::kova_core_types::TDeviceNameLookup;
            // Server runs from 1 to 40 and device from 1 to 250, and each pair occurs once: i = 83
            // gives server 4, device 3. The keys made from the pair depend on that.
            entry->serverId = static_cast<uint64_t>(1 + i % 40);
            entry->deviceId = 1 + i / 40;
            entry->name = "Camera " + std::to_string(i);
            // The last 250 have no location and stand in "All" only.
            entry->location = i >= kDeviceBenchDevices - 250 ? std::string()
                                                             : "Location " + std::to_string(i % kDeviceBenchLocations);
            list.Add(entry);
        }
    }
    QApplication& app = benchOffscreenApplication("role_tree_bench");
    TfoDeviceGroup::DeviceList list;
};

DeviceBenchData& deviceBenchData()
{
    static auto* data = new DeviceBenchData();
    return *data;
}

void BM_LoadDevices10000(benchmark::State& state)
{
    DeviceBenchData& data = deviceBenchData();
    TfoDeviceGroup page;
    for (auto _ : state) {
        page.loadDevices(&data.list);
        // A lower bound, because the list may hold an "All" entry besides the 500 locations.
        if (page.deviceModel().count() < kDeviceBenchLocations) {
            state.SkipWithError("not every location listed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDeviceBenchDevices);
}

// The same branch records, built the same way and handed over as the JSON text of their collection.
void BM_DeviceRecordsJson10000(benchmark::State& state)
{
    namespace um = vms_common::user_management_client;
    DeviceBenchData& data = deviceBenchData();
    for (auto _ : state) {
        std::map<std::string, um::VexorDeviceGroup> branches;
        // Finds a branch by name or creates it with a fresh id, so an iteration makes 501 ids: 500
        // locations and "All". Map nodes do not move, so a returned reference survives later
        // insertions.
        const auto branchOf = [&](const std::string& name) -> um::VexorDeviceGroup& {
            auto found = branches.find(name);
            if (found == branches.end()) {
                um::VexorDeviceGroup branch;
                branch.id = kova::createUuid();
                branch.name = name;
                found = branches.emplace(name, std::move(branch)).first;
            }
            return found->second;
        };
        // Creates "All" up front, so it exists even when the device list is empty.
        branchOf("All");
        for (const auto* entry : data.list) {
            um::DeviceGroupItem item;
            item.id = TfoDeviceGroup::deviceKey(entry->serverId, static_cast<int32_t>(entry->deviceId));
            item.name = entry->name;
            item.serverId = std::to_string(entry->serverId);
            item.deviceId = static_cast<int32_t>(entry->deviceId);
            const std::string name = entry->location.empty() ? std::string("All") : entry->location;
            branchOf(name).devices.push_back(item);
            // A device with a location goes into two branches, one without only into "All", which
            // this test keeps from being added twice. The copy above must come before this move.
            // In total 9,750 * 2 + 250 = 19,750 records are written.
            if (name != "All") {
                branchOf("All").devices.push_back(std::move(item));
            }
        }
        nlohmann::json items = nlohmann::json::array();
        for (const auto& [name, branch] : branches) {
            nlohmann::json devices = nlohmann::json::array();
            for (const um::DeviceGroupItem& device : branch.devices) {
                devices.push_back({{"id", device.id},
                                   {"name", device.name},
                                   {"serverId", device.serverId},
                                   {"deviceId", device.deviceId}});
            }
            items.push_back({{"id", branch.id},
                             {"type", ""},
                             {"href", ""},
                             {"name", branch.name},
                             {"sequence", branch.sequence},
                             {"interval", branch.interval},
                             {"devices", std::move(devices)}});
        }
        const nlohmann::json collection{{"href", ""}, {"count", 0}, {"items", std::move(items)}};
        // The text is written and read back in full, and the check below uses the parsed result.
        const nlohmann::json parsed = nlohmann::json::parse(collection.dump());
        if (parsed["items"].size() < static_cast<size_t>(kDeviceBenchLocations)) {
            state.SkipWithError("not every location kept");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDeviceBenchDevices);
}

// Process CPU time includes other threads of the process, not just the one running the loop.
BENCHMARK(BM_RoleTreeReloadExpand)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardRoleTreeReloadExpand)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RoleTreeFilterKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardRoleTreeFilterKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LoadDevices10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DeviceRecordsJson10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
