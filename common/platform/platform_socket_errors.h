// Socket error codes as the network code reports them: the Windows Sockets numbers that its handlers,
// log lines and callers expect, taken from errno in this one place.
//
//   const ssize_t n = ::recv(fd, buffer, size, 0);
//   if (n < 0) report(vexor::platform::socketErrorFromErrno(errno));   // ECONNRESET -> 10054
//
// Nothing here logs.
#pragma once

namespace vexor::platform {

constexpr int kSocketInterrupted = 10004;
constexpr int kSocketWouldBlock = 10035;
constexpr int kSocketNotSocket = 10038;
constexpr int kSocketAddressNotAvailable = 10049;
constexpr int kSocketNetworkUnreachable = 10051;
constexpr int kSocketConnectionAborted = 10053;
constexpr int kSocketConnectionReset = 10054;
constexpr int kSocketTimedOut = 10060;
constexpr int kSocketConnectionRefused = 10061;
constexpr int kSocketHostUnreachable = 10065;

// The Windows Sockets code of an errno value; 0 stays 0, and a value without a counterpart passes
// through unchanged. A non-blocking connect in progress (EINPROGRESS) counts as would-block.
int socketErrorFromErrno(int errnoValue);

// The fixed English text of a code above; "" for every other code.
const char* socketErrorText(int code);

// Makes writes to a socket whose peer has gone fail with EPIPE instead of killing the process with
// SIGPIPE (TLS writes go through plain write calls, which cannot pass MSG_NOSIGNAL). Safe to call often.
void ignoreBrokenPipeSignal();

}  // namespace vexor::platform
