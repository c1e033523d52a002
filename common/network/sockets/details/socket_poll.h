// Small descriptor helpers shared by the socket clients.
#pragma once

namespace vms_common::network::details {

// O_NONBLOCK off (true) or on (false); false when fcntl fails.
bool setSocketBlocking(int fd, bool blocking);

// poll on one descriptor for the events, restarted after a signal with the time that is left. The
// result of poll: > 0 ready (revents set), 0 time-out, < 0 error (errno set).
int pollSocket(int fd, short events, int timeoutMs, short& revents);

// After poll reported the socket without the wanted flag: errno := the socket's pending error, EBADF
// for a closed handle, or 0.
void takePendingSocketError(int fd, short revents);

}  // namespace vms_common::network::details
