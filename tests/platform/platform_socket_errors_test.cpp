/*
 * Checks that errno values translate to Winsock error numbers with a fixed text for each, and that
 * SIGPIPE ends up ignored for the process. The translation runs from errno to code and then from
 * code to text, and the table covers both steps.
 */
#include "common/platform/platform_socket_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace {

using namespace vexor::platform;

TEST(SocketErrors, ErrnoMapsToTheWindowsCodeAndText)
{
    struct Case {
        int errnoValue;
        int code;
        const char* text;
    };
    // Several errno values may share one code, as EPIPE and ECONNRESET do with 10054. A value
    // without a mapping, here ENOENT, passes through unchanged and has no text.
    const Case cases[] = {
        {0, 0, ""},
        {EINTR, 10004, ""},
        {EAGAIN, 10035, "A non-blocking socket operation could not be completed immediately"},
        {EINPROGRESS, 10035, "A non-blocking socket operation could not be completed immediately"},
        {ENOTSOCK, 10038, "Socket operation on non-socket"},
        {EBADF, 10038, "Socket operation on non-socket"},
        {EADDRNOTAVAIL, 10049, "Cannot assign requested address"},
        {ENETUNREACH, 10051, "A socket operation was attempted to an unreachable network"},
        {ECONNABORTED, 10053, "Software caused connection abort"},
        {ECONNRESET, 10054, "Connection reset by peer"},
        {EPIPE, 10054, "Connection reset by peer"},
        {ETIMEDOUT, 10060, "Connection timed out"},
        {ECONNREFUSED, 10061, "Connection refused"},
        {EHOSTUNREACH, 10065, "No route to host"},
        {ENOENT, ENOENT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(socketErrorFromErrno(c.errnoValue), c.code);
        EXPECT_EQ(std::string(socketErrorText(c.code)), c.text);
    }
}

TEST(SocketErrors, BrokenPipeSignalIsIgnored)
{
    ignoreBrokenPipeSignal();
    // The second call shows that repeating it leaves the signal ignored.
    ignoreBrokenPipeSignal();
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

}  // namespace
