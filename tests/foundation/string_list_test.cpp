/*
 * Exercises kova::StringList: splitting text into lines or delimited pieces, name=value lookup,
 * and loading and saving files. Three table-driven suites push rows of input and expected result
 * through one body each; the other tests take a list through a series of calls, so later
 * expectations rest on the state the earlier calls left. The lock tests hold a file's lock
 * elsewhere, wait until the load or save is seen waiting for it, and only then release it. The
 * tests that need a mount or reduced rights do that part in a child process, which reports through
 * its exit code.
 */
#include "common/base/strings/string_list.h"

#include "common/platform/platform_files.h"
#include "tests/common/file_lock_support.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

using vexor::test::readFile;
using vexor::test::TempDir;
using vexor::test::writeFile;
using Lines = std::vector<std::string>;

namespace {

// ---- Line splitting --------------------------------------------------------------------------------

struct SplitCase {
    std::string text;
    Lines lines;
};

class StringList_parser_Lines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringList_parser_Lines, SplitAtAnyBreakOrPairOfBreaks)
{
    kova::StringList list;
    list.setText(GetParam().text);
    EXPECT_EQ(list.lines, GetParam().lines);
}

// Two break characters in a row are used up as one break, whichever they are. In "x\n\n\ny" the
// first two end "x" and the third ends an empty line, so the result is "x", "", "y". The last row
// gives its length of 7, because a plain literal would already be cut at the NUL when the
// std::string is built.
INSTANTIATE_TEST_SUITE_P(Table, StringList_parser_Lines,
                         ::testing::Values(SplitCase{"x\r\ny", {"x", "y"}}, SplitCase{"x\ny", {"x", "y"}},
                                           SplitCase{"x\ry", {"x", "y"}}, SplitCase{"x\r\n\r\ny", {"x", "", "y"}},
                                           SplitCase{"x\n\ny", {"x", "y"}},  // any pair is one break
                                           SplitCase{"x\n\n\ny", {"x", "", "y"}}, SplitCase{"x\n\ry", {"x", "y"}},
                                           SplitCase{"x\r\ry", {"x", "y"}}, SplitCase{"\r\ny", {"", "y"}},
                                           SplitCase{"x\r\n", {"x"}},  // a break at the end adds no line
                                           SplitCase{"\n", {""}}, SplitCase{"", {}}, SplitCase{"x", {"x"}},
                                           SplitCase{" x \t", {" x \t"}},  // nothing trimmed
                                           SplitCase{std::string("a\nb\0c\nd", 7),
                                                     {"a", "b"}}));  // the text ends at NUL

TEST(StringList, GetTextTerminatesEveryLine)
{
    kova::StringList list;
    // An empty list still yields one line break, so empty text is no test for an empty list.
    EXPECT_EQ(list.getText(), "\r\n");
    list.add("x");
    list.add("y");
    EXPECT_EQ(list.getText(), "x\r\ny\r\n");
    // The break is applied when the text is built, so changing it also affects lines added before.
    list.lineBreak = "\n";
    EXPECT_EQ(list.getText(), "x\ny\n");
}

TEST(StringList, AddTextAppends)
{
    kova::StringList list;
    list.add("first");
    list.addText("a\nb");
    EXPECT_EQ(list.lines, (Lines{"first", "a", "b"}));
    // Unlike addText(), setText() drops the lines already there.
    list.setText("c");
    EXPECT_EQ(list.lines, (Lines{"c"}));
}

// ---- Delimited text --------------------------------------------------------------------------------

struct DelimitedCase {
    std::string text;
    std::string separator;
    Lines pieces;
};

class StringList_parser_Delimited : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(StringList_parser_Delimited, KeepsEmptyPiecesButNotAnEmptyRest)
{
    const DelimitedCase& c = GetParam();
    kova::StringList list;
    // This line must be gone afterwards: splitToStringList() replaces the content of the list and
    // does not append to it.
    list.add("old line");
    kova::splitToStringList(c.text, list, c.separator);
    EXPECT_EQ(list.lines, c.pieces);
}

// In ",a,,b," the leading comma gives an empty first piece and the double comma an empty one in
// the middle, but nothing follows the last comma, so no fifth piece is made. The rest is trimmed
// before that decision: "a,  " gives only "a", while the blank piece in "a, ,b" is kept as an
// empty one.
INSTANTIATE_TEST_SUITE_P(
    Table, StringList_parser_Delimited,
    ::testing::Values(DelimitedCase{",a,,b,", ",", {"", "a", "", "b"}}, DelimitedCase{" x ", ",", {"x"}},
                      DelimitedCase{"a---b", "--", {"a", "-b"}},  // no overlaps
                      DelimitedCase{" a , b ", ",", {"a", "b"}}, DelimitedCase{"a, ,b", ",", {"a", "", "b"}},
                      DelimitedCase{",", ",", {""}}, DelimitedCase{"a,  ", ",", {"a"}}, DelimitedCase{"", ",", {}},
                      DelimitedCase{" a;b ", "", {"a;b"}},  // no separator: whole text
                      DelimitedCase{"   ", "", {}}, DelimitedCase{"\ta\t", ",", {"\ta\t"}}));  // only blanks trimmed

TEST(StringList, ConstructorsFillFromText)
{
    // Pieces are trimmed and their names folded on the way in, so " Z=1" is stored as "z=1".
    const kova::StringList delimited("K=v; Z=1", ";", kova::StringList::LowerCaseNames);
    EXPECT_EQ(delimited.lines, (Lines{"k=v", "z=1"}));
    EXPECT_EQ(delimited.delimiter, ";");
    EXPECT_EQ(delimited.join(), "k=v;z=1");
    // A separator passed to join() replaces the list's own delimiter for this call.
    EXPECT_EQ(delimited.join(" | "), "k=v | z=1");
    EXPECT_EQ(kova::joinStrings(delimited, ","), "k=v,z=1");

    // With an empty delimiter the constructor splits at line breaks instead.
    const kova::StringList lines("x\r\ny", "");
    EXPECT_EQ(lines.lines, (Lines{"x", "y"}));

    const kova::StringList taken(Lines{"Key=Value"});
    EXPECT_EQ(taken.lines, (Lines{"Key=Value"}));  // not folded
    // Joining an empty list gives empty text, whereas getText() gives a line break.
    EXPECT_EQ(kova::StringList().join(), "");
}

TEST(StringList, SetDelimitedTextUsesTheListsDelimiterWhenGivenNone)
{
    kova::StringList list;
    list.delimiter = "|";
    list.setDelimitedText("a|b");
    EXPECT_EQ(list.lines, (Lines{"a", "b"}));
    // The separator given here counts for this call only. "|" is then ordinary text, so "a|b"
    // stays in one piece, and the list's own delimiter is unchanged.
    list.setDelimitedText("a|b,c", ",");
    EXPECT_EQ(list.lines, (Lines{"a|b", "c"}));
    EXPECT_EQ(list.delimiter, "|");
}

TEST(StringList, MoveLeavesTheSourceWithDefaults)
{
    kova::StringList source("a;b", ";", 1);
    // Each member gets a value other than its default, so that the checks below can tell a moved
    // or reset member from one that was never touched.
    source.lineBreak = "\n";
    source.nameValueSeparator = ':';
    kova::StringList moved(std::move(source));
    EXPECT_EQ(moved.lines, (Lines{"a", "b"}));
    EXPECT_EQ(moved.lineBreak, "\n");
    EXPECT_EQ(moved.nameValueSeparator, ':');
    EXPECT_EQ(moved.flags, 1);
    // Reading the source after the move is intended. Its members must be back at their defaults,
    // which is more than the valid but unspecified state that standard library types generally
    // promise.
    for (const kova::StringList* s : {&source}) {
        EXPECT_TRUE(s->lines.empty());
        EXPECT_EQ(s->delimiter, "");
        EXPECT_EQ(s->lineBreak, "\r\n");
        EXPECT_EQ(s->nameValueSeparator, '=');
        EXPECT_EQ(s->flags, 0);
    }
    kova::StringList target(Lines{"old"});
    // Move assignment replaces the target's old line and resets its source just as the move
    // constructor does.
    target = std::move(moved);
    EXPECT_EQ(target.lines, (Lines{"a", "b"}));
    EXPECT_EQ(target.delimiter, ";");
    EXPECT_TRUE(moved.lines.empty());
    EXPECT_EQ(moved.delimiter, "");
}

// ---- Lines -----------------------------------------------------------------------------------------

TEST(StringList, InsertRemoveIndexOfReplace)
{
    kova::StringList list(Lines{"a", "b"});
    list.insert(0, "Z=1");
    // The list has three lines by now, so index 3 is one past the end and appends. Positions
    // beyond that, or negative ones, change nothing.
    list.insert(3, "end");
    list.insert(7, "ignored");
    list.insert(-1, "ignored");
    EXPECT_EQ(list.lines, (Lines{"Z=1", "a", "b", "end"}));
    list.flags = kova::StringList::LowerCaseNames;
    list.insert(0, "Y=2");  // insert does not fold
    EXPECT_EQ(list.lines[0], "Y=2");
    list.remove(0);
    list.remove(-1);
    // Four lines are left, so index 4 is out of range for remove(), although insert() accepts an
    // index equal to the count.
    list.remove(4);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.indexOf("b"), 2);
    EXPECT_EQ(list.indexOf("B"), -1);
    list.add("b");
    // Every line equal to "b" is replaced, both the one at index 2 and the one just added at the
    // end.
    list.replace("b", "c");
    EXPECT_EQ(list.lines, (Lines{"Z=1", "a", "c", "end", "c"}));
}

TEST(StringList, FindContainingSkipsEmptyLines)
{
    const kova::StringList list(Lines{"", "abc", "xbz"});
    EXPECT_EQ(list.findContaining("b"), "abc");
    // Empty text is contained in any line, so only the skipping of empty lines makes "abc" the
    // answer rather than the first line.
    EXPECT_EQ(list.findContaining(""), "abc");
    EXPECT_EQ(list.findContaining("q"), "");
}

TEST(StringList, SortByBytesAndNaturally)
{
    // In byte order 'B' (0x42) comes before 'a' (0x61), and "a1" before "ab". The last entry
    // starts with 0xC3, which would sort first if the bytes were compared as signed values.
    kova::StringList list(Lines{"b", "a", "B", "ab", "\xC3\xA4", "a1"});
    list.sort();
    EXPECT_EQ(list.lines, (Lines{"B", "a", "a1", "ab", "b", "\xC3\xA4"}));  // unsigned bytes: UTF-8 last

    kova::StringList cams(Lines{"cam10", "Cam2", "cam1", "cam3b"});
    // Runs of digits compare as numbers and letter case does not separate the names: 1, 2, 3, 10.
    // Sorting by bytes would put "Cam2" first and "cam10" before "cam3b".
    cams.naturalSort();
    EXPECT_EQ(cams.lines, (Lines{"cam1", "Cam2", "cam3b", "cam10"}));

    kova::StringList withNul(Lines{std::string("a\0z", 3), "a", std::string("a\0b", 3)});
    withNul.sort();  // compared up to the NUL: all equal, order kept
    EXPECT_EQ(withNul.lines, (Lines{std::string("a\0z", 3), "a", std::string("a\0b", 3)}));
}

// ---- Name=value ------------------------------------------------------------------------------------

struct LookupCase {
    int32_t flags;
    Lines added;  // through add(), so folding applies
    std::string name;
    std::string value;
    // The position expected from indexOfName(), or -1 if it finds no such name.
    int indexOfName;
};

class StringList_parser_Lookup : public ::testing::TestWithParam<LookupCase> {};

// Each row asks both getValue() and indexOfName(), because they match names by different rules and
// may disagree about the same list.
TEST_P(StringList_parser_Lookup, FindsTheFirstMatchingName)
{
    const LookupCase& c = GetParam();
    kova::StringList list(c.flags);
    for (const auto& line : c.added) {
        list.add(line);
    }
    EXPECT_EQ(list.getValue(c.name), c.value);
    EXPECT_EQ(list.indexOfName(c.name), c.indexOfName);
}

// With flag 1, add() stores "Port=Com1" as "port=Com1". getValue() finds it for "PORT" too, but
// indexOfName() takes the requested name as given and returns -1 unless it is already in lower
// case. A line is divided at its first "=", so "k=a=b" has the value "a=b". For "k" followed by
// "k=v", the value comes from the second line while indexOfName() reports the first.
INSTANTIATE_TEST_SUITE_P(
    Table, StringList_parser_Lookup,
    ::testing::Values(LookupCase{0, {"a =1"}, "a", "1", -1},  // lookup trims, indexOfName does not
                      LookupCase{0, {"A=1"}, "a", "", -1}, LookupCase{0, {"k=a=b"}, "k", "a=b", 0},
                      LookupCase{0, {"k", "k=v"}, "k", "v", 0},  // a line without "=" is skipped by lookup
                      LookupCase{0, {" k = v "}, "k", " v ", -1},  // the value is not trimmed
                      LookupCase{0, {"k=v"}, " k", "", -1},  // the requested name is not trimmed
                      LookupCase{0, {"k=1", "k=2"}, "k", "1", 0}, LookupCase{1, {"Port=Com1"}, "PORT", "Com1", -1},
                      LookupCase{1, {"Port=Com1"}, "port", "Com1", 0},
                      LookupCase{1, {" Port =Com1"}, "port", "Com1", -1},
                      // a line without "=" is stored as it is, but getName folds it
                      LookupCase{1, {"KEY"}, "key", "", 0}, LookupCase{1, {"KEY"}, "KEY", "", -1}));

TEST(StringList, FoldingStoresLowerCaseNamesOnly)
{
    kova::StringList list(kova::StringList::LowerCaseNames);
    list.add("Key=Value");
    list.add("KEY");
    list.add("");
    // "KEY" keeps its case because without a separator add() sees no name to fold.
    EXPECT_EQ(list.lines, (Lines{"key=Value", "KEY", ""}));
    EXPECT_EQ(list.getName(1), "key");  // getName folds even a line without separator
    // An index outside the list yields empty strings, here and in getNameValue(), so a caller
    // cannot tell it from an empty line.
    EXPECT_EQ(list.getName(5), "");
    EXPECT_EQ(list.getNameValue(0), std::make_pair(std::string("key"), std::string("Value")));
    EXPECT_EQ(list.getNameValue(1), std::make_pair(std::string("key"), std::string()));
    EXPECT_EQ(list.getNameValue(-1), std::make_pair(std::string(), std::string()));
}

TEST(StringList, SetValueMovesTheEntryToTheEnd)
{
    kova::StringList list(Lines{"a=1", "b=2", "c=3"});
    // The old line is removed and the new one appended, so the lines behind it move up: "b=2" goes
    // from index 1 to 0. Indexes taken before the call may no longer fit.
    list.setValue("a", "9");
    EXPECT_EQ(list.lines, (Lines{"b=2", "c=3", "a=9"}));
    list.setValue("new", "x");
    EXPECT_EQ(list.lines.back(), "new=x");

    kova::StringList spaced(Lines{"a =1"});
    spaced.setValue("a", "2");  // indexOfName does not find "a ", so the old line stays
    EXPECT_EQ(spaced.lines, (Lines{"a =1", "a=2"}));

    kova::StringList folded(kova::StringList::LowerCaseNames);
    folded.add("Port=1");
    // The name is folded before the old entry is looked up. Otherwise "PORT" would not match the
    // stored "port" and two entries would remain.
    folded.setValue("PORT", "2");
    EXPECT_EQ(folded.lines, (Lines{"port=2"}));
}

TEST(StringList, SetValueOverloads)
{
    kova::StringList list;
    // A character pointer converts to bool by a standard conversion, which ranks above the
    // conversion to std::string. Without an overload that takes the literal better, this would
    // store "s=true".
    list.setValue("s", "text");  // a literal is text, not a bool
    list.setValue("i", int32_t{-42});
    // The largest 64-bit value: passing it through a signed type on the way would print -1.
    list.setValue("u", uint64_t{18446744073709551615ULL});
    list.setValue("b", true);
    list.setValue("f", false);
    EXPECT_EQ(list.lines, (Lines{"s=text", "i=-42", "u=18446744073709551615", "b=true", "f=false"}));
}

TEST(StringList, TypedGetters)
{
    const kova::StringList list(Lines{"n=abc", "e=", "big=12a", "i= 42x"});
    std::string text = "unchanged";
    // On failure this overload leaves the output alone, unlike the numeric getters below, which
    // set it to 0.
    EXPECT_FALSE(list.getValue("e", text));  // an empty value counts as absent
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(list.getValue("n", text));
    EXPECT_EQ(text, "abc");
    // The 7 shows that the getter itself writes the 0.
    int32_t i = 7;
    EXPECT_TRUE(list.getInteger("n", i));  // no number: still true, with 0
    EXPECT_EQ(i, 0);
    // The blank before the number is skipped and reading stops at the "x", so " 42x" gives 42.
    EXPECT_TRUE(list.getInteger("i", i));
    EXPECT_EQ(i, 42);
    i = 7;
    EXPECT_FALSE(list.getInteger("missing", i));
    EXPECT_EQ(i, 0);
    uint64_t u = 0;
    // The digits are not checked: 'a' is 97 and '0' is 48, so the last step adds 49 to 120.
    EXPECT_TRUE(list.getUInt64("big", u));
    EXPECT_EQ(u, 169u);  // unchecked digit loop: 1, 12, 12*10 + ('a' - '0')
    EXPECT_FALSE(list.getUInt64("e", u));
    EXPECT_EQ(u, 0u);
}

TEST(StringList_numbers, FloatsIgnoreTheLocale)
{
    kova::StringList list;
    // Floats are written with six decimals, whatever their value needs.
    list.setValue("f", 0.5f);
    EXPECT_EQ(list.lines, (Lines{"f=0.500000"}));
    float f = 0;
    EXPECT_TRUE(list.getFloat("f", f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    // Reading stops at the comma and gives 2; a reader that followed a locale with a decimal comma
    // would give 2.5.
    list.setValue("g", "2,5");
    EXPECT_TRUE(list.getFloat("g", f));
    EXPECT_FLOAT_EQ(f, 2.0f);
}

// ---- Files -----------------------------------------------------------------------------------------

TEST(StringList, LoadAppendsAndKeepsTheFilesLineBreak)
{
    TempDir dir;
    writeFile(dir.file("crlf.csv"), "a;1\r\nb;2\r\n");
    writeFile(dir.file("lf.txt"), "c\nd");
    kova::StringList list(Lines{"existing"});
    // Loaded lines go behind the existing ones, but the line break is taken over from the file,
    // and the next save uses it for all lines.
    ASSERT_TRUE(list.loadFromFile(dir.file("crlf.csv")));
    EXPECT_EQ(list.lines, (Lines{"existing", "a;1", "b;2"}));
    EXPECT_EQ(list.lineBreak, "\r\n");
    ASSERT_TRUE(list.saveToFile(dir.file("again.csv")));
    EXPECT_EQ(readFile(dir.file("again.csv")), "existing\r\na;1\r\nb;2\r\n");  // saved as it came

    kova::StringList lf;
    ASSERT_TRUE(lf.loadFromFile(dir.file("lf.txt")));
    EXPECT_EQ(lf.lineBreak, "\n");
    ASSERT_TRUE(lf.saveToFile(dir.file("lf.txt")));
    // The file had no break after "d". Saving ends every line with one, so a load and save can
    // still change the bytes.
    EXPECT_EQ(readFile(dir.file("lf.txt")), "c\nd\n");
}

TEST(StringList, LoadReadsUpToANulByte)
{
    TempDir dir;
    // The length of 8 keeps the bytes behind the NUL in the file. They never reach the list, so
    // saving it back would lose them.
    writeFile(dir.file("nul"), std::string("a\nb\0c\nd\n", 8));
    kova::StringList list;
    ASSERT_TRUE(list.loadFromFile(dir.file("nul")));
    EXPECT_EQ(list.lines, (Lines{"a", "b"}));
}

TEST(StringList, FailedLoadsLeaveTheListAndLog)
{
    TempDir dir;
    writeFile(dir.file("empty"), "");
    vexor::test::ScopedLogCapture log;
    kova::StringList list(Lines{"keep"});
    // A break other than the default, so that a failed load which reset it would be noticed.
    list.lineBreak = "\n";
    // An empty file counts as a failed load too, with its own message, so false does not mean that
    // the file is missing.
    EXPECT_FALSE(list.loadFromFile(dir.file("empty")));
    EXPECT_TRUE(log->contains("debug", "loadFromFile: Could not read file " + dir.file("empty")));
    EXPECT_FALSE(list.loadFromFile(dir.file("missing")));
    EXPECT_TRUE(log->contains("debug", "loadFromFile: Could not open file " + dir.file("missing")));
    EXPECT_EQ(list.lines, (Lines{"keep"}));
    EXPECT_EQ(list.lineBreak, "\n");
}

TEST(StringList, SaveWritesTheTextAndCreatesTheFile)
{
    TempDir dir;
    kova::StringList list(Lines{"x", "y"});
    ASSERT_TRUE(list.saveToFile(dir.file("new.txt")));
    EXPECT_EQ(readFile(dir.file("new.txt")), "x\r\ny\r\n");
    vexor::test::ScopedLogCapture log;
    // Saving creates a missing file but not a missing folder.
    EXPECT_FALSE(list.saveToFile(dir.file("no/folder.txt")));
    EXPECT_TRUE(log->contains("debug", "saveToFile: Could not open file"));
}

TEST(StringList, LoadWaitsForTheLock)
{
    TempDir dir;
    const std::string path = dir.file("list.txt");
    writeFile(path, "before\n");
    vexor::platform::FileLock holder;
    ASSERT_EQ(holder.acquire(path, vexor::platform::FileLock::Open::ExistingOnly), 0);
    auto load = std::async(std::launch::async, [&] {
        kova::StringList list;
        list.loadFromFile(path);
        return list.lines;
    });
    // The load must already be waiting on the old file before it is replaced. If it started later,
    // it would simply open the new one and the test would prove nothing.
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));
    // The holder replaces the file the way every saver does; the reader must read the new one.
    writeFile(dir.file("list.new"), "after\n");
    // After the rename the path names a different file from the one whose lock the reader waits
    // for. Getting that lock is therefore not enough: the reader has to open the path again to see
    // "after".
    ASSERT_EQ(std::rename(dir.file("list.new").c_str(), path.c_str()), 0);
    holder.release();
    ASSERT_EQ(load.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(load.get(), (Lines{"after"}));
}

// Another process holds the file's lock (flock(1) from the shell): the save waits for it and then
// writes the whole list.
TEST(StringList, SaveWaitsForAnotherProcessesLockAndWritesEverything)
{
    VEXOR_REQUIRE_PROGRAM(flock, "flock");
    TempDir dir;
    const std::string path = dir.file("cameras.txt");
    writeFile(path, "old\r\n");
    kova::StringList list;
    for (int i = 0; i < 2000; ++i) {
        list.add("camera " + std::to_string(i));
    }

    vexor::test::ShellFlockHolder holder;
    ASSERT_TRUE(holder.start(flock, path));
    // The save reads the list on another thread, so the list is left alone here until save.get()
    // has returned.
    auto save = std::async(std::launch::async, [&] { return list.saveToFile(path); });
    ASSERT_TRUE(vexor::test::waitForFlockWaiter(path, std::chrono::seconds(5)));
    // A wait of zero only asks for the current state: the save must not have finished while the
    // lock is held.
    EXPECT_NE(save.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(readFile(path), "old\r\n");  // not truncated while waiting
    holder.release();
    ASSERT_EQ(save.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(save.get());
    EXPECT_EQ(readFile(path), list.getText());
}

// A save that meets a full disk (a small tmpfs of the test's own) reports failure and keeps the old file.
TEST(StringList, SaveOnAFullDiskKeepsTheOldFile)
{
    TempDir dir;
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    // Mounting in a child keeps the small file system away from the test process. Codes 90 and 91
    // mean that the setup failed, 1 to 4 tell which check did.
    const int code = vexor::test::runInChild([&] {
        if (!vexor::test::mountSmallTmpfsInChild(mountPoint, "64k")) {
            return 90;
        }
        const std::string path = mountPoint + "/list.txt";
        const std::string old = "old line 1\r\nold line 2\r\n";
        writeFile(path, old);
        // The old file is written before the disk is filled, otherwise there would be no room for
        // it.
        if (!vexor::test::fillFileSystem(mountPoint)) {
            return 91;
        }
        vexor::test::ScopedLogCapture log;
        kova::StringList list;
        // These lines come to about 589,000 bytes, far more than the 64k file system could hold
        // even when empty.
        for (int i = 0; i < 20000; ++i) {
            list.add("a line that needs room " + std::to_string(i));
        }
        if (list.saveToFile(path)) {
            return 1;
        }
        if (!log->contains("debug", "saveToFile: Could not write to file")) {
            return 2;
        }
        if (readFile(path) != old) {
            return 3;
        }
        // Only the old file and the filler are left: no temporary file.
        const auto entries =
            std::distance(std::filesystem::directory_iterator(mountPoint), std::filesystem::directory_iterator());
        return entries == 2 ? 0 : 4;
    });
    // Only a failed mount outside CI skips the test. In CI the same code reaches the check below
    // and fails.
    if (code == 90 && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "mount namespaces are not available here";
    }
    EXPECT_EQ(code, 0);
}

TEST(StringList, SaveToAFileThatMayNotBeReplacedKeepsIt)
{
    TempDir dir;
    const std::string folder = dir.file("readonly");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/list.txt";
    writeFile(path, "old\r\n");
    // Mode 0500 forbids creating or renaming entries in the folder, but does not itself forbid
    // writing to list.txt. The save must fail rather than fall back to overwriting the file in
    // place.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    const int code = vexor::test::runInChild([&] {
        // Root is not bound by the folder's mode, so the child gives up that privilege first; the
        // test process keeps its own.
        if (!vexor::test::dropPermissionOverrides()) {
            return 20;
        }
        vexor::test::ScopedLogCapture log;
        kova::StringList list(Lines{"new"});
        if (list.saveToFile(path)) {
            return 1;
        }
        return log->contains("debug", "saveToFile: Could not open file") ? 0 : 2;
    });
    // Write permission is restored before the checks, since list.txt cannot be deleted from the
    // folder without it.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), "old\r\n");
}

}  // namespace
