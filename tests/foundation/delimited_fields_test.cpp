// Fields of separator-joined settings texts: a field that would shift or split the text is refused.
#include "common/base/strings/delimited_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DelimitedFields, PlainFieldsJoin)
{
    // Starting from 7 shows that a successful join writes -1 itself.
    int refused = 7;
    EXPECT_EQ(kova::joinPlainFields({"a", "", "c:d"}, ';', &refused), "a;;c:d");
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(kova::joinPlainFields({}, ';'), "");
    EXPECT_EQ(kova::joinPlainFields({""}, ';'), "");
    // Only the separator in use is refused, so a semicolon may stand in a field joined by colons.
    EXPECT_EQ(kova::joinPlainFields({"a;b", "c"}, ':'), "a;b:c");
}

TEST(DelimitedFields, FieldsThatWouldShiftOrSplitAreRefused)
{
    // The explicit length keeps the NUL in the last text, which a plain literal would lose.
    const std::string bad[] = {"x;y", ";", "line\n", "\r", std::string("nul\0", 4)};
    for (const std::string& field : bad) {
        int refused = -1;
        EXPECT_FALSE(kova::isPlainField(field, ';'));
        EXPECT_FALSE(kova::joinPlainFields({"ok", "fine", field}, ';', &refused).has_value());
        // The reported position counts from zero, so the third field is 2.
        EXPECT_EQ(refused, 2);
    }
    EXPECT_TRUE(kova::isPlainField("tab\tand \"quotes\" and UTF-8 \xC3\xA4", ';'));
}
