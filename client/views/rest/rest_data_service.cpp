/*
 * Looks up the repository for a collection name, sends one request through it and turns the result
 * into a log entry and a callback. A static table ties the known names to their record types
 * through function pointers, which is how an untyped index becomes a record. Requests on a record
 * pass one gate that refuses an unusable index before anything is sent. Background requests post
 * their outcome to the UI thread, which checks that the same repository is still current before it
 * logs, touches the model or calls back.
 */
#include "client/views/rest/rest_data_service.h"

#include "client/views/rest/rest_operator_name.h"
#include "common/http/client/http_request.h"
#include "common/http/client/http_url_builder.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_repository.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>

#include <memory>
#include <optional>

namespace {

using vms_common::data_dict::resources::EdgeDevices;
using vms_common::data_dict::resources::EdgeRequest;
using vms_common::data_dict::resources::EdgeServers;
using vms_common::data_dict::resources::ErrorResponse;
using vms_common::data_dict::resources::Object;
using vms_common::data_dict::resources::OnvifAudioDevice;
using vms_common::http::client::UrlBuilder;
using vms_common::repositories::IDataModel;
using vms_common::repositories::IRepository;
using vms_common::repositories::TableModel;

// The posted code whose object is a function the UI thread runs.
constexpr int kDataServiceRunOnUiThread = 112;
constexpr char kDataServiceJson[] = "application/json";
// A reload asks for page 0 with this limit and requests no further page.
constexpr int32_t kDataServicePageLimit = 10000;

// What the service knows of a collection's record type.
struct DataServiceCollection {
    // Compared whole and with regard to case. Only the pointer is kept, so it must be a string
    // literal or live as long as the table.
    const char* name;
    // The model as the collection's table model, or null when it is of another kind.
    QAbstractItemModel* (*tableModel)(IDataModel* model);
    QAbstractItemModel* (*newModel)(const std::string& name, const std::string& url);
    // The record of an index of the collection's table model; null for any other index.
    Object* (*record)(const QModelIndex& index);
};

// Crosses from the repository's interface to the Qt model through the concrete table type. A null
// model, or one of another record type, gives null.
template <typename T>
QAbstractItemModel* dataServiceTableModel(IDataModel* model)
{
    return dynamic_cast<TableModel<T>*>(model);
}

// The model gets no parent, so whoever receives it must delete it.
template <typename T>
QAbstractItemModel* dataServiceNewModel(const std::string& name, const std::string& url)
{
    auto* model = new TableModel<T>();
    model->setName(name);
    model->setUrl(url);
    return model;
}

template <typename T>
Object* dataServiceRecord(const QModelIndex& index)
{
    // Role 269 holds the row's record as void*: only a model of this record type says what it points to, so
    // an index of a proxy is taken back to its source first.
    QModelIndex source = index;
    // Stacked proxies are unwrapped one per round: an index of a proxy over another proxy takes
    // two. An invalid index has no model, which ends the loop.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model())) {
        source = proxy->mapToSource(source);
    }
    // This test must come before the cast below: a void pointer carries no type, so the model's
    // type is the only evidence of what it points to.
    if (!source.isValid() || dynamic_cast<const TableModel<T>*>(source.model()) == nullptr) {
        return nullptr;
    }
    // The pointer is cast to T first and converted to Object on return, so the compiler applies
    // any base class offset. Casting the void pointer straight to Object would skip that. A role
    // without a value gives null.
    return static_cast<T*>(source.data(vms_common::repositories::kRoleRecordPointer).value<void*>());
}

// One template argument fills all three function pointers, so an entry cannot mix the record types
// of two collections.
template <typename T>
constexpr DataServiceCollection dataServiceCollectionOf(const char* name)
{
    return {name, &dataServiceTableModel<T>, &dataServiceNewModel<T>, &dataServiceRecord<T>};
}

// For a name not listed here, model() and createModel() return null and requests on a record are
// refused. Operations on the whole collection, such as reload or post, need only a repository
// under the name.
const DataServiceCollection kDataServiceCollections[] = {
    dataServiceCollectionOf<EdgeRequest>("edge-requests"),
    dataServiceCollectionOf<EdgeServers>("edgeservers"),
    dataServiceCollectionOf<EdgeDevices>("edgedevices"),
    dataServiceCollectionOf<OnvifAudioDevice>("onvifaudio"),
};

// The result points into the static table, so it stays valid and is not to be freed. Null means
// the name has no entry.
const DataServiceCollection* dataServiceCollection(const std::string& name)
{
    for (const DataServiceCollection& collection : kDataServiceCollections) {
        if (name == collection.name) {
            return &collection;
        }
    }
    return nullptr;
}

// Callers keep the returned shared pointer during a synchronous request, so the repository
// outlives that request even if the unit of work lets go of it meanwhile.
std::shared_ptr<IRepository> dataServiceRepository(const std::string& name)
{
    return ClientUnitOfWork::instance().getRepository(name);
}

// The log entry of a request: Info after a success, Error with the server's message after a failure.
void dataServiceLog(bool success, const char* verb, const std::string& name, const std::string& href,
                    const ErrorResponse& error, const std::string* updatedId = nullptr)
{
    // Filling through the common base gives both severities the same leading fields in the same
    // order. The id is added only after a success and when one was passed, which only update does.
    const auto fill = [&](LogEntry& entry) {
        entry.cmd(std::string(verb) + " " + name).add("currentUser", currentOperatorName()).add("href", href);
        if (success && updatedId != nullptr) {
            entry.add("id", *updatedId);
        }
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
}

// A failure with error status 404 reports 404, and a failure with status 0 reports kNoErrorRecord,
// so that it cannot be taken for a success. After a success the status is passed on as it is.
void dataServiceReport(const DataService::Callback& callback, bool success, const ErrorResponse& error,
                       const char* verb, const std::string& name)
{
    // Calling an empty std::function would throw, so a missing callback ends here with a warning.
    if (!callback) {
        vms_common::logger::Logger::instance().warningf("DataService: %s %s without a callback; outcome not reported",
                                                        verb, name.c_str());
        return;
    }
    // A failure whose reply held no error record (no answer, or a body of another form) is no success either.
    const int status = !success && error.status == 0 ? DataService::kNoErrorRecord : error.status;
    callback(status, error.message);
}

// The end of a request: its log entry, then the outcome to the callback.
void dataServiceFinish(bool success, const char* verb, const std::string& name, const std::string& href,
                       const ErrorResponse& error, const DataService::Callback& callback,
                       const std::string* updatedId = nullptr)
{
    // Logging first keeps this entry ahead of those of any request that the callback starts
    // itself.
    dataServiceLog(success, verb, name, href, error, updatedId);
    dataServiceReport(callback, success, error, verb, name);
}

// The collection URL, its record's id and the record, from an index of the collection's table model.
struct DataServiceTarget {
    // Read from the index by role, not from the repository, so the URL is the one its own model
    // gives.
    std::string url;
    // Empty when the index gives no id, which refuses an update or a removal but not an add.
    std::string id;
    // Borrowed from the model behind the index; it must not be deleted here or kept beyond the
    // request.
    Object* record = nullptr;
};

// An add needs Record, since a new record may have no id yet; a removal needs Id, since only the
// URL is sent; an update needs both, the id for the URL and the record for the body.
enum class DataServiceNeeds { Record, Id, RecordAndId };

// Runs the request when the collection has a repository and the index is one of its records with what the
// request needs. Without its id a record's URL would be the collection's own: such a request is refused
// (logged), as is an index of no record of the collection.
template <typename Request>
void dataServiceOnRecord(const std::string& name, const QModelIndex& index, DataServiceNeeds needs, const char* verb,
                         Request&& request)
{
    // Without a repository the index is not even looked at, and nothing is logged. The refusal
    // further down is for a bad index or an unknown collection.
    const auto repository = dataServiceRepository(name);
    if (repository == nullptr) {
        return;
    }
    const DataServiceCollection* collection = dataServiceCollection(name);
    DataServiceTarget target;
    // With an unknown collection or an invalid index the target stays empty, and the check for an
    // empty URL below refuses it.
    if (collection != nullptr && index.isValid()) {
        target.url = index.data(vms_common::repositories::kRoleUrl).toString().toStdString();
        target.id = index.data(vms_common::repositories::kRoleRecordId).toString().toStdString();
        target.record = collection->record(index);
    }
    // The two flags unfold the three values: Record gives true and false, Id gives false and true,
    // RecordAndId gives true for both.
    const bool needsRecord = needs != DataServiceNeeds::Id;
    const bool needsId = needs != DataServiceNeeds::Record;
    // An empty URL refuses any request. A missing record or id counts only when the request needs
    // it, so a removal goes ahead on an index whose record could not be resolved.
    if (target.url.empty() || (needsRecord && target.record == nullptr) || (needsId && target.id.empty())) {
        vms_common::logger::Logger::instance().errorf(
            "DataService: %s %s refused: the index addresses no record of the collection%s", verb, name.c_str(),
            needsId && !target.url.empty() ? " with an id" : "");
        return;
    }
    // Runs before this function returns, so the callers' lambdas may capture by reference. The
    // target is a local, so a request that finishes later must copy what it needs from it.
    request(repository, target);
}

// <collection URL>/<id>, the id as one encoded path segment.
std::string dataServiceRecordUrl(const std::string& collectionUrl, const std::string& id)
{
    return UrlBuilder().setUrl(collectionUrl).setResource(vms_common::http::client::urlEncode(id)).str();
}

std::string dataServiceReloadUrl(const std::string& collectionUrl, const DataService::Query& query,
                                 const std::vector<std::string>& expansions)
{
    // The builder gets no URL of its own; its text is appended to the collection URL, which stays
    // as the model holds it. Filters go in by ascending field name, as the map orders them, and
    // expansions in the caller's order.
    UrlBuilder builder;
    builder.page(0, kDataServicePageLimit);
    for (const auto& [field, text] : query) {
        builder.filter(field, text, UrlBuilder::Contains);
    }
    for (const std::string& item : expansions) {
        builder.expand(item);
    }
    return collectionUrl + builder.str();
}

// Runs on the UI thread: the repository that started a background request must still be the collection's.
std::shared_ptr<IRepository> dataServiceSameRepository(const std::string& name,
                                                       const std::weak_ptr<IRepository>& started, const char* verb)
{
    std::shared_ptr<IRepository> current = dataServiceRepository(name);
    // The null test is needed for the warning: if the old repository is destroyed and no new one
    // exists, both pointers are null and would compare equal. Locking the weak pointer, rather
    // than comparing a stored address, also keeps a new repository at a reused address from
    // passing for the old one.
    if (current == nullptr || current != started.lock()) {
        vms_common::logger::Logger::instance().warningf(
            "DataService: %s %s ended after another login replaced the collection; its outcome is dropped", verb,
            name.c_str());
        return nullptr;
    }
    return current;
}

// Takes over the work and hands it on in the form the posted code expects, a shared std::function
// without arguments. When posting fails the work is not run here instead, because this is called
// on a worker thread and the work touches the model and the callback.
void dataServicePost(std::function<void()> work, const char* what)
{
    if (!postObject(kDataServiceRunOnUiThread, std::make_shared<std::function<void()>>(std::move(work)))) {
        vms_common::logger::Logger::instance().warningf("DataService: %s finished while no poster was installed; "
                                                        "its outcome is dropped",
                                                        what);
    }
}

}  // namespace

// Nothing is looked up or checked here, so a service can be created before a repository exists and
// starts working once there is one.
DataService::DataService(std::string name) : name_(std::move(name))
{
}

// Both lookups must succeed: the table entry knows the concrete model type, the repository holds
// the model. The result belongs to the current repository, so ask again after a login instead of
// keeping it.
QAbstractItemModel* DataService::model() const
{
    const DataServiceCollection* collection = dataServiceCollection(name_);
    const auto repository = dataServiceRepository(name_);
    if (collection == nullptr || repository == nullptr) {
        return nullptr;
    }
    return collection->tableModel(repository->model());
}

// Unlike model(), this works without a repository, but the new model then has an empty URL, and
// requests on its records are refused while the URL stays empty.
QAbstractItemModel* DataService::createModel() const
{
    const DataServiceCollection* collection = dataServiceCollection(name_);
    return collection == nullptr ? nullptr : collection->newModel(name_, url());
}

std::string DataService::url() const
{
    const auto repository = dataServiceRepository(name_);
    return repository == nullptr ? std::string() : repository->model()->url();
}

// Const because the repository's model changes, not this object. Reloads and posts that follow
// read the new URL from that model; without a repository the URL is dropped.
void DataService::setUrl(const std::string& url) const
{
    if (const auto repository = dataServiceRepository(name_)) {
        repository->model()->setUrl(url);
    }
}

void DataService::clear() const
{
    if (const auto repository = dataServiceRepository(name_)) {
        repository->clear();
    }
}

bool DataService::isUnique(const std::string& value, const std::string& member, bool caseSensitive) const
{
    const auto repository = dataServiceRepository(name_);
    return repository == nullptr || repository->model()->isUnique(value, member, caseSensitive);
}

void DataService::reload(const Query& query, const std::vector<std::string>& expansions, const Callback& callback) const
{
    const auto repository = dataServiceRepository(name_);
    if (repository == nullptr) {
        return;
    }
    // Kept apart from the request's URL so that the log shows the plain collection address,
    // without paging, filters or expansions.
    const std::string collectionUrl = repository->model()->url();
    ErrorResponse error;
    // The repository fills its own model within this call, so the records are in place before the
    // log entry and the callback.
    const bool success =
        repository->reload(dataServiceReloadUrl(collectionUrl, query, expansions), kDataServiceJson, error);
    dataServiceFinish(success, "reload", name_, collectionUrl, error, callback);
}

void DataService::reloadAsync(const Query& query, const std::vector<std::string>& expansions,
                              const Callback& callback) const
{
    const auto repository = dataServiceRepository(name_);
    if (repository == nullptr) {
        return;
    }
    const std::string collectionUrl = repository->model()->url();
    // A weak pointer lets a replaced repository go while its request is still pending, and later
    // tells whether it is still the current one.
    std::weak_ptr<IRepository> started = repository;
    repository->reloadAsync(dataServiceReloadUrl(collectionUrl, query, expansions), kDataServiceJson,
                            [name = name_, collectionUrl, started,
                             callback](bool success, const std::optional<IRepository::ResourceList>& resources,
                                       const ErrorResponse& error) {
                                // The repository's worker: only copies and hands over.
                                dataServicePost(
                                    [name, collectionUrl, started, callback, success, resources, error] {
                                        // From here on the code runs on the UI thread, possibly
                                        // after the service is gone; it therefore uses the copied
                                        // name and looks the repository up again.
                                        const auto repository = dataServiceSameRepository(name, started, "reload");
                                        if (repository == nullptr) {
                                            return;
                                        }
                                        // The model is emptied before the outcome is examined, so
                                        // a failed reload leaves an empty table, not the old rows.
                                        repository->clear();
                                        // Logged before the records arrive, as the synchronous reload logs after them.
                                        dataServiceLog(success, "reload", name, collectionUrl, error);
                                        // A success may come without a list or with an empty one;
                                        // the table then stays empty and no insertion is made.
                                        if (success && resources && !resources->empty()) {
                                            repository->model()->addAll(*resources);
                                        }
                                        // Comes last so that the callback finds the model already
                                        // refilled.
                                        dataServiceReport(callback, success, error, "reload", name);
                                    },
                                    "a background reload");
                            });
}

void DataService::add(const QModelIndex& index, const Callback& callback) const
{
    dataServiceOnRecord(name_, index, DataServiceNeeds::Record, "add",
                        [&](const std::shared_ptr<IRepository>& repository, const DataServiceTarget& target) {
                            // Required by the repository's call but not read afterwards: the row
                            // behind the index is not updated from it here.
                            Object result;
                            ErrorResponse error;
                            const bool success =
                                repository->add(*target.record, target.url, kDataServiceJson, result, error);
                            dataServiceFinish(success, "add", name_, target.url, error, callback);
                        });
}

void DataService::update(const QModelIndex& index, const Callback& callback) const
{
    dataServiceOnRecord(name_, index, DataServiceNeeds::RecordAndId, "update",
                        [&](const std::shared_ptr<IRepository>& repository, const DataServiceTarget& target) {
                            Object result;
                            ErrorResponse error;
                            const bool success =
                                repository->update(*target.record, dataServiceRecordUrl(target.url, target.id),
                                                   kDataServiceJson, result, error);
                            // The logged id is the one in the result, not the one in the URL. The
                            // pointer to the local result is enough because the entry is written
                            // before this call returns.
                            dataServiceFinish(success, "update", name_, target.url, error, callback, &result.id);
                        });
}

void DataService::remove(const QModelIndex& index, const Callback& callback) const
{
    dataServiceOnRecord(name_, index, DataServiceNeeds::Id, "remove",
                        [&](const std::shared_ptr<IRepository>& repository, const DataServiceTarget& target) {
                            ErrorResponse error;
                            const bool success = repository->remove(dataServiceRecordUrl(target.url, target.id),
                                                                    kDataServiceJson, error);
                            dataServiceFinish(success, "remove", name_, target.url, error, callback);
                        });
}

void DataService::removeAsync(const QModelIndex& index, const Callback& callback) const
{
    dataServiceOnRecord(name_, index, DataServiceNeeds::Id, "remove",
                        [&](const std::shared_ptr<IRepository>& repository, const DataServiceTarget& target) {
                            // Nothing of the target survives this call, so the completion below
                            // copies its URL, the name and the callback.
                            std::weak_ptr<IRepository> started = repository;
                            repository->removeAsync(
                                dataServiceRecordUrl(target.url, target.id), kDataServiceJson,
                                [name = name_, collectionUrl = target.url, started,
                                 callback](bool success, const ErrorResponse& error) {
                                    dataServicePost(
                                        [name, collectionUrl, started, callback, success, error] {
                                            // A removal changes no model here, yet its log entry
                                            // and callback are still dropped when the repository
                                            // has been replaced.
                                            if (dataServiceSameRepository(name, started, "remove") != nullptr) {
                                                dataServiceFinish(success, "remove", name, collectionUrl, error,
                                                                  callback);
                                            }
                                        },
                                        "a background removal");
                                });
                        });
}

void DataService::post(std::istream& body, const std::string& suffix, const Callback& callback) const
{
    const auto repository = dataServiceRepository(name_);
    if (repository == nullptr) {
        return;
    }
    const std::string collectionUrl = repository->model()->url();
    ErrorResponse error;
    // The suffix is appended as given, so it must bring its own slash: "/abortbulk" gives the
    // collection URL followed by /abortbulk. The log entry shows the URL without it. The stream
    // need only last for this call.
    const bool success = repository->upload(body, collectionUrl + suffix, kDataServiceJson, error);
    dataServiceFinish(success, "load", name_, collectionUrl, error, callback);
}

// The body is taken by value and moved on to the repository, so the caller need not keep its text
// alive while the upload runs.
void DataService::postStream(std::string body, const std::string& suffix, const Callback& callback) const
{
    const auto repository = dataServiceRepository(name_);
    if (repository == nullptr) {
        return;
    }
    const std::string collectionUrl = repository->model()->url();
    std::weak_ptr<IRepository> started = repository;
    repository->uploadAsync(std::move(body), collectionUrl + suffix, kDataServiceJson,
                            [name = name_, collectionUrl, started, callback](bool success, const ErrorResponse& error) {
                                dataServicePost(
                                    [name, collectionUrl, started, callback, success, error] {
                                        // The same check as for a background removal: after a
                                        // replacement neither the log entry nor the callback
                                        // follows, only the warning.
                                        if (dataServiceSameRepository(name, started, "load") != nullptr) {
                                            dataServiceFinish(success, "load", name, collectionUrl, error, callback);
                                        }
                                    },
                                    "a background post");
                            });
}
