// The setup screens' handle on one REST collection of the client's unit of work ("edgeservers",
// "edgedevices", "edge-requests", "onvifaudio"). It holds only the collection's name; each operation looks
// the repository up by that name, sends one request through it, writes one log entry naming the operator
// ("<verb> <collection>" with "currentUser", "href", and "id" or "error message") and reports the outcome
// to the callback as the error record's status and message (0 and "" after a success; kNoErrorRecord and ""
// after a failure whose reply held no error record, such as no answer at all).
//
//   DataService service("edgeservers");
//   service.reload({{"host", "a"}}, {}, [](int status, const std::string& message) { ... });
//   service.update(view->currentIndex(), ignore);    // PATCH <collection URL>/<id>
//
// Without a repository under the name (before the first login, in player mode) every operation does
// nothing: no request, no log entry, no callback. UI thread only; the synchronous operations block it for
// their request. reloadAsync and removeAsync send on the repository's worker thread and deliver on the UI
// thread through the posted-function hand-over (code 112): the outcome keeps the collection's name, not the
// service, and is dropped (logged) when a later login replaced the repository meanwhile.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

class QAbstractItemModel;
class QModelIndex;

class DataService {
public:
    // The error record's status and message.
    using Callback = std::function<void(int status, const std::string& message)>;
    // The status reported for a failure without an error record in its reply.
    static constexpr int kNoErrorRecord = -1;
    // Filter field to the text it must contain; sent in ascending field order.
    using Query = std::map<std::string, std::string>;

    explicit DataService(std::string name);

    std::string name() const { return name_; }
    // The repository's table model: null for a name other than the four collections, without a repository,
    // or when the repository holds a model of another kind. Owned by the unit of work.
    QAbstractItemModel* model() const;
    // A new table model of the collection that no repository fills, with its name and URL; null for any
    // other name. The caller owns it.
    QAbstractItemModel* createModel() const;
    // The collection's URL; empty without a repository.
    std::string url() const;
    void setUrl(const std::string& url) const;
    // Empties the table model (one reset).
    void clear() const;
    // True when no record has the text in that member; true without a repository.
    bool isUnique(const std::string& value, const std::string& member, bool caseSensitive) const;

    // GET of the collection (paging 0..10000, the filters in contains mode, the expansions); the model is
    // emptied and refilled.
    void reload(const Query& query, const std::vector<std::string>& expansions, const Callback& callback) const;
    void reloadAsync(const Query& query, const std::vector<std::string>& expansions, const Callback& callback) const;
    // POST of the record of an index of a table model of this collection (its row 0 for an add form).
    void add(const QModelIndex& index, const Callback& callback) const;
    // PATCH of the index's record at <collection URL>/<its id>.
    void update(const QModelIndex& index, const Callback& callback) const;
    // DELETE of <collection URL>/<the index's id>. The table model changes only through the server's
    // notification or the next reload.
    void remove(const QModelIndex& index, const Callback& callback) const;
    void removeAsync(const QModelIndex& index, const Callback& callback) const;
    // POST of the stream's bytes to the collection URL followed by the suffix ("/abortbulk"); logged with
    // the verb "load".
    void post(std::istream& body, const std::string& suffix, const Callback& callback) const;
    // As post, on the repository's worker thread; the outcome comes on the UI thread as removeAsync's.
    void postStream(std::string body, const std::string& suffix, const Callback& callback) const;

private:
    std::string name_;
};
