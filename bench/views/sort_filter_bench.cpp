// The client's sort and filter proxy over configuration records, against a QSortFilterProxyModel that
// applies the same three filters (search expression on "Name", included text on "Address", sub-type 2
// hidden) in a filterAcceptsRow of its own, on the same data. Each round filters the whole model and sorts
// it by "Name": the proxy in natural order, the reference in Qt's default text order.
#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"

#include <QRegExp>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class BenchCamera : public vms_common::config::BaseConfig {
public:
    BenchCamera() : BaseConfig("device") { append(address); }
    // The copy appends its own address member, so that its member list refers to this object's
    // field and not to the one in the record it was copied from. The append can stand in the
    // constructor body because address is already built by then.
    BenchCamera(const BenchCamera& other) : BaseConfig(other), address(other.address) { append(address); }
    vms_common::config::String address{"Address"};
};

// Column positions, which have to agree with the order of members(), since benchModel numbers its
// headers in that order. A member added ahead of these shifts the columns, and the filters and the
// sort would then work on other cells.
constexpr int kBenchName = 4;
constexpr int kBenchSubType = 5;
constexpr int kBenchAddress = 6;

// One model per size, built once: "Cam <n>" names in random order, addresses in two networks, sub-types 0-3.
AbstractBaseModel& benchModel(int rows)
{
    static std::map<int, std::unique_ptr<AbstractBaseModel>> models;
    // operator[] adds an empty pointer for a size not asked for before, so the null test below
    // doubles as the first-use test. Later calls with that size, from whichever benchmark, share
    // the one model.
    auto& slot = models[rows];
    if (!slot) {
        slot = std::make_unique<AbstractBaseModel>();
        const BenchCamera prototype;
        int column = 0;
        for (const vms_common::config::Member* member : prototype.members()) {
            slot->setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
        }
        slot->setTypeName("device");
        slot->setColumnCount(column);
        // The fixed seed gives the same names in every run. With 10,000 rows the numbers lie
        // between 0 and 99,999, so a name can repeat.
        std::mt19937 random(42);
        std::vector<AbstractBaseModel::Record> records;
        for (int i = 0; i < rows; ++i) {
            auto camera = std::make_shared<BenchCamera>();
            camera->uid.value = "uid-" + std::to_string(i);
            camera->name.value = "Cam " + std::to_string(random() % (rows * 10));
            camera->subType.value = i % 4;
            camera->address.value = (i % 3 == 0 ? "192.168.1." : "10.0.0.") + std::to_string(i % 250);
            records.push_back(camera);
        }
        slot->setItems(records);
    }
    return *slot;
}

// The reference: Qt's proxy with the same filters written out by hand, columns looked up once.
class ReferenceProxy : public QSortFilterProxyModel {
public:
    // Assigning this field or the next does not make the proxy filter again, so the benchmarks set
    // both before they sort or ask for rows.
    QString includedAddress;
    int hiddenSubType = -1;

protected:
    // The tests run in the order address, name, sub-type, and the first that fails ends the call,
    // so a row dropped by its address costs one cell read instead of three.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        const QAbstractItemModel* source = sourceModel();
        const QString address = source->index(sourceRow, kBenchAddress, sourceParent).data(Qt::EditRole).toString();
        if (!address.contains(includedAddress, Qt::CaseInsensitive)) {
            return false;
        }
        const QString name = source->index(sourceRow, kBenchName, sourceParent).data().toString();
        // While no expression is set the pattern is empty and the name test lets the row through.
        if (!filterRegularExpression().pattern().isEmpty() && !name.contains(filterRegularExpression())) {
            return false;
        }
        return source->index(sourceRow, kBenchSubType, sourceParent).data().toInt() != hiddenSubType;
    }
};

// The pattern is not anchored: it finds "am 1" in "Cam 1", "Cam 17" and "Cam 1234", that is, in
// names whose number starts with 1. Of the numbers 0 to 99,999 these are 11,111, about one in
// nine, so together with the other two filters some 555 of 10,000 rows are expected to remain.
const QRegularExpression& benchExpression()
{
    static const QRegularExpression expression("am 1", QRegularExpression::CaseInsensitiveOption);
    return expression;
}

void BM_ClientProxyFilterAndSort(benchmark::State& state)
{
    AbstractBaseModel& model = benchModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new proxy each round, so no mapping is carried over. Its construction and destruction
        // are part of the measured time.
        ClientSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setBoolFilter(kBenchName, false);
        proxy.storeTextFilter(kBenchAddress, "10.", false);
        proxy.storeSubTypeFilter(2, true, true);
        proxy.setFilterRegularExpression(benchExpression());
        proxy.sort(kBenchName);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    // Counts the source rows filtered, not the few that are left to sort.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with the expression set as a QRegExp, the form the list screens use.
void BM_ClientProxyFilterAndSortRegExp(benchmark::State& state)
{
    AbstractBaseModel& model = benchModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ClientSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setBoolFilter(kBenchName, false);
        proxy.storeTextFilter(kBenchAddress, "10.", false);
        proxy.storeSubTypeFilter(2, true, true);
        // This expression is built anew each round and so is timed, unlike the shared one from
        // benchExpression.
        proxy.setFilterRegExp(QRegExp("am 1", Qt::CaseInsensitive));
        proxy.sort(kBenchName);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QtProxyFilterAndSort(benchmark::State& state)
{
    AbstractBaseModel& model = benchModel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ReferenceProxy proxy;
        proxy.setSourceModel(&model);
        proxy.includedAddress = "10.";
        proxy.hiddenSubType = 2;
        proxy.setFilterRegularExpression(benchExpression());
        proxy.sort(kBenchName);
        // QSortFilterProxyModel maps its rows only when they are needed. Asking for the row count
        // makes the filtering and sorting happen inside the round.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A keystroke in the search box: a new expression, filtered and kept sorted.
void BM_ClientProxyKeystroke(benchmark::State& state)
{
    AbstractBaseModel& model = benchModel(static_cast<int>(state.range(0)));
    // The proxy is set up and sorted once, outside the timed loop, so a round pays only for the
    // change of expression.
    ClientSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setBoolFilter(kBenchName, false);
    proxy.storeTextFilter(kBenchAddress, "10.", false);
    proxy.storeSubTypeFilter(2, true, true);
    proxy.sort(kBenchName);
    bool flip = false;
    for (auto _ : state) {
        // The first round sets "am 12", the next "am 1", and so on. The expression therefore
        // differs every time, and the rounds alternate between narrowing the rows and widening
        // them again.
        proxy.setFilterRegularExpression(
            QRegularExpression(flip ? "am 1" : "am 12", QRegularExpression::CaseInsensitiveOption));
        flip = !flip;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

void BM_QtProxyKeystroke(benchmark::State& state)
{
    AbstractBaseModel& model = benchModel(static_cast<int>(state.range(0)));
    ReferenceProxy proxy;
    proxy.setSourceModel(&model);
    proxy.includedAddress = "10.";
    proxy.hiddenSubType = 2;
    proxy.sort(kBenchName);
    bool flip = false;
    for (auto _ : state) {
        // Same alternation as in the client proxy's benchmark, with the expression built inside
        // the round there too, so the two timings compare.
        proxy.setFilterRegularExpression(
            QRegularExpression(flip ? "am 1" : "am 12", QRegularExpression::CaseInsensitiveOption));
        flip = !flip;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

}  // namespace

// Each Arg is a row count, read back as state.range(0). The model of that size is fetched before
// the timed loop, so building it is not measured.
BENCHMARK(BM_ClientProxyFilterAndSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ClientProxyFilterAndSortRegExp)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_QtProxyFilterAndSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ClientProxyKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QtProxyKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
