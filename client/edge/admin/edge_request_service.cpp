#include "client/edge/admin/edge_request_service.h"

#include "client/views/rest/rest_operator_name.h"
#include "common/http/client/http_request.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_repository.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QModelIndex>
#include <QVariant>

#include <memory>
#include <optional>

namespace {

using vms_common::data_dict::resources::ErrorResponse;
using vms_common::data_dict::resources::Object;
using vms_common::repositories::IRepository;

// The posted code whose object is a function the UI thread runs.
constexpr int kEdgeRequestRunOnUiThread = 112;
constexpr char kEdgeRequestCollection[] = "edge-requests";

// The UI-thread end of a command: the log entry, then the caller's callback.
void edgeRequestFinish(bool success, const std::string& command, const std::string& collectionUrl,
                       const ErrorResponse& error, const EdgeRequestService::CommandCallback& callback)
{
    // The level follows the outcome: a refused request or one that never got an answer is an error even
    // when the reply carried no error record.
    const auto fill = [&](LogEntry& entry) {
        entry.cmd(command).add("currentUser", currentOperatorName()).add("href", collectionUrl);
        if (!success) {
            entry.add("error message", error.message);
        }
    };
    if (success) {
        Info entry(0);
        fill(entry);
    } else {
        Error entry(0);
        fill(entry);
    }
    if (callback) {
        callback(error.status, error.message);
    }
}

}  // namespace

EdgeRequestService::EdgeRequestService() : DataService(kEdgeRequestCollection)
{
}

void EdgeRequestService::sync(const QModelIndex& index, const CommandCallback& callback) const
{
    command(index, "sync", callback);
}

void EdgeRequestService::abort(const QModelIndex& index, const CommandCallback& callback) const
{
    command(index, "abort", callback);
}

void EdgeRequestService::command(const QModelIndex& index, const char* word, const CommandCallback& callback) const
{
    const std::shared_ptr<IRepository> repository = ClientUnitOfWork::instance().getRepository(name());
    if (repository == nullptr) {
        return;
    }
    const std::string collectionUrl = index.data(vms_common::repositories::kRoleUrl).toString().toStdString();
    const std::string id = index.data(vms_common::repositories::kRoleRecordId).toString().toStdString();
    const std::string text = std::string(word) + " " + name();
    if (collectionUrl.empty() || id.empty()) {
        // Without both the command would address the collection itself.
        vms_common::logger::Logger::instance().errorf("EdgeRequestService: %s refused: the row has no %s", text.c_str(),
                                                      collectionUrl.empty() ? "collection URL" : "id");
        return;
    }
    // The id is one path segment whatever it holds.
    const std::string url = collectionUrl + "/" + vms_common::http::client::urlEncode(id) + "/" + word;
    repository->addAsync(
        std::make_shared<Object>(), url, "application/json",
        [text, collectionUrl, callback](bool success, const std::optional<std::shared_ptr<Object>>&,
                                        const ErrorResponse& error) {
            // The repository's worker: only copies and hands over.
            auto step = std::make_shared<std::function<void()>>([success, text, collectionUrl, error, callback] {
                edgeRequestFinish(success, text, collectionUrl, error, callback);
            });
            if (!postObject(kEdgeRequestRunOnUiThread, step)) {
                vms_common::logger::Logger::instance().warningf(
                    "EdgeRequestService: %s finished while no poster was installed; its outcome is dropped",
                    text.c_str());
            }
        });
}
