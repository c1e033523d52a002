// The thread that keeps one request open to the user server's notification stream
// ("/command?command=notifications" over TLS) and turns the multipart reply into one call per part, plus a
// call whenever the connection comes or goes. It reconnects by itself, with the current login's host and
// credentials of that moment.
//
//   NotificationsPushClient push;
//   push.onNotification = [](const std::string& type, const kova::StringList* headers, const char* data,
//                            int length) { ...hand over to the UI thread... };
//   push.onConnectionChanged = [](bool connected) { ... };
//   push.SetActive(true);     // bind both callbacks first; they run on this thread
//
// The server's certificate is verified (chain, host name) before the login's credentials go out (its
// bearer token after a token login, else its user name and password), and they go only to the login's own
// host. Destruction stops the thread at once, also from its wait.
#pragma once

#include "common/system/threads/named_thread.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kova {
class StringList;
}
namespace vms_common::network {
class THttpClient;
class MultipartHttp;
}  // namespace vms_common::network

class NotificationsPushClient : public kova::TThread {
public:
    using NotificationCallback =
        std::function<void(const std::string& name, const kova::StringList* headerLines, const char* data, int length)>;
    using ConnectionCallback = std::function<void(bool connected)>;

    static constexpr const char* kTarget = "/command?command=notifications";
    static constexpr int kLoopWaitMs = 100;

    explicit NotificationsPushClient(uint16_t port = 443);
    ~NotificationsPushClient() override;

    // Ends the 100 ms wait at once, then stops and joins the thread.
    void Terminate() override;

    // Bound before the thread starts; called on this thread. A part that arrives while onNotification is
    // unset is dropped; without onConnectionChanged the last reported state does not change.
    NotificationCallback onNotification;
    ConnectionCallback onConnectionChanged;

protected:
    void Execute() override;

private:
    void sendRequest();

    std::unique_ptr<vms_common::network::THttpClient> webClient_;
    std::unique_ptr<vms_common::network::MultipartHttp> reader_;
    bool wasConnected_ = false;
    std::mutex waitMutex_;
    std::condition_variable waitWake_;
    bool stopping_ = false;  // Guarded by waitMutex_.
};
