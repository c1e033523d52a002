#include "common/system/passwords/password_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const char* const kLength = "Password must be at least 12 characters";
const char* const kUpper = "Password must contain at least one uppercase letter";
const char* const kDigit = "Password must contain at least one number";
const char* const kSymbol = "Password must contain at least one symbol";

TEST(PasswordRules, BrokenRulesInOrderJoinedBySeparator)
{
    const struct {
        std::string password;
        std::string expected;  // "" = keeps every rule
    } cases[] = {
        {"", std::string(kLength) + "\n" + kUpper + "\n" + kDigit + "\n" + kSymbol},
        {"Abcdefgh1!x", kLength},  // 11 bytes
        {"abcdefgh1234", std::string(kUpper) + "\n" + kSymbol},  // 12 lower-case letters and digits
        {"Abcdefgh1234", kSymbol},
        {"Abcdefgh 234", ""},  // a blank is a symbol
        {"Abcdefgh\xc3\xa4"
         "234",
         ""},  // so is an accented letter
        {"ABCDEFGH!!!!", kDigit},
        {"Abcdefgh!234", ""},
        // The length counts characters, not bytes: four CJK characters are 12 bytes but 4 characters, and
        // a password of 11 characters with a two-byte letter is still one short.
        {"\xe5\xaf\x86\xe7\xa0\x81\xe5\xae\x89\xe5\x85\xa8", std::string(kLength) + "\n" + kUpper + "\n" + kDigit},
        {"Abcdefg1!\xc3\xa4x", kLength},
        {"Abcdefg1!\xc3\xa4xy", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const std::optional<std::string> broken = kova::checkPasswordRules(c.password, "\n");
        if (c.expected.empty()) {
            EXPECT_FALSE(broken.has_value()) << *broken;
        } else {
            EXPECT_EQ(broken.value_or("<none>"), c.expected);
        }
    }
    EXPECT_EQ(kova::checkPasswordRules("abcdefgh1234", " | "), std::string(kUpper) + " | " + kSymbol);
}

TEST(PasswordRules, CommonTripleWithTheUserName)
{
    EXPECT_TRUE(kova::hasCommonTriple("operator", "xx-rat-xx"));
    EXPECT_FALSE(kova::hasCommonTriple("operator", "xx-RAT-xx"));
    EXPECT_FALSE(kova::hasCommonTriple("op", "opopop"));
    EXPECT_FALSE(kova::hasCommonTriple("operator", "op"));
    EXPECT_TRUE(kova::hasCommonTriple("abc", "abc"));
    EXPECT_TRUE(kova::hasCommonTriple("operator", "tor"));
    EXPECT_FALSE(kova::hasCommonTriple("operator", "otrepo"));
}

TEST(PasswordRules, GeneratedPasswordsKeepTheRules)
{
    const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/?";
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string password = kova::generatePassword();
        ASSERT_EQ(password.size(), 14u);
        EXPECT_FALSE(kova::checkPasswordRules(password, "\n").has_value()) << password;
        for (char c : password) {
            EXPECT_NE(alphabet.find(c), std::string::npos) << password;
        }
        seen.insert(password);
    }
    EXPECT_GT(seen.size(), 195u);
}

}  // namespace
