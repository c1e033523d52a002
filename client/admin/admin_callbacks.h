// How the admin pages run the callbacks their owners install: an empty callback is skipped, and no
// exception leaves the slot or event handler that runs one; it is logged as "<where> failed with exception".
//
//   runAdminCallback(__func__, onSave);
//   runAdminCallback(__func__, onRevert, false);
#pragma once

#include "common/system/logger/logger.h"

#include <exception>
#include <utility>

template <typename Callback, typename... Args>
void runAdminCallback(const char* where, const Callback& callback, Args&&... args)
{
    if (!callback) {
        return;
    }
    try {
        callback(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", where, e.what());
    }
}
