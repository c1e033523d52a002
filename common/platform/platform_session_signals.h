// The signals that end a desktop session, made readable in an event loop. At log-off and shutdown the
// session manager (or systemd) sends SIGTERM; a terminal sends SIGINT. A signal handler can do almost
// nothing safely, so the handler only writes the signal's number into a pipe; the UI thread watches the
// pipe's read end (a QSocketNotifier) and handles the request in its own time:
//
//   SessionEndSignals endSignals;
//   if (endSignals.install() == 0)
//       watch(endSignals.readFd(), [&] { for (int s : endSignals.takePending()) requestExit(s); });
//
// While the catcher is installed the two signals do nothing else; when it goes, the actions they had
// before (normally: ending the process) return. One catcher at a time per process.
#pragma once

#include <vector>

namespace vexor::platform {

class SessionEndSignals {
public:
    SessionEndSignals() = default;
    // Puts the earlier actions of both signals back, then closes the pipe.
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

    // Creates the pipe (non-blocking, close-on-exec) and catches SIGTERM and SIGINT. 0, EBUSY when another
    // catcher is installed, or the errno of the failing call (nothing is left installed then).
    int install();
    bool installed() const { return readFd_ >= 0; }
    // The pipe's read end, readable while a caught signal waits; -1 before install().
    int readFd() const { return readFd_; }
    // The caught signals not yet taken, in the order they arrived; never blocks.
    std::vector<int> takePending();

private:
    void uninstall();

    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace vexor::platform
