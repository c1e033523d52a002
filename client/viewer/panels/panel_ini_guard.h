// The panels' ini steps keep an exception to themselves: the keys handled before it keep their effect, the
// rest are skipped, and the exception is logged in the panels' own words.
#pragma once

#include "common/system/logger/logger.h"

#include <exception>

enum class PanelIniLogLevel { Debug, Error };

template <typename Call>
void panelGuardedIni(PanelIniLogLevel level, const char* operation, Call&& call)
{
    vms_common::logger::Logger& log = vms_common::logger::Logger::instance();
    try {
        call();
    } catch (const std::exception& e) {
        if (level == PanelIniLogLevel::Debug) {
            log.debugf("%s failed with exception: %s", operation, e.what());
        } else {
            log.errorf("%s failed with exception: %s", operation, e.what());
        }
    } catch (...) {
        if (level == PanelIniLogLevel::Debug) {
            log.debugf("%s failed with unknown exception", operation);
        } else {
            log.errorf("%s failed with unknown exception", operation);
        }
    }
}
