// The error lines of the encryption unit: "id:0 cmd: <command>, error: <text>", written as errors.
#pragma once

#include <string>

namespace crypto::details {

void logError(const std::string& command, const std::string& error);

}  // namespace crypto::details
