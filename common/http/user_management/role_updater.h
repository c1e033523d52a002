// Keeps the roles of the user-management service in step with the recording servers: when an
// administrator changes a server's address or deletes a server, every role that lists the server is
// updated on the user server logged in to ("/usermanagement/v1/roles" there). Both operations return at
// once; the work runs on a worker thread of its own with its own HTTP client and its own copies of the
// login, and its outcome goes to the log only.
//
//   RoleUpdater::update(server->uniqueId, newAddress);   // the entry is deleted and added again
//   RoleUpdater::remove(server->uniqueId);               // the entry is deleted
//   ...
//   RoleUpdater::shutdown();                             // at program end, before logging stops
//
// Every request's status is checked (any 2xx): a role whose entry could not be deleted gets no new one, and
// an entry that was deleted but could not be added again is put back as it was. The password stays
// enciphered with the local key set in the worker and is deciphered for each request only. The workers are
// joinable and owned by one process-wide set: shutdown stops them between requests and waits for them
// (each request ends within its 3000 ms time-out), so that none outlives the program's logging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::user_management_client {

// For tests outside a network namespace: a port other than the HTTPS port, and a call on the worker's
// thread when it ends.
struct RoleUpdateOptions {
    uint16_t port = 0;
    std::function<void()> finished;
};

class RoleUpdater {
public:
    using Options = RoleUpdateOptions;

    // Re-registers the server under the new name in every role that lists it.
    static void update(const std::string& serverId, const std::string& serverName, Options options = Options());
    // Takes the server out of every role that lists it.
    static void remove(const std::string& serverId, Options options = Options());
    // Stops every running worker before its next request and waits until all have ended. Calls made while
    // it waits start nothing (logged); afterwards workers start again.
    static void shutdown();
    // Workers not yet ended.
    static int runningWorkers();

    // The entry an update adds: {"id", "name"} indented by two spaces, invalid UTF-8 replaced.
    static std::string entryText(const std::string& serverId, const std::string& serverName);
};

}  // namespace vms_common::user_management_client
