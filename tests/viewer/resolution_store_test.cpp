// The screen resolutions list: "resolutions.ini" in a folder of the test's own, the built-in list, the
// bounds on what is read, and the sorted list the layout controllers offer.
#include "client/viewer/layouts/resolution_store.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<Resolution> resolutionItems(const ryx::mvc::Model<Resolution>& model)
{
    return model.items;
}

// Reads the count back from the file itself, through an ini object of its own, so it tells what is
// on disk and not what a model holds. The fallback -1 matches none of the counts the tests expect,
// so a count that cannot be read never passes for a right one.
int resolutionCount(const std::string& path)
{
    const kova::TIniFile ini(path, nullptr, false);
    return ini.readInteger("Resolutions", "count", -1);
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and sees no
// file another test left.
class ResolutionStoreTest : public ::testing::Test {
protected:
    layouts_test::ScratchFolder folder;
};

TEST_F(ResolutionStoreTest, WithoutAFileTheBuiltInListIsWrittenAndSorted)
{
    // Constructing the model is all it takes to load the list and, when there is no file, to write
    // it; no separate call to load or save follows.
    const ResolutionListModel resolutions(folder.path());
    ASSERT_EQ(resolutions.items.size(), 34u);
    EXPECT_EQ(resolutions.current, -1);
    EXPECT_EQ(resolutions.items.front(), (Resolution{728, 576}));
    EXPECT_EQ(resolutions.items.back(), (Resolution{5120, 3200}));
    EXPECT_TRUE(std::is_sorted(resolutions.items.begin(), resolutions.items.end()));
    // The widths tie at 2048, so the height decides.
    EXPECT_LT(resolutions.indexOf(Resolution{2048, 1440}), resolutions.indexOf(Resolution{2048, 1536}));

    // The file keeps the built-in order, in which 2048 x 1536 comes before 2048 x 1440.
    const std::string path = folder.file("resolutions.ini");
    EXPECT_EQ(resolutionCount(path), 34);
    const kova::TIniFile ini(path, nullptr, false);
    EXPECT_EQ(ini.readInteger("Resolutions", "0.width", 0), 728);
    EXPECT_EQ(ini.readInteger("Resolutions", "24.height", 0), 1536);
    EXPECT_EQ(ini.readInteger("Resolutions", "25.height", 0), 1440);
    // Entries are numbered from 0, so 33 is the last of the 34.
    EXPECT_EQ(ini.readInteger("Resolutions", "33.width", 0), 5120);
    // Written by replacing the file: no scratch file is left beside it.
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("resolutions.ini")});
}

TEST_F(ResolutionStoreTest, ACountOfZeroOrBelowIsRewrittenWithTheDefaults)
{
    // The file holds a complete 640 x 480 entry, yet the count alone decides. The defaults start
    // at 728 x 576, so keeping that entry as well would give 35 items, not 34. The file is written
    // anew in each round because the round before left a count of 34 in it.
    for (const char* count : {"0", "-3"}) {
        folder.write("resolutions.ini",
                     std::string("[Resolutions]\r\ncount=") + count + "\r\n0.width=640\r\n0.height=480\r\n");
        const ResolutionListModel resolutions(folder.path());
        EXPECT_EQ(resolutions.items.size(), 34u) << count;
        EXPECT_EQ(resolutionCount(folder.file("resolutions.ini")), 34) << count;
    }
}

struct ResolutionFileCase {
    const char* what;
    const char* text;
    std::vector<Resolution> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const ResolutionFileCase& c, std::ostream* out)
{
    *out << c.what;
}

class ResolutionFileTest : public ResolutionStoreTest, public ::testing::WithParamInterface<ResolutionFileCase> {};

TEST_P(ResolutionFileTest, ReadsTheListSortedAndEachPairOnce)
{
    const ResolutionFileCase& c = GetParam();
    folder.write("resolutions.ini", c.text);
    // Taken before the model is built, as building it is what could rewrite the file.
    const std::string before = folder.read("resolutions.ini");
    const ResolutionListModel resolutions(folder.path());
    EXPECT_EQ(resolutionItems(resolutions), c.expected) << c.what;
    EXPECT_EQ(folder.read("resolutions.ini"), before) << c.what << ": a file with entries is not rewritten";
}

// A missing key and an unreadable value differ. With count=3 and no 1.height, reading ends at
// entry 1 and the complete entry 2 (640 x 480) is never reached; "wide" is present, so its entry
// stays in the list with width 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ResolutionFileTest,
    ::testing::Values(
        ResolutionFileCase{"a pair twice",
                           "[Resolutions]\r\ncount=3\r\n0.width=800\r\n0.height=600\r\n1.width=800\r\n1.height=600\r\n"
                           "2.width=1024\r\n2.height=768\r\n",
                           {{800, 600}, {1024, 768}}},
        ResolutionFileCase{
            "1920 x 1080, 1280 x 720, 1920 x 1080",
            "[Resolutions]\r\ncount=3\r\n0.width=1920\r\n0.height=1080\r\n1.width=1280\r\n1.height=720\r\n"
            "2.width=1920\r\n2.height=1080\r\n",
            {{1280, 720}, {1920, 1080}}},
        ResolutionFileCase{
            "equal widths by height",
            "[Resolutions]\r\ncount=2\r\n0.width=1280\r\n0.height=1024\r\n1.width=1280\r\n1.height=720\r\n",
            {{1280, 720}, {1280, 1024}}},
        ResolutionFileCase{"a count beyond the entries stops at the first missing one",
                           "[Resolutions]\r\ncount=2\r\n0.width=1600\r\n0.height=900\r\n",
                           {{1600, 900}}},
        ResolutionFileCase{"an entry with its height missing ends the list",
                           "[Resolutions]\r\ncount=3\r\n0.width=1600\r\n0.height=900\r\n1.width=1280\r\n"
                           "2.width=640\r\n2.height=480\r\n",
                           {{1600, 900}}},
        ResolutionFileCase{"a huge count reads what is there",
                           "[Resolutions]\r\ncount=2000000000\r\n0.width=1600\r\n0.height=900\r\n1.width=800\r\n"
                           "1.height=600\r\n",
                           {{800, 600}, {1600, 900}}},
        ResolutionFileCase{"a value that is no number reads as 0",
                           "[Resolutions]\r\ncount=1\r\n0.width=wide\r\n0.height=480\r\n",
                           {{0, 480}}}));

TEST_F(ResolutionStoreTest, NoMoreThan1024EntriesAreRead)
{
    // Count and entries both go to 1500, so neither a small count nor a gap can end the reading
    // before the limit does.
    std::string text = "[Resolutions]\r\ncount=1500\r\n";
    for (int i = 0; i < 1500; ++i) {
        text +=
            std::to_string(i) + ".width=" + std::to_string(100 + i) + "\r\n" + std::to_string(i) + ".height=100\r\n";
    }
    folder.write("resolutions.ini", text);
    const ResolutionListModel resolutions(folder.path());
    EXPECT_EQ(resolutions.items.size(), 1024u);
    // Widths rise with the index, so sorting keeps the order and no pair repeats: the last entry
    // read is 1023, with width 100 + 1023 = 1123.
    EXPECT_EQ(resolutions.items.back(), (Resolution{1123, 100}));
}

TEST_F(ResolutionStoreTest, SavingAShorterListKeepsTheOldEntriesBehindTheCount)
{
    folder.write("resolutions.ini", "[Resolutions]\r\ncount=3\r\n0.width=1\r\n0.height=1\r\n1.width=2\r\n"
                                    "1.height=2\r\n2.width=3\r\n2.height=3\r\n");
    ryx::mvc::Model<Resolution> model;
    ResolutionStore store;
    // The store keeps the pointer: save takes no argument, yet writes the items assigned after
    // this call. The model must therefore outlive the store, as its earlier declaration ensures.
    store.init(folder.path(), &model);
    EXPECT_EQ(store.path(), folder.file("resolutions.ini"));
    model.items = {{640, 480}};
    ASSERT_TRUE(store.save());
    const kova::TIniFile ini(folder.file("resolutions.ini"), nullptr, false);
    EXPECT_EQ(ini.readInteger("Resolutions", "count", 0), 1);
    EXPECT_EQ(ini.readInteger("Resolutions", "0.width", 0), 640);
    // Left from the three-entry file, since saving one entry does not remove the keys of the
    // others.
    EXPECT_EQ(ini.readInteger("Resolutions", "2.width", 0), 3);

    // A second store and an empty model show that the count of 1 hides the leftover entries 1 and
    // 2 from the next load.
    ryx::mvc::Model<Resolution> reread;
    ResolutionStore again;
    again.init(folder.path(), &reread);
    again.load();
    EXPECT_EQ(reread.items, (std::vector<Resolution>{{640, 480}}));
}

TEST_F(ResolutionStoreTest, AFolderThatCannotBeWrittenKeepsTheDefaultsInMemory)
{
    const ResolutionListModel resolutions(folder.path() + "missing/sub/");
    EXPECT_EQ(resolutions.items.size(), 34u);
    ryx::mvc::Model<Resolution> model;
    // This store never had init called, and save answers with false.
    ResolutionStore unbound;
    EXPECT_FALSE(unbound.save());
}

}  // namespace
