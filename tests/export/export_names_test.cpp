// Names built from user text within the file system's 255 bytes: the cut in whole UTF-8 characters, the
// export folder's name with its numbering and its archive's, and the clip files' names, whose time stamp,
// part number and extension stay whole. Each long name is also made on this disk, which refuses a name
// of more than 255 bytes.
#include "client/export/clips/clip_files.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/export_names.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Whether the bytes are whole UTF-8 (QString's decoding gives no replacement character).
bool namesWholeUtf8(const std::string& text)
{
    return !QString::fromUtf8(text.data(), static_cast<int>(text.size())).contains(QChar(0xFFFD));
}

// Makes the file below the folder; the errno of a failure, else 0.
int namesCreate(const std::string& folder, const std::string& name)
{
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

std::string namesRepeat(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct NamesCutCase {
    const char* what;
    std::string text;
    size_t limit;
    std::string expected;
};

TEST(ExportNames, CutKeepsWholeCharacters)
{
    const NamesCutCase cases[] = {
        {"short enough", "Tor", 3, "Tor"},
        {"ASCII", "Einfahrt", 4, "Einf"},
        {"inside a two-byte character", "a\xC3\xA9", 2, "a"},
        {"after a two-byte character", "a\xC3\xA9x", 3, "a\xC3\xA9"},
        {"inside a three-byte character", "ab\xE2\x82\xAC", 4, "ab"},
        {"inside a four-byte character", "\xF0\x9F\x93\xB7z", 3, ""},
        {"nothing left", "abc", 0, ""},
    };
    for (const NamesCutCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exportCutUtf8(c.text, c.limit), c.expected);
    }
}

// Tag titles of 240 bytes in one-, two-, three- and four-byte characters: each folder name, also with its
// numbering, fits 255 bytes with ".zip" after it, ends in a whole character, and the disk takes it.
TEST(ExportNames, FolderNameOfALongTitleFitsWithItsNumberAndArchive)
{
    vexor::test::TempDir destination;
    const std::string stamp = "20240501_102030";
    const char* pieces[] = {"T", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\xB7"};
    for (const char* piece : pieces) {
        SCOPED_TRACE(piece);
        const std::string title = namesRepeat(piece, 240 / std::string(piece).size());
        bool shortened = false;
        const std::string first =
            CtrlExport::exportFolderName(destination.path(), stamp, ExportFormat::Native, title, &shortened);
        EXPECT_TRUE(shortened);
        EXPECT_EQ(first.rfind("VexorExport_" + stamp + "_", 0), 0u) << first;
        EXPECT_LE(first.size() + 4, kExportNameLimit) << first;
        EXPECT_GT(first.size() + 4, kExportNameLimit - 4) << "cut no more than a character needs";
        EXPECT_TRUE(namesWholeUtf8(first)) << first;
        ASSERT_TRUE(fs::create_directory(destination.path() + "/" + first));
        ASSERT_EQ(namesCreate(destination.path(), first + ".zip"), 0);

        // The second run of the second: " (1)" comes after the cut title, still within the limit.
        const std::string second =
            CtrlExport::exportFolderName(destination.path(), stamp, ExportFormat::Native, title, &shortened);
        EXPECT_TRUE(shortened);
        EXPECT_EQ(second.substr(second.size() - 4), " (1)") << second;
        EXPECT_LE(second.size() + 4, kExportNameLimit) << second;
        EXPECT_TRUE(namesWholeUtf8(second));
        EXPECT_EQ(namesCreate(destination.path(), second + ".zip"), 0);
        for (const auto& entry : fs::directory_iterator(destination.path())) {
            fs::remove_all(entry.path());
        }
    }
    // A title that fits is kept whole and says so.
    bool shortened = true;
    EXPECT_EQ(CtrlExport::exportFolderName(destination.path(), stamp, ExportFormat::Clip, "Tag 5", &shortened),
              "VexorClip_" + stamp + "_Tag 5");
    EXPECT_FALSE(shortened);
    // The longest title that fits: 255 bytes with ".zip".
    const std::string fitting(255 - 4 - std::string("VexorExport_" + stamp + "_").size(), 'x');
    EXPECT_EQ(CtrlExport::exportFolderName(destination.path(), stamp, ExportFormat::Native, fitting, &shortened).size(),
              251u);
    EXPECT_FALSE(shortened);
    EXPECT_EQ(
        CtrlExport::exportFolderName(destination.path(), stamp, ExportFormat::Native, fitting + "y", &shortened).size(),
        251u);
    EXPECT_TRUE(shortened);
}

// A clip's file: the title goes first, then the camera's description; the time, the part and ".mp4" stay.
TEST(ExportNames, ClipFileNamesKeepTheirTimePartAndExtension)
{
    vexor::test::TempDir folder;
    const kova::TDateTime start(45413.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
    const std::string stamp = start.utcToLocal().format("yyyymmdd_hhnnss");
    const std::string longTitle = namesRepeat("\xC3\xA9", 150);
    const std::string longCamera = namesRepeat("K", 300);
    struct Case {
        const char* what;
        std::string description;
        std::string title;
        bool titleKept;
    };
    const Case cases[] = {
        {"a long title after a short camera", "Gate 3", longTitle, false},
        {"a long camera without a title", longCamera, "", true},
        {"both long", longCamera, longTitle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = clipFileName(folder.path() + "/", c.description, start, c.title, 1, 3);
        const std::string name = path.substr(folder.path().size() + 1);
        EXPECT_LE(name.size() + 4, kExportNameLimit) << name;
        EXPECT_TRUE(namesWholeUtf8(name)) << name;
        EXPECT_NE(name.find("_" + stamp), std::string::npos) << name;
        const std::string end = "_part01.mp4";
        EXPECT_EQ(name.substr(name.size() - end.size()), end) << name;
        if (c.description == "Gate 3") {
            EXPECT_EQ(name.rfind("Gate_3_" + stamp + "_", 0), 0u) << name;
        }
        EXPECT_EQ(namesCreate(folder.path(), name), 0) << name;
        EXPECT_EQ(namesCreate(folder.path(), name + ".zip"), 0) << name;
        const std::string report = clipReportFileName(folder.path() + "/", c.description, start);
        EXPECT_LE(report.size() - folder.path().size() - 1 + 4, kExportNameLimit);
        EXPECT_EQ(report.substr(report.size() - 20), "_" + stamp + ".pdf");
    }
    // A picture's report named after its camera.
    const std::string image = CtrlExport::imageFileName(longCamera, start.utcToLocal());
    EXPECT_EQ(image.size(), kExportNameLimit);
    EXPECT_EQ(image.substr(image.size() - 20), "_" + stamp + ".pdf");
    EXPECT_EQ(namesCreate(folder.path(), image), 0);
}

}  // namespace
