// The error entries of the encryption unit: command and the pair "error", written as errors
// ("id:0 cmd: <command>, error: <text>").
#pragma once

#include <string>

namespace crypto::details {

void logError(const std::string& command, const std::string& error);

}  // namespace crypto::details
