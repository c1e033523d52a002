// What the edge-recording screen follows on the server: a search for recordings on a camera and the
// synchronisation of recordings. The server reports both in the answers to the polled update request; a
// checker per kind turns the answers of its kind into a RecordingsState for the model service's state
// machine.
//
//   auto sync = std::make_shared<SyncStatusChecker>();
//   sync->setCallback([this](RecordingsState state) { onRecordingsState(state); });
//   sync->started();                          // reports SyncStarted
//   sync->evaluate(R"({"sync_state":"idle"})");  // reports Idle
//
// A stopped checker reports Idle for every answer until started or cleared again. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace edge_recording {

enum RecordingsState : int32_t {
    Idle = 0,  // nothing under way: search completed, sync idle, a request stopped, or an error
    SyncStarted = 1,  // the server accepted a sync request (request id 1)
    SearchStarted = 2,  // the server accepted a search request (request id 2)
    Syncing = 3,  // the server reports its sync as running
    Searching = 4,  // the server reports its search as running
};

class StatusChecker {
public:
    using Callback = std::function<void(RecordingsState state)>;

    virtual ~StatusChecker() = default;

    // The server accepted a request of this kind: not stopped, reports the kind's started state.
    virtual void started() = 0;
    // A polled answer (its JSON text) for this kind.
    virtual void evaluate(const std::string& message) = 0;
    // The request was stopped, failed or the screen resets: stopped, reports Idle.
    virtual void stopped();

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    void clearStopped() { isStopped_ = false; }
    bool isStopped() const { return isStopped_; }

protected:
    // Calls the callback when one is set.
    void report(RecordingsState state) const;

    bool isStopped_ = false;

private:
    Callback callback_;
};

// "request_state": "searching" is Searching, "completed" Idle; an answer without it counts as searching.
class SearchStatusChecker : public StatusChecker {
public:
    void started() override;
    void evaluate(const std::string& message) override;
};

// "sync_state": "syncing" is Syncing, "idle" Idle; an answer without it reports nothing.
class SyncStatusChecker : public StatusChecker {
public:
    void started() override;
    void evaluate(const std::string& message) override;
};

}  // namespace edge_recording
