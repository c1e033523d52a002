// Runs an owner's handler or a login method so that an exception stays here: it is logged as
// "%s failed with exception: %s" and never reaches the network, parser or timer thread.
#pragma once

#include "common/system/logger/logger.h"

#include <exception>

namespace vms_common::network::details {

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

}  // namespace vms_common::network::details
