// Held working folders: a folder is removed as stale only when no live process holds its lock, whatever
// process looks; a killed holder's folder goes, a live one's stays.
#include "common/platform/platform_held_folders.h"

#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vp = vexor::platform;
using vexor::test::TempDir;

namespace {

namespace held_fs = std::filesystem;

std::vector<std::string> heldListing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : held_fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string heldName(const std::string& path)
{
    return held_fs::path(path).filename().string();
}

// A folder made and held by a child process that then dies without removing it, as a killed run does.
std::string heldByADeadProcess(const std::string& parent, const std::string& prefix)
{
    int report[2];
    if (::pipe(report) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        vp::HeldFolder folder;
        const std::string path = folder.create(parent, prefix) == 0 ? folder.path() : std::string();
        [[maybe_unused]] const ssize_t written = ::write(report[1], path.data(), path.size());
        ::_exit(0);  // no destructor runs: the folder stays, its lock dies with the process
    }
    ::close(report[1]);
    char buffer[4096];
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST(PlatformHeldFolders, MadePrivateBesideItsLockAndRemovedWithIt)
{
    TempDir dir;
    vp::HeldFolder folder;
    ASSERT_EQ(folder.create(dir.path(), "work-"), 0);
    ASSERT_TRUE(folder.held());
    const std::string name = heldName(folder.path());
    EXPECT_EQ(name.rfind("work-", 0), 0u);
    EXPECT_EQ(name.size(), 11u);
    struct stat info {};
    ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    vexor::test::writeFile(folder.path() + "/inside.txt", "x");
    EXPECT_EQ(heldListing(dir.path()), (std::vector<std::string>{name, name + ".lock"}));

    // A held folder is not stale, not even to this process's own sweep.
    EXPECT_EQ(vp::removeStaleHeldFolders(dir.path(), "work-"), 0);
    EXPECT_EQ(heldListing(dir.path()).size(), 2u);

    vp::HeldFolder moved = std::move(folder);
    EXPECT_FALSE(folder.held());
    EXPECT_EQ(moved.remove(), 0);
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(heldListing(dir.path()).empty());
}

TEST(PlatformHeldFolders, SweepRemovesWhatNoLiveProcessHolds)
{
    TempDir dir;
    vp::HeldFolder live;
    ASSERT_EQ(live.create(dir.path(), "work-"), 0);
    const std::string dead = heldByADeadProcess(dir.path(), "work-");
    ASSERT_FALSE(dead.empty());
    ASSERT_TRUE(held_fs::is_directory(dead));
    vexor::test::writeFile(dead + "/left.txt", "left behind");
    held_fs::create_directories(dir.file("work-legacy/sub"));  // a version without locks left it
    vexor::test::writeFile(dir.file("work-orphan.lock"), "");  // its folder went, the lock file stayed
    vexor::test::writeFile(dir.file("work-file"), "not a folder");
    held_fs::create_directories(dir.file("other-kind"));

    int removed = -1;
    EXPECT_EQ(vp::removeStaleHeldFolders(dir.path(), "work-", &removed), 0);
    EXPECT_EQ(removed, 2);
    const std::string liveName = heldName(live.path());
    std::vector<std::string> expected{"other-kind", "work-file", liveName, liveName + ".lock"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heldListing(dir.path()), expected);
}

TEST(PlatformHeldFolders, ChildOfTheMakerLetsGoWithoutRemoving)
{
    TempDir dir;
    vp::HeldFolder folder;
    ASSERT_EQ(folder.create(dir.path(), "work-"), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        folder.remove();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(held_fs::is_directory(folder.path()));
    EXPECT_TRUE(held_fs::exists(folder.path() + ".lock"));
}

TEST(PlatformHeldFolders, ScratchFoldersOfEveryKindLieInTheRuntimeFolder)
{
    TempDir dir;
    const std::string runtime = dir.file("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    vexor::test::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.c_str());
    vp::HeldFolder backup;
    ASSERT_EQ(vp::makeScratchFolder("backup", backup), 0);
    EXPECT_EQ(held_fs::path(backup.path()).parent_path().string(), runtime);
    EXPECT_EQ(heldName(backup.path()).rfind("vexor-scratch-backup-", 0), 0u);
    const std::string deadClips = heldByADeadProcess(runtime, "vexor-scratch-clips-");
    const std::string deadBackup = heldByADeadProcess(runtime, "vexor-scratch-backup-");
    ASSERT_TRUE(held_fs::is_directory(deadClips));
    ASSERT_TRUE(held_fs::is_directory(deadBackup));

    // A new folder of a kind first sweeps that kind only.
    vp::HeldFolder second;
    ASSERT_EQ(vp::makeScratchFolder("backup", second), 0);
    EXPECT_FALSE(held_fs::exists(deadBackup));
    EXPECT_TRUE(held_fs::is_directory(deadClips));
    // The start-up sweep takes every kind, and nothing held.
    int removed = -1;
    EXPECT_EQ(vp::removeStaleScratchFolders(&removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(held_fs::exists(deadClips));
    EXPECT_TRUE(held_fs::is_directory(backup.path()));
    EXPECT_TRUE(held_fs::is_directory(second.path()));
}
