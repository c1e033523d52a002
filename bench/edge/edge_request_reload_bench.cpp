// The edge request screen's reload: an answer of 10,000 requests with their devices read by the collection's
// repository into its table model (parse and fill, the model emptied first), then converted by the screen
// (device name and location from a lookup list of 5,000 cameras, start and end from UTC text to local time),
// against nlohmann::json::parse of the same answer. The answer comes from memory: the transfer is not timed.
#include "bench/bench_offscreen_app.h"
#include "client/edge/admin/edge_request_view.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using vms_common::data_dict::resources::EdgeRequest;
using vms_common::kova_core_types::TDeviceNameLookup;

constexpr int kRequestBenchRows = 10000;
constexpr int kRequestBenchCameras = 5000;
constexpr char kRequestBenchUrl[] = "https://127.0.0.1/edge/requests?offset=0&limit=10000&expand=device";

// The user server's answer to the reload: requests of every status, each with its device (server 1 to 5,
// device 1 to 1,000 of each, so that every request finds its camera in the lookup).
const std::string& requestBenchAnswer()
{
    static const std::string text = [] {
        const char* statuses[] = {"SYNCING", "PENDING", "IDLE", "FAILED", "ABORTED", "COMPLETED", "DELETED"};
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < kRequestBenchRows; ++i) {
            const int camera = i % kRequestBenchCameras;
            const std::string day = std::to_string(10 + i % 18);
            const std::string hour = std::to_string(10 + i % 12);
            items.push_back({{"id", std::to_string(100000 + i)},
                             {"href", "/edge/requests/" + std::to_string(100000 + i)},
                             {"type", i % 2 == 0 ? "camera" : "server"},
                             {"status", statuses[i % 7]},
                             {"start", "2024-01-" + day + "T" + hour + ":30:00.000Z"},
                             {"end", "2024-07-" + day + "T" + hour + ":35:00.000Z"},
                             {"progress", i % 101},
                             {"bandwidth", "10000"},
                             {"createdAt", "2024-01-01T00:00:00.000Z"},
                             {"token", "token-" + std::to_string(i)},
                             {"device",
                              {{"id", std::to_string(camera)},
                               {"name", "edge device " + std::to_string(camera)},
                               {"cloudServerId", std::to_string(1 + camera % 5)},
                               {"cloudDeviceId", std::to_string(1 + camera / 5)},
                               {"enabled", true},
                               {"autoSync", false}}}});
        }
        return nlohmann::json{{"count", kRequestBenchRows}, {"items", items}}.dump();
    }();
    return text;
}

// The repository's HTTP side, answering every GET with the stored answer.
class RequestBenchStore : public vms_common::repositories::IStoreContext {
public:
    bool get(const std::string&, RequestContext&, ResponseContext& response) override
    {
        if (response != nullptr) {
            const std::string& answer = requestBenchAnswer();
            response->body.assign(answer.begin(), answer.end());
        }
        return true;
    }
    bool post(const std::string&, RequestContext&, ResponseContext&) override { return false; }
    bool patch(const std::string&, RequestContext&, ResponseContext&) override { return false; }
    bool put(const std::string&, RequestContext&, ResponseContext&) override { return false; }
    bool remove(const std::string&, RequestContext&, ResponseContext&) override { return false; }
};

void EdgeRequestReload10000With5000Cameras(benchmark::State& state)
{
    benchOffscreenApplication("edge_bench");
    auto model = std::make_unique<vms_common::repositories::TableModel<EdgeRequest>>();
    model->setName("edge-requests");
    model->setUrl("https://127.0.0.1/edge/requests");
    auto repository =
        std::make_shared<vms_common::openapi::Repository>(std::make_unique<RequestBenchStore>(), std::move(model));
    ClientUnitOfWork::instance().setRepository(repository, "edge-requests");
    kova::TSharedSafeTypedList<TDeviceNameLookup*> cameras{true};
    {
        kova::TWriteLocker writer(*cameras.lock);
        for (int i = 0; i < kRequestBenchCameras; ++i) {
            cameras.Add(new TDeviceNameLookup{1 + i / 5, static_cast<uint64_t>(1 + i % 5),
                                              "Camera " + std::to_string(i), "Floor " + std::to_string(i % 40)});
        }
    }
    edge_recording::EdgeRequestView view;
    view.setDeviceNameLookup(&cameras);
    vms_common::data_dict::resources::ErrorResponse error;
    // The screen reloads every 3 s: what counts is a reload over the rows of the last one. The first also
    // loads the time-zone rules.
    if (!repository->reload(kRequestBenchUrl, "application/json", error)) {
        state.SkipWithError("the reload failed");
        return;
    }
    view.convertData();
    for (auto _ : state) {
        if (!repository->reload(kRequestBenchUrl, "application/json", error)) {
            state.SkipWithError("the reload failed");
            break;
        }
        view.convertData();
        benchmark::DoNotOptimize(repository->model()->count());
    }
    // Every request was read, found its camera and came out in local time.
    bool converted = repository->model()->count() == kRequestBenchRows;
    repository->model()->forEach([&converted](const vms_common::data_dict::resources::Object& record) {
        const auto* request = dynamic_cast<const EdgeRequest*>(&record);
        converted = converted && request != nullptr && request->deviceName.rfind("Camera ", 0) == 0 &&
                    request->start.size() == 23 && request->start[10] == ' ';
        return !converted;
    });
    if (!converted) {
        state.SkipWithError("the requests were not all read and converted");
    }
    ClientUnitOfWork::instance().removeRepository("edge-requests");
    state.SetItemsProcessed(state.iterations() * kRequestBenchRows);
}

void EdgeRequestJsonParseReference(benchmark::State& state)
{
    const std::string& answer = requestBenchAnswer();
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetItemsProcessed(state.iterations() * kRequestBenchRows);
}

}  // namespace

BENCHMARK(EdgeRequestReload10000With5000Cameras)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(EdgeRequestJsonParseReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
