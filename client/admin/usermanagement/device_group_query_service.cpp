#include "client/admin/usermanagement/device_group_query_service.h"

#include "client/admin/usermanagement/record_href.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <utility>

namespace {

namespace um = vms_common::user_management_client;

// Qt hands a posted event to the UI thread under a lock of its own that the thread sanitizer does not see;
// the worker posts under this lock and the receiver takes it before it runs an event, so the hand-over of
// what the function carries is seen.
std::mutex queryHandOver;

class QueryReceiver : public QObject {
protected:
    void customEvent(QEvent* event) override
    {
        {
            std::lock_guard<std::mutex> seen(queryHandOver);
        }
        if (!FunctionEvent::dispatch(event)) {
            QObject::customEvent(event);
        }
    }
};

DeviceGroupQueryService::Settings queryDefaults(DeviceGroupQueryService::Settings settings)
{
    if (!settings.connectionInfo) {
        settings.connectionInfo = [] { return currentConnectionSettings(); };
    }
    return settings;
}

}  // namespace

// The collection handler of one query: it carries the query's number, and what it receives reaches the
// service only while that query is the current one. A later query subscribes a handler of its own, so a
// late load of an earlier query can never answer it.
//
// The client's worker holds the handler (never the service) while it hands a result over: the service owns
// that client, and its last owner going on the worker would end the worker from inside itself. The receiver
// outlives every post: the service's destructor joins the worker before the receiver goes.
class DeviceGroupQueryService::QueryHandler : public vms_common::rest_collection::IModelHandler {
public:
    QueryHandler(std::weak_ptr<DeviceGroupQueryService> service, QObject* receiver, uint64_t generation,
                 std::string path)
        : service_(std::move(service)), receiver_(receiver), generation_(generation), path_(std::move(path))
    {
    }

    void onLoad(const nlohmann::json& reply) override
    {
        forward([&](DeviceGroupQueryService& s) { s.onLoad(reply); });
    }
    void onCreated(const nlohmann::json& item, bool own) override
    {
        forward([&](DeviceGroupQueryService& s) { s.onCreated(item, own); });
    }
    void onUpdated(const nlohmann::json& item, bool own) override
    {
        forward([&](DeviceGroupQueryService& s) { s.onUpdated(item, own); });
    }
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override
    {
        forward([&](DeviceGroupQueryService& s) { s.onRemoved(resource); });
    }
    void clear() override
    {
        forward([](DeviceGroupQueryService& s) { s.clear(); });
    }
    // Any thread.
    void post(std::function<void()> function) override
    {
        std::lock_guard<std::mutex> handOver(queryHandOver);
        postFunction(receiver_, std::move(function));
    }
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError&, uint64_t) override
    {
        forward([](DeviceGroupQueryService& s) { s.queryFailed(); });
    }
    void saveViewState() override {}
    void onLoaded() override
    {
        forward([](DeviceGroupQueryService& s) { s.onLoaded(); });
    }
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "devicegroup"; }
    std::string path() const override { return path_; }

private:
    // UI thread: the functions the client posts run there.
    template <typename Step>
    void forward(Step step)
    {
        const auto service = service_.lock();
        if (service && service->active_ && service->generation_ == generation_) {
            step(*service);
        }
    }

    const std::weak_ptr<DeviceGroupQueryService> service_;
    QObject* const receiver_;  // Not owned.
    const uint64_t generation_;
    const std::string path_;
};

// The handler of the removals' DELETEs, for the same reason not the service itself: their results are only
// logged, at once on the worker.
class DeviceGroupQueryService::RemovalHandler : public vms_common::rest_collection::IModelHandler {
public:
    void onLoad(const nlohmann::json&) override {}
    void onCreated(const nlohmann::json&, bool) override {}
    void onUpdated(const nlohmann::json&, bool) override {}
    void onRemoved(const vms_common::rest_collection::VexorResource&) override {}
    void clear() override {}
    void post(std::function<void()> function) override { function(); }
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError& error, uint64_t) override
    {
        vms_common::logger::Logger::instance().errorf("Device group removal failed: %s %d %s", error.type.c_str(),
                                                      error.status,
                                                      vms_common::marshalling::json::clipForLog(error.message).c_str());
    }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "devicegroupremoval"; }
    std::string path() const override { return std::string(); }
};

DeviceGroupQueryService::DeviceGroupQueryService() : DeviceGroupQueryService(Settings())
{
}

DeviceGroupQueryService::DeviceGroupQueryService(Settings settings)
    : settings_(queryDefaults(std::move(settings))), receiver_(std::make_unique<QueryReceiver>()), client(*this),
      model_("devicegroup", {}), removals_(std::make_shared<RemovalHandler>())
{
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, receiver_.get(), [this] {
        if (active_) {
            finish(DeviceGroupMembership::Unknown);
        }
    });
}

DeviceGroupQueryService::~DeviceGroupQueryService()
{
    deadline_.stop();
    client.disconnect();
}

std::string DeviceGroupQueryService::queryPathOf(const Parameters& parameters)
{
    std::string path = kPath;
    const char* separator = "?";
    for (const auto& [key, value] : parameters) {
        path += separator + encodedPathPart(key) + "=" + encodedPathPart(value);
        separator = "&";
    }
    return path;
}

void DeviceGroupQueryService::query(const Parameters& parameters, Answer answer)
{
    const auto self = std::static_pointer_cast<DeviceGroupQueryService>(shared_from_this());
    if (active_) {
        // The previous answer is dropped with its callback.
        stopQuery();
    }
    ++generation_;
    model_.clear();
    loadSeen_ = false;
    loadMalformed_ = false;
    const std::string path = queryPathOf(parameters);
    {
        std::lock_guard<std::mutex> lock(mutex);
        queryPath = path;
    }
    answer_ = std::move(answer);
    active_ = true;
    handler_ = std::make_shared<QueryHandler>(self, receiver_.get(), generation_, path);
    // No lock is held here: a client still connected from the last query asks the handler for its path at
    // once, on this thread.
    client.subscribe(handler_);
    client.connect(settings_.notificationPath);
    deadline_.start(settings_.deadline);
}

void DeviceGroupQueryService::stopQuery()
{
    deadline_.stop();
    active_ = false;
    answer_ = nullptr;
    if (handler_) {
        client.unsubscribe(handler_);
        handler_.reset();
    }
    client.disconnect();
}

void DeviceGroupQueryService::finish(DeviceGroupMembership answer)
{
    Answer callback = std::move(answer_);
    stopQuery();
    if (callback) {
        callback(answer);
    }
}

void DeviceGroupQueryService::removeDevice(uint64_t serverId, int deviceId)
{
    // Not used as the handler (see RemovalHandler); asked for so that an unowned service refuses as the
    // query does.
    (void)shared_from_this();
    const std::string server = std::to_string(serverId);
    const vms_common::rest_collection::Endpoint rest = settings_.connectionInfo().rest;
    for (const um::VexorDeviceGroup& group : model_.collection().items) {
        for (const um::DeviceGroupItem& device : group.devices) {
            if (device.serverId != server || device.deviceId != deviceId) {
                continue;
            }
            const std::optional<std::string> href = recordRequestPath(group.href, rest);
            if (!href) {
                vms_common::logger::Logger::instance().errorf(
                    "Device group removal refused: %s is not on the login's server",
                    vms_common::marshalling::json::clipForLog(group.href).c_str());
            } else {
                client.remove(*href + "/devices/" + encodedPathPart(device.id), removals_, 0);
            }
            break;
        }
    }
}

void DeviceGroupQueryService::post(std::function<void()> function)
{
    std::lock_guard<std::mutex> handOver(queryHandOver);
    postFunction(receiver_.get(), std::move(function));
}

vms_common::rest_collection::ConnectionInfo DeviceGroupQueryService::connectionInfo()
{
    return settings_.connectionInfo();
}

void DeviceGroupQueryService::onConnected()
{
}

void DeviceGroupQueryService::onDisconnected(bool)
{
}

void DeviceGroupQueryService::onError(int, int, const std::string&)
{
}

void DeviceGroupQueryService::onLoad(const nlohmann::json& reply)
{
    loadSeen_ = true;
    const auto items = reply.is_object() ? reply.find("items") : reply.end();
    loadMalformed_ = !reply.is_object() || items == reply.end() || !items->is_array();
    if (loadMalformed_) {
        model_.clear();
        return;
    }
    model_.loadCollection(vms_common::marshalling::json::deserialize<um::VexorCollection<um::VexorDeviceGroup>>(reply));
}

void DeviceGroupQueryService::onCreated(const nlohmann::json& item, bool)
{
    auto record = vms_common::marshalling::json::deserialize<um::VexorDeviceGroup>(item);
    if (model_.rowOfId(record.id) < 0) {
        model_.appendRecord(std::move(record));
    }
    onLoaded();
}

void DeviceGroupQueryService::onUpdated(const nlohmann::json& item, bool)
{
    auto record = vms_common::marshalling::json::deserialize<um::VexorDeviceGroup>(item);
    const int row = model_.rowOfId(record.id);
    if (row >= 0) {
        model_.replaceRecord(row, std::move(record));
    }
    onLoaded();
}

void DeviceGroupQueryService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecord(model_.rowOfId(resource.id));
}

void DeviceGroupQueryService::clear()
{
    model_.clear();
}

void DeviceGroupQueryService::requestFinished(int, const std::string&, uint64_t)
{
}

void DeviceGroupQueryService::onError(int, const vms_common::rest_collection::VexorError&, uint64_t)
{
    // The query's results come through its own handler, the removals' through theirs.
}

void DeviceGroupQueryService::queryFailed()
{
    if (active_) {
        // Never the previous answer: the model was emptied when the query began.
        model_.clear();
        finish(DeviceGroupMembership::Unknown);
    }
}

void DeviceGroupQueryService::saveViewState()
{
}

void DeviceGroupQueryService::onLoaded()
{
    // A notification before the query's own load says nothing about the device.
    if (!active_ || !loadSeen_) {
        return;
    }
    if (loadMalformed_) {
        finish(DeviceGroupMembership::Unknown);
        return;
    }
    finish(model_.rowCount() > 0 ? DeviceGroupMembership::Member : DeviceGroupMembership::NotMember);
}

void DeviceGroupQueryService::restoreViewState(const std::optional<std::string>&)
{
}

std::string DeviceGroupQueryService::name() const
{
    return "devicegroup";
}

std::string DeviceGroupQueryService::path() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return queryPath;
}
