// A list of 10,000 failover records (each with a nested database connection) written to JSON text and
// read back through the marshalling visitors, against nlohmann/json's own dump and parse of the same
// document; and 10,000 edge servers through data-dictionary member maps against the same library calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/records/failover_records.h"

namespace {

namespace mj = vms_common::marshalling::json;
using namespace vms_common::marshalling;
using vms_common::failover::MonitoredServer;

constexpr int kRecords = 10000;

struct ServerList {
    std::vector<MonitoredServer> items;
    void accept(IVisitor& visitor) { visitVector(visitor, "items", items, Attributes<std::string>(kContextAll, 0)); }
};

ServerList makeList()
{
    ServerList list;
    list.items.resize(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        MonitoredServer& s = list.items[i];
        s.id = "id-" + std::to_string(i);
        s.host = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        s.username = "admin";
        s.statusCode = i;
        s.databaseConnection.host = "db" + std::to_string(i);
    }
    return list;
}

std::string listText()
{
    return mj::dumpText(mj::serialize(makeList(), kContextAll));
}

// Records to text, written straight into the text.
void BM_RecordsSerialize(benchmark::State& state)
{
    const ServerList list = makeList();
    if (mj::serializeText(list, kContextAll) != listText()) {
        state.SkipWithError("the text writer writes another text");
        return;
    }
    for (auto _ : state) {
        std::string text = mj::serializeText(list, kContextAll);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsSerialize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Records to a JSON value, then dumped.
void BM_RecordsToValueDumped(benchmark::State& state)
{
    const ServerList list = makeList();
    for (auto _ : state) {
        std::string text = mj::dumpText(mj::serialize(list, kContextAll));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsToValueDumped)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RecordsToValue(benchmark::State& state)
{
    const ServerList list = makeList();
    for (auto _ : state) {
        nlohmann::json value = mj::serialize(list, kContextAll);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsToValue)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_NlohmannDump(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(listText());
    for (auto _ : state) {
        std::string text = document.dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RecordsParse(benchmark::State& state)
{
    const std::string text = listText();
    for (auto _ : state) {
        ServerList list = mj::deserialize<ServerList>(mj::parseText(text));
        benchmark::DoNotOptimize(list.items.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string text = listText();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Data dictionary: a collection body of 10,000 edge servers.
std::string edgeCollection()
{
    using vms_common::data_dict::resources::EdgeServers;
    using vms_common::data_dict::serialization::JsonSerializer;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRecords; ++i) {
        EdgeServers server;
        server.id = std::to_string(i);
        server.host = "edge" + std::to_string(i);
        nlohmann::json one = nlohmann::json::object();
        JsonSerializer(0).toJson(server, one);
        items.push_back(std::move(one));
    }
    return nlohmann::json{{"count", kRecords}, {"items", items}}.dump();
}

void BM_DataDictReadCollection(benchmark::State& state)
{
    using namespace vms_common::data_dict;
    const std::string text = edgeCollection();
    const SecureBuffer body(text.begin(), text.end());
    for (auto _ : state) {
        auto list =
            serialization::JsonDeserializer().read(body, [] { return std::make_shared<resources::EdgeServers>(); });
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DataDictReadCollection)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DataDictWriteEach(benchmark::State& state)
{
    using namespace vms_common::data_dict;
    std::vector<resources::EdgeServers> servers(kRecords);
    for (auto _ : state) {
        for (const auto& server : servers) {
            SecureBuffer body;
            serialization::JsonSerializer(serialization::kFilterReadOnly).serialize(server, body);
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DataDictWriteEach)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Reference of BM_DataDictWriteEach: the same request body (the members that are not read-only) built
// with the library's own calls from the fields, dumped, and placed into the body.
void writeEdgeServerByHand(const vms_common::data_dict::resources::EdgeServers& server,
                           vms_common::data_dict::SecureBuffer& body)
{
    nlohmann::json one = nlohmann::json::object();
    one["bandwidth"] = server.bandwidth;
    one["host"] = server.host;
    one["password"] = server.password;
    one["port"] = server.port;
    one["retention"] = server.retention;
    one["threshold"] = server.threshold;
    one["username"] = server.username;
    const std::string text = one.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    body.assign(text.begin(), text.end());
}

void BM_NlohmannWriteEach(benchmark::State& state)
{
    using namespace vms_common::data_dict;
    std::vector<resources::EdgeServers> servers(kRecords);
    {
        // Both write the same bytes, or the comparison says nothing.
        SecureBuffer mine;
        SecureBuffer reference;
        serialization::JsonSerializer(serialization::kFilterReadOnly).serialize(servers.front(), mine);
        writeEdgeServerByHand(servers.front(), reference);
        if (mine != reference) {
            state.SkipWithError("the reference writes another body");
            return;
        }
    }
    for (auto _ : state) {
        for (const auto& server : servers) {
            SecureBuffer body;
            writeEdgeServerByHand(server, body);
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannWriteEach)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_NlohmannParseCollection(benchmark::State& state)
{
    const std::string text = edgeCollection();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannParseCollection)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
