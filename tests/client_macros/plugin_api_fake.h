// A plug-in API for the macro editor tests: it answers from canned replies (path -> status and body) on a
// worker thread of its own, one request at a time in request order, reads each 200 reply with the real
// plug-in reader on that thread and hands the callback to the UI thread as object message 112, through the
// poster the test installs (PluginTestPoster). It records every path it served.
#pragma once

#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/system/messages/message_poster.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace client_macros_test {

// Runs every posted function (object message 112) on the UI thread while it is installed.
class PluginTestPoster : public MessagePoster {
public:
    PluginTestPoster();
    ~PluginTestPoster() override;
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;

private:
    FunctionEventReceiver<QObject> receiver_;
};

class FakePluginApi : public kova::IPluginApi {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    // A path without a reply answers 404.
    explicit FakePluginApi(std::map<std::string, Reply> replies);
    // Stops the worker; callbacks already handed over do not run any more.
    ~FakePluginApi() override;

    void getPluginList(ListCallback onList) override;
    void getPluginSettings(const std::string& path, SettingsCallback onSettings) override;

    // The paths served so far, in order.
    std::vector<std::string> requests() const;
    // Requests made so far (served or not).
    int calls() const { return calls_.load(); }
    // Callbacks that ran on the UI thread.
    int delivered() const { return delivered_.load(); }

private:
    struct Job {
        std::string path;
        ListCallback onList;
        SettingsCallback onSettings;
    };
    void enqueue(Job job);
    void run();
    void serve(const Job& job);

    const std::map<std::string, Reply> replies_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<int> delivered_{0};
    std::atomic<int> calls_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_
    std::deque<Job> jobs_;
    std::vector<std::string> served_;
    bool stopping_ = false;
    // Last: started when everything above exists.
    std::thread worker_;
};

}  // namespace client_macros_test
