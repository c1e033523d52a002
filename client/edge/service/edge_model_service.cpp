#include "client/edge/service/edge_model_service.h"

#include "client/edge/connection/edge_connection_handler.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/helpers/custom_checkable_button.h"
#include "common/system/logger/log_entry.h"

#include <QListView>
#include <QThread>

#include <nlohmann/json.hpp>

namespace edge_recording {

using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;
using vms_common::rest_collection::VexorError;
using vms_common::rest_collection::VexorResource;

namespace {

void serviceMissingCallback(const char* which)
{
    Debug entry(0);
    entry.cmd("edge recordings").add("callback", which).message("not set");
}

}  // namespace

ModelService::ModelService(ConnectionHandler& connectionHandler, QObject* eventReceiver, QObject* parent)
    : QObject(parent), listModel(QStringLiteral("findrecordings")), connectionHandler_(connectionHandler),
      eventReceiver_(eventReceiver)
{
    kova::edge_recordings_scheme::registerEdgeRecordingsMetaTypes();
    proxyModel.setSourceModel(&listModel);
    delegate.abortCallback = [this](int recordingId) { abortRecording(recordingId); };
    delegate.syncCallback = [this](int recordingId) { syncRecording(recordingId); };
    proxyModel.sort(0, Qt::DescendingOrder);
    connect(this, &ModelService::addMultipleItems, &listModel, &ListModel::onAddMultiple, Qt::AutoConnection);
    connect(this, &ModelService::updateMultipleItems, &listModel, &ListModel::onUpdateMultiple, Qt::QueuedConnection);
}

ModelService::~ModelService() = default;

void ModelService::init(QListView* listView, CustomCheckableButton* searchButton)
{
    if (listView == nullptr || searchButton == nullptr) {
        return;
    }
    listView->setItemDelegate(&delegate);
    listView->setModel(&proxyModel);
    const auto report = [this](RecordingsState state) { onRecordingsState(state); };
    if (statusCheckers.count(kSyncRequest) == 0) {
        auto sync = std::make_shared<SyncStatusChecker>();
        sync->setCallback(report);
        statusCheckers.emplace(static_cast<uint32_t>(kSyncRequest), sync);
    }
    if (statusCheckers.count(kSearchRequest) == 0) {
        auto search = std::make_shared<SearchStatusChecker>();
        search->setCallback(report);
        statusCheckers.emplace(static_cast<uint32_t>(kSearchRequest), search);
    }
}

void ModelService::setServerId(uint64_t serverId)
{
    serverId_ = serverId;
    connectionHandler_.setServerId(serverId);
}

void ModelService::setDeviceId(int32_t deviceId)
{
    deviceId_ = deviceId;
    connectionHandler_.setDeviceId(deviceId);
}

std::string ModelService::recordingsPath() const
{
    return "edge/recordings/" + std::to_string(serverId_) + "/" + std::to_string(deviceId_);
}

std::string ModelService::syncPath(int32_t recordingId) const
{
    return "edge/sync/recordings/" + std::to_string(serverId_) + "/" + std::to_string(deviceId_) + "/" +
           std::to_string(recordingId);
}

void ModelService::loadRecordings()
{
    if (!hasCamera()) {
        return;
    }
    connectionHandler_.get(recordingsPath(), shared_from_this(), kLoadRequest);
}

bool ModelService::startSearch(const std::string& start, const std::string& end)
{
    if (!hasCamera()) {
        return false;
    }
    nlohmann::json body = nlohmann::json::object();
    body["start"] = start;
    body["end"] = end;
    connectionHandler_.post(recordingsPath(), shared_from_this(), body, kSearchRequest);
    return true;
}

bool ModelService::stopSearch()
{
    if (!hasCamera()) {
        return false;
    }
    connectionHandler_.remove(recordingsPath(), shared_from_this(), kSearchRequest);
    return true;
}

bool ModelService::syncSelected()
{
    if (!hasCamera()) {
        return false;
    }
    stopUpdates();
    const std::vector<int32_t> ids = listModel.selectedIds();
    for (int32_t id : ids) {
        requestSync(syncPath(id));
    }
    return !ids.empty();
}

bool ModelService::abortSelected()
{
    if (!hasCamera()) {
        return false;
    }
    const std::vector<int32_t> ids = listModel.selectedIds();
    for (int32_t id : ids) {
        connectionHandler_.remove(syncPath(id), shared_from_this(), kSyncRequest);
    }
    return !ids.empty();
}

void ModelService::syncRecording(int32_t recordingId)
{
    requestSync(syncPath(recordingId));
}

void ModelService::abortRecording(int32_t recordingId)
{
    connectionHandler_.remove(syncPath(recordingId), shared_from_this(), kSyncRequest);
}

void ModelService::requestSync(const std::string& path)
{
    const RecordingsState state = recordingsState_.load();
    if (state == SearchStarted || state == Searching) {
        return;  // no sync while the camera searches
    }
    connectionHandler_.post(path, shared_from_this(), kSyncRequest);
}

void ModelService::startUpdates()
{
    if (!hasCamera()) {
        return;
    }
    listModel.updatesEnabled = true;
    connectionHandler_.requestUpdate("edge/sync/recordings/update/" + std::to_string(serverId_) + "/" +
                                     std::to_string(deviceId_));
}

void ModelService::stopUpdates()
{
    listModel.updatesEnabled = false;
    connectionHandler_.stopUpdate();
}

void ModelService::stopAndClearCheckers()
{
    for (auto& [key, checker] : statusCheckers) {
        checker->stopped();
        checker->clearStopped();
    }
}

void ModelService::reset()
{
    stopAndClearCheckers();
    clear();
}

void ModelService::subscribe()
{
    connectionHandler_.subscribe(shared_from_this());
}

void ModelService::unsubscribe()
{
    connectionHandler_.unsubscribe(shared_from_this());
    stopAndClearCheckers();
    clear();
    connectionHandler_.stopUpdate();
}

int ModelService::selectedCount() const
{
    return listModel.selectedCount();
}

bool ModelService::hasSelectedInProgress() const
{
    return listModel.hasSelectedInProgress();
}

bool ModelService::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

// ---- IModelHandler

void ModelService::onCreated(const nlohmann::json& item, bool)
{
    emit addMultipleItems(kova::edge_recordings_scheme::recordingsFromAnswer(item));
}

void ModelService::onUpdated(const nlohmann::json& item, bool)
{
    emit updateMultipleItems(kova::edge_recordings_scheme::recordingsFromAnswer(item));
}

void ModelService::onLoad(const nlohmann::json&)
{
}

void ModelService::onRemoved(const VexorResource&)
{
}

void ModelService::clear()
{
    if (onOwnThread()) {
        // Empty at once, and again behind the updates already queued to the list model: they are queued also
        // from this thread, and an update of a row that is gone adds it back.
        listModel.clear();
    }
    // Posted behind the rows already queued to the list model, ahead of the rows that follow.
    std::weak_ptr<ModelService> weak = weak_from_this();
    post([weak] {
        if (const std::shared_ptr<ModelService> service = weak.lock()) {
            service->listModel.clear();
        }
    });
}

void ModelService::post(std::function<void()> function)
{
    postFunction(eventReceiver_, std::move(function));
}

void ModelService::requestFinished(int, const std::string& text, uint64_t requestId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (requestId == kLoadRequest) {
        onRecordingsState(Idle);
        return;
    }
    const auto found = statusCheckers.find(static_cast<uint32_t>(requestId));
    if (found == statusCheckers.end()) {
        return;
    }
    if (text == "started") {
        found->second->started();
    } else if (text == "stopped") {
        found->second->stopped();
    } else {
        found->second->evaluate(text);
    }
}

void ModelService::onError(int kind, const VexorError& error, uint64_t requestId)
{
    if (kind != 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    {
        ::Error entry(0);
        entry.cmd(error.type).add("status", error.statusMsg).add("msg", error.message).add("data", error.body);
    }
    if (requestId == kLoadRequest) {
        onRecordingsState(Idle);
        return;
    }
    const auto found = statusCheckers.find(static_cast<uint32_t>(requestId));
    if (found != statusCheckers.end()) {
        found->second->stopped();
    }
}

void ModelService::saveViewState()
{
    Debug(0).message("before model loaded");
}

void ModelService::onLoaded()
{
    Debug(0).message("model loaded");
}

void ModelService::restoreViewState(const std::optional<std::string>&)
{
    Debug(0).message("after model loaded");
    if (onOwnThread()) {
        resumeRunningSync();
        return;
    }
    std::weak_ptr<ModelService> weak = weak_from_this();
    post([weak] {
        if (const std::shared_ptr<ModelService> service = weak.lock()) {
            service->resumeRunningSync();
        }
    });
}

std::string ModelService::name() const
{
    return "findrecordings";
}

std::string ModelService::path() const
{
    return "/edge/v1/notifications";
}

// ---- The state machine

void ModelService::resumeRunningSync()
{
    for (const Recording& row : listModel.recordings()) {
        if (isSyncInProgress(row.syncstate)) {
            const auto sync = statusCheckers.find(static_cast<uint32_t>(kSyncRequest));
            if (sync != statusCheckers.end()) {
                sync->second->started();
            }
            break;
        }
    }
    for (auto& [key, checker] : statusCheckers) {
        checker->clearStopped();
    }
}

void ModelService::onRecordingsState(RecordingsState state)
{
    recordingsState_.store(state);
    switch (recordingsState_.load()) {
    case Idle:
        callSearchState(!listModel.hasRowInProgress(), false);
        callRefresh();
        break;
    case SyncStarted:
        callSearchState(false, false);
        callSyncState(false, false);
        callRefresh();
        startUpdates();
        break;
    case SearchStarted:
        callSearchState(true, true);
        callSyncState(false, false);
        startUpdates();
        break;
    case Syncing:
        if (listModel.hasRowInProgress()) {
            callSearchState(false, false);
        } else {
            recordingsState_.store(Idle);
            callSearchState(true, false);
        }
        callRefresh();
        break;
    case Searching:
        callSearchState(true, true);
        callSyncState(false, false);
        break;
    }
}

void ModelService::callSearchState(bool enabled, bool active)
{
    if (searchStateCallback) {
        searchStateCallback(enabled, active);
    } else {
        serviceMissingCallback("searchState");
    }
}

void ModelService::callSyncState(bool enabled, bool active)
{
    if (syncStateCallback) {
        syncStateCallback(enabled, active);
    } else {
        serviceMissingCallback("syncState");
    }
}

void ModelService::callRefresh()
{
    if (refreshCallback) {
        refreshCallback();
    } else {
        serviceMissingCallback("refresh");
    }
}

}  // namespace edge_recording
