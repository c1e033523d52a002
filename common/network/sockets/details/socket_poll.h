// Small descriptor helpers shared by the socket clients.
#pragma once

namespace vms_common::network::details {

// O_NONBLOCK off (true) or on (false); false when fcntl fails.
bool setSocketBlocking(int fd, bool blocking);

// poll on one descriptor for the events, restarted after a signal with the time that is left. The
// result of poll: > 0 ready (revents set), 0 time-out, < 0 error (errno set).
int pollSocket(int fd, short events, int timeoutMs, short& revents);

// The same, also returning when the wake descriptor (an eventfd) becomes readable: woken is then set and
// the descriptor's count is taken, so one wake ends one wait. A wake given before the call ends it at once.
int pollSocketOrWake(int fd, short events, int wakeFd, int timeoutMs, short& revents, bool& woken);

// An eventfd for pollSocketOrWake (non-blocking, closed on exec); -1 when none can be made.
int makeWakeDescriptor();
// Makes a pollSocketOrWake on the descriptor return; from any thread.
void signalWakeDescriptor(int wakeFd);

// After poll reported the socket without the wanted flag: errno := the socket's pending error, EBADF
// for a closed handle, or 0.
void takePendingSocketError(int fd, short revents);

}  // namespace vms_common::network::details
