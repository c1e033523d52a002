// Reply bodies of the edge-recording service into the connection's load (get) and its poll (requestUpdate),
// through the real connection handler over an HTTP client that answers with the input: the first byte picks
// the status (2xx, an error, or no reply), the rest is the body. The replies reach a model handler that reads
// the recordings into the list model and hands the poll's report to both status checkers. Nothing may
// crash, every report arrives, and no invalid recording becomes a row.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "client/edge/connection/edge_connection_handler.h"
#include "client/edge/models/edge_list_model.h"
#include "client/edge/records/edge_recordings_records.h"
#include "client/edge/service/edge_status_checkers.h"
#include "common/http/client/http_request.h"
#include "fuzz/fuzz_check.h"

namespace {

using vms_common::http::client::Request;
using vms_common::http::client::Response;

// Answers every request with the input's status and body; DELETEs (the sentinels) with 299.
class EdgeReplyFuzzClient : public vms_common::http::client::IClient {
public:
    int execute(Request& request, Response& response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request.method == Request::Delete) {
            response.status = 299;
            return 0;
        }
        response.status = status;
        if (status == 0) {
            return -1;
        }
        response.body.assign(body.begin(), body.end());
        ++updatesAnswered;
        changed.notify_all();
        return 0;
    }
    std::function<void()> execute(std::unique_ptr<Request>, vms_common::http::client::ResponseCallback) override
    {
        return {};
    }
    std::function<void()> execute(std::unique_ptr<Request>,
                                  std::shared_ptr<vms_common::http::client::stream::IConsumer>) override
    {
        return {};
    }
    void setLogLevel(int) override {}

    std::mutex mutex;
    std::condition_variable changed;
    int32_t status = 200;  // Guarded by mutex.
    std::string body;  // Guarded by mutex.
    int updatesAnswered = 0;  // Guarded by mutex.
};

// Runs what is posted at once; counts the sentinels' status lines.
class EdgeReplyFuzzOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()> function) override { function(); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "http";
        info.rest.host = "127.0.0.1";
        info.rest.port = 9;
        return info;
    }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string& text) override
    {
        if (text == "Status: 299") {
            std::lock_guard<std::mutex> lock(mutex);
            ++sentinels;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    int sentinels = 0;  // Guarded by mutex.
};

// The model service's reading of replies, without its UI thread: rows into the list model, reports into the
// checkers.
class EdgeReplyFuzzHandler : public vms_common::rest_collection::IModelHandler {
public:
    void onLoad(const nlohmann::json&) override {}
    void onCreated(const nlohmann::json& item, bool) override { take(item, false); }
    void onUpdated(const nlohmann::json& item, bool) override { take(item, true); }
    void onRemoved(const vms_common::rest_collection::VexorResource&) override {}
    void clear() override { rows.clear(); }
    void post(std::function<void()> function) override { function(); }
    void requestFinished(int, const std::string& text, uint64_t) override
    {
        ++reports;
        if (text == "started" || text == "stopped") {
            return;
        }
        fuzzCheck(!nlohmann::json::parse(text, nullptr, false).is_discarded());  // a poll's report is JSON
        search.evaluate(text);
        sync.evaluate(text);
    }
    void onError(int kind, const vms_common::rest_collection::VexorError&, uint64_t) override
    {
        fuzzCheck(kind == 1);
        ++reports;
    }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "findrecordings"; }
    std::string path() const override { return "/edge/v1/notifications"; }

    edge_recording::ListModel rows;
    edge_recording::SearchStatusChecker search;
    edge_recording::SyncStatusChecker sync;
    int reports = 0;

private:
    void take(const nlohmann::json& item, bool update)
    {
        const kova::edge_recordings_scheme::EdgeRecordings read =
            kova::edge_recordings_scheme::recordingsFromAnswer(item);
        if (update) {
            rows.onUpdateMultiple(read);
        } else {
            rows.onAddMultiple(read);
        }
        fuzzCheck(rows.rowCount() <= static_cast<int>(read.recordings.size()) || update);
        for (const auto& row : rows.recordings()) {
            fuzzCheck(row.isValid());
            fuzzCheck(row.progress >= 0 || row.syncstate == "INCORRECT");
        }
        rows.hasRowInProgress();
        rows.selectedIds();
    }
};

struct EdgeReplyFuzzRig {
    EdgeReplyFuzzRig()
    {
        auto fake = std::make_unique<EdgeReplyFuzzClient>();
        client = fake.get();
        connection = std::make_unique<edge_recording::ConnectionHandler>(owner, std::move(fake));
        handler = std::make_shared<EdgeReplyFuzzHandler>();
        handler->sync.setCallback([](edge_recording::RecordingsState) {});
        handler->search.setCallback([](edge_recording::RecordingsState) {});
        connection->subscribe(handler);
    }
    // Every task queued before has ended (the worker runs one at a time).
    void drain()
    {
        connection->remove("edge/sentinel", nullptr, 99);
        std::unique_lock<std::mutex> lock(owner.mutex);
        const int expected = ++sentinels;
        owner.changed.wait(lock, [&] { return owner.sentinels >= expected; });
    }

    EdgeReplyFuzzOwner owner;
    EdgeReplyFuzzClient* client = nullptr;  // Owned by the connection.
    std::unique_ptr<edge_recording::ConnectionHandler> connection;
    std::shared_ptr<EdgeReplyFuzzHandler> handler;
    int sentinels = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto* rig = new EdgeReplyFuzzRig();
    static const int32_t statuses[] = {200, 201, 204, 299, 404, 500, 0, 200};
    const int32_t status = size > 0 ? statuses[data[0] % 8] : 200;
    const std::string body = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    {
        std::lock_guard<std::mutex> lock(rig->client->mutex);
        rig->client->status = status;
        rig->client->body = body;
    }

    // The load.
    const int before = rig->handler->reports;
    rig->connection->get("edge/recordings/7/5", rig->handler, 0);
    rig->drain();
    fuzzCheck(rig->handler->reports > before);  // every load is answered

    // One poll: the poller's first request goes out at once; stop returns once it has been handled.
    if (status != 0) {
        int answered = 0;
        {
            std::lock_guard<std::mutex> lock(rig->client->mutex);
            answered = rig->client->updatesAnswered;
        }
        rig->connection->requestUpdate("edge/sync/recordings/update/7/5");
        {
            std::unique_lock<std::mutex> lock(rig->client->mutex);
            rig->client->changed.wait(lock, [&] { return rig->client->updatesAnswered > answered; });
        }
        rig->connection->stopUpdate();
    }
    return 0;
}
