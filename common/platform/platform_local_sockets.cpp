/*
 * Decides whether a socket path can be reused, by connecting to it, and wraps the permission and
 * user id calls a local listener needs. Removal goes from the cheap checks to the probe, and the
 * file is unlinked only once it is known to be this user's socket with nobody accepting on it.
 */
#include "common/platform/platform_local_sockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexor::platform {

namespace {

// Whether a listener accepts on the socket file: a connect that is refused means nobody does.
// Non-blocking, so a listener with a full backlog counts as alive instead of stalling the caller.
int localSocketProbe(const std::string& path, bool& alive)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is already too
    // long.
    if (path.size() >= sizeof(address.sun_path)) {
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return errno;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    // Any other failure, such as EAGAIN from a full backlog, counts as alive, so in doubt the file
    // stays.
    alive = error != ECONNREFUSED && error != ENOENT;
    return 0;
}

}  // namespace

int removeStaleLocalSocket(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    // lstat does not follow links, so a link to a socket is refused here as well.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EEXIST;
        return EEXIST;
    }
    bool alive = true;
    if (const int error = localSocketProbe(path, alive)) {
        errno = error;
        return error;
    }
    if (alive) {
        errno = EADDRINUSE;
        return EADDRINUSE;
    }
    // ENOENT means the file vanished after the probe, which leaves the path just as free.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return errno;
    }
    return 0;
}

int restrictToOwner(const std::string& path)
{
    return ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
}

int localPeerUserId(int fd, uint32_t& userId)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return errno;
    }
    userId = static_cast<uint32_t>(credentials.uid);
    return 0;
}

uint32_t effectiveUserId()
{
    return static_cast<uint32_t>(::geteuid());
}

}  // namespace vexor::platform
