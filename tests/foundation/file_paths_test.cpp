/*
 * Checks the kova path functions as pure string operations; no file is touched. One table feeds
 * the same path to the four extraction functions, so their answers can be compared row by row, and
 * a second table covers replacing an extension. Both "/" and "\" separate folders here, while ":"
 * matters only after a drive letter.
 */
#include "common/base/files/file_paths.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
    const char* drive;
};

class FilePaths_Parts : public ::testing::TestWithParam<PathCase> {};

TEST_P(FilePaths_Parts, SplitAsWindowsAndLinuxPathsNeed)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(kova::ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(kova::ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(kova::ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(kova::ExtractFileDrive(c.path), c.drive) << c.path;
}

// The parts do not always add up to the path. In "C:x.txt" the drive colon ends the folder part,
// giving "C", but does not start a file name, so the name is empty. In "/tmp/a:b" the colon does
// neither.
INSTANTIATE_TEST_SUITE_P(
    Table, FilePaths_Parts,
    ::testing::Values(PathCase{"/var/log/vexor.txt", "/var/log", "vexor.txt", ".txt", ""},
                      PathCase{"C:\\Data\\cam.jpg", "C:\\Data", "cam.jpg", ".jpg", "C:"},
                      PathCase{"C:/Data/cam.jpg", "C:/Data", "cam.jpg", ".jpg", "C:"},
                      PathCase{"/tmp/cam:1.jpg", "/tmp", "cam:1.jpg", ".jpg", ""},  // ":" is a name character
                      PathCase{"/tmp/a:b", "/tmp", "a:b", "", ""},
                      PathCase{"C:x.txt", "C", "", ".txt", "C:"},  // drive-relative
                      PathCase{"file.txt", "", "", ".txt", ""},  // a bare name has no file name part
                      PathCase{"/file.txt", "", "file.txt", ".txt", ""},  // only separator in front
                      PathCase{"dir/sub/", "dir/sub", "", "", ""},
                      PathCase{"dir.d/file", "dir.d", "file", "", ""},  // the dot of a folder is no extension
                      PathCase{"dir.d\\file", "dir.d", "file", "", ""},  // nor before a backslash
                      PathCase{"name.", "", "", ".", ""}, PathCase{"archive.tar.gz", "", "", ".gz", ""},
                      PathCase{"//server/share/f.ini", "//server/share", "f.ini", ".ini", "//"},
                      PathCase{"\\\\server\\share", "\\\\server", "share", "", "\\\\"}, PathCase{"", "", "", "", ""}));

TEST(FilePaths, TrailingDelimiters)
{
    // An empty path stays empty; adding "/" would turn "no folder" into the root folder.
    EXPECT_EQ(kova::IncludeTrailingPathDelimiter(""), "");
    EXPECT_EQ(kova::IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(kova::IncludeTrailingPathDelimiter("/a/"), "/a/");
    // A backslash at the end already counts as a delimiter here, but ExcludeTrailingPathDelimiter
    // does not strip it, so the two functions are not exact opposites.
    EXPECT_EQ(kova::IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");
    EXPECT_EQ(kova::ExcludeTrailingPathDelimiter("/a//"), "/a/");  // only one
    EXPECT_EQ(kova::ExcludeTrailingPathDelimiter("/a\\"), "/a\\");  // never a backslash
    EXPECT_EQ(kova::ExcludeTrailingPathDelimiter(""), "");
}

struct ChangeExtCase {
    const char* path;
    const char* extension;
    const char* expected;
};

class FilePaths_ChangeExt : public ::testing::TestWithParam<ChangeExtCase> {};

// The text from the last dot onward is replaced, provided that no separator follows the dot. A
// path without an extension does not gain one, so this function cannot be used to append.
TEST_P(FilePaths_ChangeExt, ReplacesOnlyARealExtension)
{
    const ChangeExtCase& c = GetParam();
    EXPECT_EQ(kova::ChangeFileExt(c.path, c.extension), c.expected) << c.path;
}

// The new extension brings its own dot. An empty one removes the last part only, so "x.tar.gz"
// becomes "x.tar", and the lone dot of "x." counts as an extension that can be replaced.
INSTANTIATE_TEST_SUITE_P(Table, FilePaths_ChangeExt,
                         ::testing::Values(ChangeExtCase{"/a/b.txt", ".ini", "/a/b.ini"},
                                           ChangeExtCase{"/a/b", ".ini", "/a/b"},  // no extension: unchanged
                                           ChangeExtCase{"/a.d/b", ".ini", "/a.d/b"},
                                           ChangeExtCase{"a.d\\b", ".ini", "a.d\\b"},
                                           ChangeExtCase{"/tmp/cam:1.jpg", ".png", "/tmp/cam:1.png"},
                                           ChangeExtCase{"x.tar.gz", "", "x.tar"},
                                           ChangeExtCase{"x.", ".txt", "x.txt"}));

TEST(FilePaths, LastDelimiter)
{
    // The first argument is a set of characters, not a substring. Indexes count from 0: in a/b\c
    // the slash is at 1 and the backslash at 3, so the later one wins. No hit gives -1, also for
    // an empty set or an empty text.
    EXPECT_EQ(kova::LastDelimiter("/\\", "a/b\\c"), 3);
    EXPECT_EQ(kova::LastDelimiter(".", "abc"), -1);
    EXPECT_EQ(kova::LastDelimiter("", "abc"), -1);
    EXPECT_EQ(kova::LastDelimiter("a", ""), -1);
}

}  // namespace
