#include "client/admin/usermanagement/um_service_support.h"

#include "client/admin/usermanagement/record_href.h"
#include "client/widgets/fields/validator_widget.h"
#include "client/widgets/session/connection_settings.h"
#include "common/system/logger/logger.h"

#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/log_entry.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>

void umEcho(const std::string& text)
{
    // One write per line, so lines of services on several threads do not interleave.
    static std::mutex mutex;
    const std::string line = text + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void umLogError(const vms_common::rest_collection::VexorError& error)
{
    Error entry(0);
    entry.cmd(error.type)
        .add("status", error.statusMsg)
        .add("msg", error.message)
        .add("data", vms_common::marshalling::json::clipForLog(error.body));
}

void umFieldSaved(std::map<uint64_t, ValidatorWidget*>& pending, int status, uint64_t requestId)
{
    if (status != 1) {
        return;
    }
    const auto edit = pending.find(requestId);
    if (edit == pending.end()) {
        return;
    }
    // Out of the map first: the field's state callback may open a box whose nested loop answers other
    // requests of this map.
    ValidatorWidget* field = edit->second;
    pending.erase(edit);
    field->setOkay(true);
}

nlohmann::json umFieldBody(const std::string& field, const QVariant& value)
{
    namespace rest = vms_common::rest_collection;
    switch (value.userType()) {
    case QMetaType::Bool:
        return rest::jsonPair<bool>(field, value.toBool());
    case QMetaType::Int:
        return rest::jsonPair<int>(field, value.toInt());
    case QMetaType::Double:
        return rest::jsonPair<double>(field, value.toDouble());
    case QMetaType::QString:
        return rest::jsonPair<std::string>(field, value.toString().toStdString());
    default:
        return nlohmann::json();
    }
}

std::optional<std::string> umRecordPath(const std::string& href)
{
    std::optional<std::string> path = recordRequestPath(href, currentConnectionSettings().rest);
    if (!path) {
        vms_common::logger::Logger::instance().errorf("User management: %s is not on the login's server",
                                                      vms_common::marshalling::json::clipForLog(href).c_str());
    }
    return path;
}

QString umRefusalReason(const vms_common::rest_collection::VexorError& error)
{
    // The client's own marks of a missing or unreadable answer (1000), and an answer without a word.
    const std::string& said = !error.message.empty() ? error.message : error.statusMsg;
    if (error.status == 1000 || error.status == 0 || said.empty()) {
        return QCoreApplication::translate("UserService", "The user server gave no answer that could be read.");
    }
    constexpr int kUmReasonLength = 200;
    QString reason = QString::fromUtf8(said.data(), static_cast<int>(said.size())).left(kUmReasonLength);
    return QCoreApplication::translate("UserService", "The user server refused it: %1").arg(reason);
}
