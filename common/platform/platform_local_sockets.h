// Local (AF_UNIX) stream sockets on the accepting side: clearing a path that an earlier run left behind,
// keeping the socket file to its owner, and the user id of a connected peer.
//
// Nothing here logs; failures come back as errno values.
//
//   if (int err = vexor::platform::removeStaleLocalSocket(path)) { ... the path is taken ... }
//   bind(...); vexor::platform::restrictToOwner(path); listen(...);
//   uint32_t uid = 0;
//   if (vexor::platform::localPeerUserId(fd, uid) != 0 || uid != vexor::platform::effectiveUserId()) { refuse }
#pragma once

#include <cstdint>
#include <string>

namespace vexor::platform {

// Makes the path free for a new listening socket. Returns 0 when nothing is there, or when a socket file
// of this user was there that nobody accepts on any more (it is removed). Returns EADDRINUSE when a
// listener still accepts on it, EEXIST when the path is something else (a plain file, a folder, a link,
// another user's socket), which is left alone, or the errno of a failed call.
int removeStaleLocalSocket(const std::string& path);

// Mode 0600 on the file at the path (the owner alone may connect). 0 or the errno of chmod.
int restrictToOwner(const std::string& path);

// The user id of the process at the other end of a connected local socket, as the kernel recorded it
// when the connection was made (SO_PEERCRED). 0 or the errno.
int localPeerUserId(int fd, uint32_t& userId);

// The effective user id of this process.
uint32_t effectiveUserId();

}  // namespace vexor::platform
