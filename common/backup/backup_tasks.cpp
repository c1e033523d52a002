/*
 * Carries out one exchange with one server, with the calling thread asleep while the connection's
 * handlers do the talking. A run resets its state, opens a reply window, connects and waits on a
 * condition variable; the login handler sends the request, and the packet handler settles the
 * result and wakes the run. The window flags and the result change under mutex_, and a handler
 * that finds the window closed leaves them alone. A backup saves its file before settling, so the
 * file is in place when onResult is raised; a restore loads its file before it connects. A cancel
 * lasts for the task's lifetime, since no later run clears its flag.
 */
#include "common/backup/backup_tasks.h"

#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace vms_common::backup_restore {

namespace {

using vms_common::logger::Logger;

// Overwrites a secret's whole buffer before it is released.
void backupTasksWipe(std::string& secret)
{
    // Writing through a volatile pointer keeps the compiler from dropping these stores as useless,
    // which it could do for a buffer that is about to be released.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.capacity(); ++i) {
        bytes[i] = '\0';
    }
    secret.clear();
}

std::unique_ptr<network::IServerAuthenticator> backupTasksLoginMethod()
{
    CurrentLogin::Record login = CurrentLogin::instance().get();
    std::unique_ptr<network::IServerAuthenticator> method;
    // A token takes precedence; the stored credential is then not decrypted at all.
    if (!login.token.empty()) {
        method = std::make_unique<network::JwtAuthenticator>(login.token);
    } else {
        // As the client's own server connections log in: the hash only, connection type 0. The plain
        // password exists only between these two lines.
        std::string password = crypto::decrypt(login.credential);
        std::string hashed = crypto::hashPassword(password);
        backupTasksWipe(password);
        method = std::make_unique<network::DefaultAuthenticator>(login.userName, "", hashed, 0);
        backupTasksWipe(hashed);
    }
    return method;
}

// The whole file, or nothing when it cannot be read completely or is larger than limit.
std::optional<std::string> backupTasksReadArchive(const std::string& path, uint64_t limit, bool& tooBig)
{
    tooBig = false;
    const int fd = vexor::platform::openFile(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    // Checking the open descriptor, not the path, ensures that the file examined is the one read.
    // Folders and devices are turned away here and end as nothing read, with tooBig still false.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<uint64_t>(info.st_size) > limit) {
            tooBig = true;
        } else {
            std::string bytes;
            // The size is checked again because the file may grow after fstat. Such a file also
            // yields nothing, but with tooBig false, so the restore ends with -2 instead of -4.
            if (vexor::platform::readToEnd(fd, bytes) == 0 && bytes.size() <= limit) {
                content = std::move(bytes);
            }
        }
    }
    vexor::platform::closeFile(fd);
    return content;
}

}  // namespace

// ---- TaskBackupRestore

TaskBackupRestore::TaskBackupRestore() : client(false)
{
    client.setName("BackupRestoreClient");
}

TaskBackupRestore::~TaskBackupRestore()
{
    stopConnection();
}

void TaskBackupRestore::stopConnection()
{
    // The connection stops before the handlers are cleared: its threads may be inside one of them,
    // and replacing a std::function during its call is a data race.
    client.stop();
    client.authenticationHandler = nullptr;
    client.packetHandler = nullptr;
}

void TaskBackupRestore::connectTo(const std::string& host, int32_t port)
{
    client.setHost(host, "");
    client.setPort(port);
    // The login is read at this call. The service's job calls it on the worker, so a queued job
    // uses whatever login is current when its turn comes.
    client.setAuthenticator(backupTasksLoginMethod());
}

std::string TaskBackupRestore::archivePath() const
{
    return folder + "/" + fileName;
}

void TaskBackupRestore::begin(int value)
{
    {
        // cancelled_ is deliberately not reset with the others: a cancel that came before the run
        // began must still stop it.
        std::lock_guard<std::mutex> lock(mutex_);
        replied_ = false;
        waiting_ = false;
        result = BackupRunning;
    }
    // Notified with mutex_ released, as a callback that called cancel() would otherwise lock it a
    // second time and deadlock.
    notify(onStarted, value);
    notify(onProgress, value);
}

void TaskBackupRestore::expectReply()
{
    std::lock_guard<std::mutex> lock(mutex_);
    replied_ = false;
    waiting_ = true;
}

void TaskBackupRestore::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (waiting_) {
        settleLocked(BackupTimeout);
    }
}

void TaskBackupRestore::connectAndWait()
{
    // The window opens before the connection does, because login and reply may arrive while
    // connect is still running. Opened later, sendArchive could find no run waiting and send
    // nothing.
    expectReply();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) {
            result = BackupTimeout;
            waiting_ = false;
            return;
        }
    }
    const bool up = client.connect(network::NVMessageClient::Connected, static_cast<int32_t>(kConnectLimit.count()));
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed connect gives -1 only if nothing has settled the result meanwhile. If the login was
    // refused during connect, replied_ is already true, so the wait returns at once and -3 stands;
    // a cancel in that time leaves -6 the same way.
    if (!up && !replied_) {
        result = BackupNotConnected;
    } else if (!replyArrived_.wait_for(lock, replyLimit, [this] { return replied_; })) {
        result = BackupTimeout;
    }
    // The lock is still held here, so no handler can slip in between the outcome above and the
    // closing of the window. After this, run() can read the result without locking.
    waiting_ = false;
}

void TaskBackupRestore::settleLocked(int32_t value)
{
    result = value;
    replied_ = true;
    replyArrived_.notify_all();
}

// ---- TaskSystemBackup

TaskSystemBackup::TaskSystemBackup()
{
    client.authenticationHandler = [this](const std::optional<network::AuthenticationResponse>& response) {
        if (!response) {
            return;  // no answer: the run waits on and ends with -6 unless a reply comes
        }
        // A successful login settles nothing; it only sends the request, and the run sleeps on
        // until handleReply or the time limit.
        if (response->success) {
            network::TNVPacket request(kind == kBackupKindLogs ? kCmdLogsBackupRequest : kCmdSettingsBackupRequest);
            client.send(request);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (waitingLocked()) {
            settleLocked(BackupRefused);
        }
    };
    client.packetHandler = [this](network::TNVPacket* packet) { handleReply(packet); };
}

TaskSystemBackup::~TaskSystemBackup()
{
    stopConnection();
}

void TaskSystemBackup::run()
{
    begin(sequenceId);
    connectAndWait();
    // The archive is already on disk, so the connection need not stay open during the callbacks,
    // which can be slow: the service's job runs its after step inside onResult.
    client.disconnect(false);
    notify(onResult, result);
    notify(onTaskFinished, sequenceId);
    if (isLast) {
        notify(onSequenceFinished, sequenceId);
    }
}

void TaskSystemBackup::handleReply(network::TNVPacket* packet)
{
    if (packet == nullptr ||
        (packet->commandId() != kCmdSettingsBackupReply && packet->commandId() != kCmdLogsBackupReply)) {
        return;
    }
    // Held through the save as well. If the reply limit expires meanwhile, the waiting run gets
    // the mutex back only after settleLocked, finds replied_ set and takes this result instead of
    // -6.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waitingLocked()) {
        return;
    }
    int32_t value = BackupNoResult;
    if (packet->getValue(kFieldBackupInteger, value, 0) < 0) {
        value = BackupNoResult;
    }
    if (value == BackupOk) {
        int32_t size = 0;
        int32_t dataIndex = 2;
        const network::NVItem* data = nullptr;
        if (packet->getValue(kFieldBackupInteger, size, 1) < 0 || size < 1) {
            value = BackupNoArchive;
        } else if ((data = packet->findNextItem(kFieldBackupBytes, dataIndex)) == nullptr) {
            value = BackupNoArchive;
        } else if (data->size < size || data->data == nullptr) {
            // A size beyond the bytes sent would pad the archive with zeros: not a usable archive.
            value = BackupNoArchive;
        } else {
            // Here size lies between 1 and data->size, so the cast cannot turn a negative number
            // into a huge length. Bytes past size are dropped: a size of 1000 with a field of 1024
            // bytes saves the first 1000.
            const std::string path = archivePath();
            const int error = vexor::platform::saveFileAtomically(
                path, std::string_view(reinterpret_cast<const char*>(data->data), static_cast<size_t>(size)), 0600);
            if (error != 0) {
                Logger::instance().errorf("TaskSystemBackup: could not save '%s': %s", path.c_str(),
                                          std::strerror(error));
                value = BackupNotSaved;
            }
        }
    }
    settleLocked(value);
}

// ---- TaskSystemRestore

TaskSystemRestore::TaskSystemRestore()
{
    client.authenticationHandler = [this](const std::optional<network::AuthenticationResponse>& response) {
        if (!response) {
            return;
        }
        if (response->success) {
            sendArchive();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (waitingLocked()) {
            settleLocked(BackupRefused);
        }
    };
    client.packetHandler = [this](network::TNVPacket* packet) { handleReply(packet); };
}

TaskSystemRestore::~TaskSystemRestore()
{
    // The login handler reads archive_, a member of this class. Left to the base destructor, the
    // stop would come after that string was destroyed.
    stopConnection();
}

void TaskSystemRestore::sendArchive()
{
    network::TNVPacket request(kCmdRestoreRequest);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once the window is closed, run() may already have emptied archive_, so a late login must
        // not build a request from it.
        if (!waitingLocked()) {
            return;
        }
        const auto size = static_cast<int32_t>(archive_.size());
        request.addField(kFieldBackupInteger, &size, 4, network::NVKind::Field);
        request.addField(kFieldBackupBytes, archive_.data(), size, network::NVKind::Field);
    }
    // Sent after the lock is released, so a slow send does not hold up cancel() or the reply
    // handler.
    client.send(request);
}

void TaskSystemRestore::run()
{
    begin(0);
    bool tooBig = false;
    // Room for the packet's header and the two field headers within the packet limit.
    constexpr uint64_t kArchiveLimit = network::kMaxNVPacketSize - 64;
    std::optional<std::string> archive = backupTasksReadArchive(archivePath(), kArchiveLimit, tooBig);
    if (!archive || archive->empty()) {
        // Nothing goes to the server: an empty restore would replace its settings with nothing.
        Logger::instance().errorf("TaskSystemRestore: archive '%s' is %s", archivePath().c_str(),
                                  tooBig ? "too big for one packet" : "missing, empty or unreadable");
        std::lock_guard<std::mutex> lock(mutex_);
        // Set directly, since no run is waiting to be woken. The callbacks below still follow, so
        // the caller learns the result, and being nonzero it also keeps the accepted message from
        // being sent.
        result = tooBig ? BackupNoResult : BackupNoArchive;
    } else {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            archive_ = std::move(*archive);
        }
        connectAndWait();
    }
    notify(onResult, result);
    notify(onTaskFinished, 0);
    notify(onSequenceFinished, 0);
    // Unlike a backup, a restore stays connected through its callbacks, because this last message
    // still has to go out before the disconnect.
    if (result == BackupOk) {
        network::TNVPacket accepted(kCmdRestoreAccepted);
        client.sendNow(accepted);
    }
    client.disconnect(false);
    std::lock_guard<std::mutex> lock(mutex_);
    archive_ = std::string();
}

void TaskSystemRestore::handleReply(network::TNVPacket* packet)
{
    if (packet == nullptr || packet->commandId() != kCmdRestoreReply) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waitingLocked()) {
        return;
    }
    // A reply without a readable result field counts as -4. A value that is present passes through
    // unchanged, so a server's 5 becomes the task's result 5.
    int32_t value = BackupNoResult;
    if (packet->getValue(kFieldBackupInteger, value, 0) < 0) {
        value = BackupNoResult;
    }
    settleLocked(value);
}

}  // namespace vms_common::backup_restore
