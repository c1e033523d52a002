#include "common/platform/platform_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

namespace vexor::platform {

namespace {

// Sets errno to the code and returns it, so every failure path reads "return fail(code)".
int fail(int code)
{
    errno = code;
    return code;
}

// The folder part of a path: "." when there is none, "/" for an entry of the root.
std::string folderOf(const std::string& path)
{
    const auto pos = path.find_last_of('/');
    if (pos == std::string::npos) {
        return ".";
    }
    if (pos == 0) {
        return "/";
    }
    return path.substr(0, pos);
}

std::string baseNameOf(const std::string& path)
{
    const auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// The process umask, read without changing it (umask(2) can only be read by setting it, which races
// with other threads creating files).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return 022;
}

// A symbolic link as target is replaced through the file it names, so the link survives the save.
std::string resolveTarget(const std::string& target)
{
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return target;
    }
    char* resolved = realpath(target.c_str(), nullptr);
    if (!resolved) {
        return target;  // a dangling link is replaced by the file
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

int renameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) {
        return fail(err);
    }
    // The file system has no RENAME_NOREPLACE. A hard link fails on an existing name, atomically.
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
        return fail(errno);
    }
    if (!S_ISDIR(st.st_mode) && link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return fail(EEXIST);
    }
    if (lstat(to.c_str(), &st) == 0) {
        return fail(EEXIST);
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        return fail(errno);
    }
    return 0;
}

void removeTreeAt(int parentFd, const char* name, int& firstError)
{
    auto record = [&firstError](int err) {
        if (firstError == 0) {
            firstError = err;
        }
    };
    if (unlinkat(parentFd, name, 0) == 0) {
        return;
    }
    const int unlinkError = errno;
    if (unlinkError == ENOENT) {
        return;
    }
    if (unlinkError != EISDIR && unlinkError != EPERM) {
        record(unlinkError);
        return;
    }
    // O_NOFOLLOW: a link that replaced the folder since the unlink attempt is not entered.
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        record(errno == ENOTDIR ? unlinkError : errno);
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        record(errno);
        close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        removeTreeAt(dirfd(dir), entry->d_name, firstError);
    }
    closedir(dir);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        record(errno);
    }
}

// A save whose process died before it finished (kill -9, a crash, a power cut) leaves its temporary
// ".<name>.XXXXXX" beside the target. A writer holds a lock on its temporary while it writes, so one
// that nobody holds and that has not changed for a while is such a leftover and goes at the next save.
constexpr time_t kStaleTemporarySeconds = 10;

bool isTemporaryTail(const std::string& tail)
{
    if (tail.size() != 6) {
        return false;
    }
    for (const char c : tail) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

void removeStaleTemporaries(const std::string& folder, const std::string& base)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::string prefix = "." + base + ".";
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !isTemporaryTail(name.substr(prefix.size()))) {
            continue;
        }
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // Only a file of our own that no writer holds, still under that name, untouched for a while.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            held.st_mtime + kStaleTemporarySeconds <= now && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

// ---- Descriptors ---------------------------------------------------------------------------------

int openFile(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

int closeFile(int fd)
{
    // Linux releases the descriptor even when close reports EINTR; retrying could close another one.
    if (::close(fd) != 0 && errno != EINTR) {
        return fail(errno);
    }
    return 0;
}

int writeAll(int fd, const void* data, size_t size, size_t* written)
{
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    int err = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        if (n == 0) {  // no progress and no error: treat as a full device rather than spin
            err = ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (written) {
        *written = done;
    }
    return err ? fail(err) : 0;
}

int readAll(int fd, void* data, size_t size, size_t* readCount)
{
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    int err = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    *readCount = done;
    return err ? fail(err) : 0;
}

int syncFile(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : fail(errno);
}

int syncFolderOf(const std::string& path)
{
    const int fd = openFile(folderOf(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return fail(-fd);
    }
    int err = syncFile(fd);
    ::close(fd);
    if (err == EINVAL) {
        err = 0;
    }
    return err ? fail(err) : 0;
}

int lockExclusive(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : fail(errno);
}

int unlockFile(int fd)
{
    return ::flock(fd, LOCK_UN) == 0 ? 0 : fail(errno);
}

// ---- FileLock ------------------------------------------------------------------------------------

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int FileLock::acquire(const std::string& path, Open open, mode_t createMode)
{
    release();
    const int createFlag = open == Open::CreateIfMissing ? O_CREAT : 0;
    // Each turn waits for the lock, so the loop only repeats while others keep replacing the file; the
    // bound guards against a file system whose inode numbers are not stable.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // Non-blocking, so that a named pipe in the file's place is refused below instead of waited on.
        int fd = openFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | createFlag, createMode);
        if (fd == -EACCES) {  // a file we may write but not read can still be locked
            fd = openFile(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | createFlag, createMode);
        }
        if (fd < 0) {
            return fail(-fd);
        }
        struct stat opened {};
        const int statError = fstat(fd, &opened) != 0 ? errno : 0;
        if (statError != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return fail(statError != 0 ? statError : EINVAL);
        }
        if (int err = lockExclusive(fd)) {
            ::close(fd);
            return fail(err);
        }
        struct stat locked {};
        struct stat named {};
        if (fstat(fd, &locked) != 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        const bool same =
            stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
        if (same) {
            fd_ = fd;
            return 0;
        }
        ::close(fd);  // replaced or removed while we waited: lock what the path names now
    }
    return fail(EAGAIN);
}

void FileLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor of the open file releases the flock
        fd_ = -1;
    }
}

// ---- AtomicFileWriter ----------------------------------------------------------------------------

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

int AtomicFileWriter::open(const std::string& target, mode_t createMode)
{
    discard();
    error_ = 0;
    target_ = resolveTarget(target);
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return fail(EISDIR);
    }
    mode_ = exists ? (existing.st_mode & 07777) : (createMode & ~currentUmask() & 07777);

    // Hidden and with a random tail, so directory searches for the target's pattern do not see it.
    std::string base = baseNameOf(target_);
    if (base.size() > 200) {
        base.resize(200);
    }
    removeStaleTemporaries(folderOf(target_), base);
    std::string pattern = folderOf(target_) + "/." + base + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    fd_ = fd;
    tempPath_.assign(buffer.data());
    // Held until the file is closed: another save of the target sees that this one is still at work.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (fchmod(fd_, mode_) != 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    // A root process replacing another user's file hands the new file to that user again; for anyone
    // else the call fails harmlessly.
    if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
        if (fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Not permitted: the file keeps this process's ownership.
        }
    }
    return 0;
}

int AtomicFileWriter::setPermissions(mode_t mode)
{
    if (fd_ < 0) {
        return fail(EBADF);
    }
    if (fchmod(fd_, mode & 07777) != 0) {
        return fail(errno);
    }
    mode_ = mode & 07777;
    return 0;
}

int AtomicFileWriter::write(const void* data, size_t size)
{
    if (fd_ < 0) {
        return fail(EBADF);
    }
    if (error_) {
        return fail(error_);
    }
    if (int err = writeAll(fd_, data, size)) {
        error_ = err;
        return fail(err);
    }
    return 0;
}

int AtomicFileWriter::commit(bool replace)
{
    if (fd_ < 0) {
        return fail(EBADF);
    }
    int err = error_;
    if (!err && synced_) {
        err = syncFile(fd_);
    }
    const int closeError = closeFile(fd_);
    fd_ = -1;
    if (!err) {
        err = closeError;  // on NFS a write error may only show at close
    }
    if (!err) {
        if (replace) {
            err = ::rename(tempPath_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        } else {
            err = renameNoReplace(tempPath_, target_);
        }
    }
    if (err) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return fail(err);
    }
    tempPath_.clear();
    // The data is in place; a folder that cannot be synced is no reason to call the save failed.
    if (synced_) {
        syncFolderOf(target_);
    }
    return 0;
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

int saveFileAtomically(const std::string& path, std::string_view data, mode_t createMode)
{
    AtomicFileWriter writer;
    if (int err = writer.open(path, createMode)) {
        return err;
    }
    if (int err = writer.write(data.data(), data.size())) {
        return err;
    }
    return writer.commit();
}

int saveRebuildableFile(const std::string& path, std::string_view data, mode_t createMode)
{
    AtomicFileWriter writer;
    if (int err = writer.open(path, createMode)) {
        return err;
    }
    writer.leaveUnsynced();
    if (int err = writer.write(data.data(), data.size())) {
        return err;
    }
    return writer.commit();
}

int saveFileLocked(const std::string& path, std::string_view data, mode_t createMode)
{
    FileLock lock;
    if (int err = lock.acquire(path, FileLock::Open::CreateIfMissing, createMode)) {
        return err;
    }
    return saveFileAtomically(path, data, createMode);
}

namespace {

// The checked open of a file read whole: non-blocking, so that opening a named pipe returns at once
// instead of waiting for a writer (the flag means nothing to a regular file's reads); then a regular
// file of at most `limit` bytes only.
int openCheckedFile(const std::string& path, uint64_t limit, int64_t* size, bool followLink)
{
    const int fd = openFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        return fd;
    }
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        err = EFBIG;
    }
    if (err != 0) {
        closeFile(fd);
        return -err;
    }
    if (size != nullptr) {
        *size = static_cast<int64_t>(st.st_size);
    }
    return fd;
}

// The `size` bytes of an opened file, or what it still holds when it shrank since its size was taken.
int readCheckedFile(int fd, int64_t size, std::string& out)
{
    std::string data(static_cast<size_t>(size), '\0');
    size_t got = 0;
    const int err = readAll(fd, data.data(), data.size(), &got);
    if (err == 0) {
        data.resize(got);
        out = std::move(data);
    }
    return err;
}

}  // namespace

int openReceivedFile(const std::string& path, uint64_t limit, int64_t* size)
{
    return openCheckedFile(path, limit, size, false);
}

int openOwnFile(const std::string& path, uint64_t limit, int64_t* size)
{
    return openCheckedFile(path, limit, size, true);
}

int readOwnFile(const std::string& path, size_t limit, std::string& out)
{
    int64_t size = 0;
    const int fd = openOwnFile(path, limit, &size);
    if (fd < 0) {
        return fail(-fd);
    }
    const int err = readCheckedFile(fd, size, out);
    closeFile(fd);
    return err;
}

std::string receivedFileRefusal(int error)
{
    switch (error) {
    case ELOOP:
        return "a link, which is not followed";
    case EINVAL:
        return "not a regular file";
    case EFBIG:
        return "larger than such a file can be";
    default:
        return std::strerror(error);
    }
}

int readReceivedFile(const std::string& path, size_t limit, std::string& out)
{
    int64_t size = 0;
    const int fd = openReceivedFile(path, limit, &size);
    if (fd < 0) {
        return -fd;
    }
    const int err = readCheckedFile(fd, size, out);
    closeFile(fd);
    return err;
}

int readToEnd(int fd, std::string& out)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return fail(errno);
    }
    std::string data;
    // The size is a hint: files such as those of /proc report 0 and are read to their end anyway.
    size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
    for (;;) {
        const size_t start = data.size();
        data.resize(capacity);
        size_t got = 0;
        if (int err = readAll(fd, &data[start], capacity - start, &got)) {
            return err;
        }
        data.resize(start + got);
        if (start + got < capacity) {
            break;
        }
        capacity *= 2;
    }
    out = std::move(data);
    return 0;
}

int readFileLocked(const std::string& path, std::string& out, size_t limit)
{
    FileLock lock;
    if (int err = lock.acquire(path, FileLock::Open::ExistingOnly)) {
        return err;
    }
    // A file this user may write but not read is locked through a write-only descriptor.
    if ((fcntl(lock.fd(), F_GETFL) & O_ACCMODE) == O_WRONLY) {
        return fail(EACCES);
    }
    // Under the lock no saver replaces the file, so its size holds for the read.
    struct stat st {};
    if (fstat(lock.fd(), &st) != 0) {
        return fail(errno);
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        return fail(EFBIG);
    }
    return readCheckedFile(lock.fd(), st.st_size, out);
}

// ---- Copies, moves and removal -------------------------------------------------------------------

int copyFile(const std::string& source, const std::string& destination, bool replace)
{
    const int in = openFile(source, O_RDONLY);
    if (in < 0) {
        return fail(-in);
    }
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return fail(err);
    }
    AtomicFileWriter writer;
    int err = writer.open(destination, st.st_mode & 07777);
    if (!err) {
        err = writer.setPermissions(st.st_mode & 07777);
    }
    std::vector<char> buffer(1 << 16);
    while (!err) {
        size_t got = 0;
        err = readAll(in, buffer.data(), buffer.size(), &got);
        if (err || got == 0) {
            break;
        }
        err = writer.write(buffer.data(), got);
        if (got < buffer.size()) {
            break;
        }
    }
    ::close(in);
    if (err) {
        return fail(err);
    }
    return writer.commit(replace);
}

int moveNoReplace(const std::string& from, const std::string& to)
{
    const int err = renameNoReplace(from, to);
    if (err != EXDEV) {
        return err;
    }
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(EXDEV);
    }
    if (int copyError = copyFile(from, to, false)) {
        return copyError;
    }
    // The source goes only once the copy is known to be whole.
    struct stat copied {};
    if (stat(to.c_str(), &copied) != 0) {
        return fail(errno);
    }
    if (copied.st_size != st.st_size) {
        return fail(EIO);
    }
    if (::unlink(from.c_str()) != 0) {
        return fail(errno);
    }
    return 0;
}

int removeTree(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const std::string name = baseNameOf(p);
    if (p.empty() || p == "/" || name.empty() || name == "." || name == "..") {
        return fail(EINVAL);
    }
    int parentFd = AT_FDCWD;
    if (p.find('/') != std::string::npos) {
        parentFd = openFile(folderOf(p), O_RDONLY | O_DIRECTORY);
        if (parentFd < 0) {
            return -parentFd == ENOENT ? 0 : fail(-parentFd);
        }
    }
    int firstError = 0;
    removeTreeAt(parentFd, name.c_str(), firstError);
    if (parentFd != AT_FDCWD) {
        ::close(parentFd);
    }
    return firstError ? fail(firstError) : 0;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---- Volumes -------------------------------------------------------------------------------------

int diskSpace(const std::string& path, DiskSpace& out)
{
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) {
        out = DiskSpace{};
        return fail(errno);
    }
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    out.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
    out.freeBytes = static_cast<uint64_t>(vfs.f_bfree) * unit;
    out.availableBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    return 0;
}

// ---- FileReadWatch -------------------------------------------------------------------------------------

FileReadWatch::FileReadWatch() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
}

FileReadWatch::~FileReadWatch()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileReadWatch::add(const std::string& path, int& id)
{
    if (fd_ < 0) {
        return EBADF;
    }
    id = ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE | IN_DONT_FOLLOW | IN_ONESHOT);
    return id < 0 ? errno : 0;
}

void FileReadWatch::remove(int id)
{
    if (fd_ >= 0 && id >= 0) {
        ::inotify_rm_watch(fd_, id);
    }
}

int FileReadWatch::wait(int timeoutMs, int wakeFd, std::vector<int>& readIds)
{
    if (fd_ < 0) {
        return EBADF;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) {
        return errno == EINTR ? 0 : errno;
    }
    if ((fds[0].revents & POLLIN) == 0) {
        return 0;
    }
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_CLOSE_NOWRITE) != 0) {
                readIds.push_back(event->wd);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return 0;
}

}  // namespace vexor::platform
