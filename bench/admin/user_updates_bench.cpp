// The users page's service on a large installation: 10,000 users loaded into the service (records made
// from the collection's JSON, rows announced, the proxy sorted by user name), and 1,000 one-field updates
// as the notifications bring them (each a whole item whose display name changed). The reference is a
// QStandardItemModel of the same texts under a QSortFilterProxyModel sorted by the user-name column: the
// same rows filled from ready strings, and the same 1,000 single cells set.
//
// All on this thread; reports process CPU time. Run:
//   build-rel/bench/admin_bench --benchmark_filter='UserService|StandardUsers'
#include "bench/bench_offscreen_app.h"
#include "client/admin/usermanagement/user_service.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUserBenchRows = 10000;
constexpr int kUserBenchUpdates = 1000;

// The connection's owner of the service's client; the client never connects here.
class UserBenchOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    // Work the client hands over is dropped, not run, so nothing posted this way can interfere
    // with the benchmarks' direct calls to the service.
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

// Builds one whole user. Everything but the display name follows from i, so two calls with the
// same i and different names give items that differ in that single field, which is what the
// one-field updates need. User names are distinct but out of order: i = 1 gives user7919, i = 2
// gives user5838, so the proxy has real sorting to do.
nlohmann::json userBenchItem(int i, const std::string& name)
{
    const std::string id = "5f0c" + std::to_string(100000 + i);
    return {{"id", id},
            {"type", "user"},
            {"href", "/usermanagement/v1/users/" + id},
            {"username", "user" + std::to_string((i * 7919) % kUserBenchRows)},
            {"name", name},
            {"email", "user" + std::to_string(i) + "@site.example"},
            {"foreignKey", i % 5 == 0 ? "keycloak:" + std::to_string(i) : ""},
            {"isAdmin", i % 17 == 0},
            {"firstLogin", false}};
}

// The updated users: every tenth one, each with one of two names, so that every update changes the row.
int userBenchUpdated(int update)
{
    // The step is 10000 / 1000 = 10, so the last update, 999, hits row 9990. The updates must not
    // outnumber the rows: the division would give 0 and every update would hit row 0.
    return update * (kUserBenchRows / kUserBenchUpdates);
}

struct UserBenchData {
    UserBenchData()
    {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < kUserBenchRows; ++i) {
            items.push_back(userBenchItem(i, "Operator " + std::to_string(i)));
        }
        collection = {{"items", items}, {"count", kUserBenchRows}};
        // Set 0 renames, and set 1 restores the names the users were loaded with. A run must
        // therefore start with set 0 and alternate, or an update would change nothing.
        for (int flip = 0; flip < 2; ++flip) {
            for (int update = 0; update < kUserBenchUpdates; ++update) {
                const int i = userBenchUpdated(update);
                updates[flip].push_back(userBenchItem(i, (flip == 0 ? "Renamed " : "Operator ") + std::to_string(i)));
            }
        }
    }
    QApplication& app = benchOffscreenApplication("user_updates_bench");
    nlohmann::json collection;
    std::vector<nlohmann::json> updates[2];
};

UserBenchData& userBenchData()
{
    static auto* data = new UserBenchData();
    return *data;
}

struct UserBenchService {
    // Members are built in declaration order, each using the one before, and destroyed in reverse:
    // the service pointer is released before the client goes, and the client goes before its
    // owner. Reordering the fields breaks both.
    UserBenchService() : client(owner), service(std::make_shared<UserService>(client, nullptr, nullptr)) {}
    UserBenchOwner owner;
    vms_common::rest_collection::Client client;
    std::shared_ptr<UserService> service;
};

// The reference's table: the texts of the service's columns, the user-name column sorted by the proxy.
struct UserBenchStandard {
    UserBenchStandard()
    {
        const nlohmann::json& items = userBenchData().collection["items"];
        for (const auto& item : items) {
            QStringList row;
            for (const char* field : kFields) {
                // Reading a missing key of a const JSON object is undefined behaviour, so each
                // name in kFields must be one that userBenchItem writes.
                const auto& value = item[field];
                // Values here are strings or booleans, and booleans become 1 or 0. A number would
                // make get<bool> throw.
                row.append(value.is_string() ? QString::fromStdString(value.get<std::string>())
                                             : QString::number(value.get<bool>() ? 1 : 0));
            }
            texts.push_back(row);
        }
        for (int flip = 0; flip < 2; ++flip) {
            for (int update = 0; update < kUserBenchUpdates; ++update) {
                const int i = userBenchUpdated(update);
                names[flip].push_back((flip == 0 ? QStringLiteral("Renamed ") : QStringLiteral("Operator ")) +
                                      QString::number(i));
            }
        }
    }
    // Appends the rows in collection order, so user i sits in row i, which the update benchmark
    // relies on. The model must be empty beforehand, since nothing is cleared here; it takes
    // ownership of the items.
    void fill(QStandardItemModel& model) const
    {
        model.setColumnCount(static_cast<int>(std::size(kFields)));
        for (const QStringList& row : texts) {
            QList<QStandardItem*> cells;
            for (const QString& text : row) {
                cells.append(new QStandardItem(text));
            }
            model.appendRow(cells);
        }
    }
    static constexpr const char* kFields[] = {"id",    "type",       "href",    "username",  "name",
                                              "email", "foreignKey", "isAdmin", "firstLogin"};
    // Positions in kFields, counted from 0: username is at 3 and name at 4. They must change along
    // with that list.
    static constexpr int kUserNameColumn = 3;
    static constexpr int kNameColumn = 4;
    std::vector<QStringList> texts;
    std::vector<QString> names[2];
};

void BM_UserServiceLoad10000(benchmark::State& state)
{
    UserBenchData& data = userBenchData();
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<UserBenchService>();
        state.ResumeTiming();
        made->service->onLoad(data.collection);
        made->service->onLoaded();
        if (made->service->proxy().rowCount() != kUserBenchRows) {
            state.SkipWithError("not every user loaded");
            return;
        }
        // Tearing down 10,000 users is kept out of the measured time, as is building the empty
        // service above.
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUserBenchRows);
}

void BM_StandardUsersLoad10000(benchmark::State& state)
{
    userBenchData();
    static const UserBenchStandard standard;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<QStandardItemModel>();
        auto proxy = std::make_unique<QSortFilterProxyModel>();
        proxy->setSourceModel(model.get());
        proxy->sort(UserBenchStandard::kUserNameColumn);
        state.ResumeTiming();
        standard.fill(*model);
        // QSortFilterProxyModel builds its row mapping on demand, so asking for the row count
        // inside the timed part makes sure that the filtering and sorting are done and paid for.
        if (proxy->rowCount() != kUserBenchRows) {
            state.SkipWithError("not every row shown");
            return;
        }
        state.PauseTiming();
        // The proxy goes first because it refers to the model.
        proxy.reset();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUserBenchRows);
}

void BM_UserServiceOneFieldUpdates(benchmark::State& state)
{
    UserBenchData& data = userBenchData();
    UserBenchService made;
    // Loaded afresh in every call of this function, so the names start as Operator and flip = 0
    // changes each of them.
    made.service->onLoad(data.collection);
    made.service->onLoaded();
    const int nameColumn = made.service->model().columnIndex("name");
    int flip = 0;
    for (auto _ : state) {
        for (const nlohmann::json& item : data.updates[flip]) {
            made.service->onUpdated(item, false);
        }
        // Reads the last update's row, 9990, from the service's model and not from the sorted
        // proxy, where row and user number would not agree. The check ends the run when the
        // updates have no effect.
        const QString last =
            made.service->model().index(userBenchUpdated(kUserBenchUpdates - 1), nameColumn).data().toString();
        if (!last.startsWith(flip == 0 ? QStringLiteral("Renamed") : QStringLiteral("Operator"))) {
            state.SkipWithError("the updates did not arrive");
            return;
        }
        flip = 1 - flip;
    }
    state.SetItemsProcessed(state.iterations() * kUserBenchUpdates);
}

void BM_StandardUsersOneFieldUpdates(benchmark::State& state)
{
    userBenchData();
    static const UserBenchStandard standard;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(UserBenchStandard::kUserNameColumn);
    standard.fill(model);
    int flip = 0;
    for (auto _ : state) {
        for (int update = 0; update < kUserBenchUpdates; ++update) {
            // The changed column is not the sorted one, so the rows keep their places in the
            // proxy.
            model.item(userBenchUpdated(update), UserBenchStandard::kNameColumn)
                ->setText(standard.names[flip][static_cast<size_t>(update)]);
        }
        benchmark::DoNotOptimize(proxy.rowCount());
        flip = 1 - flip;
    }
    state.SetItemsProcessed(state.iterations() * kUserBenchUpdates);
}

BENCHMARK(BM_UserServiceLoad10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardUsersLoad10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_UserServiceOneFieldUpdates)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StandardUsersOneFieldUpdates)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
