// The data service of the edge request collection ("edge-requests") with the two commands the service
// offers on one request: sync and abort. Both are started on the UI thread, sent on the repository's
// worker thread, and their outcome comes back to the UI thread, where it is logged and handed to the
// caller's callback.
//
//   EdgeRequestService service;
//   service.sync(proxyIndex, [](int status, const std::string& message) { ... });   // POST <url>/<id>/sync
//   service.reloadAsync({}, {"device"}, done);                                       // inherited
//
// Without a repository for the collection (before a login, in player mode) a command does nothing. Every
// command keeps its own copies, so any number may be outstanding. UI thread only.
#pragma once

#include "client/views/rest/rest_data_service.h"

#include <functional>
#include <string>

class QModelIndex;

class EdgeRequestService : public DataService {
public:
    using CommandCallback = std::function<void(int status, const std::string& message)>;

    EdgeRequestService();

    // POST <collection URL>/<id>/sync with an empty resource as the body; the index may be of any model
    // that answers the collection URL and record id roles (a proxy's).
    void sync(const QModelIndex& index, const CommandCallback& callback) const;
    // POST <collection URL>/<id>/abort.
    void abort(const QModelIndex& index, const CommandCallback& callback) const;

private:
    void command(const QModelIndex& index, const char* word, const CommandCallback& callback) const;
};
