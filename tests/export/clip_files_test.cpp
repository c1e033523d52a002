// The clip export's files: names in the export folder (local time of the start, parts numbered, a
// server's description never leading outside the folder), the move of a downloaded file on one file
// system and onto a tmpfs of the test's own mount namespace, and the failure report's ten lines.
#include "client/export/clips/clip_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

namespace fs = std::filesystem;
using vexor::test::TempDir;

// Checked against statfs's f_type in the relaunched test, so the cross-file-system checks run only
// when the folder really is the mounted tmpfs.
constexpr long kTmpfsMagic = 0x01021994;

// 1 May 2024, 08:20:30. Berlin is two hours ahead of UTC on that date, which gives the 102030 in
// the names expected below.
kova::TDateTime clipStartUtc()
{
    kova::TDateTime start;
    start.encodeDateTime(2024, 5, 1, 8, 20, 30, 0);
    return start;
}

// Reads the whole file unconverted. A file that can't be opened gives an empty string, the same as
// an empty file, so callers compare with text that is not empty.
std::string clipFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(ClipFiles, NamesInLocalTimeWithSuffixAndParts)
{
    // Pins the zone for this test, since the expected times would otherwise depend on the
    // machine's own setting.
    widgets_test::ScopedTimeZone zone("Europe/Berlin");
    const std::string folder = "/media/stick/VexorClip_20240501_120000/";
    struct NameCase {
        std::string description;
        std::string suffix;
        size_t part;
        size_t parts;
        std::string name;
    };
    // Parts count from zero and get two digits; a clip with a single part gets no part text. The
    // suffix stands between time and part. Characters such as < > : and the UTF-8 guillemets are
    // dropped, yet the two-byte u-umlaut stays, so dropping all bytes outside ASCII would break
    // the last case.
    const NameCase cases[] = {
        {"Cam 1", "", 0, 1, "Cam_1_20240501_102030.mp4"},
        {"Cam 1", "case7", 0, 3, "Cam_1_20240501_102030_case7_part00.mp4"},
        {"Cam 1", "case7", 2, 3, "Cam_1_20240501_102030_case7_part02.mp4"},
        {"Cam 1", "", 12, 20, "Cam_1_20240501_102030_part12.mp4"},
        {"Gate<>:\"/\\\xC2\xAB\xC2\xBB?*|3", "", 0, 1, "Gate3_20240501_102030.mp4"},
        {"T\xC3\xBCr", "", 0, 1, "T\xC3\xBCr_20240501_102030.mp4"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(clipFileName(folder, c.description, clipStartUtc(), c.suffix, c.part, c.parts), folder + c.name);
    }
}

TEST(ClipFiles, NameStaysADirectChildOfTheFolder)
{
    const std::string folder = "/media/stick/clips/";
    // Each text serves as description and as suffix, 121 pairs in all, because either one could
    // carry a separator or a dot sequence into the path.
    const std::vector<std::string> texts = {
        "../../x", "..",       ".",        "/",     "a/../../b", "\\..\\..\\etc", "\xC2\xAB..\xC2\xBB",
        "",        "\x01\x02", "..\x01/x", "~/../x"};
    for (const std::string& description : texts) {
        for (const std::string& suffix : texts) {
            SCOPED_TRACE(description + " | " + suffix);
            const fs::path name = clipFileName(folder, description, clipStartUtc(), suffix, 1, 2);
            // parent_path() drops the trailing slash, so it is put back before comparing with the
            // folder.
            EXPECT_EQ(name.parent_path().string() + "/", folder);
            // rfind with position 0 tests only the start of the name: 0 would mean a leading dot,
            // thus a hidden file or a dot entry.
            EXPECT_NE(name.filename().string().rfind('.', 0), 0u);
            // Normalizing changes a path that holds "." or ".." elements, so equality shows that
            // none are left.
            EXPECT_EQ(name.lexically_normal(), name);
            EXPECT_EQ(name.extension(), ".mp4");
        }
    }
}

TEST(ClipFiles, MoveOnOneFileSystemRenames)
{
    TempDir folder;
    const std::string from = folder.path() + "/download.part";
    vexor::test::writeFile(from, "mp4 bytes");
    const std::string to = folder.path() + "/Cam_1_20240501_102030.mp4";
    std::string error;
    ASSERT_TRUE(moveClipFile(from, to, error)) << error;
    EXPECT_EQ(clipFileText(to), "mp4 bytes");
    EXPECT_FALSE(fs::exists(from));

    // A name taken already: the other clip's file stays as it was.
    vexor::test::writeFile(from, "other clip");
    // A plain POSIX rename would silently replace an existing target, so the refusal has to come
    // from moveClipFile itself.
    EXPECT_FALSE(moveClipFile(from, to, error));
    EXPECT_EQ(clipFileText(to), "mp4 bytes");
    EXPECT_EQ(clipFileText(from), "other clip");
    fs::remove(from);

    // A folder that is not there: the move fails with its reason, the download stays.
    vexor::test::writeFile(from, "again");
    EXPECT_FALSE(moveClipFile(from, folder.path() + "/missing/x.mp4", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(clipFileText(from), "again");
}

// The export folder on a tmpfs mounted in a mount namespace of this test's own: the download (on the
// build's disk) moves across file systems.
TEST(ClipFiles, MoveOntoAnotherFileSystemCopiesAndRemoves)
{
    // The test runs in two roles. Without the variable it starts its own binary again under
    // unshare and judges the output; with it, the variable names the mounted folder and the real
    // checks below run.
    const char* inner = std::getenv("VEXOR_CLIP_TMPFS");
    if (inner == nullptr) {
        const std::string unshare = vexor::test::findProgram("unshare");
        if (unshare.empty()) {
            // In CI a missing tool fails the test, so this coverage can't drop out unnoticed;
            // elsewhere it is only skipped.
            if (vexor::test::runningInCi()) {
                FAIL() << "unshare is needed";
            }
            GTEST_SKIP() << "unshare is not installed";
        }
        TempDir mountPoint;
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VEXOR_CLIP_TMPFS"), QString::fromStdString(mountPoint.path()));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // -r maps the user to root in a new user namespace, which permits the mount, and -m keeps
        // that mount private to the child. In the shell $1 is the mount point; after the shift,
        // "$@" is the test binary with its filter. The /proc/self/exe link is resolved here
        // because inside the shell it would name the shell.
        run.start(QString::fromStdString(unshare),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs tmpfs \"$1\" && shift && exec \"$@\""), QStringLiteral("sh"),
                   QString::fromStdString(mountPoint.path()),
                   QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                   QStringLiteral("--gtest_filter=ClipFiles.MoveOntoAnotherFileSystemCopiesAndRemoves")});
        ASSERT_TRUE(run.waitForFinished(120000));
        const std::string output = run.readAll().toStdString();
        // The googletest banner proves the child reached the test. If unshare or mount failed, the
        // && chain stops before the binary, and the merged output holds the reason.
        ASSERT_NE(output.find("[ RUN      ]"), std::string::npos) << "no mount namespace: " << output;
        EXPECT_EQ(run.exitCode(), 0) << output;
        return;
    }
    struct statfs target {};
    ASSERT_EQ(statfs(inner, &target), 0);
    ASSERT_EQ(static_cast<long>(target.f_type), kTmpfsMagic);
    TempDir downloads;
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(stat(downloads.path().c_str(), &a), 0);
    ASSERT_EQ(stat(inner, &b), 0);
    // Different devices make a direct rename impossible (EXDEV), so the move has to copy the bytes
    // and then remove the source.
    ASSERT_NE(a.st_dev, b.st_dev) << "the downloads and the export folder share their file system";

    // The extra 17 bytes keep the size off any power-of-two block, so a copy in such blocks ends
    // with a short one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The pattern (0, 131, 11, 142, ...) repeats every 251 bytes, out of step with
        // power-of-two blocks, so a lost or repeated block changes the content.
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    const std::string from = downloads.path() + "/clip_41_0.part";
    vexor::test::writeFile(from, bytes);
    const std::string to = std::string(inner) + "/Cam_1_20240501_102030.mp4";
    std::string error;
    ASSERT_TRUE(moveClipFile(from, to, error)) << error;
    EXPECT_EQ(clipFileText(to), bytes);
    EXPECT_FALSE(fs::exists(from));
    // A name taken on the other file system: refused, the download kept, the file there untouched.
    vexor::test::writeFile(from, "second");
    EXPECT_FALSE(moveClipFile(from, to, error));
    EXPECT_EQ(clipFileText(from), "second");
    EXPECT_EQ(clipFileText(to).size(), bytes.size());
}

TEST(ClipFiles, ReportListsTenFailuresThenPointsToTheLog)
{
    EXPECT_EQ(clipExportResultText({}), "");
    // The flag selects the wording, "failed" for false and "deleted" for true. Every entry starts
    // with its own newline, so the text can be appended to a preceding line.
    EXPECT_EQ(clipExportResultText({{"Gate", false, "No response from server"}, {"Yard", true, "Ok"}}),
              "\nClip export from device: Gate failed: No response from server"
              "\nClip export from device: Yard deleted: Ok");
    std::vector<ClipFailure> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back({"Cam " + std::to_string(i), false, "Build failed"});
    }
    const std::string text = clipExportResultText(twelve);
    size_t lines = 0;
    // The newline is part of the searched text, so only line starts count; at + 1 steps past the
    // match just found.
    for (size_t at = text.find("\nClip export from device: "); at != std::string::npos;
         at = text.find("\nClip export from device: ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 10u);
    EXPECT_NE(text.find("Cam 9 failed"), std::string::npos);
    // With entries 0 to 9 listed, "Cam 10" is the first one left out. "Cam 1" can't match by
    // accident, as a space follows its digit.
    EXPECT_EQ(text.find("Cam 10"), std::string::npos);
    const std::string tail = "\n...\nSee log for more information.";
    // Stops the test on a text shorter than the tail, where the unsigned subtraction below would
    // wrap and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
