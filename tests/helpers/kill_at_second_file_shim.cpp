// Preloaded into a program (LD_PRELOAD) to kill it with SIGKILL at one exact moment: when it is about to
// create the second file of a recording stream's pair ("<block>.<stream>.index" and "<block>.<stream>.data")
// for the stream named by VEXOR_KILL_AT_SECOND_FILE. The first file of the pair exists then and the second
// does not, the moment a kill -9 at random hits only now and then; the crash tests hit it on purpose.
// Without the variable every call goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// True when path ends with "." + stream + suffix.
bool killShimEndsWith(const char* path, const char* stream, const char* suffix)
{
    const size_t pathLength = std::strlen(path);
    const size_t streamLength = std::strlen(stream);
    const size_t suffixLength = std::strlen(suffix);
    const size_t tail = 1 + streamLength + suffixLength;
    if (pathLength < tail) {
        return false;
    }
    const char* at = path + pathLength - tail;
    return at[0] == '.' && std::strncmp(at + 1, stream, streamLength) == 0 &&
           std::strcmp(at + 1 + streamLength, suffix) == 0;
}

// Kills the process when path is the second file of the chosen stream's pair to be created.
void killShimCheck(const char* path, int flags)
{
    const char* stream = std::getenv("VEXOR_KILL_AT_SECOND_FILE");
    if (stream == nullptr || stream[0] == '\0' || path == nullptr || (flags & O_CREAT) == 0) {
        return;
    }
    const char* other = nullptr;
    size_t ownSuffix = 0;
    if (killShimEndsWith(path, stream, ".data")) {
        other = ".index";
        ownSuffix = 5;
    } else if (killShimEndsWith(path, stream, ".index")) {
        other = ".data";
        ownSuffix = 6;
    } else {
        return;
    }
    char sibling[4096];
    const size_t base = std::strlen(path) - ownSuffix;
    if (base + std::strlen(other) + 1 > sizeof(sibling)) {
        return;
    }
    std::memcpy(sibling, path, base);
    std::strcpy(sibling + base, other);
    struct stat info {};
    if (::stat(sibling, &info) == 0) {
        ::raise(SIGKILL);
    }
}

template <typename Function>
Function killShimNext(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t killShimMode(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = killShimMode(flags, arguments);
    va_end(arguments);
    killShimCheck(path, flags);
    static const auto next = killShimNext<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = killShimMode(flags, arguments);
    va_end(arguments);
    killShimCheck(path, flags);
    static const auto next = killShimNext<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = killShimMode(flags, arguments);
    va_end(arguments);
    killShimCheck(path, flags);
    static const auto next = killShimNext<int (*)(int, const char*, int, ...)>("openat");
    return next(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = killShimMode(flags, arguments);
    va_end(arguments);
    killShimCheck(path, flags);
    static const auto next = killShimNext<int (*)(int, const char*, int, ...)>("openat64");
    return next(directory, path, flags, mode);
}

}  // extern "C"
