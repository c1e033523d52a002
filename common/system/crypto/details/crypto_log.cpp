/*
 * Writes a crypto failure as one error entry holding the command and its reason.
 */
#include "common/system/crypto/details/crypto_log.h"

#include "common/system/logger/log_entry.h"

namespace crypto::details {

void logError(const std::string& command, const std::string& error)
{
    Error(0).cmd(command).add("error", error);
}

}  // namespace crypto::details
