#include "common/network/sockets/details/socket_poll.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vms_common::network::details {

bool setSocketBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

int pollSocket(int fd, short events, int timeoutMs, short& revents)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd poller{fd, events, 0};
    for (;;) {
        poller.revents = 0;
        const int rc = ::poll(&poller, 1, timeoutMs);
        if (rc >= 0 || errno != EINTR) {
            revents = poller.revents;
            return rc;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
}

int pollSocketOrWake(int fd, short events, int wakeFd, int timeoutMs, short& revents, bool& woken)
{
    woken = false;
    if (wakeFd < 0) {
        return pollSocket(fd, events, timeoutMs, revents);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd pollers[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        pollers[0].revents = 0;
        pollers[1].revents = 0;
        const int rc = ::poll(pollers, 2, timeoutMs);
        if (rc >= 0 || errno != EINTR) {
            revents = pollers[0].revents;
            if (rc > 0 && (pollers[1].revents & POLLIN) != 0) {
                eventfd_t count = 0;
                ::eventfd_read(wakeFd, &count);  // non-blocking; a racing reader may have taken it
                woken = true;
                return revents != 0 ? 1 : 0;
            }
            return rc;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
}

int makeWakeDescriptor()
{
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void signalWakeDescriptor(int wakeFd)
{
    if (wakeFd >= 0) {
        ::eventfd_write(wakeFd, 1);
    }
}

void takePendingSocketError(int fd, short revents)
{
    int pending = 0;
    socklen_t length = sizeof(pending);
    if ((revents & POLLNVAL) != 0) {
        errno = EBADF;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
        errno = pending;
    } else {
        errno = 0;
    }
}

}  // namespace vms_common::network::details
