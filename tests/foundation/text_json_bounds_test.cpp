// The bound checked on a peer's JSON text before it is parsed: brackets count only outside strings (escaped
// quotes included), the depth is that of arrays and objects open at once, the size is the text's length.
#include "common/base/text/text_json_bounds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct JsonBoundsCase {
    const char* name;
    std::string text;
    bool within;
};

void PrintTo(const JsonBoundsCase& c, std::ostream* out)
{
    *out << c.name;
}

class JsonBounds_parser : public ::testing::TestWithParam<JsonBoundsCase> {};

// Depth 3 and 16 bytes at most.
constexpr vexor::text::JsonBounds kJsonBoundsSmall{16, 3};

TEST_P(JsonBounds_parser, CountsNestingOutsideStringsAndTheLength)
{
    EXPECT_EQ(vexor::text::jsonWithinBounds(GetParam().text, kJsonBoundsSmall), GetParam().within);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonBounds_parser,
    ::testing::Values(JsonBoundsCase{"Empty", "", true}, JsonBoundsCase{"AtTheDepth", "[{\"a\":[1]}]", true},
                      JsonBoundsCase{"OneDeeper", "[[[[]]]]", false},
                      JsonBoundsCase{"SiblingsDoNotAddUp", "[[[]],[[]],[]]", true},
                      JsonBoundsCase{"BracketsInAString", "[\"[[[[[[\"]", true},
                      JsonBoundsCase{"EscapedQuoteKeepsTheString", "[\"\\\"[[[[\"]", true},
                      JsonBoundsCase{"EscapedBackslashEndsTheString", "[\"\\\\\",[[[]]]]", false},
                      JsonBoundsCase{"ThreeBackslashesEscapeTheQuote", "[\"\\\\\\\"[[[[\"]", true},
                      JsonBoundsCase{"FourBackslashesEndTheString", "[\"\\\\\\\\\",[[[]]]]", false},
                      JsonBoundsCase{"EmptyStringEndsAtOnce", "[\"\",[[[]]]]", false},
                      JsonBoundsCase{"UnclosedStringHidesTheRest", "[\"[[[[", true},
                      JsonBoundsCase{"QuoteAtTheEnd", "[[[\"", true},
                      JsonBoundsCase{"UnbalancedClosersDoNotHide", "]]]][[[[", false},
                      JsonBoundsCase{"AtTheSize", std::string(16, ' '), true},
                      JsonBoundsCase{"OneByteLonger", std::string(17, ' '), false}),
    [](const ::testing::TestParamInfo<JsonBoundsCase>& info) { return std::string(info.param.name); });

}  // namespace
