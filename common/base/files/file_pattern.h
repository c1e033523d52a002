// File name patterns as Windows matches them.
#pragma once

#include <string>

namespace kova {

// True when the name matches the pattern: "*" any run of characters, "?" any one character, letters
// without regard to ASCII case. A pattern ending in ".*" also matches without that part, so "*.*"
// matches every name, with or without a dot, and "log*.*" matches "logfile".
bool matchFilePattern(const std::string& name, const std::string& pattern);

}  // namespace kova
