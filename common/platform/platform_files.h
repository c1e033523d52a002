// File primitives of the platform layer: descriptor I/O that moves every byte, the flock protocol shared
// by every reader and writer of a locked file, whole-file saves that never leave a truncated file, and
// tree removal that never follows a symbolic link.
//
// Nothing here logs. Functions that can fail return 0 on success or the errno value of the failed call
// (and leave errno set to it), so that callers can log the code with their own function names.
//
//   // A settings file written by two programs at once:
//   if (int err = vexor::platform::saveFileLocked(path, text)) {
//       logger.errorf("%s: could not save %s: %s", __func__, path.c_str(), strerror(err));
//   }
//
//   // Reading it under the same protocol:
//   vexor::platform::FileLock lock;
//   if (lock.acquire(path, vexor::platform::FileLock::Open::ExistingOnly) == 0) {
//       ... read lock.fd() ...
//   }
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexor::platform {

// ---- Descriptors ---------------------------------------------------------------------------------

// open(2) with O_CLOEXEC added and EINTR retried. Returns the descriptor, or -errno.
int openFile(const std::string& path, int flags, mode_t mode = 0666);

// close(2); the descriptor is gone afterwards whatever the result.
int closeFile(int fd);

// Writes all `size` bytes, going on after short writes and retrying EINTR. When `written` is given it
// receives the number of bytes moved, also on failure.
int writeAll(int fd, const void* data, size_t size, size_t* written = nullptr);

// Reads until `size` bytes have come or the file ends, retrying EINTR. `readCount` receives the number
// of bytes read; an early end of file is not an error (compare the count).
int readAll(int fd, void* data, size_t size, size_t* readCount);

// fsync(2), EINTR retried.
int syncFile(int fd);

// fsync of the folder that holds `path`, so a rename or a new entry in it is durable. File systems that
// cannot sync a folder (EINVAL) count as success.
int syncFolderOf(const std::string& path);

// Exclusive flock(2) of the whole file; waits until granted.
int lockExclusive(int fd);
// Releases a flock taken on the descriptor.
int unlockFile(int fd);

// ---- The lock protocol -----------------------------------------------------------------------------

// An exclusive flock on the file a path names, released by release() or the destructor.
//
// Savers replace a locked file by renaming a new file over it, so the lock of a waiter can end up on the
// old, unlinked file. acquire() therefore checks, once the lock is granted, that the path still names
// the locked file (same device and inode) and otherwise opens the new file and locks again.
class FileLock {
public:
    enum class Open {
        ExistingOnly,  // readers: a missing file is ENOENT
        CreateIfMissing,  // writers: a missing file is created empty, so there is something to lock
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Releases a lock already held, then locks `path`. `createMode` is used (with the umask) when the
    // file is created. The descriptor is opened read-only, without waiting on a named pipe: anything but a
    // regular file (a pipe, a device, a folder) is refused with EINVAL, so that no reader or saver of a
    // locked file can be held in open().
    int acquire(const std::string& path, Open open, mode_t createMode = 0666);
    void release();

    bool held() const { return fd_ >= 0; }
    // The locked, read-only descriptor; -1 when no lock is held.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// ---- Whole-file saves --------------------------------------------------------------------------------

// Writes a new version of a file beside it and puts it in place at once: mkstemp in the target's
// folder, write, fsync, rename over the target, fsync of the folder. Until commit() the target is
// untouched, so a failed write or a crash leaves the old file whole. A writer not committed is
// discarded (its temporary file removed) by discard() or the destructor. A writer locks its temporary
// file while it writes; open() removes the target's temporaries that a killed save left behind (no
// lock held on them, unchanged for ten seconds).
//
// A target that is a symbolic link is resolved, so the link stays and the file it names is replaced.
// A replaced file keeps its permission bits; a new one gets `createMode` less the umask.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    int open(const std::string& target, mode_t createMode = 0666);
    // Gives the new file these permission bits instead of the existing target's.
    int setPermissions(mode_t mode);
    int write(const void* data, size_t size);
    // Puts the written file in place. With `replace` false an existing target is left alone and the
    // result is EEXIST.
    int commit(bool replace = true);
    void discard();
    // The commit renames without the two fsyncs: for a file rebuilt from elsewhere (a cache), whose loss in a
    // crash costs a fetch, while a sync of every rewrite costs the disk.
    void leaveUnsynced() { synced_ = false; }

    bool isOpen() const { return fd_ >= 0; }
    const std::string& temporaryPath() const { return tempPath_; }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string target_;
    std::string tempPath_;
    mode_t mode_ = 0;
    bool synced_ = true;
};

// AtomicFileWriter in one call.
int saveFileAtomically(const std::string& path, std::string_view data, mode_t createMode = 0666);
// The same without fsync (AtomicFileWriter::leaveUnsynced): a reader sees the old bytes or the new ones.
int saveRebuildableFile(const std::string& path, std::string_view data, mode_t createMode = 0666);

// The save of a file that others lock: takes the FileLock on the target (creating it empty when
// missing), saves through AtomicFileWriter, then releases the lock.
int saveFileLocked(const std::string& path, std::string_view data, mode_t createMode = 0666);

// Reads from the descriptor's position to the end of the file. On failure `out` is left unchanged.
int readToEnd(int fd, std::string& out);

// A file that came from outside (an export bundle, a received folder), read whole only when it is a regular
// file of at most `limit` bytes: a link is not followed, and a named pipe or device is neither waited on nor
// read, so a hostile folder can neither hold the caller nor fill its memory. ELOOP for a link, EINVAL for
// other than a regular file, EFBIG beyond the limit. On failure `out` is left unchanged.
int readReceivedFile(const std::string& path, size_t limit, std::string& out);

// A file that came from outside opened for reading under the same rules: the descriptor (close it with
// closeFile) when the path names a regular file of at most `limit` bytes itself, not through a link;
// -ELOOP for a link, -EINVAL for other than a regular file (a named pipe is not waited on), -EFBIG beyond
// the limit, else -errno. `size` receives the file's size when given.
int openReceivedFile(const std::string& path, uint64_t limit, int64_t* size = nullptr);

// Why openReceivedFile or readReceivedFile refused a file, in words for a log line ("a link, which is not
// followed", "not a regular file", ...), from the errno value they gave.
std::string receivedFileRefusal(int error);

// The largest file the client reads of its own (settings, keys, options, layouts, the ini files of its
// folders). What it writes there is kilobytes, a layout of many panels some tens of them; 8 MiB leaves
// that a hundredfold room while a wrong file (a disk image, a log renamed) cannot fill the memory.
inline constexpr size_t kOwnFileLimit = 8 * 1024 * 1024;

// Reads a whole file under the FileLock protocol: EACCES for a file this user may not read, EINVAL for
// other than a regular file (a named pipe is not waited on), EFBIG beyond `limit` bytes. On failure `out`
// is left unchanged.
int readFileLocked(const std::string& path, std::string& out, size_t limit = kOwnFileLimit);

// One of the client's own files (no lock protocol), opened and read as received files are, except that a
// link is followed (a user may link a settings file elsewhere): the descriptor when the path names a
// regular file of at most `limit` bytes; -EINVAL for other than a regular file (a named pipe is not
// waited on), -EFBIG beyond the limit, else -errno. Close it with closeFile.
int openOwnFile(const std::string& path, uint64_t limit, int64_t* size = nullptr);
// openOwnFile, then the whole file into `out` (errno values without the sign). On failure `out` is left
// unchanged.
int readOwnFile(const std::string& path, size_t limit, std::string& out);

// ---- Copies, moves and removal ---------------------------------------------------------------------------

// Copies a file's bytes over `destination` through AtomicFileWriter (the destination is whole or
// untouched); the copy gets the source's permission bits. With `replace` false an existing destination
// gives EEXIST.
int copyFile(const std::string& source, const std::string& destination, bool replace = true);

// Renames a file or folder without replacing an existing destination (EEXIST). Across file systems a
// regular file is copied, synced and checked for its size before the source is deleted; a folder then
// fails with EXDEV.
int moveNoReplace(const std::string& from, const std::string& to);

// Removes a file, a symbolic link or a whole folder tree. Links are removed, never followed, and the
// walk goes through descriptors, so a folder swapped for a link during the walk is not entered either.
// Goes on after a failed entry and returns the first error; a missing path is success.
int removeTree(const std::string& path);

// True when the path itself (not what it points to) is a symbolic link.
bool isSymbolicLink(const std::string& path);

// Tells when files have been read: a reader that opened a watched file without writing has closed it
// again (inotify). Watches go before the reader is started, so that no read is missed.
//
//   FileReadWatch watch;
//   int id = -1;
//   if (watch.add(path, id) == 0) { startReader(path); }
//   std::vector<int> read;
//   watch.wait(1000, wakeFd, read);          // ids whose files were read
class FileReadWatch {
public:
    FileReadWatch();
    ~FileReadWatch();
    FileReadWatch(const FileReadWatch&) = delete;
    FileReadWatch& operator=(const FileReadWatch&) = delete;

    // 0 and the watch's id, or the errno value.
    int add(const std::string& path, int& id);
    void remove(int id);
    // Waits up to timeoutMs (or until wakeFd, when not -1, is readable) and appends the ids of files read
    // meanwhile; 0, or the errno value.
    int wait(int timeoutMs, int wakeFd, std::vector<int>& readIds);

private:
    int fd_ = -1;
};

// ---- Volumes -------------------------------------------------------------------------------------------

struct DiskSpace {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;  // every free block, the ones kept for root included
    uint64_t availableBytes = 0;  // what an unprivileged process can still write
};

int diskSpace(const std::string& path, DiskSpace& out);

}  // namespace vexor::platform
