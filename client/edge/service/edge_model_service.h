// The spine of the edge-recording screen: for one recording server and one camera at a time it loads the
// recordings the camera keeps on its own storage, starts and stops a search for recordings in a time
// range, syncs and aborts single recordings or the selected ones, follows the server's progress by polling,
// and turns every answer into rows of the list model and into the state of the search and sync controls.
//
//   auto service = std::make_shared<ModelService>(connection, widget);   // owned by a shared_ptr
//   service->searchStateCallback = [&](bool enabled, bool active) { ... };
//   service->syncStateCallback = ...; service->refreshCallback = ...;
//   service->init(listView, searchButton);
//   service->subscribe();                       // shown
//   service->setServerId(7); service->setDeviceId(5); service->loadRecordings();
//   service->startSearch("2024-01-15 09:00:00", "2024-01-15 10:00:00");   // UTC texts
//
// Request ids: 0 load, 1 sync (start and abort), 2 search (start and stop); 1 and 2 are also the keys of
// the sync and search checkers. Answers reach requestFinished and onError on the UI thread (through post,
// a FunctionEvent to the event receiver); the connection's worker and poller threads call clear,
// onCreated, onUpdated and restoreViewState, which only hand their work to the UI thread, in order with
// the rows. Everything else runs on the UI thread.
#pragma once

#include "client/edge/models/edge_list_model.h"
#include "client/edge/records/edge_recordings_records.h"
#include "client/edge/service/edge_status_checkers.h"
#include "client/edge/tiles/edge_recording_delegate.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CustomCheckableButton;
class QListView;

namespace edge_recording {

class ConnectionHandler;

class ModelService : public QObject,
                     public vms_common::rest_collection::IModelHandler,
                     public std::enable_shared_from_this<ModelService> {
    Q_OBJECT

public:
    static constexpr uint64_t kLoadRequest = 0;
    static constexpr uint64_t kSyncRequest = 1;
    static constexpr uint64_t kSearchRequest = 2;

    // connectionHandler and eventReceiver are not owned and outlive the service; eventReceiver runs the
    // FunctionEvents posted to it.
    ModelService(ConnectionHandler& connectionHandler, QObject* eventReceiver, QObject* parent = nullptr);
    ~ModelService() override;

    // Installs the delegate and the proxy on the view and makes the checkers; nothing unless both are given.
    void init(QListView* listView, CustomCheckableButton* searchButton);
    void setServerId(uint64_t serverId);
    void setDeviceId(int32_t deviceId);
    uint64_t serverId() const { return serverId_; }
    int32_t deviceId() const { return deviceId_; }

    // Each needs a server and a device (else nothing is sent and the bool ones give false).
    void loadRecordings();
    bool startSearch(const std::string& start, const std::string& end);
    bool stopSearch();
    // Stops polling, then asks a sync of every selected row; false when none is selected.
    bool syncSelected();
    // Aborts the sync of every selected row (polling goes on); false when none is selected.
    bool abortSelected();
    // The tile buttons' requests; not guarded by server or device.
    void syncRecording(int32_t recordingId);
    void abortRecording(int32_t recordingId);
    void startUpdates();
    // Returns once the poller's thread has ended.
    void stopUpdates();
    // Every checker stopped and cleared again; the rows go.
    void reset();
    void subscribe();
    void unsubscribe();
    int selectedCount() const;
    bool hasSelectedInProgress() const;
    RecordingsState recordingsState() const { return recordingsState_.load(); }

    // IModelHandler
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onLoad(const nlohmann::json& reply) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    std::string name() const override;
    std::string path() const override;

    // The owner's callbacks: the sync control, the search control (enabled, active), the selection display.
    std::function<void(bool enabled, bool active)> syncStateCallback;
    std::function<void(bool enabled, bool active)> searchStateCallback;
    std::function<void()> refreshCallback;

    ListModel listModel;
    EdgeRecordingDelegate delegate;
    ProxyModel proxyModel;

signals:
    void addMultipleItems(kova::edge_recordings_scheme::EdgeRecordings recordings);
    void updateMultipleItems(kova::edge_recordings_scheme::EdgeRecordings recordings);

private:
    bool hasCamera() const { return serverId_ != 0 && deviceId_ != -1; }
    std::string recordingsPath() const;
    std::string syncPath(int32_t recordingId) const;
    void requestSync(const std::string& path);
    void onRecordingsState(RecordingsState state);
    // The first row still syncing or waiting starts the sync checker again (after a load).
    void resumeRunningSync();
    void stopAndClearCheckers();
    bool onOwnThread() const;
    void callSearchState(bool enabled, bool active);
    void callSyncState(bool enabled, bool active);
    void callRefresh();

    ConnectionHandler& connectionHandler_;  // Not owned.
    QObject* const eventReceiver_;  // Not owned.
    int32_t deviceId_ = -1;
    uint64_t serverId_ = 0;
    std::map<uint32_t, std::shared_ptr<StatusChecker>> statusCheckers;
    std::atomic<RecordingsState> recordingsState_{Idle};
    // Held by requestFinished and onError; nothing they call takes it again.
    std::mutex mutex_;
};

}  // namespace edge_recording
