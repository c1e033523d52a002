/*
 * Checks the byte comparison of two strings against a table of pairs, each tried in both argument
 * orders.
 */
#include "common/system/crypto/crypto_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CryptoCompare, EqualOnlyForTheSameBytes)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after an embedded zero. As plain literals both "ab\0c" and
    // "ab\0d" would shrink to "ab" and wrongly count as equal.
    const struct {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"same", "Curr3nt!Passw0rd", "Curr3nt!Passw0rd", true},
        {"both empty", "", "", true},
        {"first byte", "Xurr3nt!Passw0rd", "Curr3nt!Passw0rd", false},
        {"last byte", "Curr3nt!Passw0rX", "Curr3nt!Passw0rd", false},
        {"prefix", "Curr3nt!Passw0r", "Curr3nt!Passw0rd", false},
        {"empty against text", "", "x", false},
        {"letter case", "curr3nt!passw0rd", "Curr3nt!Passw0rd", false},
        {"bytes after a zero", "ab\0c"s, "ab\0d"s, false},
        {"same with a zero", "ab\0c"s, "ab\0c"s, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crypto::equalInConstantTime(c.a, c.b), c.equal) << c.name;
        // Swapping puts the shorter text on the other side.
        EXPECT_EQ(crypto::equalInConstantTime(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

}  // namespace
