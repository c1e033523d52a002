// The status values the servers post, into the process-wide status lists in the order they came. A device
// status document ("status/devices": a value for every camera, tens of thousands of elements on a large
// site) is read on a worker thread and its values stored on the UI thread once read; a value that comes
// while a document is being read waits behind it, so that an older document never overwrites a newer
// value.
//
//   DeviceStatusIntake statuses;
//   statuses.readDocument(notification.getBody());   // read off the UI thread, stored on it later
//   statuses.store(status);                           // at once, or behind the documents being read
//
// The read documents come back as functions posted to a guard object of this intake (postFunction):
// destroying the intake ends the worker after the document in progress and drops what was not yet stored. Without an
// application object there is no event loop to come back through, and documents are read at once.
//
// UI thread only.
#pragma once

#include "common/link_records/status/server_status.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QObject;
class WorkerThread;

class DeviceStatusIntake {
public:
    DeviceStatusIntake();
    ~DeviceStatusIntake();
    DeviceStatusIntake(const DeviceStatusIntake&) = delete;
    DeviceStatusIntake& operator=(const DeviceStatusIntake&) = delete;

    // Reads the document's values (status_list.h's readStatusDocument) and stores them after every value
    // and document that came before. A body that is not XML stores nothing and is logged.
    void readDocument(std::string body);
    // Stores the value now, or after the documents still being read.
    void store(const vms_common::kova_core_client::status::Status& value);
    // Whether values wait for a document being read.
    bool waiting() const { return !queue_.empty(); }

private:
    // One document, or one value, in the order they came.
    struct Entry {
        std::vector<vms_common::kova_core_client::status::Status> values;
        bool ready = false;
    };

    // Stores the entries at the front that are ready.
    void storeReady();

    std::deque<std::shared_ptr<Entry>> queue_;
    // Destroyed after the worker, so that no read document is posted to a guard that is gone.
    std::unique_ptr<QObject> guard_;
    std::unique_ptr<WorkerThread> worker_;
};
