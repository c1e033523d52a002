// Bool words, case, natural order, trim, split, join and replace.
#include "common/base/text/text_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// The table pins which words count as true. Blanks and letter case are forgiven for "true" and
// blanks for the two numbers, but a tab is not a blank: "\ttrue" is false. Extra characters spoil
// the match, as in "true1" and "1.0".
TEST(TextConversions_parser, StrToBoolAcceptsTheSharedTrueWords)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {// "1", "-1" and "true" in any case and with blanks around are true.
                 {"1", true},
                 {"-1", true},
                 {"true", true},
                 {"True", true},
                 {"TRUE", true},
                 {" true", true},
                 {"tRuE  ", true},
                 {" 1 ", true},
                 {" -1", true},
                 // "t" and "on" keep their byte-exact rule.
                 {"t", true},
                 {"on", true},
                 {"T", false},
                 {"ON", false},
                 {" on", false},
                 // everything else is false
                 {"", false},
                 {"yes", false},
                 {"0", false},
                 {"false", false},
                 {"2", false},
                 {"-", false},
                 {"true1", false},
                 {"1.0", false},
                 {"\ttrue", false}};
    for (const auto& c : cases) {
        // The quotes in the message keep leading and trailing blanks visible when a case fails.
        EXPECT_EQ(kova::strToBool(c.text), c.expected) << "'" << c.text << "'";
    }
}

// Bytes from 0x80 up must pass through both mappings unchanged, so UTF-8 sequences survive.
TEST(TextStrings, CaseMappingTouchesOnlyAsciiLetters)
{
    // A hex escape takes in every hex digit that follows it. This one works because '-' and 'i'
    // are not hex digits; a letter from a to f right after an escape would become part of it.
    const std::string mixed = "Abc-\xC3\x84\xC3\xA4-\xC4\xB0i-Z9";  // "Abc-Ää-İi-Z9"
    EXPECT_EQ(kova::lowerCase(mixed), "abc-\xC3\x84\xC3\xA4-\xC4\xB0i-z9");
    EXPECT_EQ(kova::upperCase(mixed), "ABC-\xC3\x84\xC3\xA4-\xC4\xB0I-Z9");
    EXPECT_TRUE(kova::sameText("Camera 1", "cAMERA 1"));
    // Blanks count here, unlike in strToBool: one trailing blank makes the texts differ.
    EXPECT_FALSE(kova::sameText("Camera 1", "Camera 1 "));
    EXPECT_FALSE(kova::sameText("\xC3\x84", "\xC3\xA4"));  // Ä and ä differ: no Unicode folding
    // The cast gives the null a const char* type. A null pointer compares as the empty text, so it
    // equals "" here and differs from "abc" below.
    EXPECT_TRUE(kova::sameText(static_cast<const char*>(nullptr), ""));
    EXPECT_TRUE(kova::sameText("abc", "ABC"));
    EXPECT_FALSE(kova::sameText("abc", static_cast<const char*>(nullptr)));
}

// Digit runs compare as numbers and other characters by their upper-case byte. "a1" and "A01" are
// less in neither direction, so they rank as equal although their bytes differ. Runs beyond 64
// bits count as the largest 64-bit value, so 18446744073709551615 equals a run of twenty nines and
// the text that ends first is less.
TEST(TextStrings, NaturalLessOrdersNumbersByValue)
{
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"item2", "item10", true},
        {"item10", "item2", false},
        {"Item2", "item10", true},
        {"a1", "A01", false},
        {"A01", "a1", false},
        {"9z", "a", true},
        {"a", "9z", false},
        {"", "a", true},
        {"a", "", false},
        {"", "", false},
        {"abc", "abc", false},
        {"x007", "x7", false},
        {"x7", "x007", false},
        {"x7a", "x007b", true},
        {"B", "a", false},
        {"a", "B", true},
        {"_", "a", false},  // '_' against 'A' after upper-casing
        {"\xC3\xA4", "a", true},
        {"a", "\xC3\xA4", false},
        {"v1.10", "v1.9", false},
        {"v1.9", "v1.10", true},
        {"99999999999999999999", "99999999999999999998x", true},  // both beyond 64 bits: equal runs
        {"18446744073709551615", "99999999999999999999a", true},
        {"file 2", "file10", false},  // a digit sorts before a blank
        // Alike up to a digit run: the run compares whole.
        {"x12", "x1a", false},
        {"a10b", "a1b", false},
        {"a1b", "a10b", true},
        {"Demo camera 129", "Demo camera 13", false},
        {"Demo camera 1000", "Demo camera 999", false},
        {"Demo camera 0010", "Demo camera 009", false},
        {"Demo Camera 2", "demo camera 10", true},
        {"99999999999999999999999x", "99999999999999999999999y", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kova::naturalLess(c.a, c.b), c.less) << "'" << c.a << "' < '" << c.b << "'";
    }
}

namespace {

// Natural order walked from the first byte of both texts.
bool naturalLessFromTheStart(const std::string& a, const std::string& b)
{
    // A plain range check does not depend on the locale and accepts negative char values, which
    // std::isdigit does not.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Reads the whole digit run at pos, moves pos past it and returns its value, capped at
    // UINT64_MAX.
    const auto run = [&](const std::string& text, std::size_t& pos) {
        uint64_t value = 0;
        for (; pos < text.size() && digit(text[pos]); ++pos) {
            const auto d = static_cast<uint64_t>(text[pos] - '0');
            // The test comes before the multiplication, so the value cannot wrap. With value
            // 1844674407370955161, digit 5 still fits and gives exactly UINT64_MAX, while digit 6
            // lowers the limit to 1844674407370955160 and the result is capped. Once capped, the
            // value stays capped for the rest of the run.
            value = value > (UINT64_MAX - d) / 10 ? UINT64_MAX : value * 10 + d;
        }
        return value;
    };
    // Two positions are needed because equal numbers can differ in length: after "x007" and "x7"
    // they stand at 4 and 2.
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // A text that ends first is less. If both end together they are equal, and the answer is
        // false.
        if (i == a.size()) {
            return j != b.size();
        }
        if (j == b.size()) {
            return false;
        }
        if (!digit(a[i]) || !digit(b[j])) {
            // Exactly one side is a digit, and the digit sorts first whatever the other character
            // is, even a blank.
            if (digit(a[i]) != digit(b[j])) {
                return digit(a[i]);
            }
            // The cast to signed char fixes the order on platforms where char is unsigned too:
            // bytes from 0x80 up turn negative and sort before ASCII.
            const auto ua = static_cast<signed char>(upper(a[i]));
            const auto ub = static_cast<signed char>(upper(b[j]));
            if (ua != ub) {
                return ua < ub;
            }
            ++i;
            ++j;
            continue;
        }
        // Both runs are consumed whole before they are compared, so "x12" against "x1a" is decided
        // by 12 against 1, not by '2' against 'a'. Equal values let the walk go on behind the
        // runs.
        const uint64_t na = run(a, i);
        const uint64_t nb = run(b, j);
        if (na != nb) {
            return na < nb;
        }
    }
}

}  // namespace

// Texts that share beginnings of every kind (letters in either case, digit runs cut anywhere, long runs)
// order as the walk from their first bytes orders them.
TEST(TextStrings, NaturalLessOfTextsAlikeAtTheStartAsFromTheFirstByte)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated. The
    // remainders are taken directly because the results of the standard distributions may differ
    // between libraries.
    std::mt19937 random(20270104);
    // Holds letters in both cases, a zero for leading zeros, characters that sort around digits
    // and letters, and one byte that is negative as a signed char.
    const std::string alphabet = "aAzZ0159 -.\x80";
    // Builds a text of zero to four parts. About one part in eleven is a run of 21 nines, too
    // large for 64 bits; the others are single characters.
    const auto piece = [&] {
        std::string text;
        const int length = static_cast<int>(random() % 5);
        for (int i = 0; i < length; ++i) {
            text += random() % 11 == 0 ? std::string(21, '9') : std::string(1, alphabet[random() % alphabet.size()]);
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        // The shared beginning may end inside a digit run: "a1" followed by "0" and by nothing
        // gives "a10" against "a1", where the numbers must be read from before the point where the
        // texts part.
        const std::string shared = piece();
        const std::string a = shared + piece();
        const std::string b = shared + piece();
        // ASSERT stops at the first pair that disagrees instead of reporting thousands.
        ASSERT_EQ(kova::naturalLess(a, b), naturalLessFromTheStart(a, b)) << "'" << a << "' < '" << b << "'";
    }
}

// The result is 0 for identical texts and -1 when the first sorts before the second. "a1" and
// "A01" give 1 in both directions, so a caller cannot get the reverse result by swapping the
// arguments or negating.
TEST(TextStrings, NaturalCompareAndSort)
{
    EXPECT_EQ(kova::naturalCompare("abc", "abc"), 0);
    EXPECT_EQ(kova::naturalCompare("a1", "A01"), 1);
    EXPECT_EQ(kova::naturalCompare("A01", "a1"), 1);
    EXPECT_EQ(kova::naturalCompare("cam2", "cam10"), -1);
    EXPECT_EQ(kova::naturalCompare("cam10", "cam2"), 1);

    // No two of these names rank as equal, so the expected order rests on the comparison alone.
    // "cam02b" follows "cam2a" because both numbers are 2 and the letter decides.
    std::vector<std::string> names = {"cam10", "Cam2", "cam1", "cam", "cam02b", "1cam", "cam2a"};
    std::stable_sort(names.begin(), names.end(), kova::naturalLess);
    EXPECT_EQ(names, (Pieces{"1cam", "cam", "cam1", "Cam2", "cam2a", "cam02b", "cam10"}));
}

// trim takes blanks only and trimLineBreaks takes only '\r' and '\n', in any mix, so each leaves
// the other's characters and tabs in place.
TEST(TextStrings, TrimRemovesOnlyItsOwnCharacters)
{
    EXPECT_EQ(kova::trim("  a b  "), "a b");
    EXPECT_EQ(kova::trim("\ta\t"), "\ta\t");
    EXPECT_EQ(kova::trim("    "), "");
    EXPECT_EQ(kova::trim(std::string()), "");
    EXPECT_EQ(kova::trim(static_cast<const char*>(nullptr)), "");
    // The text is a named variable because the view points into it and must not outlive it.
    const std::string text = "  view ";
    const std::string_view view = kova::trim(std::string_view(text));
    EXPECT_EQ(view, "view");
    EXPECT_EQ(view.data(), text.data() + 2);  // a view into the caller's text
    EXPECT_EQ(kova::trimLineBreaks("\r\n a \n\r"), " a ");
    EXPECT_EQ(kova::trimLineBreaks("\r\n\n"), "");
    EXPECT_EQ(kova::trimLineBreaks("\ta\t"), "\ta\t");
    // The second argument is a set of single characters, not a word to search for; an empty set
    // removes nothing.
    EXPECT_EQ(kova::removeChars("a-b_c d", "-_ "), "abcd");
    EXPECT_EQ(kova::removeChars("abc", ""), "abc");
    EXPECT_EQ(kova::spacesToUnderscores(" my cam "), "_my_cam_");
}

// One row of the split table; both split functions must produce the same expected pieces.
struct TextSplitCase {
    const char* text;
    const char* separator;
    bool keepEmpty;
    Pieces expected;
};

class TextStrings_Split : public ::testing::TestWithParam<TextSplitCase> {};

TEST_P(TextStrings_Split, OwnedAndViewFormsAgree)
{
    const TextSplitCase& c = GetParam();
    EXPECT_EQ(kova::splitString(c.text, c.separator, c.keepEmpty), c.expected);
    const std::string text = c.text;
    const auto views = kova::splitStringView(text, c.separator, c.keepEmpty);
    // ASSERT, because the loop below indexes expected with the positions of views.
    ASSERT_EQ(views.size(), c.expected.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i], c.expected[i]);
        // The end of the text is an allowed position: the empty piece after a trailing separator
        // can start there, as in "a,,b,".
        EXPECT_TRUE(views[i].data() >= text.data() && views[i].data() <= text.data() + text.size());
    }
}

// Separators match from the left without overlap, so "a::b:::c" leaves ":c" as its last piece. An
// empty text gives one empty piece when empties are kept and none otherwise. An empty separator
// does not split.
INSTANTIATE_TEST_SUITE_P(Table, TextStrings_Split,
                         ::testing::Values(TextSplitCase{"a,,b,", ",", false, {"a", "b"}},
                                           TextSplitCase{"a,,b,", ",", true, {"a", "", "b", ""}},
                                           TextSplitCase{"", ",", false, {}}, TextSplitCase{"", ",", true, {""}},
                                           TextSplitCase{"abc", ",", true, {"abc"}},
                                           TextSplitCase{" a , b ", ",", false, {" a ", " b "}},
                                           TextSplitCase{"a::b:::c", "::", true, {"a", "b", ":c"}},
                                           TextSplitCase{"::", "::", true, {"", ""}},
                                           TextSplitCase{"x", "", true, {"x"}}, TextSplitCase{"", "", false, {}}));

// A separator closes a field, and text left after the last one counts as one more. A trailing
// separator therefore adds no empty piece, while leading and inner empty pieces stay: "a," gives 1
// and ",a" gives 2.
TEST(TextStrings, SplitByCharAppendsAndCountFieldsCountsLikeALineReader)
{
    Pieces out = {"keep"};
    kova::splitByChar("a,b,", ',', out);
    EXPECT_EQ(out, (Pieces{"keep", "a", "b"}));
    out.clear();
    kova::splitByChar(",a,,b", ',', out);
    EXPECT_EQ(out, (Pieces{"", "a", "", "b"}));
    out.clear();
    kova::splitByChar("", ',', out);
    EXPECT_TRUE(out.empty());
    // There is no clear before this call because the previous one must have left the list empty.
    kova::splitByChar(",", ',', out);
    EXPECT_EQ(out, (Pieces{""}));

    const struct {
        const char* text;
        std::size_t count;
    } cases[] = {{"a,b,c", 3}, {"a,,b", 3}, {"a,", 1}, {"", 0}, {",", 1}, {",,", 2}, {"a", 1}, {",a", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::countFields(c.text, ','), c.count) << "'" << c.text << "'";
        Pieces pieces;
        // Runs the same texts through the splitter, so the two functions cannot drift apart in how
        // they count.
        kova::splitByChar(c.text, ',', pieces);
        EXPECT_EQ(pieces.size(), c.count) << "splitByChar and countFields agree on '" << c.text << "'";
    }
}

TEST(TextStrings, JoinIsTheInverseOfKeepEmptySplit)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(kova::joinStrings(Texts{}, ","), "");
    EXPECT_EQ(kova::joinStrings(Texts{"a"}, ", "), "a");
    EXPECT_EQ(kova::joinStrings(Texts{"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(kova::joinStrings(Texts{"", "a", "", "bc", ""}, ""), "abc");
    EXPECT_EQ(kova::joinStrings(Texts{"", ""}, "--"), "--");
    // The explicit lengths are needed because a plain literal would end at the zero byte.
    EXPECT_EQ(kova::joinStrings(Texts{"x", "yz"}, std::string("\0", 1)), std::string("x\0yz", 4));
    // The round trip holds only with empty pieces kept: without them "a,,b," would come back as
    // "a,b".
    for (const char* text : {"a,,b,", "", ",", "x", "1,2,3"}) {
        EXPECT_EQ(kova::joinStrings(kova::splitString(text, ",", true), ","), text);
    }
}

// The search goes on behind each inserted text. "aaa" with "a" to "aa" therefore ends at six
// letters, and "aaaa" with "aa" to "a" gives "aa", not "a". An empty search text changes nothing.
TEST(TextStrings, ReplaceNeverRescansTheReplacement)
{
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        bool all;
        const char* expected;
    } cases[] = {{"aaa", "a", "aa", true, "aaaaaa"},    {"aaa", "a", "aa", false, "aaaa"},
                 {"abc", "", "x", true, "abc"},         {"abab", "ab", "", true, ""},
                 {"aXbXc", "X", "--", true, "a--b--c"}, {"aaaa", "aa", "a", true, "aa"},
                 {"none", "z", "y", true, "none"},      {"", "a", "b", true, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::stringReplace(c.text, c.search, c.replacement, c.all), c.expected) << c.text;
        // A fresh copy for each case, so that the in-place form starts from the same text as the
        // copying form.
        std::string inPlace = c.text;
        kova::stringReplaceInPlace(inPlace, c.search, c.replacement, c.all);
        EXPECT_EQ(inPlace, c.expected) << c.text;
    }
}

// Each match is replaced by its second group, and text outside the matches stays. Text without a
// match comes back unchanged, even if the pattern has no groups, and a malformed pattern throws.
TEST(TextStrings, RegexKeepGroup2)
{
    EXPECT_EQ(kova::regexKeepGroup2("(cam)([0-9]+)", "cam12 and cam7!"), "12 and 7!");
    EXPECT_EQ(kova::regexKeepGroup2("(a)(b)?", "ac"), "c");  // an unmatched group gives nothing
    EXPECT_EQ(kova::regexKeepGroup2("x", "abc"), "abc");
    EXPECT_THROW(kova::regexKeepGroup2("(", "abc"), std::regex_error);
}

}  // namespace
