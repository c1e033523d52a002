#include "tests/backup/backup_test_support.h"

#include "common/backup/backup_tasks.h"
#include "common/http/login/http_current_login.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"

#include <chrono>
#include <fstream>

namespace vexor::test {

// The result and the size share one field id, so only their order tells them apart: result -9 with
// no data travels as -9, 0 and a bytes field of length 0.
std::vector<uint8_t> backupSettingsReply(int32_t result, const std::string& data)
{
    vms_common::network::TNVPacket packet(vms_common::backup_restore::kCmdSettingsBackupReply);
    const auto size = static_cast<int32_t>(data.size());
    packet.addField(vms_common::backup_restore::kFieldBackupInteger, &result, 4, vms_common::network::NVKind::Field);
    packet.addField(vms_common::backup_restore::kFieldBackupInteger, &size, 4, vms_common::network::NVKind::Field);
    packet.addField(vms_common::backup_restore::kFieldBackupBytes, data.data(), size,
                    vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

const char* const kBackupLoginAccepted =
    R"({"success": true, "userId": "uid-1", "foreignKey": "", "username": "op", "isAdmin": true, "firstLogin": false})";
const char* const kBackupLoginRefused =
    R"({"success": false, "userId": "", "foreignKey": "", "username": "", "isAdmin": false, "firstLogin": false})";

BackupLoginSetup::BackupLoginSetup(const std::string& folder, const std::string& token)
{
    crypto::KeyFileContent content;
    crypto::Secrets secrets;
    secrets.block = std::string(48, 'b');
    secrets.key = std::string(32, 'k');
    secrets.iv = std::string(16, 'i');
    secrets.aad = std::string(128, 'a');
    content.local = secrets;
    const std::string path = folder + "/vexor.keys";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is set; encrypt() below needs the keys in place.
    std::ofstream(path) << crypto::keyFileText(content);
    crypto::setKeyFilePath(path);
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.userName = kBackupUser;
        record.userId = kBackupUserId;
        record.credential = crypto::encrypt(kBackupPassword).value_or("");
        record.token = token;
        record.loginKind = token.empty() ? 1 : 4;
    });
}

BackupLoginSetup::~BackupLoginSetup()
{
    CurrentLogin::instance().reset();
    crypto::setKeyFilePath("");
}

namespace {

// The token service answers as the password service does, with a new token besides.
std::string tokenAnswer(const std::string& answer)
{
    // Drops the last character, the closing brace, and appends the token field with a new brace,
    // so the answer must end in its brace with nothing after it.
    return answer.substr(0, answer.size() - 1) + R"(, "token": "token-2"})";
}

}  // namespace

struct BackupScopedSetting {
    BackupScopedSetting(const char* name, const char* value) : env(name, value) {}
    ScopedEnv env;
};

BackupPeers::BackupPeers(const char* loginAnswer)
{
    settings_.push_back(std::make_unique<BackupScopedSetting>("VEXOR_DISABLE_TLS", "true"));
    settings_.push_back(std::make_unique<BackupScopedSetting>("VEXOR_BYPASS_HTTP_PROXY", "true"));
    HttpStandin::Options options;
    options.port = 10000;
    rest_ = std::make_unique<HttpStandin>(options);
    scripted_ = rest_->ok() && rest_->script("/authentication/v1/basic", 200, loginAnswer) &&
                rest_->script("/authentication/v1/token", 200, tokenAnswer(loginAnswer));
    NvRecordingServer::Options serverOptions;
    serverOptions.accounts = {{kBackupUser, "", "", kBackupUserId, true}};
    server_ = std::make_unique<NvRecordingServer>(serverOptions);
}

// Defined here, where BackupScopedSetting is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
BackupPeers::~BackupPeers() = default;

bool BackupPeers::ok() const
{
    return scripted_ && server_->commandPort() != 0;
}

BackupUiQueue::BackupUiQueue()
{
    setMessagePoster(this);
}

BackupUiQueue::~BackupUiQueue()
{
    setMessagePoster(nullptr);
}

bool BackupUiQueue::postMessage(int code, uint64_t first, uint64_t second, bool)
{
    std::lock_guard<std::mutex> lock(mutex_);
    posts_.push_back(std::to_string(code) + ":" + std::to_string(first) + ":" + std::to_string(second));
    posted_.notify_all();
    return true;
}

bool BackupUiQueue::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (code == 112) {
        posts_.push_back("F");
        functions_.push_back(object);
    } else {
        posts_.push_back("object:" + std::to_string(code));
    }
    posted_.notify_all();
    return true;
}

int BackupUiQueue::runPosted()
{
    int count = 0;
    for (;;) {
        std::shared_ptr<void> next;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (functions_.empty()) {
                return count;
            }
            // Taken out under the lock but called without it: the function may post again, which
            // locks the same non-recursive mutex and would otherwise deadlock.
            next = functions_.front();
            functions_.pop_front();
        }
        (*std::static_pointer_cast<std::function<void()>>(next))();
        ++count;
    }
}

bool BackupUiQueue::waitFor(const std::function<bool(const std::vector<std::string>&)>& predicate, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs with the mutex held, so it must look only at the vector it is given;
    // calling posts() or count() from it would deadlock.
    return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return predicate(posts_); });
}

std::vector<std::string> BackupUiQueue::posts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_;
}

int BackupUiQueue::count(const std::string& post) const
{
    int n = 0;
    for (const std::string& p : posts()) {
        n += p == post ? 1 : 0;
    }
    return n;
}

}  // namespace vexor::test
