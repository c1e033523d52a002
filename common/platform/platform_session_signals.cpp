#include "common/platform/platform_session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vexor::platform {

namespace {

constexpr int kSessionSignals[] = {SIGTERM, SIGINT};

// The write end the handler uses; -1 while no catcher is installed.
std::atomic<int> g_sessionSignalFd{-1};
struct sigaction g_sessionPreviousActions[2];

void sessionSignalHandler(int signo)
{
    const int saved = errno;
    const int fd = g_sessionSignalFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        // A full pipe already holds enough requests: dropping this one loses nothing.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SessionEndSignals::~SessionEndSignals()
{
    uninstall();
}

int SessionEndSignals::install()
{
    if (readFd_ >= 0 || g_sessionSignalFd.load() >= 0) {
        return EBUSY;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return errno;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    g_sessionSignalFd.store(writeFd_);
    struct sigaction action = {};
    action.sa_handler = &sessionSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < 2; ++i) {
        if (::sigaction(kSessionSignals[i], &action, &g_sessionPreviousActions[i]) != 0) {
            const int error = errno;
            for (size_t j = 0; j < i; ++j) {
                ::sigaction(kSessionSignals[j], &g_sessionPreviousActions[j], nullptr);
            }
            g_sessionSignalFd.store(-1);
            ::close(readFd_);
            ::close(writeFd_);
            readFd_ = writeFd_ = -1;
            return error;
        }
    }
    return 0;
}

std::vector<int> SessionEndSignals::takePending()
{
    std::vector<int> caught;
    if (readFd_ < 0) {
        return caught;
    }
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n > 0) {
            caught.insert(caught.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    return caught;
}

void SessionEndSignals::uninstall()
{
    if (readFd_ < 0) {
        return;
    }
    for (size_t i = 0; i < 2; ++i) {
        ::sigaction(kSessionSignals[i], &g_sessionPreviousActions[i], nullptr);
    }
    g_sessionSignalFd.store(-1);
    ::close(writeFd_);
    ::close(readFd_);
    readFd_ = writeFd_ = -1;
}

}  // namespace vexor::platform
