// The generic REST table model and its service on a large user list:
// - display reads of 10,000 user rows x 11 columns (every cell presents its record to a fresh visitor and
//   translates the text) against a QStandardItemModel holding the same texts, read the same way;
// - 1,000 case-insensitive uniqueness tests of a user name over the 10,000 rows (each walks every row)
//   against a std::unordered_set of the lower-cased names, asked with the lower-cased value;
// - a full load of 10,000 foreign users from the body's text into the service, rows announced and the
//   proxy sorted by user name, against nlohmann::json::parse of the same text alone (the lower bound).
//
// All on this thread; reports process CPU time. Run: build-rel/bench/views_bench --benchmark_filter=Rest
#include "bench/bench_offscreen_app.h"
#include "client/views/rest/rest_model_service.h"
#include "common/base/text/text_conversions.h"
#include "common/marshalling/json/marshalling_json.h"

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_set>

namespace {

namespace um = vms_common::user_management_client;

constexpr int kRestTableBenchRows = 10000;
constexpr int kRestTableBenchUniqueCalls = 1000;

QApplication& restTableBenchApplication()
{
    return benchOffscreenApplication("rest_table_model_bench");
}

um::VexorUser restTableBenchUser(int i)
{
    um::VexorUser user;
    user.id = "5f0c" + std::to_string(100000 + i);
    user.type = "user";
    user.href = "/usermanagement/v1/users/" + user.id;
    user.username = "user" + std::to_string(i);
    user.name = "Operator " + std::to_string(i);
    user.email = "user" + std::to_string(i) + "@site.example";
    user.isAdmin = i % 17 == 0;
    user.firstLogin = i % 3 == 0;
    return user;
}

MarshallingTableModel<um::VexorUser>& restTableBenchModel()
{
    static auto* model = [] {
        auto* made = new MarshallingTableModel<um::VexorUser>("user", {});
        MarshallingTableModel<um::VexorUser>::Collection users;
        for (int i = 0; i < kRestTableBenchRows; ++i) {
            users.items.push_back(restTableBenchUser(i));
        }
        users.count = kRestTableBenchRows;
        made->loadCollection(std::move(users));
        return made;
    }();
    return *model;
}

QStandardItemModel& restTableBenchStandard()
{
    static auto* model = [] {
        const auto& source = restTableBenchModel();
        auto* made = new QStandardItemModel(source.rowCount(), source.columnCount());
        for (int row = 0; row < source.rowCount(); ++row) {
            for (int column = 0; column < source.columnCount(); ++column) {
                made->setItem(row, column, new QStandardItem(source.index(row, column).data().toString()));
            }
        }
        return made;
    }();
    return *model;
}

int64_t restTableBenchRead(const QAbstractItemModel& model)
{
    int64_t length = 0;
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            length += model.data(model.index(row, column), Qt::DisplayRole).toString().size();
        }
    }
    return length;
}

void BM_RestTableModelDisplayReads(benchmark::State& state)
{
    restTableBenchApplication();
    const auto& model = restTableBenchModel();
    const int64_t expected = restTableBenchRead(restTableBenchStandard());
    for (auto _ : state) {
        const int64_t length = restTableBenchRead(model);
        if (length != expected) {
            state.SkipWithError("the two models show different texts");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRestTableBenchRows * model.columnCount());
}

void BM_RestStandardModelDisplayReads(benchmark::State& state)
{
    restTableBenchApplication();
    const auto& model = restTableBenchStandard();
    for (auto _ : state) {
        benchmark::DoNotOptimize(restTableBenchRead(model));
    }
    state.SetItemsProcessed(state.iterations() * kRestTableBenchRows * model.columnCount());
}

// The asked names: every tenth one held (user0, user10...), every other not (USERX...), in capitals.
std::string restTableBenchAsked(int call)
{
    return call % 2 == 0 ? "USER" + std::to_string(call * 10) : "USERX" + std::to_string(call);
}

void BM_RestTableModelIsUnique(benchmark::State& state)
{
    restTableBenchApplication();
    const auto& model = restTableBenchModel();
    for (auto _ : state) {
        int unique = 0;
        for (int call = 0; call < kRestTableBenchUniqueCalls; ++call) {
            unique += model.isUnique(restTableBenchAsked(call), "username", false) ? 1 : 0;
        }
        if (unique != kRestTableBenchUniqueCalls / 2) {
            state.SkipWithError("wrong answers");
            return;
        }
    }
}

void BM_RestUnorderedSetIsUnique(benchmark::State& state)
{
    std::unordered_set<std::string> names;
    for (int i = 0; i < kRestTableBenchRows; ++i) {
        names.insert(kova::lowerCase(restTableBenchUser(i).username));
    }
    for (auto _ : state) {
        int unique = 0;
        for (int call = 0; call < kRestTableBenchUniqueCalls; ++call) {
            unique += names.count(kova::lowerCase(restTableBenchAsked(call))) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(unique);
    }
}

const std::string& restTableBenchBody()
{
    static const std::string body = [] {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < kRestTableBenchRows; ++i) {
            // Not in name order, so the sort has work to do.
            const int n = (i * 7919) % kRestTableBenchRows;
            items.push_back({{"id", "c0ffee" + std::to_string(n)},
                             {"username", "foreign.user" + std::to_string(n)},
                             {"name", "Foreign User " + std::to_string(n)},
                             {"email", "foreign.user" + std::to_string(n) + "@idp.example"}});
        }
        return nlohmann::json{
            {"href", "/usermanagement/v1/foreignusers"}, {"count", kRestTableBenchRows}, {"items", items}}
            .dump();
    }();
    return body;
}

void BM_RestServiceLoadSorted(benchmark::State& state)
{
    restTableBenchApplication();
    auto service = std::make_shared<VexorModelService<um::ForeignUser>>(nullptr, nullptr, "foreignuser", "username");
    const std::string& body = restTableBenchBody();
    for (auto _ : state) {
        service->saveViewState();
        service->clear();
        service->onLoad(vms_common::marshalling::json::parseText(body));
        service->onLoaded();
        service->restoreViewState(std::nullopt);
        if (service->proxy().rowCount() != kRestTableBenchRows) {
            state.SkipWithError("rows missing");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}

void BM_RestJsonParseAlone(benchmark::State& state)
{
    const std::string& body = restTableBenchBody();
    for (auto _ : state) {
        nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
        benchmark::DoNotOptimize(parsed);
    }
}

}  // namespace

BENCHMARK(BM_RestTableModelDisplayReads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RestStandardModelDisplayReads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RestTableModelIsUnique)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RestUnorderedSetIsUnique)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RestServiceLoadSorted)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RestJsonParseAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
