#include "common/platform/platform_crash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <link.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace vexor::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGFPE, SIGABRT};
constexpr size_t kMaxFrames = 256;
// A fault this close to the stack pointer is the stack running into its guard page.
constexpr uintptr_t kStackGuardReach = 64 * 1024;

std::atomic<CrashCallback> g_callback{nullptr};
// The thread (kernel id) whose crash is being reported; 0 while none is.
std::atomic<long> g_crashingThread{0};

// Used only by the one thread that reports.
void* g_rawFrames[kMaxFrames];
uintptr_t g_frames[kMaxFrames + 1];
alignas(16) char g_alternateStack[256 * 1024];

void restoreDefaultAndRaise(int signo)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    // Blocked while this handler runs: delivered, with the default action, when it returns.
    raise(signo);
}

bool inStackGuard(int signo, uintptr_t fault, uintptr_t sp)
{
    if (signo != SIGSEGV) {
        return false;
    }
    const uintptr_t low = sp > kStackGuardReach ? sp - kStackGuardReach : 0;
    return fault >= low && fault <= sp + 4096;
}

void onFatalSignal(int signo, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const long self = syscall(SYS_gettid);
    long expected = 0;
    if (!g_crashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault while reporting: give up on the report.
            restoreDefaultAndRaise(signo);
            return;
        }
        // Another thread is writing its report and will end the process.
        for (;;) {
            pause();
        }
    }

    const auto* uc = static_cast<const ucontext_t*>(context);
    const uintptr_t pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    const uintptr_t sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    const uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);

    CrashInfo crash;
    crash.exceptionCode = exceptionCodeForSignal(signo, info->si_code, inStackGuard(signo, fault, sp));
    crash.exceptionAddress = pc;
    if (signo == SIGSEGV || signo == SIGBUS) {
        // Bit 1 of the page-fault error code: the access was a write.
        crash.accessKind = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0;
        crash.accessAddress = fault;
    }

    // The walk passes this handler and the signal trampoline before it reaches the interrupted frame,
    // whose address is the faulting instruction itself.
    const int count = backtrace(g_rawFrames, static_cast<int>(kMaxFrames));
    int first = -1;
    for (int i = 0; i < count && first < 0; ++i) {
        if (reinterpret_cast<uintptr_t>(g_rawFrames[i]) == pc) {
            first = i + 1;
        }
    }
    size_t n = 0;
    g_frames[n++] = pc;
    for (int i = first < 0 ? 0 : first; i < count; ++i) {
        g_frames[n++] = reinterpret_cast<uintptr_t>(g_rawFrames[i]);
    }
    crash.frames = g_frames;
    crash.frameCount = n;

    if (CrashCallback callback = g_callback.load()) {
        callback(crash);
    }
    errno = savedErrno;
    restoreDefaultAndRaise(signo);
}

int firstObjectAddress(struct dl_phdr_info* info, size_t, void* data)
{
    *static_cast<uintptr_t*>(data) = static_cast<uintptr_t>(info->dlpi_addr);
    return 1;  // the first object is the executable
}

}  // namespace

uint32_t exceptionCodeForSignal(int signo, int code, bool stackGuard)
{
    switch (signo) {
    case SIGSEGV:
        return stackGuard ? kExceptionStackOverflow : kExceptionAccessViolation;
    case SIGBUS:
        return kExceptionInPageError;
    case SIGILL:
        return kExceptionIllegalInstruction;
    case SIGTRAP:
        return kExceptionBreakpoint;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return kExceptionIntDivideByZero;
        case FPE_INTOVF:
            return kExceptionIntOverflow;
        case FPE_FLTDIV:
            return kExceptionFltDivideByZero;
        default:
            return kExceptionFltInvalidOperation;
        }
    case SIGABRT:
        return kExceptionAbort;
    default:
        return 0;
    }
}

int installCrashHandlers(CrashCallback callback)
{
    g_callback.store(callback);
    // Loads the unwinder now: its first use allocates, which a signal handler must not do.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    if (sigaltstack(&stack, nullptr) != 0) {
        return errno;
    }
    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : kSignals) {
        if (sigaction(signo, &action, nullptr) != 0) {
            return errno;
        }
    }
    return 0;
}

uintptr_t executableLoadAddress()
{
    uintptr_t address = 0;
    dl_iterate_phdr(&firstObjectAddress, &address);
    return address;
}

int64_t realTimeSeconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

}  // namespace vexor::platform
