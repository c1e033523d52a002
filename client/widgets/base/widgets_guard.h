// Runs a callback so that an exception stays here: it is logged as "%s failed with exception: %s" and never
// unwinds through Qt's event delivery, which cannot carry exceptions.
#pragma once

#include "common/system/logger/logger.h"

#include <exception>

namespace widgets::details {

template <typename Call>
void guardedCall(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", what, error.what());
    } catch (...) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", what, "unknown exception");
    }
}

}  // namespace widgets::details
