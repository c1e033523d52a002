#include "common/base/process/build_info.h"
#include "common/base/process/encryptable_settings.h"
#include "common/base/process/random_generator.h"
#include "common/base/process/single_instance_guard.h"
#include "common/base/process/version_info.h"
#include "common/base/process/waitable_event.h"
#include "common/system/os/os_utilities.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <poll.h>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(RandomGenerator, RangeStaysWithinItsEnds)
{
    RandomGenerator random;
    EXPECT_EQ(random.range(5, 5), 5u);
    EXPECT_EQ(random.range(9, 3), 9u);  // reversed ends: the low end, no undefined draw
    std::set<uint32_t> seen;
    for (int i = 0; i < 20000; ++i) {
        const uint32_t v = random.range(0, 65535);
        ASSERT_LE(v, 65535u);
        const uint32_t small = random.range(10, 13);
        ASSERT_GE(small, 10u);
        ASSERT_LE(small, 13u);
        seen.insert(small);
    }
    EXPECT_EQ(seen.size(), 4u);
    random.range(0, 4294967295u);  // the full range is allowed
}

TEST(RandomGenerator, GeneratorsCreatedTogetherDiffer)
{
    std::vector<uint32_t> a, b;
    {
        RandomGenerator first;
        RandomGenerator second;
        for (int i = 0; i < 8; ++i) {
            a.push_back(first.range(0, 4294967295u));
            b.push_back(second.range(0, 4294967295u));
        }
    }
    EXPECT_NE(a, b);
}

TEST(RandomGenerator, CrushFoldsTheProductsHalves)
{
    EXPECT_EQ(RandomGenerator::crush(0), 0u);
    EXPECT_EQ(RandomGenerator::crush(1), 0xBC2AD017u ^ 0xD719504Du);
    // 2 * 0xBC2AD017D719504D mod 2^64 = 0x7855A02FAE32A09A
    EXPECT_EQ(RandomGenerator::crush(2), 0x7855A02Fu ^ 0xAE32A09Au);
}

TEST(WaitableEvent, SetBeforeWaitIsNotLost)
{
    WaitableEvent autoReset(true);
    autoReset.set();
    EXPECT_TRUE(autoReset.isSet());
    EXPECT_TRUE(autoReset.wait(100));
    EXPECT_FALSE(autoReset.isSet());  // one wait consumed the set
    EXPECT_FALSE(autoReset.wait(1));

    WaitableEvent manual(false);
    manual.set();
    EXPECT_TRUE(manual.wait(100));
    EXPECT_TRUE(manual.wait(100));
    manual.reset();
    EXPECT_FALSE(manual.isSet());
}

TEST(WaitableEvent, WaitTimesOutWhenNobodySets)
{
    WaitableEvent event(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.wait(100));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(WaitableEvent, AnotherThreadWakesEveryWaiter)
{
    WaitableEvent event(false);
    auto waiter = [&event] { return event.wait(0); };  // without limit
    std::future<bool> first = std::async(std::launch::async, waiter);
    std::future<bool> second = std::async(std::launch::async, waiter);
    event.set();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

// Runs a guard in a child process: the child reports isFirstInstance through the pipe and, when told
// to hold, keeps the guard until it is killed.
pid_t startGuardProcess(const std::string& name, bool hold, int reportFd)
{
    const pid_t pid = fork();
    if (pid == 0) {
        SingleInstanceGuard guard(name);
        const char answer = guard.isFirstInstance() ? '1' : '0';
        if (write(reportFd, &answer, 1) != 1) {
            _exit(2);
        }
        if (hold) {
            for (;;) {
                pause();
            }
        }
        _exit(0);
    }
    return pid;
}

// The child's answer; '?' when none came within 10 s (a child that died before answering).
char readAnswer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) {
        return '?';
    }
    char answer = '?';
    return read(fd, &answer, 1) == 1 ? answer : '?';
}

TEST(SingleInstanceGuard, SecondInstanceIsRefusedUntilTheFirstIsKilled)
{
    const std::string name = "VexorGuardTest-" + std::to_string(getpid());
    int report[2];
    ASSERT_EQ(pipe(report), 0);

    const pid_t first = startGuardProcess(name, true, report[1]);
    ASSERT_GT(first, 0);
    ASSERT_EQ(readAnswer(report[0]), '1');

    const pid_t second = startGuardProcess(name, false, report[1]);
    ASSERT_GT(second, 0);
    EXPECT_EQ(readAnswer(report[0]), '0');
    int status = 0;
    waitpid(second, &status, 0);
    {
        SingleInstanceGuard here(name);  // this process too
        EXPECT_FALSE(here.isFirstInstance());
    }

    // No orderly exit: the kernel must drop the lock with the process.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFSIGNALED(status));

    const pid_t third = startGuardProcess(name, false, report[1]);
    ASSERT_GT(third, 0);
    EXPECT_EQ(readAnswer(report[0]), '1');
    waitpid(third, &status, 0);
    close(report[0]);
    close(report[1]);
}

TEST(SingleInstanceGuard, GuardsOfOtherNamesAndReleasedGuardsDoNotBlock)
{
    const std::string name = "VexorGuardTest-own-" + std::to_string(getpid());
    {
        SingleInstanceGuard client(name + "-client");
        SingleInstanceGuard player(name + "-player");
        EXPECT_TRUE(client.isFirstInstance());
        EXPECT_TRUE(player.isFirstInstance());
    }
    SingleInstanceGuard again(name + "-client");
    EXPECT_TRUE(again.isFirstInstance());
    // Names are made safe for a file name, so a slash cannot leave the runtime folder.
    std::string path;
    ASSERT_EQ(vexor::platform::InstanceLock::lockFilePath("../x/y", path), 0);
    EXPECT_EQ(path.substr(path.rfind('/')), "/_._x_y.lock");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(path.rfind(runtime, 0), 0u);
}

TEST(VersionInfo, RunningProgramCarriesTheBuildVersionAndRevision)
{
    VersionInfo running;
    EXPECT_TRUE(std::regex_match(running.version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    EXPECT_EQ(running.version, std::to_string(running.versionMajor) + "." + std::to_string(running.versionMinor) + "." +
                                   std::to_string(running.versionPatch));
    EXPECT_NE(running.version, "0.0.0");
    EXPECT_TRUE(std::regex_match(running.sourceRevision, std::regex("[0-9a-f]{40}")));
    EXPECT_EQ(running.sourceRevision, vexor::sourceRevision());
}

TEST(VersionInfo, FilesWithoutVersionGiveZeros)
{
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("plain.txt"), "not a program");
    for (const std::string& file : {dir.file("plain.txt"), dir.file("missing"), std::string("/bin/sh")}) {
        VersionInfo v(file);
        EXPECT_EQ(v.version, "0.0.0") << file;
        EXPECT_EQ(v.versionBuild, 0);
        EXPECT_TRUE(v.sourceRevision.empty());
    }
}

TEST(VersionInfo, ReadsTheVersionNoteOfAProgramFile)
{
    VEXOR_REQUIRE_PROGRAM(objcopy, "objcopy");
    vexor::test::TempDir dir;
    // Note: owner size 6, descriptor size 8, type 1, "Vexor\0" padded to 8, then 4.3.2.1 as 16-bit words.
    const std::string note("\x06\0\0\0\x08\0\0\0\x01\0\0\0Vexor\0\0\0\x04\0\x03\0\x02\0\x01\0", 28);
    vexor::test::writeFile(dir.file("note.bin"), note);
    const std::string program = dir.file("program");
    ASSERT_EQ(kova::executeProcessAndWait(objcopy, {"--add-section", ".note.vexor.version=" + dir.file("note.bin"),
                                                    "--set-section-flags", ".note.vexor.version=alloc,readonly",
                                                    "/bin/true", program}),
              0);
    VersionInfo v(program);
    EXPECT_EQ(v.version, "4.3.2");
    EXPECT_EQ(v.versionMajor, 4);
    EXPECT_EQ(v.versionMinor, 3);
    EXPECT_EQ(v.versionPatch, 2);
    EXPECT_EQ(v.versionBuild, 1);
}

TEST(EncryptableSettings, PlainFilesAreMatchedAnywhereWithoutCase)
{
    const struct {
        const char* name;
        bool encrypted;
    } cases[] = {{"VexorClient.ini", false},
                 {"SETTINGS.XML", false},
                 {"layouts.ini", true},
                 {"VexorOpenAPIResources.ini", false},
                 {"backup_vexorclient.ini", false},
                 {"/cfg/settings/StatusColors.ini", false},
                 {"SamsungUnsupportedModels.txt", false},
                 {"servers.ini", true},
                 {"settings.xml.bak", false},
                 {"", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(isEncryptableSettingsFile(c.name), c.encrypted) << c.name;
    }
}

}  // namespace
