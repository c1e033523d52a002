// A program that sets up crash reports as the client's entry point does and then crashes in the way its
// second argument names. Started as a child by the crash report tests.
//
//   crash_helper <report folder> <write-null|read-null|div-zero|abort|trap|breakpoint|stack-overflow|none>
//                [-nocrashdump]
#include "common/system/crash/crash_handler.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Read at run time, so the compiler cannot see the null pointer or the zero divisor.
volatile uintptr_t g_zero = 0;
volatile int g_depth = 0;

__attribute__((noinline)) int recurse(int n)
{
    volatile char frame[1024];
    if (g_depth < 0) {  // never true; keeps the recursion from looking endless to the compiler
        return 0;
    }
    frame[0] = static_cast<char>(n);
    g_depth = n;
    return recurse(n + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    // No core files from the crashes on purpose.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    bool noCrashDump = false;
    for (int i = 1; i < argc; ++i) {
        noCrashDump = noCrashDump || std::strcmp(argv[i], "-nocrashdump") == 0;
    }
    kova::CrashHandler handler(argv[1], argv[0], "Client");
    if (!noCrashDump) {
        handler.install();
    }

    const std::string how = argv[2];
    if (how == "write-null") {
        *reinterpret_cast<volatile int*>(g_zero) = 1;
    } else if (how == "read-null") {
        return *reinterpret_cast<volatile int*>(g_zero + 16);
    } else if (how == "div-zero") {
        volatile int dividend = 1;
        return dividend / static_cast<int>(g_zero);
    } else if (how == "abort") {
        std::abort();
    } else if (how == "trap") {
        __builtin_trap();
    } else if (how == "breakpoint") {
        __asm__ volatile("int3");
    } else if (how == "stack-overflow") {
        return recurse(0);
    } else if (how == "none") {
        return 0;
    }
    return 3;
}
