// A fuzz target's own checks of what must hold for any input: a broken one stops the run as a crash
// would, in every build type (an assert would vanish from the optimised replay programs).
#pragma once

#include <cstdlib>

inline void fuzzCheck(bool condition)
{
    if (!condition) {
        std::abort();
    }
}
