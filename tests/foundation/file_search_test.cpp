/*
 * Tests wildcard matching on its own first, then directory searches that apply it to real folders.
 * The search tests share a fixture that fills a temporary folder, and a helper that runs
 * FindFirst, FindNext and FindClose in that order and collects the results in a map. The record
 * passed between these calls carries the state of the search, and the last tests check how it
 * behaves at the end, after closing and on reuse.
 */
#include "common/base/files/file_search.h"

#include "common/base/files/file_pattern.h"
#include "tests/common/test_support.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

struct SearchPatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

class FileSearch_Pattern : public ::testing::TestWithParam<SearchPatternCase> {};

TEST_P(FileSearch_Pattern, MatchesAsWindowsDoes)
{
    const SearchPatternCase& c = GetParam();
    EXPECT_EQ(kova::matchFilePattern(c.name, c.pattern), c.matches)
        << "'" << c.name << "' against '" << c.pattern << "'";
}

// The whole name has to match, so "a.txt.bak" fails "*.txt". "?" takes exactly one character:
// "log?1" accepts "log.1" but not "log1". For "abxbc" against "a*bc" the star must be retried:
// stopping at the first "b" fails on "x", and only taking "bx" leaves "bc" to match.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSearch_Pattern,
    ::testing::Values(SearchPatternCase{"README", "*.*", true},  // no dot, still matched
                      SearchPatternCase{"a.txt", "*.*", true}, SearchPatternCase{".", "*.*", true},
                      SearchPatternCase{"..", "*.*", true}, SearchPatternCase{"a.txt", "*.txt", true},
                      SearchPatternCase{"A.TXT", "*.txt", true},  // without regard to case
                      SearchPatternCase{"a.txt.bak", "*.txt", false}, SearchPatternCase{"atxt", "*.txt", false},
                      SearchPatternCase{"vexorclient 20240101-120000.txt", "vexorclient *.txt", true},
                      SearchPatternCase{"vexorclient-DEBUG 20240101-120000.txt", "vexorclient *.txt", false},
                      SearchPatternCase{"CrashReportClient_2024.rpt", "CrashReport*_*.rpt", true},
                      SearchPatternCase{"logfile", "log*.*", true}, SearchPatternCase{"log.1", "log?1", true},
                      SearchPatternCase{"log1", "log?1", false}, SearchPatternCase{"abc", "a*b*c", true},
                      SearchPatternCase{"abxbc", "a*bc", true},
                      SearchPatternCase{"\xC3\x9C.txt", "\xC3\xBC.txt", false},  // only ASCII letters fold
                      SearchPatternCase{"", "*", true}, SearchPatternCase{"x", "", false}));

class FileSearch : public ::testing::Test {
protected:
    // The files are 1, 2 and 3 bytes long, so a size reported for the wrong entry shows up. The
    // folder "sub.txt" fits "*.txt" just as the files do, so only its attributes tell it apart.
    void SetUp() override
    {
        writeFile(dir.file("one.txt"), "1");
        writeFile(dir.file("Two.TXT"), "22");
        writeFile(dir.file("README"), "333");
        std::filesystem::create_directory(dir.file("sub"));
        std::filesystem::create_directory(dir.file("sub.txt"));
    }

    // name -> (attributes, size) of every entry the search returns.
    std::map<std::string, std::pair<uint32_t, int64_t>> search(const std::string& pattern, uint32_t attribute)
    {
        std::map<std::string, std::pair<uint32_t, int64_t>> found;
        kova::TSearchRec rec;
        for (int rc = kova::FindFirst(pattern, attribute, rec); rc == 0; rc = kova::FindNext(rec)) {
            // emplace reports false for a name already in the map, so an entry returned twice
            // fails the test instead of vanishing.
            EXPECT_TRUE(found.emplace(rec.name, std::make_pair(rec.attributes, rec.size)).second) << rec.name;
        }
        // Reached also when FindFirst found nothing, so closing must be allowed after a failed
        // start.
        kova::FindClose(rec);
        return found;
    }

    TempDir dir;
};

TEST_F(FileSearch, AllEntriesWithDotEntries)
{
    const auto found = search(dir.path() + "/*.*", kova::faAnyFile);
    // Three files, two folders, "." and "..".
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found.at("one.txt"), std::make_pair(0u, int64_t{1}));
    EXPECT_EQ(found.at("Two.TXT"), std::make_pair(0u, int64_t{2}));
    EXPECT_EQ(found.at("README"), std::make_pair(0u, int64_t{3}));
    EXPECT_EQ(found.at("sub").first, kova::faDirectory);
    EXPECT_EQ(found.at(".").first, kova::faDirectory);
    EXPECT_EQ(found.at("..").first, kova::faDirectory);
}

TEST_F(FileSearch, ExtensionPatternIgnoresCase)
{
    const auto found = search(dir.path() + "/*.txt", kova::faAnyFile);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(found.count("one.txt") && found.count("Two.TXT") && found.count("sub.txt"));
}

TEST_F(FileSearch, DirectoriesOnly)
{
    const auto found = search(dir.path() + "/*.txt", kova::faDirectory);
    // "one.txt" and "Two.TXT" fit the pattern too, but are left out because they are not folders.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, "sub.txt");
}

TEST_F(FileSearch, BackslashSeparatesTheNamePattern)
{
    // On Linux a backslash is a legal character in a file name, yet the search has to treat it as
    // the end of the folder part.
    const auto found = search(dir.path() + "\\READ*", kova::faAnyFile);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, "README");
}

TEST_F(FileSearch, LinkToAFolderCountsAsAFolder)
{
    ASSERT_EQ(symlink(dir.file("sub").c_str(), dir.file("sublink").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    const auto found = search(dir.path() + "/*link*", kova::faAnyFile);
    EXPECT_EQ(found.at("sublink").first, kova::faDirectory);
    // "dangling" does not contain "link", so it needs a search of its own. A link without a target
    // is still listed, with attributes 0.
    const auto dangling = search(dir.path() + "/dang*", kova::faAnyFile);
    EXPECT_EQ(dangling.at("dangling").first, 0u);
}

TEST_F(FileSearch, NoMatchAndEndOfSearch)
{
    kova::TSearchRec rec;
    EXPECT_EQ(kova::FindFirst(dir.path() + "/*.none", kova::faAnyFile, rec), -1);
    EXPECT_EQ(kova::FindNext(rec), -1);
    EXPECT_EQ(kova::FindFirst(dir.file("missing") + "/*.*", kova::faAnyFile, rec), -1);
    // Nothing follows the separator, so the name pattern is empty and matches no entry, not even
    // ".".
    EXPECT_EQ(kova::FindFirst(dir.path() + "/", kova::faAnyFile, rec), -1);

    ASSERT_EQ(kova::FindFirst(dir.path() + "/README", kova::faAnyFile, rec), 0);
    EXPECT_EQ(rec.name, "README");
    // The end is permanent: further calls keep returning -1, before and after FindClose.
    EXPECT_EQ(kova::FindNext(rec), -1);
    EXPECT_EQ(kova::FindNext(rec), -1);
    kova::FindClose(rec);
    kova::FindClose(rec);  // any number of times
    EXPECT_EQ(kova::FindNext(rec), -1);
    // The record can start again.
    EXPECT_EQ(kova::FindFirst(dir.path() + "/one.*", kova::faAnyFile, rec), 0);
    EXPECT_EQ(rec.name, "one.txt");
}

TEST_F(FileSearch, PatternWithoutFolderSearchesTheCurrentOne)
{
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const auto found = search("*.TXT", kova::faAnyFile);
    // The current folder belongs to the whole process. It is restored before the check and before
    // the temporary folder goes out of scope.
    std::filesystem::current_path(old);
    EXPECT_EQ(found.size(), 3u);
}

}  // namespace
