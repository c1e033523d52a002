/*
 * Checks the file and folder functions against a real file system, each test in a temporary folder
 * of its own. Besides the results, the tests pin how failures are reported, be it by return value,
 * error code or log message. They also pin what must survive a failure, such as the old content of
 * a file or the target of a link. Tests that need process-wide limits or reduced permissions run
 * in a child process, so the rest of the run is not affected. The tree tests share a fixture that
 * lays out a source tree and a separate folder that links lead to.
 */
#include "common/base/files/file_functions.h"

#include "common/platform/platform_folders.h"
#include "tests/common/file_lock_support.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>

namespace fs = std::filesystem;
using vexor::test::readFile;
using vexor::test::ScopedEnv;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

TEST(FileFunctions, ExistenceQueries)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("dirlink").c_str()), 0);
    // A link to a folder counts as a folder and not as a file. An empty path is neither.
    struct Case {
        std::string path;
        bool file;
        bool folder;
    } cases[] = {{dir.file("f"), true, false},
                 {dir.path(), false, true},
                 {dir.file("missing"), false, false},
                 {dir.file("dirlink"), false, true},
                 {"", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(kova::FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(kova::DirectoryExists(c.path), c.folder) << c.path;
    }
}

TEST(FileFunctions, DeleteFileNeverDeletesAFolder)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    fs::create_directory(dir.file("d"));
    EXPECT_TRUE(kova::DeleteFile(dir.file("f")));
    EXPECT_FALSE(kova::DeleteFile(dir.file("f")));
    // The folder is empty, so a plain remove() would delete it. The function has to refuse folders
    // itself.
    EXPECT_FALSE(kova::DeleteFile(dir.file("d")));
    EXPECT_TRUE(fs::exists(dir.file("d")));
}

TEST(FileFunctions, RenameDoesNotOverwrite)
{
    TempDir dir;
    writeFile(dir.file("a"), "A");
    writeFile(dir.file("b"), "B");
    // The system's rename() silently replaces an existing target file, so keeping "b" needs a
    // check of its own.
    EXPECT_FALSE(kova::RenameFile(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readFile(dir.file("b")), "B");
    fs::create_directory(dir.file("folder"));
    EXPECT_TRUE(kova::RenameFile(dir.file("folder"), dir.file("moved")));
    EXPECT_TRUE(kova::DirectoryExists(dir.file("moved")));
}

TEST(FileFunctions, CopyFileOverwritesAndReportsFailure)
{
    TempDir dir;
    writeFile(dir.file("src"), "new content");
    writeFile(dir.file("dst"), "old");
    EXPECT_TRUE(kova::CopyFile(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(readFile(dir.file("dst")), "new content");
    // A missing source and a missing target folder both fail; the copy does not create the folder.
    EXPECT_FALSE(kova::CopyFile(dir.file("nope"), dir.file("dst")));
    EXPECT_FALSE(kova::CopyFile(dir.file("src"), dir.file("nofolder/dst")));
}

TEST(FileFunctions, CreateDirLogsItsFailure)
{
    TempDir dir;
    // The capture must exist before the calls whose messages are checked.
    vexor::test::ScopedLogCapture log;
    EXPECT_TRUE(kova::CreateDir(dir.file("d")));
    // An existing folder is a failure here, whereas ForceDirectories counts it as success.
    EXPECT_FALSE(kova::CreateDir(dir.file("d")));
    EXPECT_TRUE(log->contains("critical", "CreateDir " + dir.file("d") + " error " + std::to_string(EEXIST)));
    EXPECT_TRUE(kova::RemoveDir(dir.file("d")));
    EXPECT_FALSE(kova::RemoveDir(dir.file("d")));
}

TEST(FileFunctions, ForceDirectories)
{
    TempDir dir;
    EXPECT_FALSE(kova::ForceDirectories(""));
    // Missing parents are created on the way, and the trailing slash is accepted.
    EXPECT_TRUE(kova::ForceDirectories(dir.file("a/b/c/")));
    EXPECT_TRUE(kova::DirectoryExists(dir.file("a/b/c")));
    EXPECT_TRUE(kova::ForceDirectories(dir.file("a/b")));  // existing: nothing to do

    // A relative path whose first component is missing fails: its chain of parents ends in "".
    const auto old = fs::current_path();
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // goes away, so later tests do not start in a deleted folder.
    fs::current_path(dir.path());
    EXPECT_FALSE(kova::ForceDirectories("x/y"));
    // A relative path works once its first component exists: "a/b" is there from the calls above,
    // so only "rel" is created.
    EXPECT_TRUE(kova::ForceDirectories("a/b/rel"));
    fs::current_path(old);
    EXPECT_TRUE(kova::DirectoryExists(dir.file("a/b/rel")));
}

TEST(FileFunctions, ForceDirectoriesReportsTheErrorCode)
{
    TempDir dir;
    writeFile(dir.file("file"), "x");
    // This overload takes the path by reference and changes it, so it needs a variable and the
    // caller sees the shortened text afterwards.
    std::string path = dir.file("file/sub/");
    int error = 0;
    vexor::test::ScopedLogCapture log;
    EXPECT_FALSE(kova::ForceDirectories(path, error));
    EXPECT_EQ(path, dir.file("file/sub"));  // left without the trailing "/"
    EXPECT_EQ(error, EEXIST);  // "file" exists, so creating a folder of that name fails
    EXPECT_TRUE(log->contains("critical", "CreateDir " + dir.file("file") + " error"));
}

TEST(FileFunctions, CreateDirectoriesThroughTheLibrary)
{
    TempDir dir;
    EXPECT_TRUE(kova::createDirectories(dir.file("p/q/r")));
    // Success on the second call matters, because the standard library's create_directories
    // returns false when it had nothing to create.
    EXPECT_TRUE(kova::createDirectories(dir.file("p/q/r")));
    writeFile(dir.file("file"), "x");
    int error = 0;
    EXPECT_FALSE(kova::createDirectories(dir.file("file/sub"), error));
    // Only a non-zero code is required, without fixing which error the library reports.
    EXPECT_NE(error, 0);
}

TEST(FileFunctions, DiskSpace)
{
    TempDir dir;
    uint64_t total = 0;
    uint64_t free = 0;
    // Other processes write to the volume meanwhile, and on some file systems (ZFS, btrfs) even its size
    // follows their writes; so the call is compared with statvfs inside a window in which neither figure
    // moved. Should the volume never hold still, every figure seen bounds the call's.
    uint64_t lowTotal = UINT64_MAX;
    uint64_t highTotal = 0;
    uint64_t lowFree = UINT64_MAX;
    uint64_t highFree = 0;
    bool stable = false;
    // Each attempt takes one reading before the call and one after it. The loop ends with the
    // first pair that agrees, or after 1000 attempts.
    for (int attempt = 0; attempt < 1000 && !stable; ++attempt) {
        struct statvfs before {};
        ASSERT_EQ(statvfs(dir.path().c_str(), &before), 0);
        ASSERT_TRUE(kova::GetDiskSpace(dir.path(), &total, &free));
        struct statvfs after {};
        ASSERT_EQ(statvfs(dir.path().c_str(), &after), 0);
        for (const struct statvfs* sample : {&before, &after}) {
            // The volume's free blocks in all, not only those an ordinary user may still write.
            lowTotal = std::min<uint64_t>(lowTotal, uint64_t{sample->f_blocks} * sample->f_frsize);
            // Widening the block count first makes the multiplication run in 64 bits, whatever
            // width the fields of statvfs have.
            highTotal = std::max<uint64_t>(highTotal, uint64_t{sample->f_blocks} * sample->f_frsize);
            lowFree = std::min<uint64_t>(lowFree, uint64_t{sample->f_bfree} * sample->f_frsize);
            highFree = std::max<uint64_t>(highFree, uint64_t{sample->f_bfree} * sample->f_frsize);
        }
        // Block size is compared as well, since equal block counts mean equal bytes only if the
        // size of a block is unchanged.
        stable =
            before.f_blocks == after.f_blocks && before.f_bfree == after.f_bfree && before.f_frsize == after.f_frsize;
        if (stable) {
            EXPECT_EQ(total, uint64_t{before.f_blocks} * before.f_frsize);
            EXPECT_EQ(free, uint64_t{before.f_bfree} * before.f_frsize);
        }
    }
    if (!stable) {
        // The figures left in total and free are those of the last attempt, and the bounds include
        // the readings around it.
        EXPECT_GE(total, lowTotal);
        EXPECT_LE(total, highTotal);
        EXPECT_GE(free, lowFree);
        EXPECT_LE(free, highFree);
    }
    EXPECT_LE(free, total);
    // The total may be left out by passing null.
    EXPECT_TRUE(kova::GetDiskSpace(dir.path(), nullptr, &free));
    EXPECT_FALSE(kova::GetDiskSpace(dir.file("missing"), &total, &free));
    // On failure both outputs are set to zero; they do not keep the figures of the earlier call.
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(free, 0u);
}

TEST(FileFunctions, FileSizeAndDirectoryEmptyLogTheirErrors)
{
    TempDir dir;
    writeFile(dir.file("f"), "12345");
    vexor::test::ScopedLogCapture log;
    EXPECT_EQ(kova::FileSize(dir.file("f")), 5);
    // A missing file gives 0, the same as an empty one. Only the logged warning tells them apart.
    EXPECT_EQ(kova::FileSize(dir.file("missing")), 0);
    EXPECT_TRUE(log->contains("warning", "FileSize Exception: "));

    fs::create_directory(dir.file("empty"));
    EXPECT_TRUE(kova::DirectoryEmpty(dir.file("empty")));
    EXPECT_FALSE(kova::DirectoryEmpty(dir.path()));
    // False does not prove that a folder has entries, since a missing folder gives it too.
    EXPECT_FALSE(kova::DirectoryEmpty(dir.file("missing")));
    EXPECT_TRUE(log->contains("warning", "DirectoryEmpty Exception: "));
}

// ---- Whole files ------------------------------------------------------------------------------------

TEST(FileFunctions, ReadFileToString)
{
    TempDir dir;
    // The length of 5 counts a, NUL, b, CR and LF. Without it the string would end at the NUL and
    // the test would not show that binary content comes through unchanged.
    std::string binary("a\0b\r\n", 5);
    writeFile(dir.file("bin"), binary);
    writeFile(dir.file("empty"), "");
    EXPECT_EQ(kova::readFileToString(dir.file("bin")), binary);
    EXPECT_EQ(kova::readFileToString(dir.file("empty")), "");
    // A caller cannot tell a missing file from an empty one by this result.
    EXPECT_EQ(kova::readFileToString(dir.file("missing")), "");
}

TEST(FileFunctions, WholeFileWritesReplaceTheContent)
{
    TempDir dir;
    writeFile(dir.file("a"), "a much longer old content");
    // The new content is shorter than the old, so a write that did not cut the file would leave
    // the old tail behind.
    EXPECT_TRUE(kova::writeBufferToFile(dir.file("a"), "new", 3));
    EXPECT_EQ(readFile(dir.file("a")), "new");
    EXPECT_TRUE(kova::writeStringToFile(dir.file("b"), "text"));
    EXPECT_EQ(readFile(dir.file("b")), "text");
    // The NUL inside the five bytes shows that the length decides how much is written, not the
    // first zero byte.
    EXPECT_TRUE(kova::writeDataToFile(dir.file("b"), std::string_view("da\0ta", 5)));
    EXPECT_EQ(readFile(dir.file("b")), std::string("da\0ta", 5));
    // Writing no bytes still creates the file.
    EXPECT_TRUE(kova::writeBufferToFile(dir.file("empty"), "", 0));
    EXPECT_TRUE(kova::FileExists(dir.file("empty")));
}

TEST(FileFunctions, WriteBufferToFileLogsAFolderThatIsMissing)
{
    TempDir dir;
    vexor::test::ScopedLogCapture log;
    // The missing parent folder is not created; the write fails and names the file in a debug
    // message.
    EXPECT_FALSE(kova::writeBufferToFile(dir.file("missing/x.ini"), "x", 1));
    EXPECT_TRUE(log->contains("debug", "writeBufferToFile: Could not open file " + dir.file("missing/x.ini")));
    EXPECT_FALSE(kova::writeStringToFile(dir.file("missing/y"), "y"));
}

TEST(FileFunctions, WriteBufferToFileWaitsForTheLockOfAnotherProcess)
{
    VEXOR_REQUIRE_PROGRAM(flock, "flock");
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    writeFile(path, "old");
    vexor::test::ShellFlockHolder holder;
    ASSERT_TRUE(holder.start(flock, path));
    // The write blocks on the lock, so it runs on a thread of its own while this one observes the
    // file and later releases the lock.
    auto save = std::async(std::launch::async, [&] { return kova::writeBufferToFile(path, "new", 3); });
    // Without this wait the next check could pass merely because the writing thread had not yet
    // reached the lock.
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(path), "old");
    holder.release();
    // The time limit turns a writer that never wakes into a failed assertion, where get() alone
    // would wait forever.
    ASSERT_EQ(save.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(save.get());
    EXPECT_EQ(readFile(path), "new");
}

TEST(FileFunctions, FailedWholeFileWritesKeepTheOldFile)
{
    TempDir dir;
    const std::string locked = dir.file("locked.ini");
    const std::string plain = dir.file("plain.txt");
    writeFile(locked, "old locked");
    writeFile(plain, "old plain");
    // The file size limit and the ignored signal apply to a whole process, so they are set in a
    // child. Its exit code tells which write wrongly succeeded: 1 for the locked one, 2 for the
    // plain one.
    const int code = vexor::test::runInChild([&] {
        // By default the signal ends a process that exceeds the limit. When it is ignored, the
        // write fails with an error that the function can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Files may grow to 1024 bytes, so writing 50000 bytes is bound to fail partway through.
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(50000, 'z');
        if (kova::writeBufferToFile(locked, big.data(), big.size())) {
            return 1;
        }
        if (kova::writeStringToFile(plain, big)) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(locked), "old locked");
    EXPECT_EQ(readFile(plain), "old plain");
    // Exactly the two original files remain, so a failed write must not leave a temporary file in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// ---- Trees ---------------------------------------------------------------------------------------------

class FileTrees : public ::testing::Test {
protected:
    // Builds a fresh tree for each test. The extension in capitals serves the case-sensitive
    // filter, and "outside" lies next to "src" so that a test can tell whether a link was
    // followed.
    void SetUp() override
    {
        fs::create_directories(dir.file("src/sub/deeper"));
        writeFile(dir.file("src/a.ini"), "a");
        writeFile(dir.file("src/b.log"), "b");
        writeFile(dir.file("src/sub/c.xml"), "c");
        writeFile(dir.file("src/sub/deeper/d.INI"), "d");
        fs::create_directories(dir.file("outside"));
        writeFile(dir.file("outside/precious.ini"), "p");
    }
    TempDir dir;
};

TEST_F(FileTrees, CopyDirectoryCopiesTheTree)
{
    EXPECT_TRUE(kova::CopyDirectory(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(readFile(dir.file("dst/a.ini")), "a");
    EXPECT_EQ(readFile(dir.file("dst/sub/deeper/d.INI")), "d");
}

TEST_F(FileTrees, CopyDirectoryOfAMissingSourceStillCreatesTheDestination)
{
    // The result is false, yet the destination exists afterwards. A caller cannot take the
    // folder's presence as proof of a copy.
    EXPECT_FALSE(kova::CopyDirectory(dir.file("nothing"), dir.file("made")));
    EXPECT_TRUE(kova::DirectoryExists(dir.file("made")));
}

TEST_F(FileTrees, CopyDirectoryRecreatesFolderLinksInsteadOfFollowingThem)
{
    // The link points back to the top of the tree, so a copy that followed it would descend
    // without end.
    ASSERT_EQ(symlink(dir.file("src").c_str(), dir.file("src/sub/loop").c_str()), 0);  // a cycle
    EXPECT_TRUE(kova::CopyDirectory(dir.file("src"), dir.file("dst")));
    EXPECT_TRUE(fs::is_symlink(dir.file("dst/sub/loop")));
    // The link's target is kept as it was. The copied link still leads to the original "src", not
    // to the copy.
    EXPECT_EQ(fs::read_symlink(dir.file("dst/sub/loop")), dir.file("src"));
}

TEST_F(FileTrees, CopyWithFilterKeepsStructureAndCaseOfExtensions)
{
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("src/sub/out").c_str()), 0);
    // The filter compares whole extensions including the dot, and matching files keep their place
    // below the destination.
    kova::copyDirWithFilter(dir.file("src"), dir.file("backup"), {".ini", ".xml"});
    EXPECT_EQ(readFile(dir.file("backup/a.ini")), "a");
    EXPECT_EQ(readFile(dir.file("backup/sub/c.xml")), "c");
    EXPECT_FALSE(fs::exists(dir.file("backup/b.log")));
    EXPECT_FALSE(fs::exists(dir.file("backup/sub/deeper/d.INI")));  // case-sensitive
    EXPECT_FALSE(fs::exists(dir.file("backup/sub/out")));  // a link out of the tree is not walked
}

TEST_F(FileTrees, CopyWithFilterLogsAMissingSource)
{
    vexor::test::ScopedLogCapture log;
    // The function returns nothing, so the log message is the only sign of failure. The two spaces
    // in the expected text are part of it.
    kova::copyDirWithFilter(dir.file("none"), dir.file("backup"), {".ini"});
    EXPECT_TRUE(log->contains("critical", "copyDirWithFilter  Exception: "));
}

TEST_F(FileTrees, RecursiveOverwriteCopy)
{
    std::error_code error;
    // A new destination: the whole tree.
    kova::copyRecurivlyOverwrite(dir.file("src"), dir.file("dst"), fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(readFile(dir.file("dst/sub/c.xml")), "c");
    // An existing destination: files replaced one by one.
    writeFile(dir.file("src/sub/c.xml"), "changed");
    // With no options set the copy still descends into subfolders and replaces files that exist,
    // which the standard copy would refuse to do.
    kova::copyRecurivlyOverwrite(dir.file("src"), dir.file("dst"), fs::copy_options::none, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(readFile(dir.file("dst/sub/c.xml")), "changed");
    // A file into a folder keeps its name.
    kova::copyRecurivlyOverwrite(dir.file("src/a.ini"), dir.file("outside"), fs::copy_options::none, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(readFile(dir.file("outside/a.ini")), "a");
}

TEST_F(FileTrees, RecursiveOverwriteCopyReportsThroughTheErrorCode)
{
    std::error_code error;
    vexor::test::ScopedLogCapture log;
    fs::create_directories(dir.file("dst"));
    // A file occupies the name that the subfolder needs, so the copy cannot go on below it.
    writeFile(dir.file("dst/sub"), "a file where a folder must go");
    kova::copyRecurivlyOverwrite(dir.file("src"), dir.file("dst"), fs::copy_options::none, error);
    EXPECT_TRUE(error);
    EXPECT_TRUE(log->contains("error", "copyRecurivlyOverwrite recursive copy: "));
    // The obstacle itself must not be deleted or replaced to make room for the folder.
    EXPECT_EQ(readFile(dir.file("dst/sub")), "a file where a folder must go");
}

TEST_F(FileTrees, RemoveDirRecursiveRemovesTheTreeButNotWhatLinksPointTo)
{
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("src/sub/out").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("outside/precious.ini").c_str(), dir.file("src/link.ini").c_str()), 0);
    // Links inside the tree, to a folder as well as to a file, are removed as links. Following
    // them would delete content outside the tree.
    EXPECT_TRUE(kova::RemoveDirRecursive(dir.file("src")));
    EXPECT_FALSE(fs::exists(dir.file("src")));
    EXPECT_EQ(readFile(dir.file("outside/precious.ini")), "p");
}

TEST_F(FileTrees, RemoveDirRecursiveEdgeCases)
{
    // A folder that is already gone counts as removed, while an empty path is refused.
    EXPECT_TRUE(kova::RemoveDirRecursive(dir.file("missing")));
    EXPECT_FALSE(kova::RemoveDirRecursive(""));
    EXPECT_TRUE(kova::RemoveDirRecursive(dir.file("src/a.ini")));  // a file is no folder: left alone
    EXPECT_TRUE(fs::exists(dir.file("src/a.ini")));
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("outlink").c_str()), 0);
    // With a trailing slash the system resolves the link to its folder. The link has to go all the
    // same, and the folder behind it must keep its content.
    EXPECT_TRUE(kova::RemoveDirRecursive(dir.file("outlink/")));
    EXPECT_FALSE(fs::exists(dir.file("outlink")));
    EXPECT_EQ(readFile(dir.file("outside/precious.ini")), "p");
}

TEST_F(FileTrees, RemoveDirRecursiveReportsWhatItCouldNotRemove)
{
    fs::create_directories(dir.file("tree/locked"));
    writeFile(dir.file("tree/locked/f"), "x");
    writeFile(dir.file("tree/free"), "x");
    // Mode 0500 takes away the right to write in the folder, so the file inside it cannot be
    // removed.
    ASSERT_EQ(chmod(dir.file("tree/locked").c_str(), 0500), 0);
    const int code = vexor::test::runInChild([&] {
        // The superuser is not bound by permission bits, so the child gives up that privilege
        // first. Code 20 separates a failure to do so from a failure of the function.
        if (!vexor::test::dropPermissionOverrides()) {
            return 20;
        }
        if (kova::RemoveDirRecursive(dir.file("tree"))) {
            return 1;
        }
        // One entry that cannot be removed must not stop the rest: "free" has to be gone although
        // the call reports failure.
        return fs::exists(dir.file("tree/free")) ? 2 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(dir.file("tree/locked/f")));
}

TEST_F(FileTrees, DeleteDirectoryDeletesFilesOnly)
{
    // Files directly in the folder are deleted even when the call returns false, so a failure does
    // not mean that nothing changed.
    EXPECT_FALSE(kova::DeleteDirectory(dir.file("src")));  // "sub" stays, so the folder stays
    EXPECT_FALSE(fs::exists(dir.file("src/a.ini")));
    EXPECT_TRUE(fs::exists(dir.file("src/sub/c.xml")));
    // This folder holds only a file, so it can be emptied and removed. The trailing slash makes no
    // difference.
    EXPECT_TRUE(kova::DeleteDirectory(dir.file("src/sub/deeper/")));
    EXPECT_FALSE(fs::exists(dir.file("src/sub/deeper")));
    EXPECT_FALSE(kova::DeleteDirectory(dir.file("missing")));
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("outlink").c_str()), 0);
    // Given a link, the call succeeds without touching the files in the folder it leads to.
    EXPECT_TRUE(kova::DeleteDirectory(dir.file("outlink")));
    EXPECT_EQ(readFile(dir.file("outside/precious.ini")), "p");
}

TEST_F(FileTrees, CanonicalPath)
{
    // The base folder is joined in front of the name and the ".." is resolved. The expected path
    // goes through canonical() too, because the temporary folder may itself lie behind a link.
    EXPECT_EQ(kova::canonicalPath("a.ini", dir.file("src/sub/../")), fs::canonical(dir.file("src/a.ini")).string());
    // A path that does not exist has no canonical form and gives an empty text.
    EXPECT_EQ(kova::canonicalPath("none", dir.file("src/")), "");
}

// ---- Well-known folders ---------------------------------------------------------------------------

TEST(FileFunctions, SpecialFoldersMapToXdgFoldersAndEndInASlash)
{
    ScopedEnv home("HOME", "/home/op");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv data("XDG_DATA_HOME", "/dat");
    // This setting holds for the whole process, unlike the scoped variables above it, and is
    // therefore reset by hand at the end of the test.
    vexor::platform::setAllUsersDataFolder("/var/lib/shared");
    // Several kinds share a folder: 1, 7 and 9 give the shared data folder, 4 and 6 give "/opt/".
    // Kinds outside 1 to 9 give an empty text.
    const std::pair<int, std::string> cases[] = {
        {0, ""},          {1, "/var/lib/shared/"},    {2, "/cfg/"}, {3, "/dat/"},
        {4, "/opt/"},     {5, "/home/op/Documents/"}, {6, "/opt/"}, {7, "/var/lib/shared/"},
        {8, "/home/op/"}, {9, "/var/lib/shared/"},    {10, ""},     {-1, ""},
    };
    for (const auto& [kind, expected] : cases) {
        EXPECT_EQ(kova::GetSpecialFolder(kind), expected) << "kind " << kind;
    }
    EXPECT_EQ(kova::GetAppDataFolder(), "/cfg/");
    EXPECT_EQ(kova::GetCommonAppDataFolder(), "/var/lib/shared/");
    vexor::platform::setAllUsersDataFolder("");
}

TEST(FileFunctions, ProgramAndSystemPaths)
{
    // Ties the test to the name of its executable, so renaming the test program means changing
    // this line.
    EXPECT_EQ(fs::path(kova::GetApplicationFileName()).filename(), "foundation_tests");
    EXPECT_EQ(kova::GetApplicationFileNameUtf8(), kova::GetApplicationFileName());
    EXPECT_EQ(kova::GetCurrentDir(), fs::current_path().string());
    EXPECT_TRUE(kova::DirectoryExists(kova::GetSystemDir()));

    const std::string temp = kova::GetTempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    // The shared temporary folder itself is not accepted. The checks below ask for one that
    // belongs to the effective user.
    EXPECT_NE(temp, "/tmp/");
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    // The mask 077 selects the rights of group and others, none of which may be set: mode 0700
    // passes and 0755 does not.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
