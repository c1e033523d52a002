// The client of the plug-in manager on the host of the current login. Every request goes through one
// request core (CommandClient): the URL and the credentials come from CurrentLogin at call time, the
// exchanges run one at a time in call order on the core's own worker thread, and each reply comes back
// parsed on the UI thread (object message 112), exactly once per call:
//
//   kova::PluginApi api;
//   api.getInstalledPlugins([&](const InstalledPluginList& list) { model.setPlugins(list); });
//   api.enablePlugin(false, plugin.id);
//
// Paths are taken only as a path (with an optional query) on the login host: a path with a scheme, "//",
// "\", a blank or a control character, or longer than kMaxPathBytes, is refused without a request and
// answered as status 0. A reply whose body is larger than the HTTP client's limit ends as status 0 too.
// No callback runs once its client is destroyed; the owner destroys the client on the UI thread.
//
// Notifications: the first notification subscription starts one push channel to the plug-in manager, the
// release of the last one stops it; each pushed part's notifications reach every subscriber on the UI
// thread, subscribers in the order they subscribed. A subscription lasts while a copy of its handle lives:
//
//   subscription_ = api.subscribeNotifications([this](const reflect::Notification& n) { show(n); });
//   subscription_.reset();   // no further calls; releasing a handle after its client is gone does nothing
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/plugins/installed_plugins.h"
#include "client/views/plugins/plugin_records.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/macros/plugin_calendar.h"

class NotificationsPushClient;

namespace kova {

// True when the text is a path with an optional query that stays on the host it is sent to.
bool isPluginPathAccepted(const std::string& path);

// "/plugins/" + the plug-in's name as one percent-encoded segment + "/" + operation: a name can neither
// add segments nor step out of "/plugins" ("." and ".." are sent as "%2E" and "%2E%2E").
std::string pluginPath(const std::string& pluginName, const std::string& operation);

// The reply decoders, on any thread. A checked reply: 0 and the record read from "result", or 200 when the
// document has no "result" or a non-zero "errorcode" (the record then stays as it was).
template <typename T>
int readCheckedReply(const pugi::xml_document& document, T& record);
// The calendar reply: its "event" elements wrapped and read, their UTC texts turned into local values;
// empty without a "calendar" element.
vms_common::kova_core::plugin::Calendar readCalendarReply(const pugi::xml_document& document);
// One pushed part: false (nothing read) when it is over PluginApi::kMaxPushPartBytes, not XML or has no
// "result".
bool readNotificationPart(const char* data, size_t length, reflect::NotificationsResult& result);

class CommandClient {
public:
    using Callback =
        std::function<void(const vms_common::http::client::Response& response, const pugi::xml_document& document)>;

    static constexpr uint16_t kPort = 443;
    static constexpr size_t kMaxPathBytes = 2048;

    // port: the plug-in manager's HTTPS port on the login host. Its worker thread starts with the first
    // exchange.
    explicit CommandClient(uint16_t port = kPort);
    // Drops the exchanges not yet started, waits for the running one, and keeps every posted result from
    // reaching its callback.
    ~CommandClient();
    CommandClient(const CommandClient&) = delete;
    CommandClient& operator=(const CommandClient&) = delete;

    // Returns at once; the callback runs later on the UI thread, once.
    void execute(const std::string& path, const vms_common::http::client::Request& request, Callback callback);

private:
    struct Task {
        vms_common::http::client::Request request;
        Callback callback;
        bool refused = false;
    };
    void run();
    void exchange(Task& task);

    const uint16_t port_;
    vms_common::http::client::CurlClient http_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read and written on the UI thread
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;  // Guarded by mutex_.
    bool stopping_ = false;  // Guarded by mutex_.
    // Started by the first exchange: the plug-in pages make their clients long before any is used.
    std::thread worker_;  // Guarded by mutex_ until the destructor.
};

class PluginApi : public IPluginApi {
public:
    using ErrorCallback = std::function<void(int code)>;
    using InstalledCallback = std::function<void(const InstalledPluginList&)>;
    using PluginResultCallback = std::function<void(const reflect::PluginResult&)>;
    using GroupCallback = std::function<void(int groupId)>;
    using CalendarCallback = std::function<void(const vms_common::kova_core::plugin::Calendar&)>;
    using SuccessCallback = std::function<void()>;
    using NotificationSubscriber = std::function<void(const reflect::Notification&)>;
    using ConnectionSubscriber = std::function<void(bool connected)>;
    // Holds the subscription number; releasing the last copy ends the subscription.
    using Subscription = std::shared_ptr<int>;

    // Pushed parts beyond this size are dropped unread.
    static constexpr size_t kMaxPushPartBytes = 16u << 20;

    static constexpr int32_t kTimeoutMs = 30000;

    explicit PluginApi(uint16_t port = CommandClient::kPort);
    ~PluginApi() override;
    PluginApi(const PluginApi&) = delete;
    PluginApi& operator=(const PluginApi&) = delete;

    // GET of the path with "Connection: close". With checkResult the record is read from the "result"
    // element, whose non-zero "errorcode" gives onError(200); without it from the document. A status
    // other than 200 gives onError(status); a 200 reply that is not XML, or (checkResult) has no
    // "result", gives onError(200).
    template <bool checkResult, typename T>
    void get(const std::string& path, std::function<void(const T&)> onResult, ErrorCallback onError);

    // GET "/plugins"; failures are logged.
    void getPluginList(ListCallback onList) override;
    // GET "/kovamanager/installedplugins"; failures are logged, and given to onError when set.
    void getInstalledPlugins(InstalledCallback onList, ErrorCallback onError = nullptr);
    // Switches the plug-in with that id on or off; failures are logged, and given to onError when set.
    void enablePlugin(bool enable, int32_t id, ErrorCallback onError = nullptr);
    void getPlugin(int32_t id, PluginResultCallback onResult, ErrorCallback onError);
    // GET of the path, time-out 3 s, reply ignored.
    void executeRpc(const std::string& path);

    // onSettings only for status 200; the reply's repeated elements wrapped, then read.
    void getPluginSettings(const std::string& path, SettingsCallback onSettings) override;
    // The same; any other status (0: no answer) goes to onError.
    void getPluginSettings(const std::string& path, SettingsCallback onSettings, ErrorCallback onError);
    // One form POST per group, in ascending group id: "groupid=<id>" then "&name=value" per setting in byte
    // order of the names, the values percent-encoded. onSuccess(groupId) for 200, else onError(groupId).
    void postPluginSettingsUpdate(const std::string& path, const reflect::PluginSettingsUpdate& update,
                                  GroupCallback onSuccess, GroupCallback onError);

    // GET of the calendar: onCalendar for status 200 (empty without a "calendar" element), else
    // onError(status). The events' UTC date-time texts are read into local start, end and until values.
    void getCalendar(const std::string& path, CalendarCallback onCalendar, ErrorCallback onError);
    // One form POST of the event: id, summary (percent-encoded), start and end as UTC texts, the rule's
    // frequency, pattern, interval, until (UTC text, or 0 without an end) and count. onSuccess for 200,
    // else onError(status).
    void postCalendarEvent(const std::string& path, const vms_common::kova_core::plugin::Event& event,
                           SuccessCallback onSuccess, ErrorCallback onError);
    // postCalendarEvent for each event, in list order, with the same path and callbacks.
    void postCalendarEvents(const std::string& path, const std::vector<vms_common::kova_core::plugin::Event>& events,
                            SuccessCallback onSuccess, ErrorCallback onError);

    // UI thread only. Starts the push channel.
    Subscription subscribeNotifications(NotificationSubscriber callback);
    // UI thread only. Builds the push channel when there is none, but does not start it.
    Subscription subscribeConnection(ConnectionSubscriber callback);
    // Replaces the push channel by a new one that is not started.
    void createNotificationClient();
    bool hasNotificationClient() const { return notifications_ != nullptr; }

    // One received part of the push channel (any thread): its "result" read and delivered on the UI thread.
    void handlePushedPart(const char* data, size_t length);

private:
    void removeNotificationSubscription(int number);
    void removeConnectionSubscription(int number);
    void deliver(const reflect::NotificationsResult& result);
    void deliverConnection(bool connected);

    const uint16_t port_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read and written on the UI thread
    std::unique_ptr<NotificationsPushClient> notifications_;
    std::map<int, NotificationSubscriber> notificationSubscribers_;
    std::map<int, ConnectionSubscriber> connectionSubscribers_;
    CommandClient core_;
};

}  // namespace kova
