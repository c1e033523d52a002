/*
 * Carries the plug-in screens' requests to the login host and brings replies and pushed
 * notifications back as records. CommandClient queues each request for a single worker thread,
 * which sends them in order, parses the reply and posts the callback to the UI thread. PluginApi
 * builds the paths and bodies on top of it and turns the XML into records or an error code. Pushed
 * parts come through a separate client, are parsed where they arrive and are then posted to the
 * numbered subscribers. A shared flag, set to false by the destructors, turns work that is still
 * posted into a no-op.
 */
#include "client/plugins/plugin_api.h"

#include <atomic>
#include <utility>
#include <vector>

#include "client/views/plugins/plugin_xml_reader.h"
#include "common/http/client/http_url_builder.h"
#include "common/http/client/notifications_push_client.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/log_entry.h"
#include "common/system/messages/message_poster.h"

namespace kova {

namespace {

using vms_common::http::client::Request;
using vms_common::http::client::Response;

// Passed with every postObject call here; the object posted is each time a shared
// std::function<void()> to be run on the UI thread.
constexpr int kUiObjectCode = 112;
const char* const kInstalledPath = "/kovamanager/installedplugins";

std::string bodyText(const Response& response)
{
    // Built from pointer and length, because the body is not zero-terminated and may contain zero
    // bytes.
    return std::string(reinterpret_cast<const char*>(response.body.data()), response.body.size());
}

// The reads outside the get family keep the connection header the HTTP client chooses.
Request readRequest()
{
    Request request("");
    request.timeoutMs = PluginApi::kTimeoutMs;
    return request;
}

Request getRequest()
{
    Request request = readRequest();
    request.addHeader("Connection", "close");
    return request;
}

void logFailure(const char* command, int code)
{
    Error entry(0);
    entry.cmd(command).add("status", code);
}

}  // namespace

// Decides whether a path may be appended to the login host's address. Control characters, blanks
// and backslashes are refused anywhere, the query included; an empty path is accepted.
bool isPluginPathAccepted(const std::string& path)
{
    if (path.size() > CommandClient::kMaxPathBytes) {
        return false;
    }
    for (const char c : path) {
        // Where char is signed, a byte above 0x7F would be negative and fall under the 0x20 limit;
        // the cast lets such bytes pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\') {
            return false;
        }
    }
    // Only the part before the query is searched for "//" and a colon, since a query may carry
    // both as ordinary values.
    const std::string pathPart = path.substr(0, path.find('?'));
    // A scheme ("x:" before any "/") or an authority ("//") would move the request to another host.
    if (pathPart.find("//") != std::string::npos) {
        return false;
    }
    // A colon is accepted only after a slash. In "/a:b" the slash is at 0 and the colon at 2, so
    // it passes; in "x:/a" the colon at 1 comes before the slash at 2, so it is refused, as is
    // "x:" without any slash.
    const size_t colon = pathPart.find(':');
    return colon == std::string::npos || pathPart.find('/') < colon;
}

// A name of one or two dots would act as a step within the path instead of a name, so its dots are
// written as %2E: ".." with the operation "x" gives "/plugins/%2E%2E/x".
std::string pluginPath(const std::string& pluginName, const std::string& operation)
{
    std::string segment = vms_common::http::client::urlEncode(pluginName);
    if (pluginName == "." || pluginName == "..") {
        segment = pluginName == "." ? "%2E" : "%2E%2E";
    }
    return "/plugins/" + segment + "/" + operation;
}

CommandClient::CommandClient(uint16_t port) : port_(port)
{
}

// Requests still queued are dropped and their callbacks never run. One already being sent is
// completed first, so the join can take as long as that exchange. stopping_ is set under the mutex
// so that the worker cannot miss it between testing its condition and going to sleep.
CommandClient::~CommandClient()
{
    *alive_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Host and login are read now, on the caller's thread, so a queued request keeps the login it was
// made with. The callback never runs inside this call; it comes later through the posted work.
void CommandClient::execute(const std::string& path, const Request& request, Callback callback)
{
    Task task{request, std::move(callback), !isPluginPathAccepted(path)};
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    task.request.url = vms_common::http::client::UrlBuilder()
                           .setScheme("https")
                           .setHost(login.host)
                           .setPort(port_)
                           .setPath(task.refused ? std::string() : path)
                           .str();
    // A refused path still goes through the queue, so that its callback runs like any other, but
    // it is given no login data and is never sent.
    if (task.refused) {
        Error entry(0);
        entry.cmd("CommandClient").add("path", path.substr(0, 200)).message("refused: not a path on the login host");
    } else if (!login.token.empty()) {
        // A token is preferred; the stored password is decrypted only when there is none.
        task.request.token = login.token;
    } else {
        task.request.userName = login.userName;
        task.request.password = crypto::decrypt(login.credential);
    }
    // Wrap the callback so that it runs only while this client lives (both sides on the UI thread).
    task.callback = [alive = alive_, callback = std::move(task.callback)](const Response& response,
                                                                          const pugi::xml_document& document) {
        if (*alive) {
            callback(response, document);
        }
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        // The thread starts with the first request and then serves all later ones, which is what
        // keeps them in order. Capturing this is sound because the destructor joins the thread.
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_one();
}

// stopping_ is tested before the queue, so a stop wins over waiting requests. The exchange runs
// outside the lock; otherwise execute would block the UI thread for as long as a request takes.
void CommandClient::run()
{
    for (;;) {
        Task task{Request(""), nullptr};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        exchange(task);
    }
}

void CommandClient::exchange(Task& task)
{
    auto response = std::make_shared<Response>();
    // A non-zero result means that the exchange itself failed; status 0 then tells the callbacks
    // that there was no HTTP answer.
    if (!task.refused && http_.execute(task.request, *response) != 0) {
        response->status = 0;
    }
    if (!task.refused) {
        if (response->status == 200) {
            Info entry(0);
            entry.cmd(task.request.url).add("status", response->status);
        } else {
            Error entry(0);
            entry.cmd(task.request.url).add("status", response->status);
        }
    }
    auto document = std::make_shared<pugi::xml_document>();
    // Only a 200 body is parsed; with any other status the callback gets an empty document. The
    // parse result is not passed on, so a callback has to look at the document itself.
    if (response->status == 200) {
        parsePluginReply(bodyText(*response), *document);
    }
    // Response and document are held by shared pointers because a std::function must be copyable
    // and a pugi document is not.
    auto work = std::make_shared<std::function<void()>>(
        [callback = std::move(task.callback), response, document] { callback(*response, *document); });
    postObject(kUiObjectCode, work);
}

// Starts nothing yet: the worker thread comes with the first request, the push channel with the
// first subscription.
PluginApi::PluginApi(uint16_t port) : port_(port), core_(port)
{
}

PluginApi::~PluginApi()
{
    *alive_ = false;
    // Handles still held elsewhere find the flag false when they are released and then only free
    // their number.
    notificationSubscribers_.clear();
    connectionSubscribers_.clear();
    // The request core (declared last) goes first; the push channel's thread is joined after it.
}

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;

// A UTC text of the reply as a local day count; 0 for a text that is not a date-time.
double localDayCount(const std::string& utcText)
{
    // 0 stands for "no date" and must stay exactly 0. Converted like a real time, it would be
    // shifted by the zone's offset, at UTC+2 by two hours, and no longer be recognised as missing.
    const kova::TDateTime utc(utcText);
    return utc.value() == 0 ? 0 : utc.utcToLocal().value();
}

// The reverse of localDayCount for the posts; in this format mm is the month and nn the minutes.
std::string utcText(double localDayCount)
{
    return kova::TDateTime(localDayCount).localToUtc().format("yyyy-mm-dd hh:nn:ss");
}

}  // namespace

Calendar readCalendarReply(const pugi::xml_document& document)
{
    Calendar calendar;
    // The nodes are rearranged below, and the document given is const and shared, hence the copy.
    pugi::xml_document copy;
    copy.reset(document);
    if (pugi::xml_node root = copy.child("calendar")) {
        pugi::xml_node events = root.append_child("events");
        // The reply lists its events directly under the calendar, while they are read from a node
        // named "events". Each move takes the first remaining one away from the root, so the loop
        // ends once none is left there and the order is kept.
        while (pugi::xml_node event = root.child("event")) {
            events.append_move(event);
        }
        XmlDeserializer::deserialize(root, calendar);
    }
    // The screens work with local day counts, so they are derived from the three UTC texts once,
    // here. A reply without a calendar node gives an empty calendar.
    for (Event& event : calendar.events) {
        event.startDayCount = localDayCount(event.starttime);
        event.endDayCount = localDayCount(event.endtime);
        event.rule.untilDayCount = localDayCount(event.rule.until);
    }
    return calendar;
}

// Uses no state of PluginApi, so it can run on the push channel's thread. The result is filled
// only when true is returned.
bool readNotificationPart(const char* data, size_t length, reflect::NotificationsResult& result)
{
    if (data == nullptr || length > PluginApi::kMaxPushPartBytes) {
        return false;
    }
    pugi::xml_document document;
    if (!parsePluginReply(std::string(data, length), document)) {
        return false;
    }
    const pugi::xml_node resultNode = document.child("result");
    if (!resultNode) {
        return false;
    }
    XmlDeserializer::deserialize(resultNode, result);
    return true;
}

template <typename T>
int readCheckedReply(const pugi::xml_document& document, T& record)
{
    // The manager can report a failure inside a 200 reply: a result with errorcode 3 is a failure
    // although the HTTP status was fine. A missing errorcode counts as success, a missing result
    // node does not. 0 means that the record was filled.
    const pugi::xml_node result = document.child("result");
    if (!result || result.attribute("errorcode").as_int(0) != 0) {
        return 200;
    }
    XmlDeserializer::deserialize(result, record);
    return 0;
}

// The template's body is in this source file, so each record type that other files use needs its
// own line here in order to link.
template int readCheckedReply<InstalledPluginList>(const pugi::xml_document&, InstalledPluginList&);
template int readCheckedReply<reflect::PluginResult>(const pugi::xml_document&, reflect::PluginResult&);
template int readCheckedReply<reflect::Plugin>(const pugi::xml_document&, reflect::Plugin&);

// Any 200 reply reaches onCalendar, with an empty calendar if it held none. onError is called
// without a test and must be set.
void PluginApi::getCalendar(const std::string& path, CalendarCallback onCalendar, ErrorCallback onError)
{
    core_.execute(path, readRequest(),
                  [onCalendar = std::move(onCalendar),
                   onError = std::move(onError)](const Response& response, const pugi::xml_document& document) {
                      if (response.status != 200) {
                          onError(response.status);
                          return;
                      }
                      const Calendar calendar = readCalendarReply(document);
                      onCalendar(calendar);
                  });
}

void PluginApi::postCalendarEvent(const std::string& path, const Event& event, SuccessCallback onSuccess,
                                  ErrorCallback onError)
{
    // Dates, frequency and pattern go unencoded: the plug-in reads them in that form.
    std::string body = "id=" + std::to_string(event.id);
    body += "&summary=" + vms_common::http::client::urlEncode(event.summary);
    // The times sent come from the day counts, not from the event's texts, so an edit has to
    // change the day counts to take effect.
    body += "&starttime=" + utcText(event.startDayCount);
    body += "&endtime=" + utcText(event.endDayCount);
    body += "&frequency=" + event.rule.frequency;
    body += "&pattern=" + event.rule.pattern;
    body += "&interval=" + std::to_string(event.rule.interval);
    // A day count of 0 means that the repetition has no end and goes out as 0; formatting it would
    // send a real date instead.
    body += event.rule.untilDayCount == 0 ? std::string("&until=0") : "&until=" + utcText(event.rule.untilDayCount);
    body += "&count=" + std::to_string(event.rule.count);
    Request request("");
    request.method = Request::Post;
    request.timeoutMs = kTimeoutMs;
    request.setContentType("application/x-www-form-urlencoded");
    request.setBody(body);
    core_.execute(path, request,
                  [onSuccess = std::move(onSuccess), onError = std::move(onError)](const Response& response,
                                                                                   const pugi::xml_document&) {
                      if (response.status == 200) {
                          onSuccess();
                      } else {
                          onError(response.status);
                      }
                  });
}

void PluginApi::postCalendarEvents(const std::string& path, const std::vector<Event>& events, SuccessCallback onSuccess,
                                   ErrorCallback onError)
{
    // Each event is a post of its own and each answer calls one of the callbacks: three events
    // give three calls, an empty list none. A caller waiting for the whole must count.
    for (const Event& event : events) {
        postCalendarEvent(path, event, onSuccess, onError);
    }
}

namespace {
// Shared by all PluginApi objects. A number is not given out again after its release, so a late
// release cannot hit a newer subscriber.
std::atomic<int32_t> g_notificationNumbers{0};
std::atomic<int32_t> g_connectionNumbers{0};
}  // namespace

PluginApi::Subscription PluginApi::subscribeNotifications(NotificationSubscriber callback)
{
    const int number = ++g_notificationNumbers;
    // The subscription ends when the handle is destroyed, through this deleter. A handle may
    // outlive the PluginApi: the token then stops it from touching the object, and only the number
    // is freed.
    Subscription handle(new int(number), [this, alive = std::weak_ptr<bool>(alive_)](int* value) {
        if (const auto token = alive.lock(); token && *token) {
            removeNotificationSubscription(*value);
        }
        delete value;
    });
    notificationSubscribers_[number] = std::move(callback);
    if (!notifications_) {
        createNotificationClient();
    }
    notifications_->SetActive(true);
    return handle;
}

// Makes the push client if there is none, but does not activate it; only a notification
// subscription does that. The present state is not reported from here, so the callback waits for
// the next report.
PluginApi::Subscription PluginApi::subscribeConnection(ConnectionSubscriber callback)
{
    const int number = ++g_connectionNumbers;
    Subscription handle(new int(number), [this, alive = std::weak_ptr<bool>(alive_)](int* value) {
        if (const auto token = alive.lock(); token && *token) {
            removeConnectionSubscription(*value);
        }
        delete value;
    });
    connectionSubscribers_[number] = std::move(callback);
    if (!notifications_) {
        createNotificationClient();
    }
    return handle;
}

void PluginApi::createNotificationClient()
{
    notifications_.reset();  // stops the previous channel's thread
    notifications_ = std::make_unique<NotificationsPushClient>(port_);
    notifications_->onNotification = [this](const std::string&, const kova::StringList*, const char* data, int length) {
        // The length is signed: a negative one converted to size_t would become huge, so it is
        // tested first.
        if (length > 0) {
            handlePushedPart(data, static_cast<size_t>(length));
        }
    };
    notifications_->onConnectionChanged = [this, alive = std::weak_ptr<bool>(alive_)](bool connected) {
        // The report comes from the push client, so the subscribers are called through posted
        // work, which checks on the UI thread that this object still exists.
        auto work = std::make_shared<std::function<void()>>([this, alive, connected] {
            if (const auto token = alive.lock(); token && *token) {
                deliverConnection(connected);
            }
        });
        postObject(kUiObjectCode, work);
    };
}

// Parses before posting, which keeps that work off the UI thread and means that the raw data is
// not needed after the return. An oversized part is logged; one that is otherwise unreadable is
// dropped silently.
void PluginApi::handlePushedPart(const char* data, size_t length)
{
    if (data != nullptr && length > kMaxPushPartBytes) {
        Warning entry(0);
        entry.cmd("PluginApi").add("part bytes", length).message("pushed part dropped");
        return;
    }
    reflect::NotificationsResult result;
    if (!readNotificationPart(data, length, result)) {
        return;
    }
    auto work = std::make_shared<std::function<void()>>(
        [this, alive = std::weak_ptr<bool>(alive_), result = std::move(result)] {
            if (const auto token = alive.lock(); token && *token) {
                deliver(result);
            }
        });
    postObject(kUiObjectCode, work);
}

void PluginApi::deliver(const reflect::NotificationsResult& result)
{
    // A subscriber may subscribe or release handles while it is called: walk by number, not by iterator.
    std::vector<int> numbers;
    for (const auto& entry : notificationSubscribers_) {
        numbers.push_back(entry.first);
    }
    for (const int number : numbers) {
        for (const reflect::Notification& notification : result.notifications) {
            // Looked up again for every notification, so a subscriber that released its handle in
            // the meantime gets none of the rest. One that subscribed during the walk is not in
            // the list and starts with the next part.
            const auto found = notificationSubscribers_.find(number);
            if (found == notificationSubscribers_.end()) {
                break;
            }
            // A copy, because the callback may release its own handle and thereby destroy the
            // stored function while it is running.
            const NotificationSubscriber callback = found->second;
            callback(notification);
        }
    }
}

// Walks by number for the same reason as deliver: TfoPlugins, for one, renews a subscription from
// within this call.
void PluginApi::deliverConnection(bool connected)
{
    std::vector<int> numbers;
    for (const auto& entry : connectionSubscribers_) {
        numbers.push_back(entry.first);
    }
    for (const int number : numbers) {
        const auto found = connectionSubscribers_.find(number);
        if (found != connectionSubscribers_.end()) {
            const ConnectionSubscriber callback = found->second;
            callback(connected);
        }
    }
}

// The last notification subscriber takes the push client along, and with it the connection
// reports. Connection subscribers stay registered and are served again by the client that a later
// notification subscription makes. Whoever replaces a subscription should therefore make the new
// one before releasing the old.
void PluginApi::removeNotificationSubscription(int number)
{
    notificationSubscribers_.erase(number);
    if (notificationSubscribers_.empty() && notifications_) {
        notifications_->Terminate();
        notifications_.reset();
    }
}

// Leaves the push client alone, even when no connection subscriber remains.
void PluginApi::removeConnectionSubscription(int number)
{
    connectionSubscribers_.erase(number);
}

template <bool checkResult, typename T>
void PluginApi::get(const std::string& path, std::function<void(const T&)> onResult, ErrorCallback onError)
{
    // Exactly one of the two callbacks runs. The code is the HTTP status, 0 for no answer, or 200
    // when the reply came but was unreadable or, in the checked form, reported an error. onError
    // is called without a test and must be set.
    core_.execute(path, getRequest(),
                  [onResult = std::move(onResult), onError = std::move(onError)](const Response& response,
                                                                                 const pugi::xml_document& document) {
                      if (response.status != 200) {
                          onError(response.status);
                          return;
                      }
                      // A 200 reply without a readable document is a failure, not an empty result.
                      if (!document.document_element()) {
                          onError(200);
                          return;
                      }
                      T record;
                      // The checked form reads the record from the result node, the other from the
                      // document itself. Being decided at compile time, it needs no
                      // readCheckedReply for the record types of the unchecked form.
                      if constexpr (checkResult) {
                          if (readCheckedReply(document, record) != 0) {
                              onError(200);
                              return;
                          }
                      } else {
                          XmlDeserializer::deserialize(document, record);
                      }
                      onResult(record);
                  });
}

template void PluginApi::get<false, reflect::PluginList>(const std::string&,
                                                         std::function<void(const reflect::PluginList&)>,
                                                         ErrorCallback);
template void PluginApi::get<true, InstalledPluginList>(const std::string&,
                                                        std::function<void(const InstalledPluginList&)>, ErrorCallback);
template void PluginApi::get<true, reflect::PluginResult>(const std::string&,
                                                          std::function<void(const reflect::PluginResult&)>,
                                                          ErrorCallback);
template void PluginApi::get<true, reflect::Plugin>(const std::string&, std::function<void(const reflect::Plugin&)>,
                                                    ErrorCallback);

// A failure is only logged; onList is then not called.
void PluginApi::getPluginList(ListCallback onList)
{
    get<false, reflect::PluginList>("/plugins", std::move(onList), [](int code) { logFailure("getPluginList", code); });
}

void PluginApi::getInstalledPlugins(InstalledCallback onList, ErrorCallback onError)
{
    // The wrapper logs first and tests onError, so here, unlike in get, it may be null.
    get<true, InstalledPluginList>(kInstalledPath, std::move(onList), [onError = std::move(onError)](int code) {
        logFailure("getInstalledPlugins", code);
        if (onError) {
            onError(code);
        }
    });
}

// The switch is a GET with a query: switching on id 7 asks for
// "/kovamanager/installedplugins?enable=true&id=7". Success is not reported; the caller hears only
// of a failure.
void PluginApi::enablePlugin(bool enable, int32_t id, ErrorCallback onError)
{
    get<true, reflect::Plugin>(
        std::string(kInstalledPath) + "?enable=" + (enable ? "true" : "false") + "&id=" + std::to_string(id),
        [](const reflect::Plugin&) {},
        [onError = std::move(onError)](int code) {
            logFailure("enablePlugin", code);
            if (onError) {
                onError(code);
            }
        });
}

// onError goes straight to get and must therefore not be null.
void PluginApi::getPlugin(int32_t id, PluginResultCallback onResult, ErrorCallback onError)
{
    get<true, reflect::PluginResult>(std::string(kInstalledPath) + "?plugin=true&id=" + std::to_string(id),
                                     std::move(onResult), std::move(onError));
}

// Nobody hears how it ended: the reply is ignored and a failure appears only in the log entry of
// exchange. The request keeps the timeout it was created with.
void PluginApi::executeRpc(const std::string& path)
{
    core_.execute(path, Request(""), [](const Response&, const pugi::xml_document&) {});
}

void PluginApi::getPluginSettings(const std::string& path, SettingsCallback onSettings)
{
    // With the null handler a failed read just leaves onSettings uncalled.
    getPluginSettings(path, std::move(onSettings), nullptr);
}

void PluginApi::getPluginSettings(const std::string& path, SettingsCallback onSettings, ErrorCallback onError)
{
    core_.execute(path, readRequest(),
                  [onSettings = std::move(onSettings),
                   onError = std::move(onError)](const Response& response, const pugi::xml_document& document) {
                      if (response.status != 200) {
                          if (onError) {
                              onError(response.status);
                          }
                          return;
                      }
                      // The wrapping rewrites the document: work on a copy of the shared one.
                      pugi::xml_document copy;
                      copy.reset(document);
                      onSettings(readPluginSettingsReply(copy));
                  });
}

void PluginApi::postPluginSettingsUpdate(const std::string& path, const reflect::PluginSettingsUpdate& update,
                                         GroupCallback onSuccess, GroupCallback onError)
{
    // Every group is posted and answered separately, so a refused one does not stop the others. An
    // update without groups calls neither callback, which the caller has to allow for.
    for (const auto& [groupId, values] : update.groups) {
        std::string body = "groupid=" + std::to_string(groupId);
        for (const auto& [name, value] : values) {
            // Only the values are encoded; the names go out as the plug-in gave them. Group 4 with
            // Mode set to 1 becomes "groupid=4&Mode=1".
            body += "&" + name + "=" + vms_common::http::client::urlEncode(value);
        }
        Request request("");
        request.method = Request::Post;
        request.timeoutMs = kTimeoutMs;
        request.setContentType("application/x-www-form-urlencoded");
        request.setBody(body);
        // The callbacks are copied, not moved, because every group's post needs them. groupId is
        // captured through an initialiser since a structured binding cannot be captured directly
        // before C++20.
        core_.execute(path, request,
                      [onSuccess, onError, groupId = groupId](const Response& response, const pugi::xml_document&) {
                          if (response.status == 200) {
                              onSuccess(groupId);
                          } else {
                              onError(groupId);
                          }
                      });
    }
}

}  // namespace kova
