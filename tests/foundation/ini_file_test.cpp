/*
 * Pins down how TIniFile reads, changes, writes and stores ini text. Parser cases compare an
 * ordered copy of the content, and writer cases compare exact bytes, often parsing them again to
 * show that both directions agree. The disk tests share a temporary folder, and the encrypted ones
 * add a key file to it before an ini is opened. The modified flag links edits to saving:
 * updateFile writes only when it is set, and a failed write leaves it set. Where a message is
 * expected, the log capture is set up before the call that should log it.
 */
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"

#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>

namespace {

using kova::TIniFile;
using vexor::test::ScopedLogCapture;
using vexor::test::TempDir;

// The content of an ini as ordered data, so inis with several sections compare whatever the hash order.
using Content = std::map<std::string, std::map<std::string, std::string>>;

Content contentOf(const TIniFile& ini)
{
    Content c;
    for (const std::string& section : ini.getSections()) {
        // Indexing makes an entry even when the section has no keys, so an empty section held by
        // the ini shows up in a comparison instead of vanishing.
        auto& keys = c[section];
        for (const std::string& key : ini.getKeys(section)) {
            // The default would appear in the result if getKeys listed a key that readString
            // cannot find, so the two are checked against each other.
            keys[key] = ini.readString(section, key, "<absent>");
        }
    }
    return c;
}

Content parse(const std::string& text)
{
    // No cipher and no conversion from Latin-1, so the expected content is given in the very bytes
    // of the text.
    TIniFile ini(nullptr, false);
    ini.setText(text);
    return contentOf(ini);
}

struct ParseCase {
    const char* what;
    std::string text;
    Content expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name on a
// failure instead of the raw struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniText_parser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniText_parser, Parses)
{
    EXPECT_EQ(parse(GetParam().text), GetParam().expected);
}

// A section line must end with its bracket: "[B] " has a trailing blank and no =, so it is skipped
// and k=v still lands in A. Keys repeat without regard to case, so B=4 and A=5 lose to the earlier
// b=1 and a=2. The text with a NUL needs its length given, or the literal would end there: 3 + 2 +
// 3 + 1 + 2 + 3 = 14 bytes, of which y=2 is not read.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniText_parser,
    ::testing::Values(
        ParseCase{"empty", "", {}}, ParseCase{"break only", "\r\n", {}},
        ParseCase{"no final break", "[A]\r\nk=v", {{"A", {{"k", "v"}}}}},
        ParseCase{"key before any section", "k=v\r\n[A]\r\nx=1", {{"A", {{"x", "1"}}}}},
        ParseCase{"section without keys", "[A]", {}}, ParseCase{"empty section name", "[]\r\nk=v", {}},
        ParseCase{"first key wins", "[A]\r\nKey=1\r\nKEY=2", {{"A", {{"Key", "1"}}}}},
        ParseCase{"empty key and value", "[A]\r\n=v\r\nk=", {{"A", {{"", "v"}, {"k", ""}}}}},
        ParseCase{"nothing trimmed", "[ A ]\r\n k = v ", {{" A ", {{" k ", " v "}}}}},
        ParseCase{"section names keep case", "[a]\r\nx=1\r\n[A]\r\nx=2", {{"a", {{"x", "1"}}}, {"A", {{"x", "2"}}}}},
        ParseCase{"no comments", "[A]\r\n; note=1\r\n# x=2", {{"A", {{"; note", "1"}, {"# x", "2"}}}}},
        ParseCase{"trailing blank is a key line", "[A]\r\n[B] \r\nk=v", {{"A", {{"k", "v"}}}}},
        ParseCase{"value keeps further =", "[A]\r\nurl=a=b=c", {{"A", {{"url", "a=b=c"}}}}},
        ParseCase{"line without = ignored", "[A]\r\njunk\r\nk=v", {{"A", {{"k", "v"}}}}},
        ParseCase{"section twice collects both",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3",
                  {{"A", {{"x", "1"}, {"z", "3"}}}, {"B", {{"y", "2"}}}}},
        ParseCase{"keys in any order",
                  "[A]\r\nb=1\r\na=2\r\nc=3\r\nB=4\r\nA=5",
                  {{"A", {{"a", "2"}, {"b", "1"}, {"c", "3"}}}}},
        ParseCase{"first key wins across a section's parts",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nw=3\r\nX=4\r\nz=5",
                  {{"A", {{"w", "3"}, {"x", "1"}, {"z", "5"}}}, {"B", {{"y", "2"}}}}},
        ParseCase{"LF, LF CR, CR CR breaks", "[A]\nx=1\n\ry=2\r\rz=3", {{"A", {{"x", "1"}, {"y", "2"}, {"z", "3"}}}}},
        ParseCase{"double break ends one line", "[A]\r\n\r\nx=1\n\n\ny=2", {{"A", {{"x", "1"}, {"y", "2"}}}}},
        ParseCase{"stops at NUL", std::string("[A]\r\nx=1\0\r\ny=2", 14), {{"A", {{"x", "1"}}}}},
        ParseCase{"UTF-8 passes",
                  "[Kamera \xc3\xa4]\r\nName=\xe2\x82\xac",
                  {{"Kamera \xc3\xa4", {{"Name", "\xe2\x82\xac"}}}}}));

// UTF-16 bytes of an ASCII or Latin-1 text, with the byte-order mark first.
std::string iniUtf16(const std::string& latin1, bool bigEndian)
{
    // UTF-16 marks are FE FF for big endian and FF FE for little endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : latin1) {
        const char zero = '\0';
        // A Latin-1 character has the same number in Unicode, so its UTF-16 unit is the byte
        // itself plus a zero byte: DF becomes DF 00 in little endian. The braces matter, as
        // std::string(zero, c) would mean a count and a fill character.
        bytes += bigEndian ? std::string{zero, c} : std::string{c, zero};
    }
    return bytes;
}

// Content and verdict are independent: an empty text has no content and is still recognised, while
// a text that goes on after a NUL keeps the part before it and is not.
struct IniCheckCase {
    const char* what;
    std::string text;
    Content expected;
    bool recognised;  // what setTextChecked says
};

void PrintTo(const IniCheckCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniTextChecked_parser : public ::testing::TestWithParam<IniCheckCase> {};

// Editors on other systems save ini files with a byte-order mark or as UTF-16; text that is no ini at all
// is told apart from an empty one, so that its owner does not write defaults over it.
TEST_P(IniTextChecked_parser, ReadsUnicodeFormsAndTellsWhatIsNoIni)
{
    TIniFile ini(nullptr, false);
    EXPECT_EQ(ini.setTextChecked(GetParam().text), GetParam().recognised);
    EXPECT_EQ(contentOf(ini), GetParam().expected);
    // setText gives no verdict but must arrive at the same content, including for the texts that
    // setTextChecked turns down.
    TIniFile viaSetText(nullptr, false);
    viaSetText.setText(GetParam().text);
    EXPECT_EQ(contentOf(viaSetText), GetParam().expected);
}

// The surrogate pair D83D DE00 stands for 10000 + (3D << 10) + 200 = 1F600 in hex, which is F0 9F
// 98 80 in UTF-8. Lengths are explicit where a text holds NUL bytes. Literals such as "Stra\xdf"
// "e" are split because a hex escape takes every hex digit that follows, and e is one.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniTextChecked_parser,
    ::testing::Values(
        IniCheckCase{"UTF-8 byte-order mark",
                     "\xEF\xBB\xBF[DefaultUsername]\r\nValue=op\r\n[B]\r\nk=v",
                     {{"DefaultUsername", {{"Value", "op"}}}, {"B", {{"k", "v"}}}},
                     true},
        IniCheckCase{"UTF-16 little endian",
                     iniUtf16("[A]\r\nName=Stra\xdf"
                              "e\r\n",
                              false),
                     {{"A",
                       {{"Name", "Stra\xc3\x9f"
                                 "e"}}}},
                     true},
        IniCheckCase{"UTF-16 big endian", iniUtf16("[A]\r\nk=v", true), {{"A", {{"k", "v"}}}}, true},
        IniCheckCase{"UTF-16 surrogate pair",
                     std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x3D\xD8\x00\xDE", 18),
                     {{"A", {{"k", "\xF0\x9F\x98\x80"}}}},
                     true},
        IniCheckCase{"UTF-16 with an odd byte count", iniUtf16("[A]\r\nk=v", false) + "x", {}, false},
        IniCheckCase{"UTF-16 with a lone surrogate", std::string("\xFF\xFE[\0A\0]\0\n\0\x00\xDC", 12), {}, false},
        IniCheckCase{"UTF-16 without a mark", iniUtf16("[A]\r\nk=v", false).substr(2), {}, false},
        IniCheckCase{"binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {}, false},
        IniCheckCase{"keys without a section", "k=v\r\nx=1\r\n", {}, false},
        IniCheckCase{
            "text after a NUL byte", std::string("[A]\r\nx=1\r\n\0[B]\r\ny=2", 19), {{"A", {{"x", "1"}}}}, false},
        IniCheckCase{"NUL bytes at the end only", std::string("[A]\r\nx=1\r\n\0\0", 12), {{"A", {{"x", "1"}}}}, true},
        IniCheckCase{"empty", "", {}, true}, IniCheckCase{"blanks and breaks", " \t\r\n\r\n", {}, true},
        IniCheckCase{"UTF-8 mark alone", "\xEF\xBB\xBF", {}, true},
        IniCheckCase{"section without keys", "[A]\r\n", {}, true}));

// A text known to be Unicode by its mark is not taken for Latin-1 as well.
TEST(IniFile, MarkedTextIsNotConvertedFromLatin1)
{
    // The second argument turns on conversion from Latin-1. Converting the marked text as well
    // would double-encode it: C3 A4 would become C3 83 C2 A4.
    TIniFile ini(nullptr, true);
    ini.setText("\xEF\xBB\xBF[Kamera]\r\nName=\xc3\xa4");
    EXPECT_EQ(ini.readString("Kamera", "Name", ""), "\xc3\xa4");
}

TEST(IniText, WritesSectionsKeysAndBreaks)
{
    TIniFile ini(nullptr, false);
    // An ini with no sections still writes one break, which the parser reads back as no content.
    EXPECT_EQ(ini.getText(), "\r\n");
    ini.setText("[A]\r\nk=v");
    EXPECT_EQ(ini.getText(), "[A]\r\nk=v\r\n\r\n");
    // Y is written before x, and by byte value a capital would come before both k and x. The
    // expected text therefore rules out insertion order as well as plain byte order.
    ini.writeString("A", "Y", "2");
    ini.writeString("A", "x", "1");
    EXPECT_EQ(ini.getText(), "[A]\r\nk=v\r\nx=1\r\nY=2\r\n\r\n");  // keys in case-insensitive order

    TIniFile two(nullptr, false);
    two.writeString("A", "x", "1");
    two.writeString("B", "z", "3");
    const std::string text = two.getText();
    // Sections may be written in either order, so both texts pass. The content check below
    // compares ordered maps and needs no such choice.
    EXPECT_TRUE(text == "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n\r\n" || text == "[B]\r\nz=3\r\n\r\n[A]\r\nx=1\r\n\r\n")
        << text;
    EXPECT_EQ(parse(text), contentOf(two));
}

TEST(IniText, ASectionsTextIsWhatAnIniOfThatSectionAloneWrites)
{
    TIniFile two(nullptr, false);
    two.writeString("A", "x", "1");
    two.writeString("A", "Y", "2");
    two.writeString("B", "z", "3");
    two.setSection("Empty", {});
    for (const char* name : {"A", "B", "Empty"}) {
        TIniFile alone(nullptr, false);
        // The dereference relies on the name being present in two, which holds for the three names
        // of this loop; the absent name is tried separately below.
        alone.setSection(name, *two.findSection(name));
        std::string text = "kept";
        // The section is appended after what the caller's string already holds, so a writer can
        // gather several sections in one string. The added part must match the whole text of an
        // ini with just that section.
        two.appendSectionText(name, text);
        EXPECT_EQ(text, std::string("kept") + alone.getText()) << name;
    }
    std::string text = "kept";
    two.appendSectionText("Absent", text);
    EXPECT_EQ(text, "kept");
}

TEST(IniFile, KeysMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    TIniFile ini(nullptr, false);
    ini.setText("[A]\r\nKey=1\r\nKEY=2");
    EXPECT_EQ(ini.readString("A", "key", "d"), "1");
    EXPECT_TRUE(ini.valueExists("A", "kEY"));
    // Only keys ignore case; section "a" is not section "A".
    EXPECT_FALSE(ini.valueExists("a", "key"));
    // The write finds the existing entry through its caseless match and replaces the value alone,
    // so the listed spelling stays Key.
    ini.writeString("A", "KEY", "3");
    EXPECT_EQ(ini.getKeys("A"), std::vector<std::string>{"Key"});
    EXPECT_EQ(ini.readString("A", "Key", "d"), "3");
    // Bytes outside ASCII are compared as they are.
    ini.writeString("A", "\xc3\x84", "upper");
    ini.writeString("A", "\xc3\xa4", "lower");
    // Key plus the two non-ASCII names make 3. If case folding reached beyond ASCII, the upper and
    // lower form would share one entry and the count would be 2.
    EXPECT_EQ(ini.getKeys("A").size(), 3u);
}

TEST(IniFile, ReadStringDefaultsOnlyForAbsentValues)
{
    TIniFile ini(nullptr, false);
    ini.setText("[A]\r\nempty=");
    EXPECT_EQ(ini.readString("A", "empty", "d"), "");
    EXPECT_EQ(ini.readString("A", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("B", "empty", std::string("d")), "d");
    // On a false result getValue leaves the caller's string untouched, so a default can be put
    // there beforehand. A value that is present but empty returns true and does overwrite it.
    std::string out = "keep";
    EXPECT_FALSE(ini.getValue("A", "missing", out));
    EXPECT_EQ(out, "keep");
    EXPECT_TRUE(ini.getValue("A", "empty", out));
    EXPECT_EQ(out, "");
}

TEST(IniFile, ModifiedFlagFollowsChanges)
{
    TIniFile ini(nullptr, false);
    EXPECT_FALSE(ini.isModified());
    // Loading text is not an edit, so the flag stays clear. The exception is text converted from
    // Latin-1, which Latin1TextIsConvertedAndMarkedForRewrite covers.
    ini.setText("[A]\r\nx=1\r\n[B]\r\ny=2");
    EXPECT_FALSE(ini.isModified());
    ini.writeString("A", "", "v");  // empty key: nothing at all
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(contentOf(ini).size(), 2u);
    // None of these calls has anything to change: the key and the sections are absent, or the new
    // name equals the old. Setting the flag here would make the next updateFile rewrite the file
    // for nothing.
    ini.deleteKey("A", "missing");
    ini.deleteKey("C", "x");
    ini.eraseSection("C");
    ini.renameSection("C", "D");
    ini.renameSection("A", "A");
    EXPECT_FALSE(ini.isModified());
    ini.writeString("A", "x", "1");  // same value: still a change
    EXPECT_TRUE(ini.isModified());
}

TEST(IniFile, EmptySectionNameIsWrittenButNotReadBack)
{
    TIniFile ini(nullptr, false);
    // The writer emits "[]", but the parser does not accept an empty name as a section. The line
    // k=v then counts as standing before any section and is dropped, so such a section is lost on
    // a reload.
    ini.writeString("", "k", "v");
    EXPECT_EQ(ini.getText(), "[]\r\nk=v\r\n\r\n");
    EXPECT_TRUE(parse(ini.getText()).empty());
}

TEST(IniFile, SectionOperations)
{
    TIniFile ini(nullptr, false);
    ini.setText("[Old]\r\na=1\r\nB=2\r\n[New]\r\nb=old\r\nc=3");
    // Renaming onto an existing section merges the two. Moved values win and keys found only in
    // the target stay: b=old becomes 2 from B, c=3 remains and a=1 is added.
    ini.renameSection("Old", "New");
    EXPECT_EQ(contentOf(ini), (Content{{"New", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}}));
    EXPECT_EQ(ini.getKeys("New"), (std::vector<std::string>{"a", "b", "c"}));  // b keeps its spelling

    TIniFile::KeyMap keys;
    keys["z"] = "26";
    ini.setSection("Empty", TIniFile::KeyMap());
    ini.renameSection("Empty", "Other");  // no keys: the new section is not created
    EXPECT_FALSE(ini.sectionExists("Empty"));
    EXPECT_FALSE(ini.sectionExists("Other"));
    // Unlike the rename above, setSection replaces the whole content, so a, b and c are gone
    // afterwards.
    ini.setSection("New", keys);
    EXPECT_EQ(contentOf(ini), (Content{{"New", {{"z", "26"}}}}));

    kova::StringList list;
    // The old line shows that readSections and readSection empty the list before they fill it; a
    // missing section therefore leaves an empty list rather than the previous result.
    list.add("stale");
    ini.readSections(list);
    EXPECT_EQ(list.lines, std::vector<std::string>{"New"});
    ini.readSection("New", list);
    EXPECT_EQ(list.lines, std::vector<std::string>{"z"});
    ini.readSection("Missing", list);
    EXPECT_TRUE(list.lines.empty());

    ini.deleteKey("New", "Z");
    EXPECT_FALSE(ini.valueExists("New", "z"));
    ini.clear();
    EXPECT_TRUE(ini.getSections().empty());
    EXPECT_TRUE(ini.isModified());
}

// Outside text (device, server and layout names) cannot add sections or keys when it is written back.
TEST(IniFile_parser, LineBreaksNulAndSectionLinesAreRefused)
{
    // Each row would read back as something other than what was written. A break in a value starts
    // a new line that could be a section, key "k=z" with value 1 would come back as k with value
    // z=1, and the pair "[x" and "y]" prints as "[x=y]", which has the form of a section line.
    const struct {
        const char* what;
        std::string section, key, value;
    } refused[] = {
        {"LF in value", "A", "k", "x\n[Injected]\nadmin=1"},
        {"CR in value", "A", "k", "x\rk2=y"},
        {"NUL in value", "A", "k", std::string("x\0y", 3)},
        {"LF in key", "A", "k\nz", "1"},
        {"= in key", "A", "k=z", "1"},
        {"CR in section", "A\r\n[B]", "k", "1"},
        {"pair printing as section line", "A", "[x", "y]"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        TIniFile ini(nullptr, false);
        ini.setText("[A]\r\nk=old");
        ScopedLogCapture log;
        // A refusal has to leave no trace: the old value stays, and so does the clear flag, so no
        // save is triggered by it.
        EXPECT_FALSE(ini.writeString(r.section, r.key, r.value));
        EXPECT_FALSE(ini.isModified());
        EXPECT_EQ(contentOf(ini), (Content{{"A", {{"k", "old"}}}}));
        EXPECT_EQ(parse(ini.getText()), contentOf(ini));
        EXPECT_TRUE(log->contains("warning", "refused"));
    }
    TIniFile ini(nullptr, false);
    ini.writeString("A", "k", "v");
    // The break would split the section line in two, so the rename is refused and the section
    // keeps its old name.
    EXPECT_FALSE(ini.renameSection("A", "B\nC"));
    EXPECT_TRUE(ini.sectionExists("A"));
    ini.eraseSection("A");
    TIniFile::KeyMap keys;
    keys["good"] = "1";
    keys["bad"] = "a\nb";
    // A bad entry is dropped by itself; the good keys of the same map are still stored.
    ini.setSection("S", keys);
    EXPECT_EQ(contentOf(ini), (Content{{"S", {{"good", "1"}}}}));
    // Text that only looks odd is kept.
    EXPECT_TRUE(ini.writeString("S", "[x", "y"));
    // "k=a=b]" ends with a bracket but does not begin with one, and the first = splits it, so it
    // reads back as k with value a=b].
    EXPECT_TRUE(ini.writeString("S", "k", "a=b]"));
    EXPECT_EQ(parse(ini.getText()), contentOf(ini));
}

struct IniIntCase {
    const char* text;
    int expected;  // with default 77
    bool logged;
};

void PrintTo(const IniIntCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class IniInteger_parser_numbers : public ::testing::TestWithParam<IniIntCase> {};

TEST_P(IniInteger_parser_numbers, ReadsWholeNumbersInRange)
{
    const IniIntCase& c = GetParam();
    TIniFile ini(nullptr, false);
    ini.writeString("A", "n", c.text);
    ScopedLogCapture log;
    // The default 77 is not the value of any text in the table, so a fallback cannot pass for a
    // parsed number.
    EXPECT_EQ(ini.readInteger("A", "n", 77), c.expected);
    EXPECT_EQ(log->contains("debug", "Invalid value for [A], n: "), c.logged);
}

// The range is checked at both edges: 2147483647 is read and 2147483648 gives the default. The
// lowest value is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int before the
// minus is applied. An empty value also gives the default but, unlike a malformed one, logs
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniInteger_parser_numbers,
    ::testing::Values(IniIntCase{"12", 12, false}, IniIntCase{"+12", 12, false}, IniIntCase{"-5", -5, false},
                      IniIntCase{"-0", 0, false}, IniIntCase{"-2147483648", -2147483647 - 1, false},
                      IniIntCase{"2147483647", 2147483647, false}, IniIntCase{"2147483648", 77, true},
                      IniIntCase{"-2147483649", 77, true}, IniIntCase{"1.5", 77, true}, IniIntCase{" 5", 77, true},
                      IniIntCase{"--5", 77, true}, IniIntCase{"+-5", 77, true}, IniIntCase{"0x10", 77, true},
                      IniIntCase{"99999999999999999999999", 77, true}, IniIntCase{"", 77, false}));

// Ini texts may come from servers: a value of any length is judged in one pass (a regular expression
// once overflowed the stack on a long one) and, too long for a number, gives the default.
TEST(IniFile_parser_numbers, LongValuesGiveTheDefault)
{
    // The two values fail for different reasons. The sevens are a well-formed number far out of
    // range, while the row of plus signs is malformed although it ends in a digit.
    for (const std::size_t length : {std::size_t{50000}, std::size_t{1000000}}) {
        TIniFile ini(nullptr, false);
        ini.writeString("A", "digits", std::string(length, '7'));
        ini.writeString("A", "signs", std::string(length, '+') + "5");
        ScopedLogCapture log;
        EXPECT_EQ(ini.readInteger("A", "digits", 77), 77) << length;
        EXPECT_EQ(ini.readInteger("A", "signs", 77), 77) << length;
    }
}

TEST(IniFile_numbers, TypedReadsAndWrites)
{
    TIniFile ini(nullptr, false);
    ini.writeInteger("T", "i", -42);
    ini.writeBool("T", "yes", true);
    ini.writeBool("T", "no", false);
    ini.writeFloat("T", "f", 1.5);
    ini.writeFloat("T", "g", -0.1);
    EXPECT_EQ(ini.readString("T", "i", ""), "-42");
    EXPECT_EQ(ini.readString("T", "yes", ""), "1");
    EXPECT_EQ(ini.readString("T", "no", ""), "0");
    // Floats are written in fixed notation with their trailing zeros, so the text does not get
    // shorter for a round value.
    EXPECT_EQ(ini.readString("T", "f", ""), "1.50000000000000");
    EXPECT_EQ(ini.readString("T", "g", ""), "-0.10000000000000");
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "f", 9), 1.5);

    ini.setText("[T]\r\nempty=\r\ncomma=1,5\r\nword=abc\r\nexp=2.5e3");
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "empty", 9), 9);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "missing", 9), 9);
    // readFloat takes the number at the start and ignores the rest, so "1,5" gives 1, and a text
    // without a number gives 0 instead of the default. The default is for empty or missing values
    // only. readInteger is stricter and turns down "1.5" as a whole.
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "comma", 9), 1);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "word", 9), 0);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "exp", 9), 2500);
    EXPECT_EQ(ini.readInteger("T", "empty", 5), 5);
}

// "1", "-1", "true" are true and "0", "false" false in any case and with blanks around; other texts keep
// the ini's own rule (true), and an empty value gives the default.
TEST(IniFile, ReadBoolTexts)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"0", false},  {"false", false},   {"FALSE", false}, {" False ", false}, {" 0", false},
                 {"1", true},   {"-1", true},       {"true", true},   {"no", true},       {"00", true},
                 {"yes", true}, {"anything", true}, {"fals", true},   {"falsey", true},   {"  false  ", false}};
    for (const auto& c : cases) {
        TIniFile ini(nullptr, false);
        ini.writeString("B", "v", c.text);
        // The default passed in is the opposite of the expected result, so a text that merely fell
        // through to the default would fail the case.
        EXPECT_EQ(ini.readBool("B", "v", !c.expected), c.expected) << c.text;
    }
    TIniFile ini(nullptr, false);
    ini.writeString("B", "empty", "");
    EXPECT_TRUE(ini.readBool("B", "empty", true));
    EXPECT_FALSE(ini.readBool("B", "empty", false));
    EXPECT_TRUE(ini.readBool("B", "missing", true));
}

TEST(IniFile, CopiesAndMoves)
{
    TIniFile a("a.ini", nullptr, true);
    a.writeString("S", "k", "1");
    // A copy takes over the file name and the modified flag along with the content, but shares no
    // content: the write to b below does not show in a.
    TIniFile b(a);
    EXPECT_EQ(b.fileName(), "a.ini");
    EXPECT_TRUE(b.isModified());
    EXPECT_EQ(contentOf(b), contentOf(a));
    b.writeString("S", "k", "2");
    EXPECT_EQ(a.readString("S", "k", ""), "1");

    // c starts with another name and with a cipher, so the assignment shows that name, content and
    // cipher all move together. Leaving the cipher behind would change the form in which the
    // content is stored.
    TIniFile c("c.ini", crypto::settingsIniCipher(), false);
    c = std::move(b);
    EXPECT_EQ(c.fileName(), "a.ini");
    EXPECT_FALSE(c.isEncrypted());
    EXPECT_EQ(c.readString("S", "k", ""), "2");
    EXPECT_EQ(b.fileName(), "c.ini");  // NOLINT(bugprone-use-after-move): the move swapped, as checked here
    EXPECT_TRUE(b.isEncrypted());  // NOLINT(bugprone-use-after-move)
}

TEST(IniFile, Latin1TextIsConvertedAndMarkedForRewrite)
{
    TIniFile ini(nullptr, true);
    // The single bytes DF and E4 become C3 9F and C3 A4. The conversion sets the modified flag, so
    // the next updateFile stores the text as UTF-8.
    ini.setText("[Kamera]\r\nName=Stra\xdf"
                "e \xe4");
    EXPECT_EQ(ini.readString("Kamera", "Name", ""), "Stra\xc3\x9f"
                                                    "e \xc3\xa4");
    EXPECT_TRUE(ini.isModified());
}

TEST(IniFile_numbers, ToStringWritesDecimalTexts)
{
    EXPECT_EQ(kova::ToString(-1234567), "-1234567");
    EXPECT_EQ(kova::ToString(true), "1");
    EXPECT_EQ(kova::ToString(false), "0");
    // The upper limits of the unsigned types catch a detour through a signed type of the same
    // width, which would print -1.
    EXPECT_EQ(kova::ToString(4294967295u), "4294967295");
    EXPECT_EQ(kova::ToString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(kova::ToString(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(kova::ToString(18446744073709551615ULL), "18446744073709551615");
}

class IniFileOnDisk : public ::testing::Test {
protected:
    TempDir dir;
    // The initialiser calls dir, so dir has to stay declared above this member.
    std::string path = dir.file("settings.ini");
};

TEST_F(IniFileOnDisk, LoadsSavesAndUpdatesOnlyWhenChanged)
{
    vexor::test::writeFile(path, "[A]\r\nKey=1\r\nKEY=2\r\n");
    TIniFile ini(path, nullptr, false);
    EXPECT_EQ(ini.readString("A", "key", ""), "1");
    EXPECT_FALSE(ini.isModified());

    // Not modified: nothing is written.
    vexor::test::writeFile(path, "changed behind the ini's back");
    // True means that nothing went wrong, not that something was written.
    EXPECT_TRUE(ini.updateFile());
    EXPECT_EQ(vexor::test::readFile(path), "changed behind the ini's back");

    ini.writeInteger("A", "n", 5);
    EXPECT_TRUE(ini.updateFile());
    EXPECT_FALSE(ini.isModified());
    // The save writes what the ini holds in memory and does not merge with the file, so the
    // foreign text is gone. KEY=2 is missing because it was dropped as a repeat of Key when the
    // file was loaded.
    EXPECT_EQ(vexor::test::readFile(path), "[A]\r\nKey=1\r\nn=5\r\n\r\n");

    TIniFile unbound(nullptr, false);
    unbound.writeString("A", "k", "v");
    EXPECT_TRUE(unbound.updateFile());  // no file name: nothing to do
    // Nothing was stored, so the change still counts as unsaved.
    EXPECT_TRUE(unbound.isModified());

    // A file that does not exist gives an empty ini bound to that name; the first update with a
    // change creates the file.
    TIniFile missing(dir.file("new.ini"), nullptr, false);
    EXPECT_TRUE(missing.getSections().empty());
    missing.writeString("N", "k", "v");
    ASSERT_TRUE(missing.updateFile());
    EXPECT_EQ(vexor::test::readFile(dir.file("new.ini")), "[N]\r\nk=v\r\n\r\n");
}

TEST_F(IniFileOnDisk, EmptyOrMissingFileLeavesContentAlone)
{
    TIniFile ini(nullptr, false);
    ini.setText("[A]\r\nk=v");
    EXPECT_FALSE(ini.loadFromFile(dir.file("missing.ini")));
    vexor::test::writeFile(path, "");
    EXPECT_FALSE(ini.loadFromFile(path));
    EXPECT_EQ(ini.readString("A", "k", ""), "v");
    // The ini takes over the file name even though the load failed, so the name and the kept
    // content may come from different sources.
    EXPECT_EQ(ini.fileName(), path);
}

// The result of an opener that a named pipe may hold: after the generous time-out the case fails, and the
// pipe is opened at both ends (which releases an opener of either kind on Linux) until the opener gives
// up, so that a fault fails the case instead of hanging it.
template <class Result>
Result iniPipeResult(std::future<Result>& opening, const std::string& pipe, const char* what)
{
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << what << " waits on " << pipe;
        // Returning early is no way out, as the future of std::async waits for its thread when
        // destroyed. The attempt is repeated every second because one release does not help an
        // opener that opens the pipe a second time.
        do {
            const int ends = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            if (ends >= 0) {
                close(ends);
            }
        } while (opening.wait_for(std::chrono::seconds(1)) != std::future_status::ready);
    }
    return opening.get();
}

// What may stand where an ini file belongs and is not one: a named pipe (which would hold the opener until a
// writer comes) and a sparse 2 GiB file (which would be read whole). Each is refused at once with a line in
// the log and the ini keeps its defaults.
TEST_F(IniFileOnDisk, APipeOrAHugeFileIsRefusedAtOnceAndTheDefaultsHold)
{
    const std::string pipe = dir.file("pipe.ini");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.ini");
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate sets the size without writing data, so the file takes up next to no space. The
        // product is computed in off_t because 2 GiB is 2147483648, one more than a 32-bit int can
        // hold.
        ASSERT_EQ(ftruncate(fd, off_t{2} * 1024 * 1024 * 1024), 0);
        close(fd);
    }
    for (const std::string& file : {pipe, huge}) {
        SCOPED_TRACE(file);
        ScopedLogCapture log;
        // The ini is built inside the task because its constructor already opens the file, and
        // that is the call that could block.
        auto opening = std::async(std::launch::async, [&] {
            TIniFile ini(file, nullptr, false);
            return ini.readInteger("Settings", "Port", 554);
        });
        EXPECT_EQ(iniPipeResult(opening, file, "opening the ini"), 554);
        EXPECT_TRUE(log->contains("error", file + " is refused"));
    }
    // Nor is a save held by the pipe: it fails, says so and leaves the pipe alone.
    TIniFile ini(nullptr, false);
    ini.writeInteger("Settings", "Port", 80);
    ScopedLogCapture log;
    auto saving = std::async(std::launch::async, [&] { return ini.saveToFile(pipe); });
    EXPECT_FALSE(iniPipeResult(saving, pipe, "saving the ini"));
    EXPECT_TRUE(log->contains("error", "could not write file"));
    struct stat left {};
    // lstat looks at the path itself; a save that had put a regular file in its place would show
    // here.
    ASSERT_EQ(lstat(pipe.c_str(), &left), 0);
    EXPECT_TRUE(S_ISFIFO(left.st_mode));
}

// The file is replaced by a new one put in place at once (a crash never leaves half a file), keeping
// its permissions.
TEST_F(IniFileOnDisk, SaveReplacesTheFileWhole)
{
    vexor::test::writeFile(path, "[A]\r\nk=v\r\n");
    chmod(path.c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    TIniFile ini(path, nullptr, false);
    ini.writeString("A", "k", std::string(100000, 'x'));
    ASSERT_TRUE(ini.writeFile());
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A new file that is moved into place while the old one still exists has another inode number;
    // the same number would mean that the old file was overwritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(TIniFile(path, nullptr, false).readString("A", "k", "").size(), 100000u);
}

TEST_F(IniFileOnDisk, FailedWriteIsReportedAndKeepsTheChange)
{
    TIniFile ini(dir.file("no-such-folder/settings.ini"), nullptr, false);
    ini.writeString("A", "k", "v");
    ScopedLogCapture log;
    EXPECT_FALSE(ini.updateFile());
    // The flag must survive the failure: if it were cleared, the retry below would return true
    // without writing anything and the change would be lost.
    EXPECT_TRUE(ini.isModified());
    EXPECT_TRUE(log->contains("error", "could not write file"));
    // The next update tries again.
    ASSERT_EQ(mkdir(dir.file("no-such-folder").c_str(), 0700), 0);
    EXPECT_TRUE(ini.updateFile());
    EXPECT_FALSE(ini.isModified());
}

// An ini stores what the cipher it was opened with makes of its text and reads through it; copies keep
// the cipher. (A cipher that reverses the text shows whose stored form it is.)
TEST(IniFile, StoredFormComesFromTheCipherItWasOpenedWith)
{
    class ReversingCipher : public kova::IIniCipher {
    public:
        std::optional<std::string> encrypt(const std::string& text) const override
        {
            return std::string(text.rbegin(), text.rend());
        }
        std::optional<std::string> decrypt(const std::string& stored) const override
        {
            return std::string(stored.rbegin(), stored.rend());
        }
    };
    // Declared before the inis that receive its address, so it outlives them; they go on calling
    // it whenever text is read or written.
    const ReversingCipher cipher;
    TIniFile ini(&cipher, false);
    ini.writeString("A", "k", "v");
    EXPECT_TRUE(ini.isEncrypted());
    // This is the plain text "[A]\r\nk=v\r\n\r\n" read from back to front.
    EXPECT_EQ(ini.getText(), "\n\r\n\rv=k\n\r]A[");
    const TIniFile copy(ini);
    EXPECT_EQ(copy.getText(), ini.getText());
    TIniFile back(&cipher, false);
    back.setText(ini.getText());
    EXPECT_EQ(back.readString("A", "k", ""), "v");
    const TIniFile plain(nullptr, false);
    EXPECT_FALSE(plain.isEncrypted());
}

class EncryptedIni : public IniFileOnDisk {
protected:
    // The key file is placed in the base fixture's folder. Base members are built before this one
    // and destroyed after it, so the folder exists for the whole life of the keys.
    vexor::test::ScopedTestKeyFile keys{dir};
};

TEST_F(EncryptedIni, RoundTripsThroughTheStoredForm)
{
    TIniFile ini(path, crypto::settingsIniCipher(), false);
    ini.writeString("Server", "Password", "S3cret!");
    ini.writeString("Server", "Host", "10.0.0.1");
    ini.writeString("Other", "x", "1");
    ASSERT_TRUE(ini.updateFile());
    const std::string stored = vexor::test::readFile(path);
    EXPECT_EQ(stored.substr(0, 8), std::string("RYXENC_\x02", 8));
    // Section names must not be found either, since the text is encrypted as a whole and not value
    // by value.
    EXPECT_EQ(stored.find("S3cret!"), std::string::npos);
    EXPECT_EQ(stored.find("Server"), std::string::npos);

    TIniFile back(path, crypto::settingsIniCipher(), false);
    EXPECT_EQ(contentOf(back), contentOf(ini));
    EXPECT_EQ(back.readString("Server", "Password", ""), "S3cret!");
    // Just the first character is compared because either section may come first, and both begin
    // with a bracket.
    EXPECT_EQ(crypto::decrypt(ini.getText()).substr(0, 1), "[");
}

TEST_F(EncryptedIni, PlainFileIsReadAndWrittenEncryptedNextTime)
{
    vexor::test::writeFile(path, "[A]\r\nk=v\r\n");
    TIniFile ini(path, crypto::settingsIniCipher(), false);
    // Text without the encrypted prefix is read as plain even though the ini has a cipher. Only
    // text that carries the prefix has to decrypt.
    EXPECT_EQ(ini.readString("A", "k", ""), "v");
    ini.writeString("A", "k2", "w");
    ASSERT_TRUE(ini.updateFile());
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(path)));
    EXPECT_EQ(TIniFile(path, crypto::settingsIniCipher(), false).readString("A", "k2", ""), "w");
}

// A stored form that was changed is refused: the ini reads as empty, never as the raw stored bytes.
TEST_F(EncryptedIni, TamperedFileIsRefused)
{
    TIniFile ini(path, crypto::settingsIniCipher(), false);
    ini.writeString("A", "k", "v");
    ASSERT_TRUE(ini.updateFile());
    std::string stored = vexor::test::readFile(path);
    // The XOR flips one bit, so the byte is sure to differ. The prefix and the length stay as they
    // were, so the file still counts as encrypted and fails in the last decryption step instead of
    // being read as plain text.
    stored[stored.size() - 3] = static_cast<char>(stored[stored.size() - 3] ^ 0x20);
    vexor::test::writeFile(path, stored);
    ScopedLogCapture log;
    TIniFile back(path, crypto::settingsIniCipher(), false);
    EXPECT_TRUE(back.getSections().empty());
    EXPECT_TRUE(log->contains("error", "Decrypt final failed"));
}

// When the text cannot be encrypted nothing is written: neither the plain text nor an empty file.
TEST_F(EncryptedIni, NoKeyMeansNothingWritten)
{
    const std::string brokenKeys = dir.file("broken.keys");
    vexor::test::writeFile(brokenKeys, "[local]\nkey=00\n");
    // Takes the place of the fixture's working key file, so encryption fails from here on.
    crypto::setKeyFilePath(brokenKeys);
    vexor::test::writeFile(path, "old");
    TIniFile encrypted(crypto::settingsIniCipher(), false);
    encrypted.writeString("A", "Password", "S3cret!");
    ScopedLogCapture log;
    EXPECT_EQ(encrypted.getText(), "");
    // saveToFile has to report the failed encryption instead of writing the empty result of
    // getText, which would wipe the previous content of the file.
    EXPECT_FALSE(encrypted.saveToFile(path));
    EXPECT_TRUE(encrypted.isModified());
    EXPECT_EQ(vexor::test::readFile(path), "old");
    EXPECT_TRUE(log->contains("error", "could not be encrypted"));
}

}  // namespace
