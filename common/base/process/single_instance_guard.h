// Tells whether another instance of the application already runs for this user. The application passes
// its own name, so the client and the player each have their own guard. The lock is the kernel's, so an
// instance that crashed or was killed never blocks the next start.
//
//   SingleInstanceGuard guard(applicationName);
//   if (!guard.isFirstInstance() && !allowMultiple) return 0;
#pragma once

#include "common/platform/platform_instance_lock.h"

#include <string>

class SingleInstanceGuard {
public:
    // Takes the name's lock when no other process holds it. A failure to try the lock is logged and
    // counts as first instance, so the application still starts.
    explicit SingleInstanceGuard(const std::string& name);
    // Releases the lock when this instance holds it.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    bool isFirstInstance() const { return firstInstance_; }
    const std::string& name() const { return name_; }

private:
    vexor::platform::InstanceLock lock_;
    std::string name_;
    bool firstInstance_ = true;
};
