// Fatal signals as crash reports see them. On Windows an unhandled structured exception reaches a filter
// with an exception record; here a handler for the fatal signals runs on an alternate stack and describes
// the signal in the same terms: the Windows exception code it stands for, the faulting instruction, the
// read or write that failed, and the stack as raw addresses.
//
// Signal to code: SIGSEGV 0xC0000005 (0xC00000FD when the fault lies at the stack pointer, i.e. in the
// stack guard), SIGBUS 0xC0000006, SIGILL 0xC000001D, SIGTRAP 0x80000003, SIGFPE 0xC0000094 (integer
// divide), 0xC0000095 (integer overflow), 0xC000008E (float divide) or 0xC0000090, SIGABRT 0x40000015.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexor::platform {

constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr uint32_t kExceptionInPageError = 0xC0000006;
constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
constexpr uint32_t kExceptionBreakpoint = 0x80000003;
constexpr uint32_t kExceptionFltDivideByZero = 0xC000008E;
constexpr uint32_t kExceptionFltInvalidOperation = 0xC0000090;
constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094;
constexpr uint32_t kExceptionIntOverflow = 0xC0000095;
constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
constexpr uint32_t kExceptionAbort = 0x40000015;

struct CrashInfo {
    uint32_t exceptionCode = 0;
    uintptr_t exceptionAddress = 0;  // the faulting instruction
    // For access violations and in-page errors: 0 read, 1 write; -1 otherwise.
    int accessKind = -1;
    uintptr_t accessAddress = 0;  // the address that could not be read or written
    // The faulting instruction first, then the return addresses outwards.
    const uintptr_t* frames = nullptr;
    size_t frameCount = 0;
};

// Runs inside the signal handler: only async-signal-safe calls are allowed (open, write, close,
// clock_gettime; no allocation, no locks, no stdio).
using CrashCallback = void (*)(const CrashInfo& info);

// The Windows exception code a signal stands for (si_code distinguishes the kinds of SIGFPE).
uint32_t exceptionCodeForSignal(int signo, int code, bool inStackGuard);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGFPE and SIGABRT, with an alternate
// stack for the calling thread (so a stack overflow of that thread can still be reported), and loads
// the stack walker now rather than inside the handler. After the callback the signal's default action
// ends the process, so the exit status shows the signal. A second installation only replaces the
// callback. Returns 0 or the errno of the failing call.
int installCrashHandlers(CrashCallback callback);

// Load address of the executable (0 for a non-relocatable one).
uintptr_t executableLoadAddress();

// Seconds since 1970 from the real-time clock; async-signal-safe.
int64_t realTimeSeconds();

}  // namespace vexor::platform
