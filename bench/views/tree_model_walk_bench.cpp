// The role tree of a large site, 50 roles x 9 lists x 200 entries (90,459 items), walked whole as an
// expand-all or the model tester does it (index, parent and display data of every item, rows of every
// parent), against a QStandardItemModel of the same shape and strings walked the same way. The tree model
// answers each index through its node lookup; the depth-first search alone, once per item without the id
// index, is timed on its own (on 5 roles and on all 50) to show what the index saves. Building the tree from
// the loaded collection is timed against building the standard model from the same records.
//
// Reports CPU time (the walk runs on this thread only). Run: build-rel/bench/tree_model_walk_bench
#include "bench/bench_offscreen_app.h"
#include "client/views/tree/tree_model.h"

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::user_management_client::VexorCollection;
using vms_common::user_management_client::VexorRole;
using vms_common::user_management_client::VexorRoleItem;

constexpr int kTreeBenchItems = 200;

QApplication& treeBenchApplication()
{
    return benchOffscreenApplication("tree_model_walk_bench");
}

VexorCollection<VexorRole> treeBenchRoles(int roles)
{
    VexorCollection<VexorRole> collection;
    collection.href = "/usermanagement/v1/roles";
    for (int r = 0; r < roles; ++r) {
        VexorRole role;
        role.id = "role-" + std::to_string(r);
        role.name = "Role " + std::to_string(r);
        role.userScheme = "scheme-" + std::to_string(r % 5);
        for (std::vector<VexorRoleItem>* list :
             {&role.users, &role.servers, &role.deviceGroups, &role.monitors, &role.multiLayouts, &role.layouts,
              &role.fixedLayouts, &role.viewerMacros, &role.functions}) {
            for (int i = 0; i < kTreeBenchItems; ++i) {
                list->push_back({"item-" + std::to_string(r) + "-" + std::to_string(i), "Entry " + std::to_string(i)});
            }
        }
        collection.items.push_back(std::move(role));
    }
    collection.count = roles;
    return collection;
}

TreeModel<VexorRole>& treeBenchModel(int roles)
{
    static std::map<int, std::unique_ptr<TreeModel<VexorRole>>> models;
    auto& slot = models[roles];
    if (!slot) {
        treeBenchApplication();
        slot = std::make_unique<TreeModel<VexorRole>>("role", nullptr);
        slot->collection = treeBenchRoles(roles);
        slot->announceLoadedRows();
    }
    return *slot;
}

void treeBenchFillStandard(QStandardItemModel& model, const VexorCollection<VexorRole>& collection)
{
    static const char* const kLists[] = {"users",   "servers",      "deviceGroups", "monitors", "multiLayouts",
                                         "layouts", "fixedLayouts", "viewerMacros", "functions"};
    model.clear();
    for (const VexorRole& role : collection.items) {
        auto* roleItem = new QStandardItem(QString::fromStdString(role.name));
        const std::vector<VexorRoleItem>* lists[] = {&role.users,        &role.servers,      &role.deviceGroups,
                                                     &role.monitors,     &role.multiLayouts, &role.layouts,
                                                     &role.fixedLayouts, &role.viewerMacros, &role.functions};
        for (int l = 0; l < 9; ++l) {
            auto* listItem = new QStandardItem(QString::fromLatin1(kLists[l]));
            QList<QStandardItem*> elements;
            for (const VexorRoleItem& element : *lists[l]) {
                elements.append(new QStandardItem(QString::fromStdString(element.name)));
            }
            listItem->appendRows(elements);
            roleItem->appendRow(listItem);
        }
        model.appendRow(roleItem);
    }
}

QStandardItemModel& treeBenchStandard(int roles)
{
    static std::map<int, std::unique_ptr<QStandardItemModel>> models;
    auto& slot = models[roles];
    if (!slot) {
        treeBenchApplication();
        slot = std::make_unique<QStandardItemModel>();
        treeBenchFillStandard(*slot, treeBenchRoles(roles));
    }
    return *slot;
}

// Every item's index, parent and display text, every parent's rows; returns the items visited.
int treeBenchWalk(const QAbstractItemModel& model, const QModelIndex& parent)
{
    int visited = 0;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        benchmark::DoNotOptimize(model.data(index));
        benchmark::DoNotOptimize(model.parent(index));
        visited += 1 + treeBenchWalk(model, index);
    }
    return visited;
}

void BM_TreeModelWalk(benchmark::State& state)
{
    const TreeModel<VexorRole>& model = treeBenchModel(static_cast<int>(state.range(0)));
    int visited = 0;
    for (auto _ : state) {
        visited = treeBenchWalk(model, QModelIndex());
    }
    state.counters["items"] = visited;
    state.SetItemsProcessed(state.iterations() * visited);
}

void BM_StandardItemModelWalk(benchmark::State& state)
{
    const QStandardItemModel& model = treeBenchStandard(static_cast<int>(state.range(0)));
    int visited = 0;
    for (auto _ : state) {
        visited = treeBenchWalk(model, QModelIndex());
    }
    state.counters["items"] = visited;
    state.SetItemsProcessed(state.iterations() * visited);
}

// What a walk would pay without the id index: one depth-first search from the root per item (the walk above
// looks each item up several times).
const TreeNode* treeBenchSearch(const TreeNode& node, const int* id)
{
    if (node.id.get() == id) {
        return &node;
    }
    for (const TreeNode& child : node.children) {
        if (const TreeNode* found = treeBenchSearch(child, id)) {
            return found;
        }
    }
    return nullptr;
}

void treeBenchIds(const TreeNode& node, std::vector<const int*>& ids)
{
    ids.push_back(node.id.get());
    for (const TreeNode& child : node.children) {
        treeBenchIds(child, ids);
    }
}

void BM_DepthFirstSearchPerItem(benchmark::State& state)
{
    const TreeModel<VexorRole>& model = treeBenchModel(static_cast<int>(state.range(0)));
    std::vector<const int*> ids;
    treeBenchIds(model.root(), ids);
    for (auto _ : state) {
        for (const int* id : ids) {
            benchmark::DoNotOptimize(treeBenchSearch(model.root(), id));
        }
    }
    state.counters["items"] = static_cast<double>(ids.size());
}

void BM_TreeModelLoad(benchmark::State& state)
{
    treeBenchApplication();
    const auto collection = treeBenchRoles(static_cast<int>(state.range(0)));
    TreeModel<VexorRole> model("role", nullptr);
    for (auto _ : state) {
        model.collection = collection;
        model.announceLoadedRows();
        benchmark::DoNotOptimize(model.count());
    }
}

void BM_StandardItemModelLoad(benchmark::State& state)
{
    treeBenchApplication();
    const auto collection = treeBenchRoles(static_cast<int>(state.range(0)));
    QStandardItemModel model;
    // The owner keeps the records beside the model, as the tree model keeps its collection.
    VexorCollection<VexorRole> kept;
    for (auto _ : state) {
        kept = collection;
        treeBenchFillStandard(model, kept);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

}  // namespace

BENCHMARK(BM_TreeModelWalk)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardItemModelWalk)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DepthFirstSearchPerItem)->Arg(5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DepthFirstSearchPerItem)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TreeModelLoad)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardItemModelLoad)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
