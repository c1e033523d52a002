/*
 * Exercises file reading and writing, locks, atomic saves, copies, moves, tree removal, disk space
 * and the read watch on real files in temporary folders. Most calls answer 0 or an errno value,
 * while the opening functions give a descriptor or a negated errno. Work that needs a size limit,
 * a mount or a violent end is done in a child process, so the test program keeps its own state.
 * Calls that might block run on a second thread and are awaited with a time-out. Where the order
 * of two lock users matters, the test first waits until the second one is queued.
 */
#include "common/platform/platform_files.h"

#include "tests/common/file_lock_support.h"
#include "tests/common/test_support.h"
#include "tests/common/unprivileged_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace vp = vexor::platform;
using vexor::test::readFile;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

// Uses stat, so a link gives the inode of its target. A failed stat gives 0.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The mask removes the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
// 0640. A failed stat gives 0, which differs from each mode the tests expect.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Counts direct entries, hidden ones included, so a temporary file left beside its target shows up
// as one entry too many.
size_t entryCount(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

// Caps the size of files this process may write; writes past it fail with EFBIG instead of a signal.
void limitFileSize(rlim_t bytes)
{
    // The signal is ignored before the limit is set, because its default action would end the
    // process at the first write past the limit.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are lowered together, and an unprivileged process cannot raise the hard
    // one again. Call this in a child process, or later tests would run under the limit too.
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST(PlatformFiles, WriteAllReportsAShortWriteAsFailure)
{
    TempDir dir;
    const std::string path = dir.file("short.bin");
    // The first write(2) moves only up to the limit; the loop must see the second one fail.
    const int code = vexor::test::runInChild([&] {
        limitFileSize(100);
        const int fd = vp::openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) {
            // The exit code is the child's report to the parent, so each step has its own: 10 for
            // the open, 11 for the error and 12 for the byte count.
            return 10;
        }
        const std::string data(1000, 'x');
        size_t written = 0;
        const int err = vp::writeAll(fd, data.data(), data.size(), &written);
        if (err != EFBIG) {
            return 11;
        }
        // Of the 1000 bytes, 100 reach the file before the error, and the count must say so even
        // though the call failed.
        return written == 100 ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
}

TEST(PlatformFiles, ReadAllStopsAtTheEndOfTheFile)
{
    TempDir dir;
    writeFile(dir.file("f"), "0123456789");
    const int fd = vp::openFile(dir.file("f"), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[32] = {};
    // Starts at a value that is wrong for this file, so the check below notices if readAll does
    // not set it.
    size_t got = 99;
    // The buffer has 32 bytes and the file 10; reaching the end early counts as success, with the
    // shorter length in got.
    EXPECT_EQ(vp::readAll(fd, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buffer, got), "0123456789");
    vp::closeFile(fd);
}

TEST(PlatformFiles, ReadAllCollectsEveryPieceOfAPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The descriptor is copied into the thread, which closes its own end when it is done.
    std::thread writer([fd = fds[1]] {
        for (char c : std::string("abcdef")) {
            EXPECT_EQ(write(fd, &c, 1), 1);  // six separate writes: six separate reads on the other side
        }
        close(fd);
    });
    // The buffer is exactly as long as the data, so readAll must go on after short reads until all
    // six bytes are in.
    char buffer[6];
    size_t got = 0;
    EXPECT_EQ(vp::readAll(fds[0], buffer, sizeof buffer, &got), 0);
    // The thread must be joined before its object is destroyed, or the program terminates.
    writer.join();
    EXPECT_EQ(std::string(buffer, got), "abcdef");
    close(fds[0]);
}

TEST(PlatformFiles, OpenFileGivesMinusErrno)
{
    TempDir dir;
    // Negated error codes cannot be mistaken for descriptors, which are 0 or greater.
    EXPECT_EQ(vp::openFile(dir.file("missing"), O_RDONLY), -ENOENT);
}

TEST(PlatformFiles, OpenedDescriptorsAreNotInherited)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    const int fd = vp::openFile(dir.file("f"), O_RDONLY);
    ASSERT_GE(fd, 0);
    // With this flag the descriptor is closed at exec, so a program started from this process does
    // not receive it.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    vp::closeFile(fd);
}

// ---- Files that came from outside ------------------------------------------------------------------

// What may stand where a received file belongs, and what openReceivedFile answers: a regular file within the
// limit opens with its size; a pipe, a link (to a pipe or to a good file), a folder, a file beyond the limit
// and nothing at all are refused with their reason, at once (a pipe without a writer is not waited on).
TEST(PlatformReceivedFile, OnlyARegularFileWithinTheLimitOpens)
{
    TempDir dir;
    writeFile(dir.file("good"), "twelve bytes");
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("pipe"), dir.file("link-to-pipe"));
    std::filesystem::create_symlink(dir.file("good"), dir.file("link-to-good"));
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* name;
        uint64_t limit;
        int result;  // 0: opened
    };
    // The limit is inclusive: the good file has 12 bytes, so a limit of 12 opens it and 11 gives
    // EFBIG. The link to the good file is refused although its target would pass.
    const Case cases[] = {
        {"good", 12, 0},
        {"good", 11, -EFBIG},
        {"pipe", 1 << 20, -EINVAL},
        {"link-to-pipe", 1 << 20, -ELOOP},
        {"link-to-good", 1 << 20, -ELOOP},
        {"folder", 1 << 20, -EINVAL},
        {"missing", 1 << 20, -ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain read-only open of a pipe without a writer blocks, so the call runs on its own
        // thread where the wait below can time out.
        auto opening = std::async(std::launch::async, [&] {
            int64_t size = -1;
            const int fd = vp::openReceivedFile(dir.file(c.name), c.limit, &size);
            if (fd >= 0) {
                vp::closeFile(fd);
                return size;
            }
            return static_cast<int64_t>(fd);
        });
        if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Opening the write end releases a reader that is stuck in open, so that get() below
            // can return and the failure be reported. O_NONBLOCK makes this open fail at once when
            // no reader is there.
            const int writer = open(dir.file(c.name).c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                close(writer);
            }
            ADD_FAILURE() << "open waits on the file";
        }
        // The thread returns the file size on success, 12 for the good file, and the negative
        // error otherwise; one signed number carries both.
        EXPECT_EQ(opening.get(), c.result == 0 ? 12 : c.result);
        if (c.result != 0) {
            // The refusal text is looked up by the positive errno, hence the change of sign.
            EXPECT_FALSE(vp::receivedFileRefusal(-c.result).empty());
        }
    }
    EXPECT_EQ(vp::receivedFileRefusal(ELOOP), "a link, which is not followed");
    EXPECT_EQ(vp::receivedFileRefusal(EINVAL), "not a regular file");
    std::string text;
    // Unlike openReceivedFile, this call reports its error as a positive errno, and its text goes
    // into the last argument.
    EXPECT_EQ(vp::readReceivedFile(dir.file("good"), 12, text), 0);
    EXPECT_EQ(text, "twelve bytes");
    EXPECT_EQ(vp::readReceivedFile(dir.file("link-to-good"), 12, text), ELOOP);
    EXPECT_EQ(text, "twelve bytes") << "left unchanged on failure";
}

// ---- FileLock ------------------------------------------------------------------------------------

TEST(PlatformFileLock, ReaderLockOfAMissingFileFailsWithoutCreatingIt)
{
    TempDir dir;
    vp::FileLock lock;
    EXPECT_EQ(lock.acquire(dir.file("none"), vp::FileLock::Open::ExistingOnly), ENOENT);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

TEST(PlatformFileLock, WriterLockCreatesTheFileEmpty)
{
    TempDir dir;
    vp::FileLock lock;
    ASSERT_EQ(lock.acquire(dir.file("new"), vp::FileLock::Open::CreateIfMissing), 0);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(std::filesystem::exists(dir.file("new")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("new")), 0u);
}

TEST(PlatformFileLock, IsSeenByTheShellsFlock)
{
    VEXOR_REQUIRE_PROGRAM(flock, "flock");
    TempDir dir;
    const std::string path = dir.file("locked");
    writeFile(path, "x");
    // With a command given, flock exits with the status of that command, here 0 from true, or with
    // a failure if it cannot get the lock.
    const std::string probe = flock + " -n " + path + " true";
    {
        // The inner block ends the life of the lock; the probe after it shows that destroying the
        // object releases the file.
        vp::FileLock lock;
        ASSERT_EQ(lock.acquire(path, vp::FileLock::Open::ExistingOnly), 0);
        EXPECT_NE(std::system(probe.c_str()), 0);  // -n: fails at once while we hold it
    }
    EXPECT_EQ(std::system(probe.c_str()), 0);
}

// A waiter whose file is replaced (renamed over) while it waits must end up holding the new file.
TEST(PlatformFileLock, WaiterRelocksWhenTheFileWasReplaced)
{
    TempDir dir;
    const std::string path = dir.file("settings");
    writeFile(path, "old");
    vp::FileLock first;
    ASSERT_EQ(first.acquire(path, vp::FileLock::Open::ExistingOnly), 0);
    const ino_t oldInode = inodeOf(path);

    auto waiter = std::async(std::launch::async, [&] {
        vp::FileLock second;
        const int err = second.acquire(path, vp::FileLock::Open::ExistingOnly);
        struct stat st {};
        // The inode is read from the locked descriptor, not from the path, because the question is
        // which file the lock is really on.
        fstat(second.fd(), &st);
        return std::make_pair(err, st.st_ino);
    });
    // The file may be replaced only once the second thread is queued on the old one. Started
    // later, it would simply open the new file and the relocking would go untested.
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));

    // What a saver does while holding the lock: a new file renamed over the old one.
    writeFile(dir.file("settings.new"), "new");
    // A flock belongs to the opened file and not to its name, so after this rename a lock on the
    // old inode no longer guards what the path leads to.
    ASSERT_EQ(rename(dir.file("settings.new").c_str(), path.c_str()), 0);
    const ino_t newInode = inodeOf(path);
    ASSERT_NE(newInode, oldInode);
    first.release();

    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [err, lockedInode] = waiter.get();
    EXPECT_EQ(err, 0);
    EXPECT_EQ(lockedInode, newInode);
}

// ---- AtomicFileWriter and saves ------------------------------------------------------------------

TEST(PlatformAtomicSave, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.file("a.ini");
    // The old text is longer than the new one, so overwriting in place without truncation would
    // leave a visible tail.
    writeFile(path, "old content that is longer");
    ASSERT_EQ(vp::saveFileAtomically(path, "new"), 0);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(PlatformAtomicSave, NewFileGetsTheCreateModeLessTheUmask)
{
    TempDir dir;
    // The umask belongs to the whole process, so it is put back straight after the saves. A mask
    // of 022 takes nothing from 0600, which is why n2 keeps its mode unchanged.
    const mode_t old = umask(022);
    ASSERT_EQ(vp::saveFileAtomically(dir.file("n1"), "x"), 0);
    ASSERT_EQ(vp::saveFileAtomically(dir.file("n2"), "x", 0600), 0);
    umask(old);
    EXPECT_EQ(modeOf(dir.file("n1")), 0644u);
    EXPECT_EQ(modeOf(dir.file("n2")), 0600u);
}

TEST(PlatformAtomicSave, ReplacedFileKeepsItsMode)
{
    TempDir dir;
    const std::string path = dir.file("keys");
    writeFile(path, "x");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The save puts a new file in place of the old one, so the old mode survives only if it is
    // carried over to the new file.
    ASSERT_EQ(vp::saveFileAtomically(path, "y"), 0);
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST(PlatformAtomicSave, SymbolicLinkStaysAndItsTargetIsReplaced)
{
    TempDir dir;
    writeFile(dir.file("real.ini"), "old");
    // The link text is relative and counts from the folder of the link, so a save that follows it
    // must not resolve it against the working directory.
    ASSERT_EQ(symlink("real.ini", dir.file("link.ini").c_str()), 0);
    ASSERT_EQ(vp::saveFileAtomically(dir.file("link.ini"), "new"), 0);
    EXPECT_TRUE(vp::isSymbolicLink(dir.file("link.ini")));
    EXPECT_EQ(readFile(dir.file("real.ini")), "new");
}

// The hidden temporaries beside the target, by name.
std::vector<std::string> temporariesOf(const TempDir& dir, const std::string& base)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Matches on the prefix alone, so it also returns names whose ending no real temporary
        // has; the caller relies on that to see that they are kept.
        if (name.rfind("." + base + ".", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void makeOlder(const std::string& path, int seconds)
{
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Access and modification time are both moved back, and the fraction of a second is dropped,
    // so the file is at least the given number of seconds older.
    const timespec times[2] = {{st.st_mtim.tv_sec - seconds, 0}, {st.st_mtim.tv_sec - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(PlatformAtomicSave, TemporariesOfAKilledSaveGoAtTheNextSave)
{
    TempDir dir;
    const std::string target = dir.file("settings.ini");
    writeFile(target, "old");
    // A save killed half-way (kill -9) leaves its temporary file behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL runs no destructors, so the writer cannot remove its temporary file. If opening
        // or writing fails, the child exits normally and the parent's signal check catches it.
        vp::AtomicFileWriter writer;
        if (writer.open(target) == 0 && writer.write("half", 4) == 0) {
            raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> killed = temporariesOf(dir, "settings.ini");
    ASSERT_EQ(killed.size(), 1u);
    // Sixty seconds of age mark this file as abandoned; the fresh one made below differs in just
    // that respect.
    makeOlder(dir.file(killed[0]), 60);

    // A save at work in this process (its temporary old, but locked), a leftover too fresh to tell from a
    // save about to finish, and names that are not temporaries of this target all stay.
    vp::AtomicFileWriter atWork;
    ASSERT_EQ(atWork.open(target), 0);
    // Age alone would condemn this temporary as well, so its survival rests on the lock that the
    // open writer holds.
    makeOlder(atWork.temporaryPath(), 60);
    writeFile(dir.file(".settings.ini.fresh1"), "");
    // Each name misses the pattern in one way: an ending of eight characters instead of six, an
    // ending with punctuation, another target's name, and no leading dot.
    for (const char* other :
         {".settings.ini.toolong7", ".settings.ini.ab-cd!", ".other.ini.Abc123", "settings.ini.Abc123"}) {
        writeFile(dir.file(other), "");
        makeOlder(dir.file(other), 60);
    }

    ASSERT_EQ(vp::saveFileAtomically(target, "new"), 0);
    EXPECT_EQ(readFile(target), "new");
    const std::vector<std::string> left = temporariesOf(dir, "settings.ini");
    EXPECT_EQ(std::count(left.begin(), left.end(), killed[0]), 0) << "the killed save's temporary is gone";
    const std::string atWorkName = std::filesystem::path(atWork.temporaryPath()).filename().string();
    std::vector<std::string> kept = {".settings.ini.ab-cd!", ".settings.ini.fresh1", atWorkName,
                                     ".settings.ini.toolong7"};
    // The name of the writer's temporary is not known beforehand, so the expected list has to be
    // sorted like the one from temporariesOf.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(std::filesystem::exists(dir.file(".other.ini.Abc123")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("settings.ini.Abc123")));
    // The writer opened before the other save can still finish, and its later commit replaces what
    // that save wrote.
    ASSERT_EQ(atWork.write("later", 5), 0);
    EXPECT_EQ(atWork.commit(), 0);
    EXPECT_EQ(readFile(target), "later");
}

TEST(PlatformAtomicSave, FailedWriteLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("layout.xml");
    writeFile(path, "old layout");
    const int code = vexor::test::runInChild([&] {
        // The limit of 4096 bytes stops the 100000-byte save part way through its temporary file,
        // before anything has replaced the target.
        limitFileSize(4096);
        const std::string big(100000, 'n');
        return vp::saveFileAtomically(path, big) == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), "old layout");
    EXPECT_EQ(entryCount(dir.path()), 1u) << "the temporary file must be removed";
}

TEST(PlatformAtomicSave, DiscardedWriterLeavesTargetUntouched)
{
    TempDir dir;
    const std::string path = dir.file("t");
    writeFile(path, "keep");
    {
        vp::AtomicFileWriter writer;
        ASSERT_EQ(writer.open(path), 0);
        ASSERT_EQ(writer.write("changed", 7), 0);
        // While the writer is open its bytes go to a separate file; leaving the block without a
        // commit must remove that file.
        EXPECT_TRUE(std::filesystem::exists(writer.temporaryPath()));
    }
    EXPECT_EQ(readFile(path), "keep");
    EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(PlatformAtomicSave, CommitWithoutReplaceRefusesAnExistingTarget)
{
    TempDir dir;
    const std::string path = dir.file("t");
    writeFile(path, "keep");
    vp::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    ASSERT_EQ(writer.write("other", 5), 0);
    EXPECT_EQ(writer.commit(false), EEXIST);
    EXPECT_EQ(readFile(path), "keep");
    // The writer is still alive here, so it is the refused commit itself, and not the destructor,
    // that has removed the temporary file.
    EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(PlatformAtomicSave, FolderAsTargetIsRefused)
{
    TempDir dir;
    EXPECT_EQ(vp::saveFileAtomically(dir.path(), "x"), EISDIR);
}

TEST(PlatformAtomicSave, LockedSaveWaitsForTheHolder)
{
    TempDir dir;
    const std::string path = dir.file("shared.ini");
    writeFile(path, "old");
    vp::FileLock holder;
    ASSERT_EQ(holder.acquire(path, vp::FileLock::Open::ExistingOnly), 0);
    auto save = std::async(std::launch::async, [&] { return vp::saveFileLocked(path, "new"); });
    // Without this wait the old content could be read merely because the other thread had not
    // started yet, which would prove nothing about the lock.
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(path), "old");
    holder.release();
    ASSERT_EQ(save.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(save.get(), 0);
    EXPECT_EQ(readFile(path), "new");
}

TEST(PlatformAtomicSave, ReadFileLockedReadsEverything)
{
    TempDir dir;
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // Since 7 is odd, the pattern runs through all 256 byte values before repeating. Zero
        // bytes and line ends are among them, so a reader that treats the data as text would show
        // up.
        big[i] = static_cast<char>(i * 7);
    }
    writeFile(dir.file("big"), big);
    std::string out = "unchanged";
    ASSERT_EQ(vp::readFileLocked(dir.file("big"), out), 0);
    EXPECT_EQ(out, big);
    // A failed read must leave the buffer of the caller as it was, here still filled by the
    // successful read above.
    EXPECT_EQ(vp::readFileLocked(dir.file("missing"), out), ENOENT);
    EXPECT_EQ(out, big);
}

// The result of an opener that a named pipe may hold: after the generous time-out the case fails, and the
// pipe is opened at both ends (which releases an opener of either kind on Linux) until the opener gives
// up, so that a fault fails the case instead of hanging it.
template <class Result>
Result platformOwnFileResult(std::future<Result>& opening, const std::string& pipe, const char* what)
{
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << what << " waits on " << pipe;
        // An opener that tries the pipe again would block again, so the release is repeated each
        // second until the result is there.
        do {
            const int ends = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            if (ends >= 0) {
                close(ends);
            }
        } while (opening.wait_for(std::chrono::seconds(1)) != std::future_status::ready);
    }
    return opening.get();
}

// The client's own files (settings, keys, layouts) through both readers, the locked one and the plain one:
// a regular file reads whole, also through a link; a pipe, a folder, a sparse 2 GiB file and nothing at all
// are refused with their reason, at once, and the buffer stays as it was.
TEST(PlatformOwnFile, OnlyARegularFileWithinTheBoundIsRead)
{
    TempDir dir;
    writeFile(dir.file("good"), "[Settings]\nName=A\n");
    std::filesystem::create_symlink(dir.file("good"), dir.file("link-to-good"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    {
        const int fd = open(dir.file("huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The first factor is an off_t so that the product is not computed as int: 2147483648 is
        // one more than a 32-bit int can hold.
        ASSERT_EQ(ftruncate(fd, off_t{2} * 1024 * 1024 * 1024), 0);  // sparse: no disk space used
        close(fd);
    }
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"good", 0}, {"link-to-good", 0}, {"pipe", EINVAL}, {"folder", EINVAL}, {"huge", EFBIG}, {"missing", ENOENT},
    };
    using Reader = int (*)(const std::string&, std::string&);
    // Lambdas without captures convert to plain function pointers, which gives both readers one
    // signature although readOwnFile needs a limit as well.
    const std::pair<const char*, Reader> readers[] = {
        {"readFileLocked", [](const std::string& path, std::string& out) { return vp::readFileLocked(path, out); }},
        {"readOwnFile",
         [](const std::string& path, std::string& out) { return vp::readOwnFile(path, vp::kOwnFileLimit, out); }},
    };
    for (const auto& [readerName, reader] : readers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(readerName) + " " + c.name);
            // The reader is copied into a named capture because C++17 does not let a lambda
            // capture a structured binding directly.
            auto reading = std::async(std::launch::async, [&, read = reader] {
                std::string out = "unchanged";
                const int error = read(dir.file(c.name), out);
                return std::make_pair(error, out);
            });
            const auto [error, out] = platformOwnFileResult(reading, dir.file(c.name), readerName);
            EXPECT_EQ(error, c.result);
            // The buffer starts as a marker text, so each refused case also shows that the reader
            // wrote nothing into it.
            EXPECT_EQ(out, c.result == 0 ? "[Settings]\nName=A\n" : "unchanged");
        }
    }
    std::string bounded;
    // The file has 18 bytes, so a bound of 4 refuses it where the default bound let it through.
    EXPECT_EQ(vp::readFileLocked(dir.file("good"), bounded, 4), EFBIG);
    // A saver of a locked file is not held by a pipe in its place either, and leaves it there.
    auto saving = std::async(std::launch::async, [&] { return vp::saveFileLocked(dir.file("pipe"), "x"); });
    EXPECT_EQ(platformOwnFileResult(saving, dir.file("pipe"), "saveFileLocked"), EINVAL);
}

// A file the user may write but not read (mode 0200) is reported as not readable, not as a read error.
TEST(PlatformAtomicSave, ReadFileLockedOfAWriteOnlyFileIsRefused)
{
    // Root may read a file whatever its mode says, so the check has to run without privileges.
    // Error and buffer come back joined in one string, which is compared outside.
    const std::string seen = vexor::test::runUnprivileged([] {
        TempDir dir;
        writeFile(dir.file("secret"), "x");
        ::chmod(dir.file("secret").c_str(), 0200);
        std::string out = "unchanged";
        const int error = vp::readFileLocked(dir.file("secret"), out);
        return std::string(std::strerror(error)) + " " + out;
    });
    EXPECT_EQ(seen, "Permission denied unchanged");
}

// ---- Copy, move, remove --------------------------------------------------------------------------

TEST(PlatformCopy, CopiesBytesAndMode)
{
    TempDir dir;
    writeFile(dir.file("src"), std::string(200000, 'q'));
    ASSERT_EQ(chmod(dir.file("src").c_str(), 0751), 0);
    writeFile(dir.file("dst"), "old");
    // The copy takes over the mode of the source, 0751, even though the destination existed; an
    // atomic save keeps the mode of the file it replaces.
    ASSERT_EQ(vp::copyFile(dir.file("src"), dir.file("dst")), 0);
    EXPECT_EQ(readFile(dir.file("dst")), std::string(200000, 'q'));
    EXPECT_EQ(modeOf(dir.file("dst")), 0751u);
}

TEST(PlatformCopy, MissingSourceLeavesDestination)
{
    TempDir dir;
    writeFile(dir.file("dst"), "old");
    // The source is missing, so the destination must neither be emptied nor gain a temporary file
    // beside it.
    EXPECT_EQ(vp::copyFile(dir.file("nope"), dir.file("dst")), ENOENT);
    EXPECT_EQ(readFile(dir.file("dst")), "old");
    EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(PlatformMove, NeverReplacesAnExistingDestination)
{
    TempDir dir;
    writeFile(dir.file("a"), "A");
    writeFile(dir.file("b"), "B");
    // A refused move leaves both files as they were; the same source then moves to a free name.
    EXPECT_EQ(vp::moveNoReplace(dir.file("a"), dir.file("b")), EEXIST);
    EXPECT_EQ(readFile(dir.file("a")), "A");
    EXPECT_EQ(readFile(dir.file("b")), "B");
    EXPECT_EQ(vp::moveNoReplace(dir.file("a"), dir.file("c")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    EXPECT_EQ(readFile(dir.file("c")), "A");
}

TEST(PlatformMove, AcrossFileSystemsCopiesThenDeletes)
{
    TempDir dir;
    const std::string mountPoint = dir.file("mnt");
    std::filesystem::create_directory(mountPoint);
    writeFile(dir.file("report.txt"), "moved across");
    const int code = vexor::test::runInChild([&] {
        // Code 90 says that the mount could not be made, apart from 1 to 3, which name a failed
        // check. The checks stay inside the child because the mount is made there.
        if (!vexor::test::mountSmallTmpfsInChild(mountPoint, "1m")) {
            return 90;
        }
        // rename cannot cross file systems, so the move has to copy the file and then delete the
        // source; the last check in the child looks for a source left behind.
        if (vp::moveNoReplace(dir.file("report.txt"), mountPoint + "/report.txt") != 0) {
            return 1;
        }
        if (readFile(mountPoint + "/report.txt") != "moved across") {
            return 2;
        }
        return std::filesystem::exists(dir.file("report.txt")) ? 3 : 0;
    });
    // A machine without mount namespaces skips the test, but in CI the code 90 goes on to the
    // comparison and fails it.
    if (code == 90 && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "mount namespaces are not available here";
    }
    EXPECT_EQ(code, 0);
}

TEST(PlatformRemoveTree, RemovesEverythingBelowButNothingALinkPointsTo)
{
    TempDir dir;
    const std::string outside = dir.file("outside");
    std::filesystem::create_directories(outside + "/deep");
    writeFile(outside + "/keep.txt", "k");
    writeFile(outside + "/deep/keep2.txt", "k");
    const std::string tree = dir.file("tree");
    std::filesystem::create_directories(tree + "/a/b/c");
    writeFile(tree + "/a/b/c/f", "x");
    writeFile(tree + "/top", "x");
    // One link leads to a folder and one to a file, both outside the tree. Removal must unlink
    // them without entering or following them.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/a/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/filelink").c_str()), 0);

    // The trailing slash must not change the result.
    EXPECT_EQ(vp::removeTree(tree + "/"), 0);
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "k");
    EXPECT_EQ(readFile(outside + "/deep/keep2.txt"), "k");
}

TEST(PlatformRemoveTree, LinkGivenAsTheTreeIsRemovedItself)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    writeFile(dir.file("real/f"), "x");
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(vp::removeTree(dir.file("link")), 0);
    // Asks about the link itself, since exists() follows links and would also say no for one left
    // dangling.
    EXPECT_FALSE(vp::isSymbolicLink(dir.file("link")));
    EXPECT_EQ(readFile(dir.file("real/f")), "x");
}

TEST(PlatformRemoveTree, MissingPathIsSuccessAndNonsenseIsRefused)
{
    TempDir dir;
    EXPECT_EQ(vp::removeTree(dir.file("never")), 0);
    // A path whose parent is missing counts as already removed too.
    EXPECT_EQ(vp::removeTree(dir.file("never/below")), 0);
    // An empty path, the root, and paths ending in a dot or two dots are refused before anything
    // is deleted; the last check confirms that the folder still stands.
    EXPECT_EQ(vp::removeTree(""), EINVAL);
    EXPECT_EQ(vp::removeTree("/"), EINVAL);
    EXPECT_EQ(vp::removeTree(dir.path() + "/."), EINVAL);
    EXPECT_EQ(vp::removeTree(dir.path() + "/.."), EINVAL);
    EXPECT_TRUE(std::filesystem::exists(dir.path()));
}

TEST(PlatformDiskSpace, ReportsConsistentFigures)
{
    TempDir dir;
    vp::DiskSpace space;
    ASSERT_EQ(vp::diskSpace(dir.path(), space), 0);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytes, space.totalBytes);
    // Space reserved for root counts as free but not as available, so the two may differ.
    EXPECT_LE(space.availableBytes, space.freeBytes);
    EXPECT_EQ(vp::diskSpace(dir.file("missing"), space), ENOENT);
    // The structure held real figures from the first call, so 0 shows that the failed call cleared
    // it.
    EXPECT_EQ(space.totalBytes, 0u);
}

TEST(PlatformDiskSpace, SeesTheSizeOfASmallVolume)
{
    TempDir dir;
    const std::string mountPoint = dir.file("mnt");
    std::filesystem::create_directory(mountPoint);
    const int code = vexor::test::runInChild([&] {
        if (!vexor::test::mountSmallTmpfsInChild(mountPoint, "1m")) {
            return 90;
        }
        vp::DiskSpace space;
        if (vp::diskSpace(mountPoint, space) != 0) {
            return 1;
        }
        // A size of 1m means 1048576 bytes, and on a fresh, empty tmpfs all of them are available.
        return space.totalBytes == 1024 * 1024 && space.availableBytes == space.totalBytes ? 0 : 2;
    });
    if (code == 90 && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "mount namespaces are not available here";
    }
    EXPECT_EQ(code, 0);
}

TEST(FileReadWatch, ReportsAFileOnceAReaderHasClosedIt)
{
    TempDir dir;
    const std::string read = dir.file("read.html");
    const std::string written = dir.file("written.html");
    writeFile(read, "page");
    writeFile(written, "page");
    vp::FileReadWatch watch;
    // Both ids start at -1 and are filled in by add; wait later names the files by these ids.
    int readId = -1;
    int writtenId = -1;
    ASSERT_EQ(watch.add(read, readId), 0);
    ASSERT_EQ(watch.add(written, writtenId), 0);
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    std::vector<int> ids;
    // Nothing has happened: the time runs out with nothing reported.
    EXPECT_EQ(watch.wait(50, wake[0], ids), 0);
    EXPECT_TRUE(ids.empty());
    // A writer does not count as a reader; the wake-up descriptor ends the wait.
    const int writer = ::open(written.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    // The byte is in the pipe before the wait begins, so the wait can end at once instead of
    // running its 5000 ms.
    ASSERT_EQ(::write(wake[1], "x", 1), 1);
    EXPECT_EQ(watch.wait(5000, wake[0], ids), 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(readFile(read), "page");
    // With -1 there is no wake-up descriptor. The read took place before this call, so the watch
    // must have kept the event, and the list must hold the id of the read file alone.
    EXPECT_EQ(watch.wait(5000, -1, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{readId}));
    EXPECT_EQ(watch.add(dir.file("missing"), readId), ENOENT);
    ::close(wake[0]);
    ::close(wake[1]);
}
