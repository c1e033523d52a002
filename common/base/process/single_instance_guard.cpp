#include "common/base/process/single_instance_guard.h"

#include "common/base/logging/base_log.h"

#include <cerrno>
#include <cstring>

SingleInstanceGuard::SingleInstanceGuard(const std::string& name) : name_(name)
{
    const int err = lock_.acquire(name);
    if (err == EWOULDBLOCK) {
        firstInstance_ = false;
        return;
    }
    firstInstance_ = true;
    if (err != 0) {
        kova::base_log::warningf("%s: cannot take the instance lock of '%s': %s", "SingleInstanceGuard", name.c_str(),
                                 std::strerror(err));
    }
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    lock_.release();
}
