#include "common/base/files/details/file_locked_io.h"

#include "common/platform/platform_files.h"

#include <cerrno>

namespace kova::details {

namespace {

LockedIoStep lockStep(int err)
{
    // flock itself fails only with these; anything else came from opening the file.
    return err == ENOLCK || err == EWOULDBLOCK || err == EINTR ? LockedIoStep::Lock : LockedIoStep::Open;
}

}  // namespace

LockedIoStep loadLockedFile(const std::string& path, std::string& out)
{
    vexor::platform::FileLock lock;
    if (const int err = lock.acquire(path, vexor::platform::FileLock::Open::ExistingOnly))
        return lockStep(err);
    if (vexor::platform::readToEnd(lock.fd(), out) != 0)
        return LockedIoStep::Transfer;
    return LockedIoStep::Done;
}

LockedIoStep saveLockedFile(const std::string& path, const void* data, size_t size)
{
    vexor::platform::FileLock lock;
    if (const int err = lock.acquire(path, vexor::platform::FileLock::Open::CreateIfMissing))
        return lockStep(err);
    vexor::platform::AtomicFileWriter writer;
    if (writer.open(path) != 0)
        return LockedIoStep::Open;
    if (writer.write(data, size) != 0 || writer.commit() != 0)
        return LockedIoStep::Transfer;
    return LockedIoStep::Done;
}

}  // namespace kova::details
