#include "common/base/files/file_locked_io.h"

#include "common/base/logging/base_log.h"
#include "common/platform/platform_files.h"

#include <cerrno>

namespace kova {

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
    if (const int err = lock.acquire(path, vexor::platform::FileLock::Open::ExistingOnly)) {
        return lockStep(err);
    }
    if (vexor::platform::readToEnd(lock.fd(), out) != 0) {
        return LockedIoStep::Transfer;
    }
    return LockedIoStep::Done;
}

LockedIoStep saveLockedFile(const std::string& path, const void* data, size_t size)
{
    vexor::platform::FileLock lock;
    if (const int err = lock.acquire(path, vexor::platform::FileLock::Open::CreateIfMissing)) {
        return lockStep(err);
    }
    vexor::platform::AtomicFileWriter writer;
    if (writer.open(path) != 0) {
        return LockedIoStep::Open;
    }
    if (writer.write(data, size) != 0 || writer.commit() != 0) {
        return LockedIoStep::Transfer;
    }
    return LockedIoStep::Done;
}

bool reportLockedIo(LockedIoStep step, const char* function, const char* transferText, const std::string* path)
{
    const char* what = nullptr;
    switch (step) {
    case LockedIoStep::Done:
        return true;
    case LockedIoStep::Open:
        what = "open file";
        break;
    case LockedIoStep::Lock:
        what = "lock file";
        break;
    case LockedIoStep::Transfer:
        what = transferText;
        break;
    }
    std::string text = std::string(function) + ": Could not " + what;
    if (path) {
        text += " " + *path;
    }
    kova::base_log::debugf("%s", text.c_str());
    return false;
}

}  // namespace kova
