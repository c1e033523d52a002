// Working folders that another process can tell apart from leftovers: a process killed with SIGKILL
// never removes what it was working in, so each such folder carries a lock that only a live holder keeps.
//
// A held folder is "<parent>/<prefix><six random characters>" (mode 0700) with its lock file
// "<folder>.lock" beside it (not inside: the folder's content is archived or renamed as a whole), locked
// with flock for as long as the holder lives. The kernel drops the lock when the holder's process dies,
// so removeStaleHeldFolders removes exactly the folders of dead holders, in any process. The lock file is
// made and locked before the folder and removed after it, so a folder without a lock file was never held
// by a live process either (a leftover of a version without locks).
//
//   vexor::platform::HeldFolder scratch;
//   if (vexor::platform::makeScratchFolder("backup", scratch) == 0) ... scratch.path() ...
//   scratch.remove();                                  // also done by the destructor
//
//   vexor::platform::removeStaleScratchFolders();      // at start-up: what killed runs left
//
// Nothing here logs; functions return 0 or an errno value.
#pragma once

#include <string>

namespace vexor::platform {

class HeldFolder {
public:
    HeldFolder() = default;
    // remove().
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Removes the held folder first (when there is one), then makes a new one below parent.
    int create(const std::string& parent, const std::string& prefix);
    // Removes the folder with everything in it (a folder renamed away meanwhile is not followed), then the
    // lock file, then lets the lock go; the holder is empty afterwards. In a child forked from the maker
    // it only lets go: the folder is the parent's. Returns the first error.
    int remove();

    // The folder, without a trailing "/"; empty when nothing is held.
    const std::string& path() const { return path_; }
    bool held() const { return lockFd_ >= 0; }

private:
    std::string path_;
    int lockFd_ = -1;
    int makerPid_ = 0;
};

// Removes below parent every folder whose name begins with prefix and whose lock no live process holds,
// with its lock file, and such lock files whose folder is gone. A folder held by a live process, and
// anything that is not a folder, are left alone.
// removed (when given) receives the number of folders removed. Returns the first error.
int removeStaleHeldFolders(const std::string& parent, const std::string& prefix, int* removed = nullptr);

// A held folder in the per-user runtime folder (userRuntimeFolder) named "vexor-scratch-<kind>-...".
// The stale folders of the same kind are removed first.
int makeScratchFolder(const std::string& kind, HeldFolder& out);
// Removes the stale scratch folders of every kind from the per-user runtime folder.
int removeStaleScratchFolders(int* removed = nullptr);

}  // namespace vexor::platform
