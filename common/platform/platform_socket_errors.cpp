#include "common/platform/platform_socket_errors.h"

#include <cerrno>
#include <csignal>
#include <mutex>

namespace vexor::platform {

int socketErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return 0;
    case EINTR:
        return kSocketInterrupted;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
    case EALREADY:
        return kSocketWouldBlock;
    case ENOTSOCK:
    case EBADF:
        return kSocketNotSocket;
    case EADDRNOTAVAIL:
        return kSocketAddressNotAvailable;
    case ENETUNREACH:
        return kSocketNetworkUnreachable;
    case ECONNABORTED:
        return kSocketConnectionAborted;
    case ECONNRESET:
    case EPIPE:
        return kSocketConnectionReset;
    case ETIMEDOUT:
        return kSocketTimedOut;
    case ECONNREFUSED:
        return kSocketConnectionRefused;
    case EHOSTUNREACH:
        return kSocketHostUnreachable;
    default:
        return errnoValue;
    }
}

const char* socketErrorText(int code)
{
    switch (code) {
    case kSocketWouldBlock:
        return "A non-blocking socket operation could not be completed immediately";
    case kSocketNotSocket:
        return "Socket operation on non-socket";
    case kSocketAddressNotAvailable:
        return "Cannot assign requested address";
    case kSocketNetworkUnreachable:
        return "A socket operation was attempted to an unreachable network";
    case kSocketConnectionAborted:
        return "Software caused connection abort";
    case kSocketConnectionReset:
        return "Connection reset by peer";
    case kSocketTimedOut:
        return "Connection timed out";
    case kSocketConnectionRefused:
        return "Connection refused";
    case kSocketHostUnreachable:
        return "No route to host";
    default:
        return "";
    }
}

void ignoreBrokenPipeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    });
}

}  // namespace vexor::platform
