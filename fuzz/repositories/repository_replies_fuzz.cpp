// Random bytes as the server's reply to a repository: the first byte picks the collection and the status,
// the rest is the body. The reply goes through reload, load, add and the background reload into a table
// model, whose every cell, header and drag text is then read, and whose records are sent back as
// notifications. Nothing may crash, throw or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <QMimeData>

#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

namespace {

using namespace vms_common;
using data_dict::resources::ErrorResponse;
using data_dict::resources::Object;

volatile size_t gRepositorySink = 0;

// Answers every request with the same status and body, on the calling thread.
class RepositoryFuzzStore : public repositories::IStoreContext {
public:
    RepositoryFuzzStore(int status, std::string body) : status_(status), body_(std::move(body)) {}
    bool get(const std::string&, RequestContext& request, ResponseContext& response) override
    {
        return answer(request, response);
    }
    bool post(const std::string&, RequestContext& request, ResponseContext& response) override
    {
        return answer(request, response);
    }
    bool patch(const std::string&, RequestContext& request, ResponseContext& response) override
    {
        return answer(request, response);
    }
    bool put(const std::string&, RequestContext& request, ResponseContext& response) override
    {
        return answer(request, response);
    }
    bool remove(const std::string&, RequestContext& request, ResponseContext& response) override
    {
        return answer(request, response);
    }

private:
    bool answer(RequestContext& request, ResponseContext& response)
    {
        gRepositorySink += request->body.size();
        response->body.assign(body_.begin(), body_.end());
        return status_ / 100 == 2;
    }

    int status_;
    std::string body_;
};

template <typename T>
void readModel(repositories::TableModel<T>& model)
{
    QModelIndexList all;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            all.push_back(index);
            gRepositorySink += model.data(index, Qt::DisplayRole).toString().size();
            gRepositorySink += model.data(index, Qt::EditRole).toString().size();
            gRepositorySink += model.data(index, repositories::kRoleRecordId).toString().size();
        }
    }
    std::unique_ptr<QMimeData> mime(model.mimeData(all));
    gRepositorySink += mime->text().size();
    gRepositorySink += model.isUnique("x", "name", false) ? 1 : 0;
}

template <typename T>
void runCollection(int status, const std::string& body)
{
    auto model = std::make_unique<repositories::TableModel<T>>();
    auto* view = model.get();
    view->setName("fuzz");
    openapi::Repository repository(std::make_unique<RepositoryFuzzStore>(status, body), std::move(model));
    ErrorResponse error;
    repository.reload("https://h/c", "application/json", error);
    repository.load("https://h/c", "application/json", error);
    gRepositorySink += error.message.size();
    T resource;
    Object result;
    repository.add(resource, "https://h/c", "application/json", result, error);
    gRepositorySink += result.id.size();
    readModel(*view);
    // Every stored record comes back once as an update and then as a deletion.
    std::vector<std::shared_ptr<Object>> records;
    view->forEach([&records](const Object& record) {
        records.push_back(std::make_shared<T>(static_cast<const T&>(record)));
        return false;
    });
    for (const auto& record : records) {
        repository.notify("update", record);
        repository.notify("delete", record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const int kStatuses[] = {200, 201, 204, 207, 400, 404, 500, 0};
    const int status = kStatuses[data[0] & 7];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch ((data[0] >> 3) & 3) {
    case 0:
        runCollection<data_dict::resources::EdgeServers>(status, body);
        break;
    case 1:
        runCollection<data_dict::resources::EdgeRequest>(status, body);
        break;
    case 2:
        runCollection<data_dict::resources::EdgeDevices>(status, body);
        break;
    default:
        runCollection<data_dict::resources::OnvifAudioDevice>(status, body);
        break;
    }
    return 0;
}
