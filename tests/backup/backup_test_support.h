// Shared pieces of the backup tests: a key file and a current login, the login peer and the recording
// server stand-in as the backup tasks meet them, the server's backup reply, and a poster that plays the UI
// thread.
#pragma once

#include "common/system/messages/message_poster.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexor::test {

// The password login answer of the stand-in for user "op" (user id "uid-1").
extern const char* const kBackupLoginAccepted;
extern const char* const kBackupLoginRefused;
constexpr const char* kBackupUser = "op";
constexpr const char* kBackupPassword = "correct horse";
constexpr const char* kBackupUserId = "uid-1";

// A key file of its own in folder and a current login of "op" with its password stored encrypted (or
// with a token instead); both are undone when the object goes.
class BackupLoginSetup {
public:
    BackupLoginSetup(const std::string& folder, const std::string& token = "");
    ~BackupLoginSetup();
    BackupLoginSetup(const BackupLoginSetup&) = delete;
    BackupLoginSetup& operator=(const BackupLoginSetup&) = delete;
};

// The peers of one backup or restore, to be made inside a network namespace: the login service on the
// fixed port 10000 (plain HTTP, as VEXOR_DISABLE_TLS and VEXOR_BYPASS_HTTP_PROXY ask, which the object
// sets) and the recording server with the account of "op".
class BackupPeers {
public:
    explicit BackupPeers(const char* loginAnswer = kBackupLoginAccepted);
    ~BackupPeers();
    BackupPeers(const BackupPeers&) = delete;
    BackupPeers& operator=(const BackupPeers&) = delete;

    bool ok() const;
    HttpStandin& rest() { return *rest_; }
    NvRecordingServer& server() { return *server_; }

private:
    std::vector<std::unique_ptr<struct BackupScopedSetting>> settings_;
    std::unique_ptr<HttpStandin> rest_;
    std::unique_ptr<NvRecordingServer> server_;
    bool scripted_ = false;
};

// The recording server's settings-backup reply as it travels: the result, the data's size and the data.
std::vector<uint8_t> backupSettingsReply(int32_t result, const std::string& data);

// Plays the UI thread: keeps every post; run() calls the posted functions (code 112) in order on the
// calling thread, and a report line lists the posts ("18:7:2 17:8:0 ... F" for each function run).
class BackupUiQueue : public MessagePoster {
public:
    BackupUiQueue();
    ~BackupUiQueue() override;

    bool postMessage(int code, uint64_t first, uint64_t second, bool flag) override;
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;

    // Runs the functions posted so far, and those they post, until none is left; the count run.
    int runPosted();
    // Waits until a post makes predicate true (checked under the queue's lock), at most timeoutMs.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& predicate, int timeoutMs);
    // "code:first:second" per message, "F" per function object, in order of posting.
    std::vector<std::string> posts() const;
    int count(const std::string& post) const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::string> posts_;  // Guarded by mutex_.
    std::deque<std::shared_ptr<void>> functions_;  // Guarded by mutex_.
};

}  // namespace vexor::test
