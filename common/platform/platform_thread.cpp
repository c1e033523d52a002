#include "common/platform/platform_thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexor::platform {

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::gettid());
}

int setCurrentThreadName(const std::string& name)
{
    // pthread_setname_np fails with ERANGE on longer names; a cut copy still tells the threads apart.
    const std::string cut = name.substr(0, kMaxThreadNameBytes);
    return pthread_setname_np(pthread_self(), cut.c_str());
}

std::string currentThreadName()
{
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return std::string();
    return std::string(buffer);
}

}  // namespace vexor::platform
