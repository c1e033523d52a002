#include "common/platform/platform_system.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace vexor::platform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer); accept either.
[[maybe_unused]] const char* pickErrorText(const char* returned, const char*)
{
    return returned;
}

[[maybe_unused]] const char* pickErrorText(int returned, const char* buffer)
{
    return returned == 0 ? buffer : "Unknown error";
}

std::string takeLoaderError()
{
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

}  // namespace

std::string hostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        return std::string();
    }
    return buffer;
}

std::string effectiveUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_name) {
            return std::string();
        }
        return found->pw_name;
    }
}

int randomBytes(void* buffer, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        out += got;
        count -= static_cast<std::size_t>(got);
    }
    return 0;
}

namespace {

// The calling thread's id, asked of the kernel once per thread: log lines carry it, one system call each
// would cost more than the rest of the line. A forked child is a new thread and asks again.
thread_local uint32_t tPlatformThreadId = 0;

void platformForgetThreadIdInChild()
{
    tPlatformThreadId = 0;
}

}  // namespace

uint32_t currentThreadId()
{
    if (tPlatformThreadId == 0) {
        static const int registered = pthread_atfork(nullptr, nullptr, platformForgetThreadIdInChild);
        (void)registered;
        tPlatformThreadId = static_cast<uint32_t>(gettid());
    }
    return tPlatformThreadId;
}

int setCurrentThreadName(const std::string& name)
{
    std::size_t length = name.size() < 15 ? name.size() : 15;
    // Do not cut a UTF-8 character in two: step back over continuation bytes.
    if (length < name.size()) {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    return pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}

int onlineProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

int usableProcessorCount()
{
    // A kernel built for more processors than a cpu_set_t holds answers EINVAL: the set grows until the
    // kernel's mask fits.
    for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr) {
            break;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (result == 0) {
            return count > 0 ? count : 1;
        }
        if (error != EINVAL) {
            break;
        }
    }
    return onlineProcessorCount();
}

std::string errorText(int code)
{
    char buffer[256] = {};
    return pickErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        if (buffer.size() >= (1u << 20)) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

void* openLibrary(const std::string& name, std::string* error)
{
    void* handle = dlopen(name.c_str(), RTLD_NOW);
    if (!handle && error) {
        *error = takeLoaderError();
    }
    return handle;
}

bool closeLibrary(void* handle, std::string* error)
{
    if (!handle) {
        if (error) {
            *error = "no library handle";
        }
        return false;
    }
    if (dlclose(handle) == 0) {
        return true;
    }
    if (error) {
        *error = takeLoaderError();
    }
    return false;
}

void* librarySymbol(void* handle, const std::string& name)
{
    return handle ? dlsym(handle, name.c_str()) : nullptr;
}

}  // namespace vexor::platform
