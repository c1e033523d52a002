// The options store: ini form, defaults, clamping, dropping of undeclared sections, and the file stored
// encrypted as a whole (decrypted and written back plain; put aside, never replaced, when it does not
// decrypt).
#include "common/model/options/options_store.h"

#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/common/unprivileged_run.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using vms_common::kova_core::getPortOption;
using vms_common::kova_core::IniOptions;

namespace {

namespace fs = std::filesystem;

// The numbers are the keys under which the store keeps its options. valueText() depends on each id
// being declared for one type only.
enum TestOption : int {
    optEnabled = 1,  // bool, default true
    optMinutes = 2,  // int 1..1440, default 5
    optPort = 3,  // int 0..65536, default 443
    optFactor = 4,  // double 0..10, default 2.5
    optDecoder = 5,  // text, default "software"
    optQuiet = 6,  // bool, default false
    optOffset = 7,  // int 0..2147483647, default 0
};

class TestOptions : public IniOptions {
public:
    // The type of the default value selects the kind of option: true gives a bool, 5 with two
    // limits an int, 2.5 with two limits a double, and a literal a text. Without a file name the
    // object serves the tests that work on text alone.
    explicit TestOptions(const std::string& file = {})
    {
        addOption(optEnabled, "Enabled", "Set to 1 to enable.", true);
        addOption(optMinutes, "Minutes", "Interval in minutes", 5, 1, 1440);
        addOption(optPort, "Port", "HTTP port", 443, 0, 65536);
        addOption(optFactor, "Factor", "", 2.5, 0.0, 10.0);
        addOption(optDecoder, "Decoder", "The decoder", "software");
        addOption(optQuiet, "Quiet", "", false);
        addOption(optOffset, "Offset", "", 0, 0, 2147483647);
        fileName_ = file;
    }
};

// The value of an option as text, whatever its type.
std::string valueText(const IniOptions& options, int id)
{
    // The id is looked up in one typed map after another, and an id found in none of the three is
    // read as text. Doubles go through std::to_string with its six decimals, so the table below
    // builds its expected values with the same call.
    if (options.boolOptions().count(id)) {
        return options.getBool(id) ? "true" : "false";
    }
    if (options.intOptions().count(id)) {
        return std::to_string(options.getInt(id));
    }
    if (options.doubleOptions().count(id)) {
        return std::to_string(options.getDouble(id));
    }
    return options.getString(id);
}

// The "Value=" text of a section in an ini text; nullopt when the section or key is absent.
std::optional<std::string> writtenValue(const std::string& text, const std::string& section)
{
    // The header is searched with its brackets and line break, so a section whose name merely
    // contains the wanted one does not match.
    const size_t start = text.find("[" + section + "]\r\n");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    // The block ends at the blank line after the section. Without one, end is npos, the length
    // becomes very large, and substr cuts it at the end of the text.
    const size_t end = text.find("\r\n\r\n", start);
    const std::string block = text.substr(start, end - start);
    // The leading line break ties the match to the start of a line, so "Value=" inside a
    // description is passed over.
    const size_t value = block.find("\r\nValue=");
    if (value == std::string::npos) {
        return std::nullopt;
    }
    // The search starts two characters on, to skip the line break that belongs to the match
    // itself. "\r\nValue=" is 8 characters long: in "[Port]\r\nValue=8443" it is found at 6 and
    // the text starts at 14. With no line break after it, the rest of the block is the value.
    const size_t lineEnd = block.find("\r\n", value + 2);
    return block.substr(value + 8, lineEnd == std::string::npos ? std::string::npos : lineEnd - value - 8);
}

// The expected reading and the expected text of the next save are kept apart because they can
// differ. An empty text option reads as its default "software" but is written back empty. The id
// and the section must name the same option of TestOptions.
struct FileValueCase {
    const char* name;
    int id;
    const char* section;
    std::optional<std::string> fileValue;  // nullopt: no section at all
    std::string read;  // what the getter gives
    std::string written;  // what the next save writes as Value
};

class OptionsStore_parser_numbers : public ::testing::TestWithParam<FileValueCase> {};

TEST_P(OptionsStore_parser_numbers, FileValueIsReadCheckedAndWrittenBack)
{
    const FileValueCase& c = GetParam();
    // An undeclared section always comes first, so the case without a value still loads a real ini
    // text, and the tested section is never the first one.
    std::string text = "[Other]\r\nValue=1\r\n\r\n";
    if (c.fileValue) {
        text += std::string("[") + c.section + "]\r\nDescription=stale\r\nValue=" + *c.fileValue + "\r\n";
    }
    TestOptions options;
    options.loadFromText(text);
    EXPECT_EQ(valueText(options, c.id), c.read);
    const std::string saved = options.toText();
    // An optional is compared with a string here, so a section missing from the saved text fails
    // too.
    EXPECT_EQ(writtenValue(saved, c.section), c.written);
}

// Ints and doubles treat bad text differently. "abc" gives an int its default 5, while "x" gives a
// double 0 and not its default 2.5; only "nan" brings that default back. A number outside the
// limits is moved to the nearer one, 5000 to 1440, but one too large for 32 bits counts as
// unreadable and gives the default. The first field becomes the test name, so it must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionsStore_parser_numbers,
    ::testing::Values(
        FileValueCase{"MissingSectionGivesDefault", optMinutes, "Minutes", std::nullopt, "5", "5"},
        FileValueCase{"EmptyTextGivesTextDefaultButStaysEmpty", optDecoder, "Decoder", "", "software", ""},
        FileValueCase{"TextKeptAsStored", optDecoder, "Decoder", " vaapi ", " vaapi ", " vaapi "},
        FileValueCase{"EmptyBoolGivesDefaultTrue", optEnabled, "Enabled", "", "true", "1"},
        FileValueCase{"BoolZeroIsFalse", optEnabled, "Enabled", "0", "false", "0"},
        FileValueCase{"BoolFalseWordIsFalse", optEnabled, "Enabled", "False", "false", "0"},
        FileValueCase{"BoolOtherTextIsTrue", optQuiet, "Quiet", "yes", "true", "1"},
        FileValueCase{"NonNumericIntGivesDefault", optMinutes, "Minutes", "abc", "5", "5"},
        FileValueCase{"IntBelowRangeClamped", optMinutes, "Minutes", "0", "1", "1"},
        FileValueCase{"IntAboveRangeClamped", optMinutes, "Minutes", "5000", "1440", "1440"},
        FileValueCase{"IntBeyond32BitsGivesDefault", optOffset, "Offset", "4294967296", "0", "0"},
        FileValueCase{"PortAboveMaximumClamped", optPort, "Port", "70000", "65536", "65536"},
        FileValueCase{"DoubleWrittenWithFourteenDecimals", optFactor, "Factor", "2.5", std::to_string(2.5),
                      "2.50000000000000"},
        FileValueCase{"DoubleLeadingNumberTaken", optFactor, "Factor", "7.25kg", std::to_string(7.25),
                      "7.25000000000000"},
        FileValueCase{"DoubleWithoutNumberIsZero", optFactor, "Factor", "x", std::to_string(0.0), "0.00000000000000"},
        FileValueCase{"DoubleNanGivesDefault", optFactor, "Factor", "nan", std::to_string(2.5), "2.50000000000000"},
        FileValueCase{"DoubleAboveRangeClamped", optFactor, "Factor", "1e300", std::to_string(10.0),
                      "10.00000000000000"}),
    [](const ::testing::TestParamInfo<FileValueCase>& info) { return std::string(info.param.name); });

TEST(OptionsStore_numbers, SettersClampAndIgnoreWhatIsNotDeclared)
{
    TestOptions options;
    options.setInt(optPort, 70000);
    // The declared range of this option goes up to 65536, and the setter accepts that limit
    // itself.
    EXPECT_EQ(options.getInt(optPort), 65536);
    // A port is 16 bits: the helper every user of a port option goes through stops at 65535.
    EXPECT_EQ(getPortOption(options, optPort), 65535);
    options.setInt(optPort, -5);
    EXPECT_EQ(options.getInt(optPort), 0);
    options.setInt(optPort, 8080);
    EXPECT_EQ(getPortOption(options, optPort), 8080);
    options.setDouble(optFactor, 11.0);
    EXPECT_EQ(options.getDouble(optFactor), 10.0);
    // NaN is neither below nor above a limit, so comparing with the range cannot catch it. The
    // setter drops it and keeps the current 10.0, whereas NaN read from a file gives the default.
    options.setDouble(optFactor, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(options.getDouble(optFactor), 10.0);

    // The whole text is compared before and after, so a section added for id 99 would be noticed
    // as well as a changed value.
    const std::string before = options.toText();
    options.setBool(99, true);
    options.setInt(99, 1);
    options.setDouble(99, 1.0);
    options.setString(99, "x");
    // Ids belong to one map: an int id is not a text option.
    options.setString(optMinutes, "7");
    EXPECT_EQ(options.toText(), before);
    // Reading an undeclared id does not fail but gives false, 0, 0.0 or an empty text. The same
    // holds for a declared id asked for through the getter of another type, as the last two checks
    // show.
    EXPECT_FALSE(options.getBool(99));
    EXPECT_EQ(options.getInt(99), 0);
    EXPECT_EQ(options.getDouble(99), 0.0);
    EXPECT_EQ(options.getString(99), "");
    EXPECT_EQ(options.getString(optMinutes), "");
    EXPECT_FALSE(options.getBool(optMinutes));
}

TEST(OptionsStore, TextWithLineBreakIsRefusedSoTheFileKeepsOneLinePerValue)
{
    vexor::test::ScopedLogCapture log;
    TestOptions options;
    options.setString(optDecoder, "vaapi");
    // Written out as it is, this value would end its own line and be read back as a new section.
    // It is refused as a whole, not shortened to "x".
    options.setString(optDecoder, "x\r\n[Injected]\r\nValue=1");
    // The explicit length keeps the zero byte in the text; from a plain literal the option would
    // just receive "a".
    options.setString(optDecoder, std::string("a\0b", 3));
    EXPECT_EQ(options.getString(optDecoder), "vaapi");
    // The warning names the option, so the refused setting can be found from the log.
    EXPECT_TRUE(log->contains("warning", "Decoder"));
    EXPECT_EQ(options.toText().find("Injected"), std::string::npos);
}

TEST(OptionsStore, LoadAndSaveWritesEveryOptionAndDropsWhatIsNotDeclared)
{
    vexor::test::TempDir dir;
    const std::string file = dir.path() + "/sub/folder/Test.ini";
    fs::create_directories(dir.path() + "/sub/folder");
    // Holds both kinds of undeclared content: a whole section, and an extra key inside a declared
    // section. Neither survives the save, while the declared value 12 does.
    vexor::test::writeFile(file, "[HandAdded]\r\nValue=42\r\n\r\n[Minutes]\r\nValue=12\r\nExtra=x\r\n");
    TestOptions options(file);
    ASSERT_TRUE(options.loadAndSave());
    EXPECT_EQ(options.getInt(optMinutes), 12);

    const std::string text = vexor::test::readFile(file);
    EXPECT_EQ(text.find("HandAdded"), std::string::npos);
    EXPECT_EQ(text.find("Extra"), std::string::npos);
    // The file had no description for this section, so the text comes from the declaration. An
    // empty description still gets its own line, as the next check shows.
    EXPECT_NE(text.find("[Minutes]\r\nDescription=Interval in minutes\r\nValue=12\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Factor]\r\nDescription=\r\nValue=2.50000000000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Decoder]\r\nDescription=The decoder\r\nValue=software\r\n"), std::string::npos);
    // All seven sections are written although the file held just one of them, so a loaded and
    // saved file is complete.
    for (const char* section : {"Enabled", "Minutes", "Port", "Factor", "Decoder", "Quiet", "Offset"}) {
        EXPECT_TRUE(writtenValue(text, section).has_value()) << section;
    }
    // The last section is followed by a blank line like the others.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    // What is on disk is exactly toText(), with no mark or header added on the way.
    EXPECT_EQ(text, options.toText());
}

TEST(OptionsStore, SaveCreatesTheMissingFolder)
{
    vexor::test::TempDir dir;
    // None of the three folder levels exists yet, so save() has to create the whole chain.
    const std::string file = dir.path() + "/a/b/c/Test.ini";
    TestOptions options(file);
    options.setInt(optMinutes, 9);
    ASSERT_TRUE(options.save());
    // A second object does the reading, so 9 can only have come from the file; a lost value would
    // show as the default 5.
    TestOptions again(file);
    again.load();
    EXPECT_EQ(again.getInt(optMinutes), 9);
}

TEST(OptionsStore, MissingFileGivesDefaultsAndIsLoggedAtDebugLevel)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    TestOptions options(dir.file("none.ini"));
    // A value other than the default is set first, to show that load() resets the options when
    // there is no file instead of leaving them as they were.
    options.setInt(optMinutes, 30);
    options.load();
    EXPECT_EQ(options.getInt(optMinutes), 5);
    EXPECT_TRUE(log->contains("debug", "ReadFile: Could not open file " + dir.file("none.ini")));
}

TEST(OptionsStore, FailedSaveIsReported)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    // A file where the folder should be: nothing can be written below it.
    vexor::test::writeFile(dir.file("blocker"), "x");
    // The path treats a regular file as a folder. This fails whatever rights the user has, so the
    // test also works for root, which a test based on file modes would not.
    TestOptions options(dir.file("blocker") + "/Test.ini");
    EXPECT_FALSE(options.save());
    EXPECT_TRUE(log->contains("error", "could not save"));
}

TEST(OptionsStore, FileStoredEncryptedWholeIsReadAndWrittenBackPlain)
{
    vexor::test::TempDir dir;
    const std::string file = dir.file("Test.ini");
    // Encrypted with the keys of this process, so the store can decrypt it. The undeclared section
    // shows that decrypted content goes through the same filter as plain content.
    const std::optional<std::string> stored =
        crypto::encrypt("[Minutes]\r\nValue=77\r\n\r\n[Decoder]\r\nValue=vaapi\r\n\r\n[Unknown]\r\nValue=1\r\n");
    ASSERT_TRUE(stored);
    vexor::test::writeFile(file, *stored);

    TestOptions options(file);
    ASSERT_TRUE(options.loadAndSave());
    EXPECT_EQ(options.getInt(optMinutes), 77);
    EXPECT_EQ(options.getString(optDecoder), "vaapi");
    const std::string text = vexor::test::readFile(file);
    // A single loadAndSave() is enough to turn the file back into plain text.
    EXPECT_FALSE(crypto::hasEncryptedPrefix(text));
    EXPECT_EQ(writtenValue(text, "Minutes"), "77");
}

// Text stored encrypted with another installation's keys.
std::string encryptedWithOtherKeys(const std::string& plain)
{
    // The folder is declared first so that it outlives the key file object using it. Both end with
    // the function, and the caller goes on with the process's own keys.
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile other(keys, true, false);
    // Secrets of seed 1 differ from the ones this test process made for itself.
    const std::optional<std::string> stored = crypto::encrypt(plain);
    // A failed encryption gives an empty text, which has no encrypted prefix. The caller can check
    // for that before it uses the result.
    return stored.value_or(std::string());
}

TEST(OptionsStore, FileThatDoesNotDecryptIsKeptAsideNotOverwritten)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    const std::string file = dir.file("Test.ini");
    const std::string stored = encryptedWithOtherKeys("[Minutes]\r\nValue=77\r\n");
    ASSERT_TRUE(crypto::hasEncryptedPrefix(stored));
    vexor::test::writeFile(file, stored);

    TestOptions options(file);
    // Succeeds although the content could not be read: the old file was moved out of the way, and
    // the defaults were then saved under its name.
    ASSERT_TRUE(options.loadAndSave());
    EXPECT_EQ(options.getInt(optMinutes), 5);
    EXPECT_TRUE(log->contains("error", "kept as"));

    // The folder is new and held one file, so any other name in it comes from putting that file
    // aside.
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "Test.ini") {
            aside.push_back(name);
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    // The name is the original one, then eight digits, a dash and six digits, then the reason.
    // Keeping the original name in front lets the file be found beside its replacement.
    EXPECT_TRUE(std::regex_match(aside[0], std::regex(R"(Test\.ini\.[0-9]{8}-[0-9]{6}\.undecryptable)"))) << aside[0];
    // The bytes are unchanged, so the file can still be decrypted where the right keys are at
    // hand.
    EXPECT_EQ(vexor::test::readFile(dir.file(aside[0])), stored);
    EXPECT_EQ(writtenValue(vexor::test::readFile(file), "Minutes"), "5");
}

TEST(OptionsStore, FileThatDoesNotDecryptAndCannotBeMovedIsNeverReplaced)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    // A name so long that no longer name beside it is possible, so it cannot be put aside.
    const std::string file = dir.path() + "/" + std::string(240, 'o') + ".ini";
    // The file name has 244 characters, and the suffix for putting it aside would add 30: 17 for
    // the digits with their dots and dash, 13 for the reason. That makes 274, above the 255 bytes
    // common Linux file systems allow for one name, so the move must fail.
    const std::string stored = encryptedWithOtherKeys("[Minutes]\r\nValue=77\r\n");
    vexor::test::writeFile(file, stored);

    TestOptions options(file);
    // The refused save makes the result false, but the object stays usable and holds the defaults.
    EXPECT_FALSE(options.loadAndSave());
    EXPECT_EQ(options.getInt(optMinutes), 5);
    options.setInt(optMinutes, 8);
    // The refusal lasts beyond the first attempt: a later save() with a changed value must not
    // overwrite the file either.
    EXPECT_FALSE(options.save());
    EXPECT_EQ(vexor::test::readFile(file), stored);
    EXPECT_TRUE(log->contains("error", "not overwritten"));

    // Once the file reads again (here: replaced by a plain one), saving works again.
    vexor::test::writeFile(file, "[Minutes]\r\nValue=9\r\n");
    // A load that succeeds lifts the block. Writing a good file is not enough by itself, since the
    // object learns of it only by reading.
    options.load();
    EXPECT_EQ(options.getInt(optMinutes), 9);
    EXPECT_TRUE(options.save());
}

// The names beside the file in its folder.
std::vector<std::string> optionsAsideNames(const std::string& folder, const std::string& file)
{
    // The order of a directory listing is not fixed, so callers check the number of names before
    // they rely on the first.
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != file) {
            aside.push_back(name);
        }
    }
    return aside;
}

// UTF-16 bytes of an ASCII text, byte-order mark first.
std::string optionsUtf16(const std::string& ascii)
{
    // FF FE marks little-endian order, so each character is followed by its zero high byte: "["
    // becomes 5B 00. This holds for ASCII alone; other characters would need a real conversion.
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct UnicodeFileCase {
    const char* name;
    // A std::string and not a pointer, because the UTF-16 form is full of zero bytes.
    std::string content;
};

// GoogleTest finds this function through the namespace of the argument, so it must stay in the
// same one as the struct. It keeps the raw file bytes out of the test output.
void PrintTo(const UnicodeFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionsStoreUnicode : public ::testing::TestWithParam<UnicodeFileCase> {};

// A file saved with a byte-order mark or as UTF-16 keeps every value, the first section included.
TEST_P(OptionsStoreUnicode, EveryValueIsRead)
{
    vexor::test::TempDir dir;
    const std::string file = dir.file("Test.ini");
    vexor::test::writeFile(file, GetParam().content);
    TestOptions options(file);
    ASSERT_TRUE(options.loadAndSave());
    // All three values differ from their defaults 5, "software" and true, so a section that was
    // not recognised would show.
    EXPECT_EQ(options.getInt(optMinutes), 77);
    EXPECT_EQ(options.getString(optDecoder), "vaapi");
    EXPECT_FALSE(options.getBool(optEnabled));
    EXPECT_EQ(writtenValue(vexor::test::readFile(file), "Minutes"), "77");
    // Nothing was put aside, so the file counted as readable and was replaced in the normal way.
    EXPECT_TRUE(optionsAsideNames(dir.path(), "Test.ini").empty());
}

// Minutes comes first on purpose for these checks: it sits directly behind the byte-order mark,
// and a mark left in place would spoil its header line.
const char* const kOptionsUnicodeText =
    "[Minutes]\r\nValue=77\r\n\r\n[Decoder]\r\nValue=vaapi\r\n\r\n[Enabled]\r\nValue=0\r\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, OptionsStoreUnicode,
    ::testing::Values(UnicodeFileCase{"Utf8Mark", std::string("\xEF\xBB\xBF") + kOptionsUnicodeText},
                      UnicodeFileCase{"Utf16", optionsUtf16(kOptionsUnicodeText)}),
    [](const ::testing::TestParamInfo<UnicodeFileCase>& info) { return std::string(info.param.name); });

// A file that does not read as an ini is not replaced by defaults: it is kept aside, reported as an error.
TEST(OptionsStore, FileThatIsNoIniIsKeptAsideNotOverwritten)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    const std::string file = dir.file("Test.ini");
    // The length is given because of the zero bytes: 8 bytes up to the second line feed, 4 more up
    // to the carriage return, then 4 letters make 16.
    const std::string garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    vexor::test::writeFile(file, garbage);
    TestOptions options(file);
    options.load();
    EXPECT_TRUE(log->contains("error", "does not read as an ini file"));
    EXPECT_EQ(vexor::test::readFile(file), garbage) << "loading alone changes nothing";
    // The move belongs to the save: load() remembers that the file could not be used, and save()
    // puts it aside before writing the defaults.
    ASSERT_TRUE(options.save());
    const std::vector<std::string> aside = optionsAsideNames(dir.path(), "Test.ini");
    ASSERT_EQ(aside.size(), 1u);
    // Same pattern as for a file that does not decrypt, with another last part, so the reason can
    // be read from the name.
    EXPECT_TRUE(std::regex_match(aside[0], std::regex(R"(Test\.ini\.[0-9]{8}-[0-9]{6}\.unrecognised)"))) << aside[0];
    EXPECT_EQ(vexor::test::readFile(dir.file(aside[0])), garbage);
    EXPECT_EQ(writtenValue(vexor::test::readFile(file), "Minutes"), "5");
}

// A file this user may not read (mode 0200) is kept aside, not replaced by defaults. Run as a user without
// root's rights, who cannot read past the mode.
TEST(OptionsStore, FileThatCannotBeReadIsKeptAsideNotOverwritten)
{
    // The lambda gathers its findings into one text and leaves the judgement to the comparison at
    // the end.
    const std::string text = vexor::test::runUnprivileged([] {
        vexor::test::TempDir dir;
        const std::string file = dir.file("Test.ini");
        vexor::test::writeFile(file, "[Minutes]\r\nValue=77\r\n");
        ::chmod(file.c_str(), 0200);
        vexor::test::ScopedLogCapture log;
        TestOptions options(file);
        const bool saved = options.loadAndSave();
        // Each part records one fact: whether the save succeeded, the value in memory, and whether
        // the error was logged. A mismatch then shows at once which of them is wrong.
        std::string report = std::string(saved ? "saved" : "not saved") +
                             " minutes=" + std::to_string(options.getInt(optMinutes)) +
                             (log->contains("error", "it cannot be read: Permission denied") ? " logged" : " silent");
        for (const std::string& name : optionsAsideNames(dir.path(), "Test.ini")) {
            // The file put aside still has mode 0200, so it needs a readable mode before its
            // content can be compared.
            const std::string aside = dir.file(name);
            ::chmod(aside.c_str(), 0600);
            report += std::regex_match(name, std::regex(R"(Test\.ini\.[0-9]{8}-[0-9]{6}\.unreadable)"))
                          ? " aside:" + vexor::test::readFile(aside)
                          : " other:" + name;
        }
        return report + " now:" + writtenValue(vexor::test::readFile(file), "Minutes").value_or("none");
    });
    // In order: the save worked, memory holds the default 5, the error was logged, the old file
    // with 77 lies aside, and the new file holds 5.
    EXPECT_EQ(text, "saved minutes=5 logged aside:[Minutes]\r\nValue=77\r\n now:5");
}

// An option set whose save never writes (another program's file) leaves a file it cannot use where it is.
TEST(OptionsStore, FileThatCannotBeUsedStaysWhereItIsWhenNothingIsSaved)
{
    // loadAndSave() reaches this override, and its false becomes the result. As the base save()
    // never runs, the step that moves an unusable file away does not run either.
    class ReadOnlyOptions : public TestOptions {
    public:
        using TestOptions::TestOptions;
        bool save() override { return false; }
    };
    vexor::test::TempDir dir;
    const std::string file = dir.file("Test.ini");
    // Two zero bytes and six letters: without the length of 8 the literal would count as empty.
    vexor::test::writeFile(file, std::string("\0\0binary", 8));
    ReadOnlyOptions options(file);
    EXPECT_FALSE(options.loadAndSave());
    EXPECT_EQ(vexor::test::readFile(file), std::string("\0\0binary", 8));
    EXPECT_TRUE(optionsAsideNames(dir.path(), "Test.ini").empty());
}

TEST(OptionsStore, ToTextAfterPartialTextHoldsEveryOptionWithItsDescription)
{
    TestOptions options;
    // Just one of the seven options is given; the others must come from their declarations. Bools
    // are written as 1 and 0, whatever the descriptions say.
    options.loadFromText("[Port]\r\nValue=8443\r\n");
    const std::string text = options.toText();
    EXPECT_EQ(writtenValue(text, "Port"), "8443");
    EXPECT_EQ(writtenValue(text, "Enabled"), "1");
    EXPECT_EQ(writtenValue(text, "Quiet"), "0");
    EXPECT_NE(text.find("[Enabled]\r\nDescription=Set to 1 to enable.\r\nValue=1\r\n"), std::string::npos);
}

TEST(OptionsStore, ReadFallsBackToTheDeclaredDefaultNotThePreviousValue)
{
    TestOptions options;
    options.setInt(optMinutes, 60);
    options.setString(optDecoder, "vaapi");
    // An empty text counts as a load in which all sections are missing, so each option goes back
    // to its declared default and values set earlier are lost.
    options.loadFromText("");
    EXPECT_EQ(options.getInt(optMinutes), 5);
    EXPECT_EQ(options.getString(optDecoder), "software");
}

}  // namespace

namespace {

TEST(OptionsStore, CopiesAreIndependentAndAnyIdWorks)
{
    TestOptions options;
    // Ids need not be small, positive or consecutive: 5000 and -3 work beside 1 to 7, and the
    // undeclared neighbours 4999 and -1 read as 0.
    options.addOption(5000, "Far", "", 1, 0, 10);
    options.addOption(-3, "Negative", "", "minus");
    // Copied after the two extra declarations, so the copy knows them too. From here on a change
    // to one object must not show in the other.
    TestOptions copy = options;
    copy.setInt(optMinutes, 99);
    copy.setInt(5000, 7);
    EXPECT_EQ(options.getInt(optMinutes), 5);
    EXPECT_EQ(copy.getInt(optMinutes), 99);
    EXPECT_EQ(options.getInt(5000), 1);
    EXPECT_EQ(copy.getInt(5000), 7);
    EXPECT_EQ(copy.getString(-3), "minus");
    EXPECT_EQ(copy.getInt(4999), 0);
    EXPECT_EQ(copy.getInt(-1), 0);
    // Assignment replaces the values of the target, so options now holds 99. The later change of
    // copy to 3 must not reach it, which rules out shared storage.
    options = copy;
    copy.setInt(optMinutes, 3);
    EXPECT_EQ(options.getInt(optMinutes), 99);
    // Declaring again replaces the option and its value.
    options.addOption(optMinutes, "Minutes", "Interval in minutes", 20, 1, 1440);
    EXPECT_EQ(options.getInt(optMinutes), 20);
}

}  // namespace
