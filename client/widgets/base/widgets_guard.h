// Runs a callback so that an exception stays here: it is logged as "%s failed with exception: %s" and never
// unwinds through Qt's event delivery, which cannot carry exceptions.
#pragma once

#include "common/system/logger/logger_exception.h"

namespace widgets::details {

using vms_common::logger::guardedCall;

}  // namespace widgets::details
