/*
 * Checks walking a folder with iterators, the reader beneath them and the file operations of a
 * folder object. The iterators advance a reader from entry to entry and compare through it, so the
 * end of a walk is simply a reader without a current entry. The tests use temporary folders with a
 * few known files.
 */
#include "common/base/files/file_directory.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using vexor::test::readFile;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

// Collects a walk by name, since a folder returns its entries in no fixed order. The end is taken
// once, before the loop, and stays valid while the other iterator advances.
std::map<std::string, std::pair<std::string, bool>> walk(Directory& dir)
{
    std::map<std::string, std::pair<std::string, bool>> seen;
    for (DirIterator it = dir.begin(), end = dir.end(); it != end; ++it) {
        const DirEntry& e = *it;
        seen[e.name] = {e.path, e.isDirectory};
    }
    return seen;
}

TEST(FileDirectory, WalksEntriesWithoutDotEntries)
{
    TempDir tmp;
    writeFile(tmp.file("a.ini"), "a");
    std::filesystem::create_directory(tmp.file("20240101-000000-2.4.28"));
    Directory dir(tmp.path());
    const auto seen = walk(dir);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at("a.ini"), std::make_pair(tmp.path() + "/a.ini", false));
    EXPECT_EQ(seen.at("20240101-000000-2.4.28"), std::make_pair(tmp.path() + "/20240101-000000-2.4.28", true));
    // Every begin reads the folder again.
    writeFile(tmp.file("b.ini"), "b");
    EXPECT_EQ(walk(dir).size(), 3u);
}

TEST(FileDirectory, EmptyAndMissingFoldersGiveBeginEqualToEnd)
{
    TempDir tmp;
    Directory empty(tmp.path() + "/");
    // A missing folder and an empty one look the same to a caller: the walk has no steps and no
    // error is raised.
    EXPECT_FALSE(empty.begin() != empty.end());
    Directory missing(tmp.file("none"));
    EXPECT_FALSE(missing.begin() != missing.end());
}

TEST(FileDirectory, ReaderKeepsOneSeparatorAndEqualityFollowsTheCurrentEntry)
{
    TempDir tmp;
    writeFile(tmp.file("x"), "x");
    DirEntryReader reader;
    reader.open(tmp.path());
    // A slash is added only where the folder does not already end in a separator. A trailing
    // backslash counts as one, and an empty folder stays empty instead of becoming the root.
    EXPECT_EQ(reader.folder(), tmp.path() + "/");
    reader.open("C:\\data\\");
    EXPECT_EQ(reader.folder(), "C:\\data\\");
    reader.open("");
    EXPECT_EQ(reader.folder(), "");

    DirEntryReader a;
    DirEntryReader b;
    EXPECT_TRUE(a.equals(b));  // neither has an entry
    a.open(tmp.path());
    // Opening places the reader before the first entry, so next() has to be called once before an
    // entry can be read.
    a.next();
    EXPECT_TRUE(a.differs(b));
    DirEntry record;
    a.readEntry(record);
    EXPECT_EQ(record.name, "x");
    a.next();
    EXPECT_TRUE(a.equals(b));  // past the last entry
    // Reading without a current entry leaves the record as it was. A caller that reuses a record
    // would still see the previous entry in it.
    DirEntry untouched{"keep", "keep", true};
    a.readEntry(untouched);
    EXPECT_EQ(untouched.name, "keep");
}

// Iterators of two folders compare through their readers: both past their last entry are equal, an
// iterator still on an entry differs from them and from an iterator of another folder.
TEST(FileDirectory, IteratorsOfDifferentFoldersAreEqualOnlyPastTheirEnds)
{
    TempDir one;
    TempDir two;
    writeFile(one.file("x"), "x");
    writeFile(two.file("y"), "y");
    Directory first(one.path());
    Directory second(two.path());
    DirIterator a = first.begin();
    DirIterator b = second.begin();
    EXPECT_TRUE(a != b);
    const DirIterator secondEnd = second.end();
    EXPECT_TRUE(a != secondEnd);
    // The folder holds a single file, so one step takes the iterator past its last entry.
    ++a;
    EXPECT_FALSE(a != secondEnd);  // past the end of one folder equals the end of another
    EXPECT_TRUE(b != a);
    ++b;
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(b != a);
}

TEST(FileDirectory, FileOperationsReportTheirResult)
{
    TempDir tmp;
    writeFile(tmp.file("src"), "data");
    Directory dir(tmp.path());
    EXPECT_TRUE(dir.copyFile(tmp.file("src"), tmp.file("dst")));
    EXPECT_EQ(readFile(tmp.file("dst")), "data");
    // A missing source, and below it a file already removed, are reported as false.
    EXPECT_FALSE(dir.copyFile(tmp.file("missing"), tmp.file("dst2")));
    EXPECT_TRUE(dir.removeFile(tmp.file("dst")));
    EXPECT_FALSE(dir.removeFile(tmp.file("dst")));
}

}  // namespace
