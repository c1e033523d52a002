// The REST collection model service against the collection stand-ins (aiohttp REST and python3-websockets
// notifications, both over TLS with a throw-away authority): full loads in their order on the UI thread,
// notifications, errors; then the filter and sort proxy and the view bindings.
#include "client/views/rest/rest_model_service.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "client/widgets/base/function_event.h"
#include "common/http/websocket/websocket_client.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace um = vms_common::user_management_client;
using RoleItemService = VexorModelService<um::VexorRoleItem>;
using ForeignUserService = VexorModelService<um::ForeignUser>;

// Qt hands a posted event to the UI thread under a lock inside libQt5Core that the thread sanitizer does
// not see; the test's posters post under this lock, and the receiver takes it before it reads an event,
// so the hand-over is seen.
std::mutex msHandOver;

// The UI object that runs the functions the service posts.
class MsReceiver : public QObject {
protected:
    // Events that FunctionEvent::dispatch does not take, shown by its false result, go on to the
    // base class instead of being dropped.
    void customEvent(QEvent* event) override
    {
        {
            // The block around this lock ends before dispatch on purpose. A dispatched function
            // may itself post through MsOwner::post or MsRecordingService::post, which lock
            // msHandOver again; std::mutex is not recursive, so holding it here would hang the UI
            // thread.
            std::lock_guard<std::mutex> seen(msHandOver);
        }
        if (!FunctionEvent::dispatch(event)) {
            QObject::customEvent(event);
        }
    }
};

// What the UI thread saw, shared by the recording services and the connection owner.
struct MsNotes {
    // Has no lock, so it may be read and cleared only on the UI thread. Tests clear it between
    // steps so that a wait cannot be met by a line from an earlier step.
    std::vector<std::string> lines;
    int offThread = 0;  // calls that came on another thread than the UI thread

    // A call from a wrong thread is counted but still recorded, so the test goes on and fails
    // later, where it expects offThread to be 0.
    void note(const std::string& line)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++offThread;
        }
        lines.push_back(line);
    }
    // Counts whole-line matches: "devicegroup: restoreViewState" does not count "devicegroup:
    // restoreViewState a", which lets tests tell a restore with a hint from one without.
    long countOf(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
    // Returns the matching lines in order with the prefix cut off: for "devicegroup: " the line
    // "devicegroup: clear" gives "clear". An empty prefix returns every line.
    std::vector<std::string> of(const std::string& prefix) const
    {
        std::vector<std::string> result;
        for (const auto& line : lines) {
            // With start position 0, rfind can match only at the beginning, so this is a
            // starts-with test and not a search through the line.
            if (line.rfind(prefix, 0) == 0) {
                result.push_back(line.substr(prefix.size()));
            }
        }
        return result;
    }
};

// A service that notes every step the client drives, then does what the service does.
template <typename T>
class MsRecordingService : public VexorModelService<T> {
public:
    // The notes are held by reference and must outlive the service. The item name becomes the line
    // prefix, which keeps several services apart in one shared MsNotes.
    MsRecordingService(vms_common::rest_collection::Client* client, QObject* receiver, const std::string& item,
                       std::string key, MsNotes& notes)
        : VexorModelService<T>(client, receiver, item, std::move(key)), notes_(notes), prefix_(item + ": ")
    {
        // The base class depends on T, so its members are found only through this->. The same
        // holds for model() and proxy() further down.
        QObject::connect(&this->model(), &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             // Both ends are inclusive rows of the source model, not of the sorted
                             // proxy: three items loaded into an empty model give "rows 0-2", and
                             // one row appended after two gives "rows 2-2".
                             note("rows " + std::to_string(first) + "-" + std::to_string(last));
                         });
        QObject::connect(&this->model(), &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Written as top left and bottom right cell, row before column:
                             // "changed 0,1 0,1" means that only column 1 of row 0 changed.
                             note("changed " + std::to_string(from.row()) + "," + std::to_string(from.column()) + " " +
                                  std::to_string(to.row()) + "," + std::to_string(to.column()));
                         });
    }
    // The note comes before the base call, so the "rows" line that the model's signal writes
    // during the load stands after "onLoad". The expected step lists rely on this.
    void onLoad(const nlohmann::json& reply) override
    {
        note("onLoad");
        VexorModelService<T>::onLoad(reply);
    }
    void clear() override
    {
        note("clear");
        VexorModelService<T>::clear();
    }
    // Only notes the step and does not call the base class, as does restoreViewState() below.
    void saveViewState() override { note("saveViewState"); }
    // Queues the function while holding msHandOver, the lock customEvent() takes before reading
    // the event. Writes no note, because it may run on a worker thread and MsNotes has no lock.
    void post(std::function<void()> function) override
    {
        std::lock_guard<std::mutex> handOver(msHandOver);
        VexorModelService<T>::post(std::move(function));
    }
    void onLoaded() override
    {
        note("onLoaded");
        VexorModelService<T>::onLoaded();
    }
    // The hint, when there is one, is the id of the row concerned: "restoreViewState a" after this
    // client's own update of a, plain "restoreViewState" after someone else's.
    void restoreViewState(const std::optional<std::string>& hint) override
    {
        note(hint ? "restoreViewState " + *hint : "restoreViewState");
    }
    // Status, text and request id in that order, as in "requestFinished 1 load model 'devicegroup'
    // 0". It is the last line of a full load, so tests wait for it.
    void requestFinished(int status, const std::string& text, uint64_t requestId) override
    {
        note("requestFinished " + std::to_string(status) + " " + text + " " + std::to_string(requestId));
        VexorModelService<T>::requestFinished(status, text, requestId);
    }
    // The line holds kind, type, status, status message and body, as in "onError 1 layout 1000
    // JSON Parse error {not json", where "layout" is the type and 1000 the status.
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override
    {
        note("onError " + std::to_string(kind) + " " + error.type + " " + std::to_string(error.status) + " " +
             error.statusMsg + " " + error.body);
        VexorModelService<T>::onError(kind, error, requestId);
    }
    // The names of the proxy's rows, top to bottom.
    std::vector<std::string> shown()
    {
        std::vector<std::string> names;
        // The column is looked up in the source model but the rows are read from the proxy, so the
        // result reflects both the current filter and the current sort order.
        const int column = this->model().columnIndex(key());
        for (int row = 0; row < this->proxy().rowCount(); ++row) {
            names.push_back(this->proxy().index(row, column).data().toString().toStdString());
        }
        return names;
    }

private:
    // Must name the same column as the key that the tests pass to the constructor: "username" for
    // foreign users, "name" for role items.
    static std::string key() { return std::is_same_v<T, um::ForeignUser> ? "username" : "name"; }
    void note(const std::string& line) { notes_.note(prefix_ + line); }

    MsNotes& notes_;
    std::string prefix_;
};

// The connection's owner: the page's side of the collection client.
class MsOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    // Keeps references only, so the receiver and the notes have to be declared before the owner
    // and outlive it.
    MsOwner(QObject& receiver, MsNotes& notes) : receiver_(receiver), notes_(notes) {}
    void post(std::function<void()> function) override
    {
        std::lock_guard<std::mutex> handOver(msHandOver);
        postFunction(&receiver_, std::move(function));
    }
    // Returns a copy made under the lock, so the caller can go on using it on its own thread while
    // setInfo() stores new values.
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return info_;
    }
    void onConnected() override { notes_.note("owner connected"); }
    void onDisconnected(bool lost) override { notes_.note(lost ? "owner lost" : "owner disconnected"); }
    // Connection errors leave no trace in the notes; a test whose connection fails shows it by
    // running into its wait limit.
    void onError(int, int, const std::string&) override {}
    void setInfo(const vms_common::rest_collection::ConnectionInfo& info)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        info_ = info;
    }

private:
    QObject& receiver_;
    MsNotes& notes_;  // UI thread only
    std::mutex mutex_;
    vms_common::rest_collection::ConnectionInfo info_;  // Guarded by mutex_
};

// The server's side of the notification channel: a websocket client of our own on the relay path.
class MsNotificationSender : public vms_common::websocket::IClientHandler {
public:
    MsNotificationSender() : client_(*this) {}
    // Closes the connection while the whole object still exists, since the client calls back into
    // this handler.
    ~MsNotificationSender() override { client_.close(); }
    // Blocks until connectionStateChanged() reports Connected, or returns false after 20 seconds.
    // The predicate also covers a connection that is up before the wait begins, when the
    // notification itself would be missed.
    bool open(const std::string& url)
    {
        client_.open(url, "", "", "", 10s);
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return connected_; });
    }
    void send(const std::string& method, const std::string& origin, const std::string& type, const std::string& id)
    {
        client_.sendTextMessage(nlohmann::json{
            {"method", method},
            {"originId", origin},
            {"resource", {{"id", id}, {"type", type}, {"href", "/usermanagement/v1/" + type + "s/" + id}}}}
                                    .dump());
    }
    void connectionStateChanged(const vms_common::websocket::ConnectionState& state) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Any state other than Connected sets this back to false, so it follows the current state
        // and does not just remember that a connection once existed.
        connected_ = state == vms_common::websocket::ConnectionState::Connected;
        changed_.notify_all();
    }
    void receiveTextMessage(const std::string&) override {}
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const vms_common::websocket::Error&) override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;  // Guarded by mutex_
    // Declared last, so it is built after the mutex, condition variable and flag that its
    // callbacks use, and destroyed before them.
    vms_common::websocket::Client client_;
};

// The count is passed apart from the rows so that a test can make the two disagree. Rows keep the
// order given, which lets tests start from an unsorted model.
std::string msCollection(const std::string& item, const std::vector<std::pair<std::string, std::string>>& rows,
                         int count)
{
    // An explicit array makes an empty row list come out as [] and not as null.
    nlohmann::json items = nlohmann::json::array();
    for (const auto& [id, name] : rows) {
        // The same text goes under "name" and "username", so one helper serves both role items and
        // foreign users.
        items.push_back({{"id", id}, {"name", name}, {"username", name}});
    }
    return nlohmann::json{{"href", "/usermanagement/v1/" + item + "s"}, {"count", count}, {"items", items}}.dump();
}

// The collection stand-ins over TLS, trusted through SSL_CERT_FILE, and a client connected to them.
class ModelService_peer : public ::testing::Test, public views_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        // Held by pointer because the file path is known only once the certificates are made; the
        // member keeps the setting in force for the whole test.
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options restOptions;
        restOptions.certificate = certificates.file("server.pem");
        restOptions.key = certificates.file("server.key");
        rest = std::make_unique<vexor::test::HttpStandin>(restOptions);
        ASSERT_TRUE(rest->ok());
        vexor::test::WsStandin::Options wsOptions;
        wsOptions.certificate = certificates.file("server.pem");
        wsOptions.key = certificates.file("server.key");
        notifications = std::make_unique<vexor::test::WsStandin>(wsOptions);
        ASSERT_TRUE(notifications->ok());
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = rest->port();
        info.rest.token = "t0ken";
        info.websocket.scheme = "wss";
        info.websocket.host = "127.0.0.1";
        info.websocket.port = notifications->port();
        owner.setInfo(info);
        client = std::make_unique<vms_common::rest_collection::Client>(owner);
    }
    void TearDown() override
    {
        // googletest runs TearDown() even when SetUp() stopped at a failed assertion, so the
        // client may not have been built.
        if (client) {
            // The client is stopped and destroyed first, before the queue is emptied, so that it
            // cannot post further functions to the receiver afterwards.
            client->disconnect();
            client.reset();
        }
        // Functions still queued for the receiver hold services only weakly; drop them unrun.
        QCoreApplication::removePostedEvents(&receiver);
    }
    // Waits with the Qt event loop running. The services' steps arrive as posted events for this
    // same thread, so a plain blocking wait would keep them from ever running. Returns false when
    // the time is up.
    bool waitFor(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
    // Counts all lines since the last clear of the notes, so an older equal line satisfies the
    // wait at once. With times above 1 it waits for that many equal lines.
    bool waitForLine(const std::string& line, long times = 1)
    {
        return waitFor([&] { return notes.countOf(line) >= times; });
    }

    // Members are destroyed in reverse order: the client goes first, then the owner it refers to,
    // then the notes and the receiver that the owner refers to, and the certificate directory
    // last.
    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> rest;
    std::unique_ptr<vexor::test::WsStandin> notifications;
    MsReceiver receiver;
    MsNotes notes;
    MsOwner owner{receiver, notes};
    std::unique_ptr<vms_common::rest_collection::Client> client;
};

// Eight items, each of which plus an "s" is the last part of its collection path. Together with
// "foreignuser" they make the nine loads that the first test waits for, so a new entry changes
// that number and the list of expected paths.
const char* const kMsRoleItems[] = {"devicegroup", "multilayout", "fixedlayout", "viewermacro",
                                    "server",      "layout",      "monitor",     "function"};

TEST_F(ModelService_peer, EveryCollectionLoadsInItsStepsOnTheUiThread)
{
    const std::vector<std::pair<std::string, std::string>> rows = {{"b", "Beta 10"}, {"a", "beta 2"}, {"c", "Alpha"}};
    for (const char* item : kMsRoleItems) {
        // The reply claims a count of 5 but carries three items; the row count checked below must
        // be 3.
        ASSERT_TRUE(rest->script("/usermanagement/v1/" + std::string(item) + "s", 200, msCollection(item, rows, 5)));
    }
    ASSERT_TRUE(rest->script("/usermanagement/v1/foreignusers", 200, msCollection("foreignuser", rows, 3)));
    std::vector<std::shared_ptr<MsRecordingService<um::VexorRoleItem>>> services;
    for (const char* item : kMsRoleItems) {
        services.push_back(
            std::make_shared<MsRecordingService<um::VexorRoleItem>>(client.get(), &receiver, item, "name", notes));
    }
    auto foreign = std::make_shared<MsRecordingService<um::ForeignUser>>(client.get(), &receiver, "foreignuser",
                                                                         "username", notes);
    // The load prints its "load model" line to standard output, which is checked further down.
    testing::internal::CaptureStdout();
    for (auto& service : services) {
        service->subscribe();
    }
    foreign->subscribe();
    client->connect("/relay");
    // Finished when nine load lines are there, one for each of the eight role items and one for
    // the foreign users. The loads may end in any order, so the lines are counted and not compared
    // in sequence.
    const bool loaded = waitFor([&] {
        return notes.of("").size() > 0 &&
               std::count_if(notes.lines.begin(), notes.lines.end(), [](const std::string& line) {
                   return line.find("requestFinished 1 load model") != std::string::npos;
               }) == 9;
    });
    // Capture ends before the assertion, because a failed ASSERT_TRUE leaves the test at once and
    // googletest allows only one capture of standard output at a time.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << ::testing::PrintToString(notes.lines);
    EXPECT_EQ(notes.offThread, 0);

    // The exact sequence is the contract: the view state is saved before the rows are cleared and
    // restored only after the new rows are in and onLoaded() has run. A full load gives no hint.
    EXPECT_EQ(notes.of("devicegroup: "),
              (std::vector<std::string>{"saveViewState", "clear", "onLoad", "rows 0-2", "onLoaded", "restoreViewState",
                                        "requestFinished 1 load model 'devicegroup' 0"}));
    EXPECT_NE(out.find("load model 'devicegroup'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("load model 'foreignuser'\n"), std::string::npos) << out;
    for (auto& service : services) {
        EXPECT_EQ(service->model().rowCount(), 3) << service->name() << ": the items, not count";
        // Shows sorting that ignores case and compares numbers by value. Plain byte order would
        // put "Beta 10" before "beta 2".
        EXPECT_EQ(service->shown(), (std::vector<std::string>{"Alpha", "beta 2", "Beta 10"})) << service->name();
    }
    EXPECT_EQ(foreign->shown(), (std::vector<std::string>{"Alpha", "beta 2", "Beta 10"}));
    std::vector<std::string> paths;
    for (const auto& request : rest->requests()) {
        paths.push_back(request.path);
        EXPECT_EQ(request.header("authorization"), "Bearer t0ken");
    }
    // The nine requests can reach the server in any order, so they are sorted first. Comparing the
    // full list also proves that each path was asked for exactly once.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/usermanagement/v1/devicegroups", "/usermanagement/v1/fixedlayouts",
                                               "/usermanagement/v1/foreignusers", "/usermanagement/v1/functions",
                                               "/usermanagement/v1/layouts", "/usermanagement/v1/monitors",
                                               "/usermanagement/v1/multilayouts", "/usermanagement/v1/servers",
                                               "/usermanagement/v1/viewermacros"}));
}

TEST_F(ModelService_peer, NotificationsKeepTheRowsInStep)
{
    ASSERT_TRUE(rest->script("/usermanagement/v1/devicegroups", 200,
                             msCollection("devicegroup", {{"a", "one"}, {"b", "two"}}, 2)));
    // The single-item replies are what the client fetches after a notification. This one says
    // "zero" where the collection says "one", so the later update of a has something to change.
    ASSERT_TRUE(rest->script("/usermanagement/v1/devicegroups/a", 200, R"({"id":"a","name":"zero"})"));
    ASSERT_TRUE(rest->script("/usermanagement/v1/devicegroups/b", 200, R"({"id":"b","name":"two"})"));
    ASSERT_TRUE(rest->script("/usermanagement/v1/devicegroups/c", 200, R"({"id":"c","name":"three"})"));
    auto groups =
        std::make_shared<MsRecordingService<um::VexorRoleItem>>(client.get(), &receiver, "devicegroup", "name", notes);
    groups->subscribe();
    testing::internal::CaptureStdout();
    client->connect("/relay");
    const bool loaded = waitForLine("devicegroup: requestFinished 1 load model 'devicegroup' 0");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(groups->shown(), (std::vector<std::string>{"one", "two"}));
    // The id under which the client sends its requests, taken from its first one. Sending it back
    // as a notification's origin makes the change count as the client's own.
    const std::string own = rest->requests().at(0).header("vexor-originid");
    ASSERT_EQ(own.size(), 32u);

    MsNotificationSender server;
    ASSERT_TRUE(server.open(notifications->url("/relay")));
    // The first load has already written a "restoreViewState" line, so without this the wait below
    // would succeed before the notification arrived.
    notes.lines.clear();
    server.send("create", "someone", "devicegroup", "c");
    ASSERT_TRUE(waitForLine("devicegroup: restoreViewState")) << ::testing::PrintToString(notes.lines);
    // A single create adds to the rows without "clear" or "onLoad". The row goes in at the end of
    // the source model, as "rows 2-2", and the proxy sorts it between "one" and "two".
    EXPECT_EQ(notes.of("devicegroup: "),
              (std::vector<std::string>{"saveViewState", "rows 2-2", "onLoaded", "restoreViewState"}));
    EXPECT_EQ(groups->shown(), (std::vector<std::string>{"one", "three", "two"}));

    // An update of the name alone: one cell changes, and the rows sort again.
    notes.lines.clear();
    // The origin is the client's own id, so the restore step carries the hint "a". Row 0 turns
    // from "one" to "zero" and moves to the end of the sorted list.
    server.send("update", own, "devicegroup", "a");
    ASSERT_TRUE(waitForLine("devicegroup: restoreViewState a")) << ::testing::PrintToString(notes.lines);
    EXPECT_EQ(notes.of("devicegroup: "),
              (std::vector<std::string>{"saveViewState", "changed 0,1 0,1", "onLoaded", "restoreViewState a"}));
    EXPECT_EQ(groups->shown(), (std::vector<std::string>{"three", "two", "zero"}));

    // Values as they are: nothing changes, the rows still sort.
    notes.lines.clear();
    server.send("update", "someone", "devicegroup", "b");
    ASSERT_TRUE(waitForLine("devicegroup: restoreViewState"));
    EXPECT_EQ(notes.of("devicegroup: "), (std::vector<std::string>{"saveViewState", "onLoaded", "restoreViewState"}));

    // A create for an id already present is an update, never a second row.
    notes.lines.clear();
    server.send("create", "someone", "devicegroup", "c");
    ASSERT_TRUE(waitForLine("devicegroup: restoreViewState"));
    EXPECT_EQ(groups->model().rowCount(), 3);

    notes.lines.clear();
    // An unknown id removes no row but still ends in a restore step, so the wait below asks for
    // two such lines to be sure that both deletes were handled.
    server.send("delete", "someone", "devicegroup", "nobody");
    server.send("delete", "someone", "devicegroup", "b");
    ASSERT_TRUE(waitForLine("devicegroup: restoreViewState", 2));
    EXPECT_EQ(groups->shown(), (std::vector<std::string>{"three", "zero"}));
    // The extra values have to shrink with the rows: two rows are left, so two entries.
    EXPECT_EQ(groups->model().extraValues().size(), 2u);
    EXPECT_EQ(notes.offThread, 0);

    // A reload drops what the server no longer has.
    ASSERT_TRUE(rest->script("/usermanagement/v1/devicegroups", 200, msCollection("devicegroup", {{"a", "zero"}}, 1)));
    testing::internal::CaptureStdout();
    // Subscribing again on the open connection starts a second full load. The line waited for
    // equals that of the first load, which the clears above have removed.
    groups->unsubscribe();
    groups->subscribe();
    const bool reloaded = waitForLine("devicegroup: requestFinished 1 load model 'devicegroup' 0");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(groups->shown(), (std::vector<std::string>{"zero"}));
}

// Foreign users are found by their "id" like role items: an update and a removal reach the row of that
// id, never a row with an empty one, and a create made by this client hints at its id.
TEST_F(ModelService_peer, ForeignUserNotificationsFindTheRowOfTheirId)
{
    // The row with the empty id is there to catch a lookup that fails to read the id and lands on
    // an empty one.
    ASSERT_TRUE(rest->script("/usermanagement/v1/foreignusers", 200,
                             msCollection("foreignuser", {{"", "nobody"}, {"f1", "anna"}, {"f2", "bob"}}, 3)));
    ASSERT_TRUE(rest->script("/usermanagement/v1/foreignusers/f1", 200,
                             R"({"id":"f1","username":"anna.b","name":"Anna B","email":"a@idp.example"})"));
    ASSERT_TRUE(rest->script("/usermanagement/v1/foreignusers/f3", 200, R"({"id":"f3","username":"carl"})"));
    auto users = std::make_shared<MsRecordingService<um::ForeignUser>>(client.get(), &receiver, "foreignuser",
                                                                       "username", notes);
    users->subscribe();
    testing::internal::CaptureStdout();
    client->connect("/relay");
    const bool loaded = waitForLine("foreignuser: requestFinished 1 load model 'foreignuser' 0");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    const std::string own = rest->requests().at(0).header("vexor-originid");
    MsNotificationSender server;
    ASSERT_TRUE(server.open(notifications->url("/relay")));

    notes.lines.clear();
    // Sent under the client's own origin id, so the restore step names the new row f3.
    server.send("create", own, "foreignuser", "f3");
    ASSERT_TRUE(waitForLine("foreignuser: restoreViewState f3")) << ::testing::PrintToString(notes.lines);
    EXPECT_EQ(users->shown(), (std::vector<std::string>{"anna", "bob", "carl", "nobody"}));

    notes.lines.clear();
    server.send("update", "someone", "foreignuser", "f1");
    ASSERT_TRUE(waitForLine("foreignuser: restoreViewState")) << ::testing::PrintToString(notes.lines);
    // Looked up by id, since the position in the source model differs from the position shown by
    // the proxy.
    const int f1 = users->model().rowOfId("f1");
    ASSERT_GE(f1, 0);
    EXPECT_EQ(users->model().collection().items[static_cast<size_t>(f1)].email, "a@idp.example");
    EXPECT_EQ(users->model().collection().items[static_cast<size_t>(users->model().rowOfId(""))].username, "nobody");
    // Each changed cell is signalled by itself: "anna" becomes "anna.b" as username and "Anna B"
    // as name, and the email goes from empty to a value.
    EXPECT_EQ(notes.of("foreignuser: changed ").size(), 3u) << "username, name and email";

    notes.lines.clear();
    server.send("delete", "someone", "foreignuser", "f2");
    ASSERT_TRUE(waitForLine("foreignuser: restoreViewState"));
    EXPECT_EQ(users->shown(), (std::vector<std::string>{"anna.b", "carl", "nobody"}));
    EXPECT_EQ(notes.offThread, 0);
}

TEST_F(ModelService_peer, BodyThatIsNoJsonIsLoggedAndTheRowsStay)
{
    ASSERT_TRUE(
        rest->script("/usermanagement/v1/layouts", 200, msCollection("layout", {{"a", "one"}, {"b", "two"}}, 2)));
    auto layouts =
        std::make_shared<MsRecordingService<um::VexorRoleItem>>(client.get(), &receiver, "layout", "name", notes);
    layouts->subscribe();
    testing::internal::CaptureStdout();
    client->connect("/relay");
    const bool loaded = waitForLine("layout: requestFinished 1 load model 'layout' 0");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);

    // Starts after the good load, so it holds only what the failing reload logs.
    vexor::test::ScopedLogCapture log;
    ASSERT_TRUE(rest->script("/usermanagement/v1/layouts", 200, "{not json"));
    layouts->unsubscribe();
    layouts->subscribe();
    // The broken body arrives with HTTP status 200, yet it is reported as an error with status
    // 1000 and with the raw text as its body.
    ASSERT_TRUE(waitForLine("layout: onError 1 layout 1000 JSON Parse error {not json"))
        << ::testing::PrintToString(notes.lines);
    EXPECT_TRUE(log->contains("error", "cmd: layout, status: JSON Parse error, msg: , data: {not json"));
    // The old rows survive, so the model must not be cleared until the reply has been parsed.
    EXPECT_EQ(layouts->shown(), (std::vector<std::string>{"one", "two"}));
}

// Notifications arrive on the collection client's threads while the UI thread keeps filtering and
// sorting the rows (the thread sanitizer's case): every created row arrives once, in order by name.
TEST_F(ModelService_peer, NotificationsWhileTheUiSortsAndFilters)
{
    // With "server 0" from the first load this makes 13 rows, numbered so that in natural order
    // the row index equals the number in the name.
    constexpr int kCreated = 12;
    ASSERT_TRUE(rest->script("/usermanagement/v1/servers", 200, msCollection("server", {{"s-first", "server 0"}}, 1)));
    for (int i = 1; i <= kCreated; ++i) {
        ASSERT_TRUE(rest->script(
            "/usermanagement/v1/servers/s" + std::to_string(i), 200,
            nlohmann::json{{"id", "s" + std::to_string(i)}, {"name", "server " + std::to_string(i)}}.dump()));
    }
    auto servers =
        std::make_shared<MsRecordingService<um::VexorRoleItem>>(client.get(), &receiver, "server", "name", notes);
    QLineEdit filter;
    servers->setViews(nullptr, &filter, nullptr);
    servers->subscribe();
    testing::internal::CaptureStdout();
    client->connect("/relay");
    const bool loaded = waitFor([&] { return servers->model().rowCount() == 1; });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    MsNotificationSender server;
    ASSERT_TRUE(server.open(notifications->url("/relay")));
    // Sends from a second thread so that notifications come in while this thread is busy in the
    // wait below.
    std::thread sender([&] {
        for (int i = 1; i <= kCreated; ++i) {
            server.send("create", "someone", "server", "s" + std::to_string(i));
        }
    });
    int turn = 0;
    // The predicate runs on every round of the wait and changes the view each time: turn 2 filters
    // on "SERVER 1", turn 3 clears the filter and sorts descending, turn 6 does both. It counts
    // source rows, which the filter cannot hide.
    const bool all = waitFor([&] {
        filter.setText(++turn % 2 == 0 ? QStringLiteral("SERVER 1") : QString());
        servers->proxy().sort(1, turn % 3 == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
        return servers->model().rowCount() == kCreated + 1;
    });
    // Joined before the assertion: a failed ASSERT_TRUE would otherwise destroy a running
    // std::thread, which ends the whole program.
    sender.join();
    ASSERT_TRUE(all) << servers->model().rowCount();
    filter.clear();
    // Called by hand to bring back the ascending order, since the last turn may have left the rows
    // descending.
    servers->onLoaded();
    ASSERT_EQ(servers->proxy().rowCount(), kCreated + 1);
    for (int row = 0; row <= kCreated; ++row) {
        EXPECT_EQ(servers->proxy().index(row, 1).data().toString(), QString("server %1").arg(row));
    }
}

// ---- Without a server

TEST(ModelService, NamePathAndOwnership)
{
    // The application object must exist first, because MsNotes::note() asks it for the UI thread;
    // the tests with widgets need it as well.
    views_test::app();
    MsReceiver receiver;
    MsNotes notes;
    MsOwner owner(receiver, notes);
    vms_common::rest_collection::Client client(owner);
    for (const char* item : kMsRoleItems) {
        RoleItemService service(&client, &receiver, item, "name");
        EXPECT_EQ(service.name(), item);
        EXPECT_EQ(service.path(), "/usermanagement/v1/" + std::string(item) + "s");
        EXPECT_EQ(service.model().name(), item);
        EXPECT_EQ(service.model().mimeType(), "application/json");
        EXPECT_EQ(service.proxy().sourceModel(), &service.model());
        EXPECT_EQ(service.proxy().filterKeyColumn(), 1);
    }
    // Lives on the stack, so no shared_ptr owns it and both calls throw std::bad_weak_ptr.
    // Services have to be created with std::make_shared before they subscribe.
    RoleItemService unshared(&client, &receiver, "function", "name");
    EXPECT_THROW(unshared.subscribe(), std::bad_weak_ptr);
    EXPECT_THROW(unshared.unsubscribe(), std::bad_weak_ptr);
    ForeignUserService users(&client, &receiver, "foreignuser", "username");
    EXPECT_EQ(users.path(), "/usermanagement/v1/foreignusers");
    EXPECT_EQ(users.proxy().filterKeyColumn(), 1);
}

TEST(ModelService, PostRunsOnTheReceiversThread)
{
    views_test::app();
    MsReceiver receiver;
    MsNotes notes;
    MsOwner owner(receiver, notes);
    vms_common::rest_collection::Client client(owner);
    // The service gets its own notes, so the test's notes hold nothing but the "ran" line.
    MsNotes serviceNotes;
    auto service =
        std::make_shared<MsRecordingService<um::VexorRoleItem>>(&client, &receiver, "server", "name", serviceNotes);
    std::thread worker([&] {
        service->post([&] {
            notes.note("ran");
            service->onLoad(nlohmann::json::parse(R"({"count":1,"items":[{"id":"s","name":"srv"}]})"));
        });
    });
    // The worker has ended before the event loop runs. The posted function is therefore still
    // queued and runs on this thread during the wait, while everything it captured by reference is
    // alive.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.countOf("ran") == 1; }, 10000));
    EXPECT_EQ(notes.offThread, 0);
    EXPECT_EQ(service->model().rowCount(), 1);
}

TEST(ModelService, ViewsShowTheKeyColumnAndTheEditFiltersColumnOne)
{
    views_test::app();
    MsReceiver receiver;
    MsNotes notes;
    MsOwner owner(receiver, notes);
    vms_common::rest_collection::Client client(owner);
    auto service = std::make_shared<RoleItemService>(&client, &receiver, "monitor", "name");
    // The reply has no "count" at all; the rows come from "items" alone. onLoaded() then sorts
    // them.
    service->onLoad(nlohmann::json::parse(
        R"({"items":[{"id":"1","name":"Monitor 10"},{"id":"2","name":"monitor 2"},{"id":"3","name":"Wall"}]})"));
    service->onLoaded();

    QLineEdit edit;
    service->setViews(nullptr, &edit, nullptr);
    EXPECT_EQ(service->proxy().filterColumns, (std::vector<uint32_t>{1}));
    // Matches "monitor 2" and "Monitor 10" regardless of case and hides "Wall"; the two stay in
    // natural order, 2 before 10.
    edit.setText("MONITOR");
    EXPECT_EQ(service->proxy().rowCount(), 2);
    EXPECT_EQ(service->proxy().index(0, 1).data().toString(), "monitor 2");
    EXPECT_EQ(service->proxy().index(1, 1).data().toString(), "Monitor 10");
    edit.clear();
    EXPECT_EQ(service->proxy().rowCount(), 3);

    QListView list;
    QComboBox combo;
    service->setViews(&list, nullptr, &combo);
    EXPECT_EQ(list.model(), &service->proxy());
    EXPECT_EQ(list.modelColumn(), 1);
    EXPECT_EQ(combo.model(), &service->proxy());
    EXPECT_EQ(combo.modelColumn(), 1);
    // Item 0 of the combo box is the first row of the sorted proxy, not the first one loaded,
    // which was "Monitor 10".
    EXPECT_EQ(combo.itemText(0), "monitor 2");
    // Two entries because each of the two setViews() calls added column 1, the second one without
    // an edit.
    EXPECT_EQ(service->proxy().filterColumns, (std::vector<uint32_t>{1, 1}));
}

// ---- The filter and sort proxy

TEST(UserProxyModel, FiltersOnTheChosenColumnsWithoutRegardToCase)
{
    views_test::app();
    QStandardItemModel source;
    for (const auto& [user, id] :
         std::vector<std::pair<QString, QString>>{{"jörg", "u-17"}, {"anna", "u-2"}, {"Ärger", "u-30"}}) {
        source.appendRow({new QStandardItem(user), new QStandardItem(id)});
    }
    UserProxyModel proxy;
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 3) << "no text: every row, even without columns";
    proxy.setFilterText("ANNA");
    EXPECT_EQ(proxy.rowCount(), 0) << "a text and no column hides every row";
    // Assigning this vector cannot tell the proxy to filter again, so the same text is set once
    // more afterwards.
    proxy.filterColumns = {0, 1};
    proxy.setFilterText("ANNA");
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "anna");
    proxy.setFilterText("JÖRG");
    ASSERT_EQ(proxy.rowCount(), 1) << "letters beyond ASCII fold too";
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "jörg");
    proxy.setFilterText("ärg");
    EXPECT_EQ(proxy.rowCount(), 1);
    // The text may stand anywhere in a chosen column. Only "u-30" contains "u-3", and no user name
    // does, so the match comes from column 1.
    proxy.setFilterText("u-3");
    ASSERT_EQ(proxy.rowCount(), 1) << "found by its id alone";
    EXPECT_EQ(proxy.index(0, 1).data().toString(), "u-30");
    source.appendRow({new QStandardItem("later"), new QStandardItem("u-33")});
    EXPECT_EQ(proxy.rowCount(), 2) << "rows added later meet the same text";
    EXPECT_EQ(proxy.filterText(), "u-3");
}

TEST(UserProxyModel, SortsInNaturalOrder)
{
    views_test::app();
    QStandardItemModel source;
    for (const char* text : {"name10", "Banana", "name2", "", "apple"}) {
        source.appendRow(new QStandardItem(QString::fromUtf8(text)));
    }
    UserProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.sort(0, Qt::AscendingOrder);
    std::vector<std::string> order;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        order.push_back(proxy.index(row, 0).data().toString().toStdString());
    }
    // The empty text sorts first, "apple" comes before "Banana" because case is ignored, and
    // "name2" comes before "name10" because 2 is less than 10.
    EXPECT_EQ(order, (std::vector<std::string>{"", "apple", "Banana", "name2", "name10"}));
}

}  // namespace
