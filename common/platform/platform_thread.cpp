#include "common/platform/platform_thread.h"

#include <pthread.h>

namespace vexor::platform {

std::string currentThreadName()
{
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) {
        return std::string();
    }
    return std::string(buffer);
}

}  // namespace vexor::platform
