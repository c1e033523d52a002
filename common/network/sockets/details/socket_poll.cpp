#include "common/network/sockets/details/socket_poll.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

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
