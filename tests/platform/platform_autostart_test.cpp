// The autostart entry as desktop sessions read it: the file is checked with GLib's own key file and
// desktop entry code (through /usr/bin/python3 and python3-gi), and an entry for a program whose path
// holds every character the quoting rules care about is started through Gio.
#include "common/platform/platform_autostart.h"

#include "common/platform/platform_process.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const int pythonMissingModule = 77;

// Runs the check script on the entry; the exit status, with `name` and `program` from its result.
int checkEntry(const std::string& entry, const vexor::test::TempDir& dir, bool launch, std::string& name,
               std::string& program)
{
    const std::string result = dir.file("result.txt");
    std::vector<std::string> args{vexor::test::dataDir() + "/platform/desktop_entry_check.py", entry, result};
    if (launch) {
        args.push_back("launch");
    }
    int error = 0;
    const int pid = vexor::platform::spawnProcess("/usr/bin/python3", args, &error);
    if (pid < 0) {
        return -1;
    }
    const int status = vexor::platform::waitForProcess(pid);
    const std::string text = vexor::test::readFile(result);
    const size_t first = text.find('\n');
    if (first != std::string::npos) {
        name = text.substr(0, first);
        program = text.substr(first + 1, text.size() - first - 2);
    }
    return status;
}

#define VEXOR_REQUIRE_GLIB(status)                                                                                     \
    if ((status) == pythonMissingModule || (status) == 127 || (status) < 0) {                                          \
        if (vexor::test::runningInCi()) {                                                                              \
            FAIL() << "/usr/bin/python3 with python3-gi is required";                                                  \
        }                                                                                                              \
        GTEST_SKIP() << "python3-gi is not installed";                                                                 \
    }

TEST(PlatformAutostart, SessionStartsTheProgramWhateverItsPathHolds)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    const std::string folder = dir.path() + "/Vexor \"Client\" $HOME `id` \\x";
    fs::create_directories(folder);
    const std::string program = folder + "/VexorClient";
    const std::string started = dir.file("started.txt");
    vexor::test::writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + started + "'\n");
    chmod(program.c_str(), 0755);

    ASSERT_EQ(vexor::platform::writeAutostartEntry("Vexor Client", program), 0);
    const std::string entry = vexor::platform::autostartEntryPath("Vexor Client");
    EXPECT_EQ(entry, dir.path() + "/autostart/Vexor Client.desktop");
    std::string name;
    std::string exec;
    const int status = checkEntry(entry, dir, true, name, exec);
    VEXOR_REQUIRE_GLIB(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, "Vexor Client");
    EXPECT_EQ(exec, program);
    EXPECT_EQ(vexor::test::readFile(started), program);
}

TEST(PlatformAutostart, PercentAndLeadingBlankSurviveTheDesktopEntryRules)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    const std::string program = "/opt/100% sure/%f/Vexor\\Client";
    ASSERT_EQ(vexor::platform::writeAutostartEntry(" Vexor", program), 0);
    std::string name;
    std::string exec;
    const int status = checkEntry(vexor::platform::autostartEntryPath(" Vexor"), dir, false, name, exec);
    VEXOR_REQUIRE_GLIB(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, " Vexor");
    EXPECT_EQ(exec, program);
}

TEST(PlatformAutostart, EntryIsReplacedWholeAndRemovedOnce)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    ASSERT_EQ(vexor::platform::writeAutostartEntry("Vexor Client", "/a"), 0);
    ASSERT_EQ(vexor::platform::writeAutostartEntry("Vexor Client", "/b"), 0);
    const std::string entry = vexor::platform::autostartEntryPath("Vexor Client");
    EXPECT_EQ(vexor::test::readFile(entry), "[Desktop Entry]\nType=Application\nName=Vexor Client\nExec=\"/b\"\n");
    // Nothing else is left in the folder (no temporary file).
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path() + "/autostart")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    struct stat st {};
    ASSERT_EQ(stat(entry.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
    EXPECT_TRUE(vexor::platform::autostartEntryExists("Vexor Client"));
    EXPECT_EQ(vexor::platform::removeAutostartEntry("Vexor Client"), 0);
    EXPECT_EQ(vexor::platform::removeAutostartEntry("Vexor Client"), 0);
    EXPECT_FALSE(vexor::platform::autostartEntryExists("Vexor Client"));
}

TEST(PlatformAutostart, NamesThatAreNoFileNamesAreRefused)
{
    for (const char* name : {"", ".", "..", ".x", "a/b", "tab\there"}) {
        EXPECT_EQ(vexor::platform::autostartEntryPath(name), "") << name;
        EXPECT_EQ(vexor::platform::writeAutostartEntry(name, "/bin/true"), EINVAL) << name;
    }
    EXPECT_EQ(vexor::platform::writeAutostartEntry("ok", ""), EINVAL);
    EXPECT_EQ(vexor::platform::writeAutostartEntry("ok", "/bin/true\r"), EINVAL);
}

}  // namespace
