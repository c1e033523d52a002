#include "common/system/logger/logger_check.h"

#include "common/system/logger/logger.h"

namespace vms_common::logger {

void logCheckFailure(const char* expression, const char* file, int line)
{
    Logger::instance().errorf("Check failed: %s at %s:%d", expression, file, line);
}

}  // namespace vms_common::logger
