#include "common/system/logger/logger_exception.h"

#include "common/system/logger/logger.h"

namespace vms_common::logger {

std::string caughtExceptionText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

void logCaughtException(const char* what, ExceptionLogLevel level)
{
    const std::string text = caughtExceptionText();
    switch (level) {
    case ExceptionLogLevel::Debug:
        Logger::instance().debugf("%s failed with exception: %s", what, text.c_str());
        break;
    case ExceptionLogLevel::Error:
        Logger::instance().errorf("%s failed with exception: %s", what, text.c_str());
        break;
    case ExceptionLogLevel::Critical:
        Logger::instance().criticalf("%s failed with exception: %s", what, text.c_str());
        break;
    }
}

}  // namespace vms_common::logger
