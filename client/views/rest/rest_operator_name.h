// The user name of the logged-in operator, the name the REST log entries and the audit lines carry. It is
// read from the current login each time, so it follows every login and logout without being set.
#pragma once

#include <string>

// Empty before the first login and after a logout. Any thread.
std::string currentOperatorName();
