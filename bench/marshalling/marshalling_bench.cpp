// A list of 10,000 failover records (each with a nested database connection) written to JSON text and
// read back through the marshalling visitors, against nlohmann/json's own dump and parse of the same
// document; and 10,000 edge servers through data-dictionary member maps against the same library calls,
// the read against the library's parse with the same records built from it by hand.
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

// Runs the work once an iteration; each iteration handles the kRecords records.
template <class Work>
void recordsLoop(benchmark::State& state, const Work& work)
{
    for (auto _ : state) {
        work();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Every run is timed in milliseconds of the process's CPU.
void recordsTimes(benchmark::internal::Benchmark* bench)
{
    bench->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

// The library's parse of the text, once an iteration.
void nlohmannParseLoop(benchmark::State& state, const std::string& text)
{
    recordsLoop(state, [&] {
        nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(document);
    });
}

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
    recordsLoop(state, [&] {
        std::string text = mj::serializeText(list, kContextAll);
        benchmark::DoNotOptimize(text);
    });
}
BENCHMARK(BM_RecordsSerialize)->Apply(recordsTimes);

// Records to a JSON value, then dumped.
void BM_RecordsToValueDumped(benchmark::State& state)
{
    const ServerList list = makeList();
    recordsLoop(state, [&] {
        std::string text = mj::dumpText(mj::serialize(list, kContextAll));
        benchmark::DoNotOptimize(text);
    });
}
BENCHMARK(BM_RecordsToValueDumped)->Apply(recordsTimes);

void BM_RecordsToValue(benchmark::State& state)
{
    const ServerList list = makeList();
    recordsLoop(state, [&] {
        nlohmann::json value = mj::serialize(list, kContextAll);
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(BM_RecordsToValue)->Apply(recordsTimes);

// The reference of the two above. Records to a JSON value is building a tree of 10,000 objects (a map
// node and a string for every member) and, at the end of the iteration, freeing it again; a dump of a
// value that is already there does neither, so against it the build measured 7 times the dump's CPU time
// with most of it in the allocator (malloc_consolidate freeing the tree). The fair reference is the same
// value built by hand with the library's own calls from the same records, member by member.
nlohmann::json recordsValueByHand(const ServerList& list)
{
    nlohmann::json items = nlohmann::json::array();
    for (const MonitoredServer& s : list.items) {
        nlohmann::json database = nlohmann::json::object();
        database["host"] = s.databaseConnection.host;
        database["port"] = s.databaseConnection.port;
        database["username"] = s.databaseConnection.username;
        database["password"] = s.databaseConnection.password;
        nlohmann::json one = nlohmann::json::object();
        one["id"] = s.id;
        one["type"] = s.type;
        one["href"] = s.href;
        one["host"] = s.host;
        one["username"] = s.username;
        one["password"] = s.password;
        one["isMaster"] = s.isMaster;
        one["clusterName"] = s.clusterName;
        one["port"] = s.port;
        one["httpPort"] = s.httpPort;
        one["statusCode"] = s.statusCode;
        one["databaseConnection"] = std::move(database);
        one["autoTakeover"] = s.autoTakeover;
        one["autoRestore"] = s.autoRestore;
        items.push_back(std::move(one));
    }
    nlohmann::json document = nlohmann::json::object();
    document["items"] = std::move(items);
    return document;
}

void BM_NlohmannBuildByHand(benchmark::State& state)
{
    const ServerList list = makeList();
    if (mj::dumpText(recordsValueByHand(list)) != listText()) {
        state.SkipWithError("the reference builds another value");
        return;
    }
    recordsLoop(state, [&] {
        nlohmann::json value = recordsValueByHand(list);
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(BM_NlohmannBuildByHand)->Apply(recordsTimes);

void BM_NlohmannBuildByHandDumped(benchmark::State& state)
{
    const ServerList list = makeList();
    recordsLoop(state, [&] {
        std::string text = mj::dumpText(recordsValueByHand(list));
        benchmark::DoNotOptimize(text);
    });
}
BENCHMARK(BM_NlohmannBuildByHandDumped)->Apply(recordsTimes);

void BM_NlohmannDump(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(listText());
    recordsLoop(state, [&] {
        std::string text = document.dump();
        benchmark::DoNotOptimize(text);
    });
}
BENCHMARK(BM_NlohmannDump)->Apply(recordsTimes);

void BM_RecordsParse(benchmark::State& state)
{
    const std::string text = listText();
    recordsLoop(state, [&] {
        ServerList list = mj::deserialize<ServerList>(mj::parseText(text));
        benchmark::DoNotOptimize(list.items.data());
    });
}
BENCHMARK(BM_RecordsParse)->Apply(recordsTimes);

void BM_NlohmannParse(benchmark::State& state)
{
    nlohmannParseLoop(state, listText());
}
BENCHMARK(BM_NlohmannParse)->Apply(recordsTimes);

// Data dictionary: a collection body of 10,000 edge servers.
std::string edgeCollection()
{
    using vms_common::data_dict::resources::EdgeServers;
    using vms_common::data_dict::serialization::JsonSerializer;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRecords; ++i) {
        EdgeServers server;
        // Every member differs between records, so that a reader that misses one is seen.
        server.id = std::to_string(i);
        server.href = "/edge/servers/" + server.id;
        server.type = "edgeServer";
        server.name = "Edge " + server.id;
        server.host = "edge" + std::to_string(i);
        server.username = "user" + server.id;
        server.password = "secret" + server.id;
        server.port = 8000 + i % 1000;
        server.retention = 24 + i % 500;
        server.bandwidth = 1000000 + i;
        server.authorised = i % 2 == 0;
        server.threshold = 60 + i % 300;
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
    recordsLoop(state, [&] {
        auto list =
            serialization::JsonDeserializer().read(body, [] { return std::make_shared<resources::EdgeServers>(); });
        benchmark::DoNotOptimize(list);
    });
}
BENCHMARK(BM_DataDictReadCollection)->Apply(recordsTimes);

void BM_DataDictWriteEach(benchmark::State& state)
{
    using namespace vms_common::data_dict;
    std::vector<resources::EdgeServers> servers(kRecords);
    recordsLoop(state, [&] {
        for (const auto& server : servers) {
            SecureBuffer body;
            serialization::JsonSerializer(serialization::kFilterReadOnly).serialize(server, body);
            benchmark::DoNotOptimize(body.data());
        }
    });
}
BENCHMARK(BM_DataDictWriteEach)->Apply(recordsTimes);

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
    recordsLoop(state, [&] {
        for (const auto& server : servers) {
            SecureBuffer body;
            writeEdgeServerByHand(server, body);
            benchmark::DoNotOptimize(body.data());
        }
    });
}
BENCHMARK(BM_NlohmannWriteEach)->Apply(recordsTimes);

// Reference of BM_DataDictReadCollection: the same body parsed by the library and the same records built
// from it by hand, each member looked up by its name and taken when its type fits.
void readEdgeServerByHand(const nlohmann::json& item, vms_common::data_dict::resources::EdgeServers& server)
{
    const auto text = [&item](const char* name, std::string& into) {
        const auto found = item.find(name);
        if (found != item.end() && found->is_string()) {
            into = found->get_ref<const std::string&>();
        }
    };
    const auto number = [&item](const char* name, int& into) {
        const auto found = item.find(name);
        if (found != item.end() && found->is_number_integer()) {
            into = found->get<int>();
        }
    };
    text("id", server.id);
    text("href", server.href);
    text("type", server.type);
    text("name", server.name);
    text("host", server.host);
    text("username", server.username);
    text("password", server.password);
    number("port", server.port);
    number("retention", server.retention);
    number("bandwidth", server.bandwidth);
    number("threshold", server.threshold);
    const auto authorised = item.find("authorised");
    if (authorised != item.end() && authorised->is_boolean()) {
        server.authorised = authorised->get<bool>();
    }
}

vms_common::data_dict::ResourceList readEdgeCollectionByHand(const vms_common::data_dict::SecureBuffer& body)
{
    using vms_common::data_dict::resources::EdgeServers;
    vms_common::data_dict::ResourceList list;
    const nlohmann::json document = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) {
        return list;
    }
    list.reserve(items->size());
    for (const nlohmann::json& item : *items) {
        auto server = std::make_shared<EdgeServers>();
        readEdgeServerByHand(item, *server);
        list.push_back(std::move(server));
    }
    return list;
}

bool sameEdgeServers(const vms_common::data_dict::ResourceList& mine, const vms_common::data_dict::ResourceList& theirs)
{
    using vms_common::data_dict::resources::EdgeServers;
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        const auto* a = dynamic_cast<const EdgeServers*>(mine[i].get());
        const auto* b = dynamic_cast<const EdgeServers*>(theirs[i].get());
        if (a == nullptr || b == nullptr || a->id != b->id || a->href != b->href || a->type != b->type ||
            a->name != b->name || a->host != b->host || a->username != b->username || a->password != b->password ||
            a->port != b->port || a->retention != b->retention || a->bandwidth != b->bandwidth ||
            a->threshold != b->threshold || a->authorised != b->authorised) {
            return false;
        }
    }
    return true;
}

void BM_NlohmannReadCollectionByHand(benchmark::State& state)
{
    using namespace vms_common::data_dict;
    const std::string text = edgeCollection();
    const SecureBuffer body(text.begin(), text.end());
    {
        // Both build the same records, or the comparison says nothing.
        const auto mine =
            serialization::JsonDeserializer().read(body, [] { return std::make_shared<resources::EdgeServers>(); });
        if (!mine || mine->size() != static_cast<size_t>(kRecords) ||
            !sameEdgeServers(*mine, readEdgeCollectionByHand(body))) {
            state.SkipWithError("the reference builds other records");
            return;
        }
    }
    recordsLoop(state, [&] {
        ResourceList list = readEdgeCollectionByHand(body);
        benchmark::DoNotOptimize(list.data());
    });
}
BENCHMARK(BM_NlohmannReadCollectionByHand)->Apply(recordsTimes);

// The library's parse of the same body alone: the floor under both reads.
void BM_NlohmannParseCollection(benchmark::State& state)
{
    nlohmannParseLoop(state, edgeCollection());
}
BENCHMARK(BM_NlohmannParseCollection)->Apply(recordsTimes);

}  // namespace
