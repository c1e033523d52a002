// Zip archives packed and unpacked by the real archiver (Debian's 7zz).
#include "common/model/archive/zip_archive.h"

#include "common/base/files/file_functions.h"
#include "common/system/os/os_utilities.h"

#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kc = vms_common::kova_core;
namespace fs = std::filesystem;
using vexor::test::readFile;
using vexor::test::writeFile;

namespace {

// Each test gets a new object and with it a temporary folder and settings of its own, so the tests
// can delete or change them freely.
class ZipArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the archiver the tests are skipped on a developer's machine but fail in CI,
        // where a skip could go unnoticed. Both macros return from SetUp, and GoogleTest then does
        // not run the test body.
        if (vexor::test::findProgram("7zz").empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "required program missing: 7zz";
            }
            GTEST_SKIP() << "program not installed: 7zz";
        }
        settings_ = temp_.file("settings");
        // One file at the top and one in a subfolder, so that the tests can check both how the
        // paths are stored and whether lower levels are included.
        fs::create_directories(settings_ + "/sub");
        writeFile(settings_ + "/vexorclient.ini", "[General]\nport=10000\n");
        writeFile(settings_ + "/sub/layout.xml", "<layout/>");
    }

    // Everything in the archive, unpacked by the archiver itself.
    std::string unpack(const std::string& zip)
    {
        const std::string target = temp_.file("unpacked");
        // The -y answers the archiver's questions with yes, since nobody is there to reply. 7-Zip
        // wants the folder directly after -o without a blank, so the two form one argument.
        EXPECT_EQ(kova::executeProcessAndWait(vexor::test::findProgram("7zz"), {"x", "-y", "-o" + target, zip}), 0);
        return target;
    }

    vexor::test::TempDir temp_;
    std::string settings_;
};

// 1 MiB, or 1048576 bytes, which is far more than the small members these tests restore. The limit
// itself is tested separately with its own value.
constexpr uint64_t kZipTestLimit = 1u << 20;

bool isFolder(const std::string& path)
{
    struct stat info {};
    // The mode is only looked at when stat succeeded, so a path that does not exist is simply no
    // folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TEST_F(ZipArchive, ArchiverIsFoundOnThePathWhenNotBesideTheProgram)
{
    EXPECT_EQ(kc::archiverPath(), vexor::test::findProgram("7zz"));
    EXPECT_TRUE(kc::archiverExists());
}

TEST_F(ZipArchive, FilesInFolderHaveNoTopFolderAndLoadIntoTheStream)
{
    const std::string zip = temp_.file("backup.zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFilesInFolder(zip, settings_, stream));
    ASSERT_TRUE(kova::FileExists(zip));
    // The length is passed along because an archive contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(stream.memory(), stream.size()), readFile(zip));
    EXPECT_EQ(readFile(zip).substr(0, 2), "PK");

    const std::string target = unpack(zip);
    EXPECT_EQ(readFile(target + "/vexorclient.ini"), "[General]\nport=10000\n");
    EXPECT_EQ(readFile(target + "/sub/layout.xml"), "<layout/>");
    // The archive holds the contents of the folder and not the folder itself, so unpacking must
    // not create a "settings" level.
    EXPECT_FALSE(isFolder(target + "/settings"));
}

TEST_F(ZipArchive, FolderArchiveHoldsTheFolderAsItsTopEntry)
{
    const std::string zip = temp_.file("folder.zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFolder(zip, settings_, stream));
    EXPECT_GT(stream.size(), 0u);
    const std::string target = unpack(zip);
    EXPECT_EQ(readFile(target + "/settings/vexorclient.ini"), "[General]\nport=10000\n");
    EXPECT_EQ(readFile(target + "/settings/sub/layout.xml"), "<layout/>");
    // The counterpart of the test before: here the file is found below "settings" and must not
    // also lie at the top.
    EXPECT_FALSE(kova::FileExists(target + "/vexorclient.ini"));
}

TEST_F(ZipArchive, ExistingZipIsReplacedNotAddedTo)
{
    const std::string zip = temp_.file("backup.zip");
    // The archiver could not add to this file, because it is no archive. Success therefore shows
    // that the old file was out of the way before packing began.
    writeFile(zip, "an old file that is no zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFilesInFolder(zip, settings_, stream));
    const std::string target = unpack(zip);
    EXPECT_EQ(readFile(target + "/vexorclient.ini"), "[General]\nport=10000\n");
}

TEST_F(ZipArchive, PathsReachTheArchiverUnchanged)
{
    // Blanks, quotes and shell syntax are parts of the names, never commands.
    const std::string folder = temp_.file("odd \"name\" $(touch pwned) 'x'");
    fs::create_directories(folder);
    const std::string member = "a b \"$(touch pwned)\" ;x.txt";
    writeFile(folder + "/" + member, "content");
    const std::string zip = temp_.file("odd \"zip\" ; echo.zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFilesInFolder(zip, folder, stream));
    // Not const, because restoreSettingsFromZip takes the target by reference and can fill it in,
    // as it does when the target is empty.
    std::string target = temp_.file("out \"dir\" $HOME");
    ASSERT_TRUE(kc::restoreSettingsFromZip(zip, target, member, kZipTestLimit));
    EXPECT_EQ(readFile(target + "/" + member), "content");
    // A shell that ran the command would create the file in the working directory of the process,
    // so that is checked as well as the temporary folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(temp_.file("pwned")));
}

TEST_F(ZipArchive, MissingArchiverDeletesTheOldZipAndReportsFailure)
{
    const std::string zip = temp_.file("backup.zip");
    writeFile(zip, "old");
    vexor::test::TempDir emptyPath;
    // From here to the end of the test the search path has one empty folder. archiverPath looks
    // the program up again on each call, so the change takes effect although SetUp has already
    // found it.
    vexor::test::ScopedEnv path("PATH", emptyPath.path().c_str());
    vexor::test::ScopedLogCapture capture;

    TRyxMemoryStream stream;
    // The text marks the stream, so the check below can tell that a failed call left the content
    // alone and did not clear it.
    stream.setText("before");
    // A path is returned even when there is no archiver. It names a file that does not exist, and
    // the error message repeats it.
    EXPECT_FALSE(kova::FileExists(kc::archiverPath()));
    EXPECT_FALSE(kc::createZipFromFolder(zip, settings_, stream));
    // The old archive is gone although no new one was made, so after a failure nothing at this
    // path can be taken for a fresh backup.
    EXPECT_FALSE(kova::FileExists(zip));
    EXPECT_EQ(std::string(stream.memory(), stream.size()), "before");
    EXPECT_TRUE(capture->contains("error", "7z does not exist at: " + kc::archiverPath()));

    EXPECT_FALSE(kc::createZipFromFilesInFolder(zip, settings_, stream));
    std::string target = temp_.path();
    EXPECT_FALSE(kc::restoreSettingsFromZip(temp_.file("any.zip"), target, "vexorclient.ini", kZipTestLimit));
}

TEST_F(ZipArchive, FailingArchiverIsReportedAndLeavesNoArchive)
{
    // The source is not there: the archiver warns and ends with a non-zero status.
    const std::string zip = temp_.file("backup.zip");
    vexor::test::ScopedLogCapture capture;
    TRyxMemoryStream stream;
    stream.setText("before");
    EXPECT_FALSE(kc::createZipFromFilesInFolder(zip, temp_.file("no such folder"), stream));
    // An archiver that ends with a warning may still have written a file. It must not stay behind,
    // since the caller has been told that there is no archive.
    EXPECT_FALSE(kova::FileExists(zip));
    EXPECT_EQ(std::string(stream.memory(), stream.size()), "before");
    EXPECT_TRUE(capture->contains("error", "failed with exit status"));
    EXPECT_TRUE(capture->contains("normalDebug", "childProcess '"));
}

TEST_F(ZipArchive, RestoreOfABadArchiveReportsFailure)
{
    const std::string zip = temp_.file("broken.zip");
    // The text begins with the four bytes that open a zip entry, but no valid entry follows, so
    // looking at the start alone would accept it. The blank after \x04 also ends the hexadecimal
    // escape.
    writeFile(zip, "PK\x03\x04 this is not really a zip archive");
    vexor::test::ScopedLogCapture capture;
    std::string target = temp_.file("restore");
    EXPECT_FALSE(kc::restoreSettingsFromZip(zip, target, "settings.zip", kZipTestLimit));
    // The message gives the archiver with its full path but the zip by its file name only.
    EXPECT_TRUE(capture->contains("info", "INFO: Start process: '" + kc::archiverPath() +
                                              "' to restore settings: 'broken.zip'"));
    EXPECT_TRUE(capture->contains("error", "ERROR: archiver '"));
    EXPECT_FALSE(capture->contains("INFO: settings are restored"));

    std::string missingTarget = temp_.file("restore2");
    EXPECT_FALSE(kc::restoreSettingsFromZip(temp_.file("no such.zip"), missingTarget, "settings.zip", kZipTestLimit));
}

TEST_F(ZipArchive, RestoreWithoutTargetUnpacksBesideTheZip)
{
    const std::string zip = temp_.file("backup.zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFilesInFolder(zip, settings_, stream));
    // With the source folder gone, the file checked below can only have come out of the archive.
    fs::remove_all(settings_);

    vexor::test::ScopedLogCapture capture;
    // An empty target means the folder of the zip. The chosen folder is handed back through the
    // same variable, so the caller learns where the member went.
    std::string target;
    ASSERT_TRUE(kc::restoreSettingsFromZip(zip, target, "vexorclient.ini", kZipTestLimit));
    EXPECT_EQ(target, temp_.path());
    EXPECT_EQ(readFile(temp_.file("vexorclient.ini")), "[General]\nport=10000\n");
    // The archive also contains sub/layout.xml, but a restore takes out the one named member and
    // nothing else.
    EXPECT_FALSE(fs::exists(temp_.file("sub")));
    EXPECT_TRUE(capture->contains("info", "INFO: settings are restored"));
}

TEST_F(ZipArchive, RestoreOverwritesWithoutAskingAndEmptyZipPathFails)
{
    const std::string zip = temp_.file("backup.zip");
    TRyxMemoryStream stream;
    ASSERT_TRUE(kc::createZipFromFilesInFolder(zip, settings_, stream));
    // The file now differs from its copy in the archive. Restoring has to replace it without a
    // question, because the archiver would otherwise wait for an answer nobody gives.
    writeFile(settings_ + "/vexorclient.ini", "changed since the backup");
    std::string target = settings_;
    ASSERT_TRUE(kc::restoreSettingsFromZip(zip, target, "vexorclient.ini", kZipTestLimit));
    EXPECT_EQ(readFile(settings_ + "/vexorclient.ini"), "[General]\nport=10000\n");

    std::string untouched = "keep me";
    // An empty zip path is turned down before the target is touched, so the caller's variable
    // keeps its text.
    EXPECT_FALSE(kc::restoreSettingsFromZip("", untouched, "vexorclient.ini", kZipTestLimit));
    EXPECT_EQ(untouched, "keep me");
    // Archive and target are both usable here, so the failure comes from the empty member name
    // alone.
    EXPECT_FALSE(kc::restoreSettingsFromZip(zip, target, "", kZipTestLimit));
}

// Only the named member at the archive's top is unpacked: nothing else of a received archive reaches the
// disk, whatever its entries are called (made by Python's zipfile module).
TEST_F(ZipArchive, OnlyTheMemberAtTheTopIsUnpacked)
{
    const std::string zip = temp_.file("hostile.zip");
    // Two entries share the file name settings.zip, and their contents "deep" and "top" tell which
    // one was taken. The others try to leave the target through ".." and through an absolute path.
    const std::string script = "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                               "z.writestr('../escaped.txt','x')\n"
                               "z.writestr('/absolute.txt','y')\n"
                               "z.writestr('sub/settings.zip','deep')\n"
                               "z.writestr('settings.zip','top')\n"
                               "z.writestr('other.txt','other')\n"
                               "z.close()\n";
    ASSERT_EQ(kova::executeProcessAndWait("/usr/bin/python3", {"-c", script, zip}), 0);
    // The target lies one level below "inner", so an entry that climbs up with "../" would land in
    // "inner" and appear in the listing below.
    const std::string target = temp_.file("inner/target");
    fs::create_directories(target);
    std::string restoreTarget = target;
    ASSERT_TRUE(kc::restoreSettingsFromZip(zip, restoreTarget, "settings.zip", kZipTestLimit));
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(temp_.file("inner"))) {
        written.push_back(fs::relative(entry.path(), temp_.file("inner")).string());
    }
    // A directory iterator gives its entries in no fixed order, so the list is sorted before it is
    // compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"target", "target/settings.zip"}));
    EXPECT_EQ(readFile(target + "/settings.zip"), "top");
    EXPECT_FALSE(fs::exists("/absolute.txt"));
}

// A member that unpacks to more than the limit (here 1 GiB of zeros in an archive of about 1 MB) fails
// once the limit is written, so it cannot fill the disk.
TEST_F(ZipArchive, MemberLargerThanTheLimitFailsAtTheLimit)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const std::string zip = temp_.file("expanding.zip");
    ASSERT_EQ(
        kova::executeProcessAndWait(python, {vexor::test::peersDir() + "/zip_bomb.py", zip, "settings.zip", "1024"}),
        0);
    // The archive is smaller than 2 MiB and so well below the limit of 16 MiB. Its own size cannot
    // be the reason for the failure; the unpacked size is.
    ASSERT_LT(fs::file_size(zip), 2u << 20);
    vexor::test::ScopedLogCapture capture;
    std::string target = temp_.file("restore");
    fs::create_directories(target);
    // 16 shifted by 20 is 16777216, the number the error message has to state. The member would
    // unpack to 64 times as much.
    const uint64_t limit = 16u << 20;
    EXPECT_FALSE(kc::restoreSettingsFromZip(zip, target, "settings.zip", limit));
    EXPECT_TRUE(capture->contains("error", "'settings.zip' in '" + zip + "' unpacks to more than 16777216 bytes"));
    // Adds up what is left below the target. It does not matter whether a partial file stays or is
    // removed, as long as the sum does not exceed the limit. Folders count as 0, since they have
    // no meaningful file size.
    uintmax_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        written += entry.is_regular_file() ? entry.file_size() : 0;
    }
    EXPECT_LE(written, limit);
}

TEST_F(ZipArchive, ArchiverThatWarnsOrCannotStartIsAFailure)
{
    // Stand-ins named like the archiver: one that ends with 7-Zip's warning status, one whose interpreter
    // does not exist, so the start itself fails.
    struct Case {
        const char* name;
        const char* script;
        const char* logged;
    };
    // The first script starts and ends with status 1, so the exit status has to be judged. The
    // second is an executable file that the system cannot start, because the interpreter in its
    // first line is missing.
    const Case cases[] = {
        {"Warning", "#!/bin/sh\nexit 1\n", "failed with exit status 1"},
        {"NoStart", "#!/nonexistent/interpreter\n", "failed to start child process '"},
    };
    for (const Case& c : cases) {
        // Each round has its own folder, search path and log. The search path is restored before
        // the folder goes, because C++ destroys local objects in reverse order.
        vexor::test::TempDir bin;
        writeFile(bin.file("7zz"), c.script);
        ASSERT_EQ(::chmod(bin.file("7zz").c_str(), 0755), 0);
        vexor::test::ScopedEnv path("PATH", bin.path().c_str());
        ASSERT_EQ(kc::archiverPath(), bin.file("7zz"));
        vexor::test::ScopedLogCapture capture;

        const std::string zip = temp_.file(std::string(c.name) + ".zip");
        TRyxMemoryStream stream;
        EXPECT_FALSE(kc::createZipFromFolder(zip, settings_, stream)) << c.name;
        EXPECT_FALSE(kc::createZipFromFilesInFolder(zip, settings_, stream)) << c.name;
        EXPECT_EQ(stream.size(), 0u) << c.name;
        EXPECT_TRUE(capture->contains("error", c.logged)) << c.name;

        // Puts a file where the failed calls left none, so that a missing zip cannot be the reason
        // why the restore fails.
        writeFile(zip, "any bytes");
        std::string target = temp_.file("target");
        EXPECT_FALSE(kc::restoreSettingsFromZip(zip, target, "settings.zip", kZipTestLimit)) << c.name;
        EXPECT_FALSE(capture->contains("INFO: settings are restored")) << c.name;
    }
}
