#include "common/http/client/notifications_push_client.h"

#include "common/base/strings/string_list.h"
#include "common/http/login/http_current_login.h"
#include "common/network/http/http_multipart.h"
#include "common/network/http/http_plain_client.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <chrono>
#include <cstdio>

namespace {

// How long the request waits for the reply's head; the stream itself is then read without waiting.
constexpr int kPushRequestTimeoutMs = 5000;

}  // namespace

NotificationsPushClient::NotificationsPushClient(uint16_t port)
    : webClient_(std::make_unique<vms_common::network::THttpClient>(true)),
      reader_(std::make_unique<vms_common::network::MultipartHttp>())
{
    setName("NotificationsPushClient");
    webClient_->setPort(port);
    webClient_->setDataCallback([this](const char* data, int length) { reader_->feed(data, length); });
    reader_->setPartHandler(
        [this](const std::string& type, const kova::StringList& headerLines, const char* data, int length) {
            if (onNotification) {
                onNotification(type, &headerLines, data, length);
            }
        });
}

NotificationsPushClient::~NotificationsPushClient()
{
    // The thread must be gone before the callbacks, the reader and the client.
    Terminate();
}

void NotificationsPushClient::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        stopping_ = true;
    }
    waitWake_.notify_all();
    kova::TThread::Terminate();
}

void NotificationsPushClient::sendRequest()
{
    reader_->reset();
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    webClient_->setHost(login.host);
    // A token login has no password to send: its token goes instead, as with the plug-in manager's
    // other requests.
    webClient_->setBearerToken(login.token);
    webClient_->setUserName(login.token.empty() ? login.userName : std::string());
    std::string password = login.token.empty() ? crypto::decrypt(login.credential) : std::string();
    webClient_->setPassword(password);
    crypto::wipe(password);
    webClient_->setReceiveTimeout(kPushRequestTimeoutMs);
    webClient_->request("GET", kTarget, nullptr, true, true, "", nullptr);
    // The open stream needs no credentials any more: the client keeps no copy of the password or token.
    webClient_->setPassword(std::string());
    webClient_->setBearerToken(std::string());
    webClient_->setReceiveTimeout(0);
    std::printf("%s, status: %d\n", kTarget, webClient_->statusCode());
    std::fflush(stdout);
}

void NotificationsPushClient::Execute()
{
    if (!webClient_->isConnected()) {
        sendRequest();
    }
    if (webClient_->isConnected()) {
        // Whatever has arrived; the receive time-out of 0 makes this return once nothing more is waiting.
        webClient_->readUntilClose(nullptr);
    }
    const bool connected = webClient_->isConnected();
    if (connected != wasConnected_ && onConnectionChanged) {
        wasConnected_ = connected;
        onConnectionChanged(connected);
    }
    std::unique_lock<std::mutex> lock(waitMutex_);
    waitWake_.wait_for(lock, std::chrono::milliseconds(kLoopWaitMs), [this] { return stopping_; });
}
