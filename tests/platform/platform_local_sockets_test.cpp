// Local socket paths on the accepting side: what may be cleared before a bind, the owner-only mode and
// the peer's user id.
#include "common/platform/platform_local_sockets.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

using namespace vexor::platform;
using vexor::test::TempDir;

namespace {

// A local stream socket bound at the path; listening when asked. -1 when it could not be made.
int localSocketsBound(const std::string& path, bool listening)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        (listening && ::listen(fd, 4) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(PlatformLocalSockets, NothingAtThePathIsFree)
{
    TempDir dir;
    EXPECT_EQ(removeStaleLocalSocket(dir.file("none.sock")), 0);
}

TEST(PlatformLocalSockets, AStaleSocketFileIsRemoved)
{
    TempDir dir;
    const std::string path = dir.file("stale.sock");
    const int fd = localSocketsBound(path, true);
    ASSERT_GE(fd, 0);
    ::close(fd);  // the listener is gone, its file stays
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(removeStaleLocalSocket(path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlatformLocalSockets, ABoundButNotListeningSocketCountsAsStale)
{
    TempDir dir;
    const std::string path = dir.file("bound.sock");
    const int fd = localSocketsBound(path, false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(removeStaleLocalSocket(path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    ::close(fd);
}

TEST(PlatformLocalSockets, ALiveListenerKeepsItsPath)
{
    TempDir dir;
    const std::string path = dir.file("live.sock");
    const int fd = localSocketsBound(path, true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(removeStaleLocalSocket(path), EADDRINUSE);
    EXPECT_TRUE(std::filesystem::exists(path));
    ::close(fd);
}

TEST(PlatformLocalSockets, AnythingElseIsLeftAlone)
{
    TempDir dir;
    const std::string file = dir.file("plain");
    vexor::test::writeFile(file, "data");
    EXPECT_EQ(removeStaleLocalSocket(file), EEXIST);
    EXPECT_EQ(vexor::test::readFile(file), "data");

    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(removeStaleLocalSocket(folder), EEXIST);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A link is not followed, even to a stale socket.
    const std::string stale = dir.file("stale.sock");
    const int fd = localSocketsBound(stale, false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string link = dir.file("link.sock");
    std::filesystem::create_symlink(stale, link);
    EXPECT_EQ(removeStaleLocalSocket(link), EEXIST);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(stale));
}

TEST(PlatformLocalSockets, AnotherUsersSocketIsLeftAlone)
{
    if (::geteuid() != 0) {
        if (vexor::test::runningInCi()) {
            FAIL() << "the tests run as root in CI";
        }
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    TempDir dir;
    const std::string path = dir.file("foreign.sock");
    const int fd = localSocketsBound(path, false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(removeStaleLocalSocket(path), EEXIST);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(PlatformLocalSockets, RestrictToOwnerSetsMode0600)
{
    TempDir dir;
    const std::string path = dir.file("api.sock");
    const int fd = localSocketsBound(path, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    EXPECT_EQ(restrictToOwner(path), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::close(fd);
    EXPECT_EQ(restrictToOwner(dir.file("missing")), ENOENT);
}

TEST(PlatformLocalSockets, PeerUserIdIsTheConnectingProcesssOwn)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    uint32_t uid = 12345;
    EXPECT_EQ(localPeerUserId(fds[0], uid), 0);
    EXPECT_EQ(uid, effectiveUserId());
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(localPeerUserId(-1, uid), EBADF);
}

}  // namespace
