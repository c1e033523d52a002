// The player launcher as a program: its usage text, the player it starts (no arguments, in the current
// folder, in a session of its own, with none of the launcher's descriptors) and its exit statuses.
#include "launcher/player_launcher.h"

#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string launcherBinary(const std::string& name)
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/" + name;
}

const std::string kUsage = "Usage: %s [options]\n\nDescription:\n        Starts the video player application\n"
                           "Options:\n     -h                   print this help and exit\n\n"
                           "     --help               print this help and exit\n";

std::string usageFor(const std::string& program)
{
    std::string text = kUsage;
    text.replace(text.find("%s"), 2, program);
    return text;
}

class PlayerLauncher : public ::testing::Test {
protected:
    PlayerLauncher()
    {
        fs::create_directories(folder_.file("Program"));
        report_ = folder_.file("report.fifo");
        mkfifo(report_.c_str(), 0600);
    }

    void installPlayer() { fs::copy_file(launcherBinary("stub_player"), folder_.file("Program/VexorPlayer")); }

    std::vector<std::string> environment() const { return {"STUB_PLAYER_REPORT=" + report_, "PATH=/usr/bin:/bin"}; }

    // What the stub player reports, read from the FIFO as soon as it writes; "" after the time-out.
    std::string readReport(int timeoutMs = 10000)
    {
        const int fd = ::open(report_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        std::string text;
        bool writerSeen = false;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) {
                break;
            }
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<size_t>(n));
                writerSeen = true;
            } else if (n == 0 && writerSeen) {
                break;  // the player closed its end
            } else if (n < 0 && errno != EAGAIN) {
                break;
            }
        }
        ::close(fd);
        return text;
    }

    vexor::test::TempDir folder_;
    std::string report_;
};

TEST_F(PlayerLauncher, UsageTextForEachWayOfAsking)
{
    const std::vector<std::vector<std::string>> asks = {
        {"VexorPlayerShortcut", "-h"}, {"VexorPlayerShortcut", "--help"}, {"./Export_1.shortcut", "x", "--help"}};
    installPlayer();
    for (const auto& argv : asks) {
        vexor::test::ChildProgram launcher(launcherBinary("VexorPlayerShortcut"), argv, environment(), folder_.path());
        ASSERT_TRUE(launcher.started());
        const vexor::test::ChildEnd end = launcher.wait(std::chrono::seconds(10));
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(launcher.output(), usageFor(argv[0]));
    }
    // Nothing was started: the player would have reported.
    EXPECT_EQ(readReport(200), "");
}

TEST_F(PlayerLauncher, StartsThePlayerBareInTheCurrentFolder)
{
    installPlayer();
    // A descriptor the launcher inherits without close-on-exec must not reach the player.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    vexor::test::ChildProgram launcher(launcherBinary("VexorPlayerShortcut"),
                                       {"VexorPlayerShortcut", "-H", "-help", "--HELP", "-h=1"}, environment(),
                                       folder_.path());
    ::close(leaked);
    ASSERT_TRUE(launcher.started());
    const std::string report = readReport();
    const vexor::test::ChildEnd end = launcher.wait(std::chrono::seconds(10));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(launcher.output(), "");
    EXPECT_EQ(report, "args=0\ncwd=" + fs::canonical(folder_.path()).string() + "\nfds=0,1,2\nsession=1\nstdin=1\n");
}

struct MissingCase {
    const char* name;
    bool makeFile;
    mode_t mode;
};

TEST_F(PlayerLauncher, WithoutAPlayerTheStatusIs255)
{
    // A file without any execute permission is no player either, for root too.
    const std::vector<MissingCase> cases = {
        {"missing", false, 0}, {"folder only", false, 0}, {"not executable", true, 0644}};
    for (const MissingCase& c : cases) {
        vexor::test::TempDir here;
        if (std::string(c.name) != "missing") {
            fs::create_directories(here.file("Program"));
        }
        if (c.makeFile) {
            vexor::test::writeFile(here.file("Program/VexorPlayer"), "#!/bin/sh\nexit 0\n");
            chmod(here.file("Program/VexorPlayer").c_str(), c.mode);
        }
        vexor::test::ChildProgram launcher(launcherBinary("VexorPlayerShortcut"), {"VexorPlayerShortcut"},
                                           environment(), here.path());
        const vexor::test::ChildEnd end = launcher.wait(std::chrono::seconds(10));
        ASSERT_TRUE(end.ended) << c.name;
        EXPECT_EQ(end.exitCode, 255) << c.name;
        EXPECT_EQ(launcher.output(), "") << c.name;
    }
}

// The player is sought below the current folder, never beside the launcher.
TEST_F(PlayerLauncher, OwnFolderDoesNotCount)
{
    vexor::test::ChildProgram launcher(launcherBinary("VexorPlayerShortcut"), {"VexorPlayerShortcut"}, environment(),
                                       folder_.path());
    const vexor::test::ChildEnd end = launcher.wait(std::chrono::seconds(10));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 255);
}

TEST(PlayerLauncherParts, HelpRequests)
{
    const char* h[] = {"l", "-h"};
    const char* help[] = {"l", "x", "--help"};
    const char* first[] = {"-h"};
    const char* others[] = {"l", "-H", "-help", "--HELP", "-h=1", "help"};
    EXPECT_TRUE(vexor::launcher::asksForHelp(2, h));
    EXPECT_TRUE(vexor::launcher::asksForHelp(3, help));
    EXPECT_FALSE(vexor::launcher::asksForHelp(1, first));  // the program name itself is not looked at
    EXPECT_FALSE(vexor::launcher::asksForHelp(6, others));
    EXPECT_FALSE(vexor::launcher::asksForHelp(0, nullptr));
}

// A current folder so long that the player's path would not fit is refused, not cut or overrun.
TEST(PlayerLauncherParts, PathLengthIsBounded)
{
    EXPECT_EQ(vexor::launcher::playerPath("/exports/x"), "/exports/x/Program/VexorPlayer");
    EXPECT_EQ(vexor::launcher::playerPath("/"), "//Program/VexorPlayer");
    const size_t suffix = std::string(vexor::launcher::kPlayerSuffix).size();
    const std::string fits(vexor::launcher::kMaxPathLength - 1 - suffix, 'a');
    EXPECT_EQ(vexor::launcher::playerPath(fits).size(), vexor::launcher::kMaxPathLength - 1);
    EXPECT_EQ(vexor::launcher::playerPath(fits + "b"), "");
}

TEST(PlayerLauncherParts, DeepCurrentFolderExitsWith255)
{
    // Deeper than a path may be, so built one folder at a time below an open descriptor.
    vexor::test::TempDir root;
    const std::string part(200, 'd');
    const int depth = static_cast<int>(vexor::launcher::kMaxPathLength / (part.size() + 1)) + 2;
    int dir = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    std::string deep = root.path();
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(dir, part.c_str(), 0700), 0);
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        ASSERT_GE(next, 0);
        dir = next;
        deep += "/" + part;
    }
    ::close(dir);
    {
        vexor::test::ChildProgram launcher(launcherBinary("VexorPlayerShortcut"), {"VexorPlayerShortcut"},
                                           {"PATH=/usr/bin:/bin"}, deep);
        ASSERT_TRUE(launcher.started());
        const vexor::test::ChildEnd end = launcher.wait(std::chrono::seconds(10));
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 255);
    }
    // Removed from the bottom up, again below descriptors: the whole path is too long for one call.
    std::vector<int> dirs = {::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int i = 0; i < depth - 1; ++i) {
        dirs.push_back(::openat(dirs.back(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        EXPECT_EQ(::unlinkat(*it, part.c_str(), AT_REMOVEDIR), 0);
        ::close(*it);
    }
}

}  // namespace
