#include "common/base/files/file_handle.h"

#include "common/platform/platform_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kova {

struct FileHandleData {
    int fd = -1;
};

namespace {

struct OpenMode {
    bool read = false;
    bool write = false;
    enum class Creation { None, OpenExisting, CreateAlways, OpenAlways } creation = Creation::None;
    bool append = false;
};

OpenMode parseMode(const std::string& mode)
{
    OpenMode openMode;
    for (char c : mode) {
        switch (c) {
        case 'r':
            openMode.read = true;
            openMode.creation = OpenMode::Creation::OpenExisting;
            break;
        case 'w':
            openMode.write = true;
            openMode.creation = OpenMode::Creation::CreateAlways;
            break;
        case 'a':
            openMode.write = true;
            openMode.creation = OpenMode::Creation::OpenAlways;
            openMode.append = true;
            break;
        case '+':
            openMode.write = true;
            break;
        default:
            break;
        }
    }
    return openMode;
}

bool checkedProduct(size_t size, size_t count, size_t& bytes)
{
    return !__builtin_mul_overflow(size, count, &bytes);
}

}  // namespace

FileHandle fileOpen(const std::string& path, const std::string& mode, uint32_t flags)
{
    const OpenMode openMode = parseMode(mode);
    if (openMode.creation == OpenMode::Creation::None) {
        errno = EINVAL;
        return nullptr;
    }
    int oflags = openMode.read && openMode.write ? O_RDWR : openMode.write ? O_WRONLY : O_RDONLY;
    switch (openMode.creation) {
    case OpenMode::Creation::CreateAlways:
        oflags |= O_CREAT | O_TRUNC;
        break;
    case OpenMode::Creation::OpenAlways:
        oflags |= O_CREAT;
        break;
    default:
        break;
    }
    if (flags & FileOpenWriteThrough) {
        oflags |= O_DSYNC;
    }
    // FileOpenNoCache: O_DIRECT would demand aligned buffers and sizes that callers do not keep, so the
    // page cache stays in use.
    const int fd = vexor::platform::openFile(path, oflags);
    if (fd < 0) {
        errno = -fd;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    if (openMode.append && lseek(fd, 0, SEEK_END) < 0) {
        // A file whose end cannot be sought (a pipe, some devices) is still opened, at its start.
    }
    return new FileHandleData{fd};
}

bool fileClose(FileHandle handle)
{
    if (!handle) {
        return false;
    }
    const int err = vexor::platform::closeFile(handle->fd);
    delete handle;
    return err == 0;
}

bool fileCloseAndClear(FileHandle& handle)
{
    if (!handle) {
        return false;
    }
    const bool closed = fileClose(handle);
    handle = nullptr;
    return closed;
}

bool fileFlush(FileHandle handle)
{
    return handle && vexor::platform::syncFile(handle->fd) == 0;
}

int64_t fileSeek(FileHandle handle, int64_t distance, int origin)
{
    if (!handle || origin < 0 || origin > 2) {
        return -1;
    }
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t pos = lseek(handle->fd, static_cast<off_t>(distance), whence[origin]);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t fileTell(FileHandle handle)
{
    return fileSeek(handle, 0, 1);
}

int fileRewind(FileHandle handle)
{
    return fileSeek(handle, 0, 0) == 0 ? 0 : -1;
}

size_t fileRead(void* buffer, size_t size, size_t count, FileHandle handle)
{
    size_t bytes = 0;
    if (!handle || size == 0 || !checkedProduct(size, count, bytes)) {
        return 0;
    }
    size_t got = 0;
    if (vexor::platform::readAll(handle->fd, buffer, bytes, &got) != 0) {
        return 0;
    }
    return got / size;
}

size_t fileWrite(const void* buffer, size_t size, size_t count, FileHandle handle)
{
    size_t bytes = 0;
    if (!handle || !checkedProduct(size, count, bytes)) {
        return 0;
    }
    return vexor::platform::writeAll(handle->fd, buffer, bytes) == 0 ? count : 0;
}

int fileLock(FileHandle handle)
{
    return handle && vexor::platform::lockExclusive(handle->fd) == 0 ? 0 : -1;
}

int fileUnlock(FileHandle handle)
{
    return handle && vexor::platform::unlockFile(handle->fd) == 0 ? 0 : -1;
}

bool fileTruncate(FileHandle handle, int64_t size)
{
    if (!handle || size < 0) {
        return false;
    }
    if (lseek(handle->fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        return false;
    }
    int rc;
    do {
        rc = ftruncate(handle->fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

FILE* fopenUtf8(const std::string& path, const std::string& mode)
{
    // "e" is glibc's close-on-exec, so log files do not leak into the archiver and other children.
    const std::string cmode = mode.find('e') == std::string::npos ? mode + "e" : mode;
    return std::fopen(path.c_str(), cmode.c_str());
}

}  // namespace kova
