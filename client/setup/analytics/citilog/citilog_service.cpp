#include "client/setup/analytics/citilog/citilog_service.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/fields/validator_widget.h"
#include "common/base/strings/state_names.h"
#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/system/logger/log_entry.h"

#include <QObject>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>
#include <mutex>

namespace {

// One write per line, so that lines of several services do not interleave.
void citilogEcho(const std::string& text)
{
    static std::mutex mutex;
    const std::string line = text + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void CitilogCon::accept(vms_common::marshalling::IVisitor& visitor)
{
    using vms_common::marshalling::Attributes;
    visitor.beginObject("citilog");
    visitor.visitString("citilogHost", citilogHost, Attributes<std::string>(0, 0));
    visitor.visitInt32(
        "citilogPort", citilogPort,
        Attributes<int32_t>(0, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    visitor.endObject("citilog");
}

CitilogService::CitilogService(vms_common::rest_collection::Client* client, QObject* receiver)
    : client_(client), receiver_(receiver)
{
}

CitilogService::~CitilogService()
{
    if (client_ != nullptr) {
        client_->disconnect();
    }
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
}

void CitilogService::init(const citilogDetail& detail)
{
    if (&detail != &fields_) {
        fields_ = detail;
    }
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
    for (ValidatorWidget* field : fields_) {
        if (field == nullptr) {
            continue;
        }
        connections_.push_back(field->onChanged([this, field](const QVariant& value) { fieldChanged(field, value); }));
    }
}

void CitilogService::fieldChanged(ValidatorWidget* field, const QVariant& value)
{
    const uint64_t requestId = ++requestCounter_;
    pending_[requestId] = field;
    namespace rest = vms_common::rest_collection;
    switch (value.userType()) {
    case QMetaType::Int:
        patch(rest::jsonPair<int>(field->field(), value.toInt()), requestId);
        break;
    case QMetaType::QString:
        patch(rest::jsonPair<std::string>(field->field(), value.toString().toStdString()), requestId);
        break;
    default:
        break;
    }
}

void CitilogService::subscribe()
{
    if (client_ != nullptr) {
        client_->subscribe(shared_from_this());
    }
}

void CitilogService::unsubscribe()
{
    if (client_ != nullptr) {
        client_->unsubscribe(shared_from_this());
    }
    for (ValidatorWidget* field : fields_) {
        if (field != nullptr) {
            field->clear();
        }
    }
}

void CitilogService::patch(const nlohmann::json& body, uint64_t requestId)
{
    if (client_ != nullptr) {
        client_->patch(path(), body, shared_from_this(), requestId);
    }
}

void CitilogService::onLoad(const nlohmann::json& reply)
{
    CitilogCon record;
    record.citilogHost = "";
    record.citilogPort = kDefaultPort;
    // The reader takes a bare text or number as the value of the record's first member of that type; only an
    // object carries the settings.
    if (reply.is_object()) {
        vms_common::marshalling::json::deserialize(reply, 0, vms_common::marshalling::json::ErrorCallback(), 0, record);
    }
    host_ = record.citilogHost;
    port_ = record.citilogPort;
}

void CitilogService::onCreated(const nlohmann::json& /*item*/, bool /*own*/)
{
}

void CitilogService::onUpdated(const nlohmann::json& /*item*/, bool /*own*/)
{
}

void CitilogService::onRemoved(const vms_common::rest_collection::VexorResource& /*resource*/)
{
}

void CitilogService::clear()
{
}

void CitilogService::post(std::function<void()> function)
{
    postFunction(receiver_, std::move(function));
}

void CitilogService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    citilogEcho(text);
    if (status != 1) {
        return;
    }
    const auto found = pending_.find(requestId);
    if (found != pending_.end()) {
        found->second->setOkay(true);
        pending_.erase(found);
    }
}

void CitilogService::onError(int /*kind*/, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    Error entry(0);
    entry.cmd(error.type)
        .add("status", error.statusMsg)
        .add("msg", error.message)
        .add("data", vms_common::marshalling::json::clipForLog(error.body));
    // A reply that does not parse is reported to nobody else; a refusal is followed by the client's report.
    const bool unreadable = error.status == 1000 && error.statusMsg == kova::kJsonParseError;
    // Loads go with request id 0, saves with the id of their field's change.
    Failure failure{requestId != 0, unreadable ? std::string() : error.message};
    if (unreadable) {
        if (onUnreadableReply) {
            onUnreadableReply(failure);
        }
        return;
    }
    failure_ = std::move(failure);
}

std::optional<CitilogService::Failure> CitilogService::takeFailure()
{
    std::optional<Failure> taken;
    taken.swap(failure_);
    return taken;
}

void CitilogService::saveViewState()
{
}

void CitilogService::onLoaded()
{
    for (ValidatorWidget* field : fields_) {
        if (field == nullptr) {
            continue;
        }
        const std::string name = field->field();
        if (name == "citilogHost") {
            field->setValue(QString::fromStdString(host_));
        } else if (name == "citilogPort") {
            field->setValue(port_);
        }
    }
}

void CitilogService::restoreViewState(const std::optional<std::string>& /*state*/)
{
}

std::string CitilogService::name() const
{
    return "citilog";
}

std::string CitilogService::path() const
{
    return "vexorcitilog/v1/config";
}
