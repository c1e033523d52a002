#include "common/platform/platform_held_folders.h"

#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace vexor::platform {

namespace {

constexpr const char* kHeldLockSuffix = ".lock";
constexpr const char* kScratchPrefix = "vexor-scratch-";

bool heldEndsWithLockSuffix(const std::string& name)
{
    const std::string suffix = kHeldLockSuffix;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether the path still names the file open on fd: a sweep may have unlinked it before the lock came.
bool heldStillNamed(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool heldIsFolder(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Takes the lock of an unheld folder; -1 when a live process holds it or it is gone.
int heldTakeStaleLock(const std::string& lockPath)
{
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !heldStillNamed(fd, lockPath)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HeldFolder::~HeldFolder()
{
    remove();
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), lockFd_(std::exchange(other.lockFd_, -1)),
      makerPid_(std::exchange(other.makerPid_, 0))
{
    other.path_.clear();
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
        lockFd_ = std::exchange(other.lockFd_, -1);
        makerPid_ = std::exchange(other.makerPid_, 0);
    }
    return *this;
}

int HeldFolder::create(const std::string& parent, const std::string& prefix)
{
    remove();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string pattern = parent + "/" + prefix + "XXXXXX" + kHeldLockSuffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkostemps(name.data(), static_cast<int>(std::string(kHeldLockSuffix).size()), O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        const std::string lockPath(name.data());
        // A sweep that took the new file's lock first removes it: start again under another name.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !heldStillNamed(fd, lockPath)) {
            close(fd);
            continue;
        }
        const std::string folder = lockPath.substr(0, lockPath.size() - std::string(kHeldLockSuffix).size());
        if (mkdir(folder.c_str(), 0700) != 0) {
            const int error = errno;
            unlink(lockPath.c_str());
            close(fd);
            if (error == EEXIST) {
                continue;  // a leftover without a lock has this name; the next sweep takes it
            }
            return error;
        }
        path_ = folder;
        lockFd_ = fd;
        makerPid_ = static_cast<int>(getpid());
        return 0;
    }
    return EEXIST;
}

int HeldFolder::remove()
{
    if (lockFd_ < 0) {
        return 0;
    }
    int first = 0;
    if (makerPid_ == static_cast<int>(getpid())) {
        first = removeTree(path_);
        // Only now may the lock file go: a folder without one counts as nobody's.
        if (unlink((path_ + kHeldLockSuffix).c_str()) != 0 && errno != ENOENT && first == 0) {
            first = errno;
        }
    }
    close(lockFd_);
    lockFd_ = -1;
    path_.clear();
    return first;
}

int removeStaleHeldFolders(const std::string& parent, const std::string& prefix, int* removed)
{
    if (removed) {
        *removed = 0;
    }
    DIR* dir = opendir(parent.c_str());
    if (!dir) {
        return errno == ENOENT ? 0 : errno;
    }
    std::set<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) {
            names.insert(name);
        }
    }
    closedir(dir);

    int first = 0;
    const auto note = [&first](int error) {
        if (first == 0) {
            first = error;
        }
    };
    for (const std::string& name : names) {
        const std::string path = parent + "/" + name;
        if (heldEndsWithLockSuffix(name)) {
            const int fd = heldTakeStaleLock(path);
            if (fd < 0) {
                continue;
            }
            const std::string folder = path.substr(0, path.size() - std::string(kHeldLockSuffix).size());
            const bool isFolder = heldIsFolder(folder);
            const int error = isFolder ? removeTree(folder) : 0;
            if (error == 0) {
                if (isFolder && removed) {
                    ++*removed;
                }
                if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                    note(errno);
                }
            } else {
                note(error);
            }
            close(fd);
            continue;
        }
        // A folder whose lock file is missing now: its maker would have made the lock file first and
        // removes it last, so nobody holds the folder (readdir may have missed a lock file made meanwhile,
        // hence the look now rather than in the listing).
        struct stat lockInfo {};
        if (!heldIsFolder(path) || lstat((path + kHeldLockSuffix).c_str(), &lockInfo) == 0 || errno != ENOENT) {
            continue;
        }
        if (const int error = removeTree(path)) {
            note(error);
        } else if (removed) {
            ++*removed;
        }
    }
    return first;
}

int makeScratchFolder(const std::string& kind, HeldFolder& out)
{
    std::string runtime;
    if (const int error = userRuntimeFolder(runtime)) {
        return error;
    }
    const std::string prefix = std::string(kScratchPrefix) + kind + "-";
    removeStaleHeldFolders(runtime, prefix);
    return out.create(runtime, prefix);
}

int removeStaleScratchFolders(int* removed)
{
    std::string runtime;
    if (const int error = userRuntimeFolder(runtime)) {
        return error;
    }
    return removeStaleHeldFolders(runtime, kScratchPrefix, removed);
}

}  // namespace vexor::platform
