#include "common/system/crypto/details/crypto_log.h"

#include "common/system/logger/logger.h"

namespace crypto::details {

void logError(const std::string& command, const std::string& error)
{
    vms_common::logger::Logger::instance().error("id:0 cmd: " + command + ", error: " + error);
}

}  // namespace crypto::details
