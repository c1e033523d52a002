// Texts enciphered for a recording server: the form for a zero-terminated field never holds a zero byte
// (the field would end there and the server could not decipher it), and it deciphers with the site set.
#include "common/model/functions/peer_text_cipher.h"

#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PeerTextCipher, AFieldFormHoldsNoZeroByteAndDeciphers)
{
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder);
    // About one plain enciphered form in ten holds a zero byte: among 300 some do, none of the field's.
    int plainFormsWithZero = 0;
    for (int i = 0; i < 300; ++i) {
        plainFormsWithZero += vms_common::kova_core::encipherForPeer("pw-1", "test").find('\0') != std::string::npos;
        const std::string field = vms_common::kova_core::encipherForPeerField("pw-1", "test");
        ASSERT_FALSE(field.empty());
        ASSERT_EQ(field.find('\0'), std::string::npos);
        ASSERT_EQ(crypto::tryDecrypt(field, crypto::KeySet::site).value_or("?"), "pw-1");
    }
    EXPECT_GT(plainFormsWithZero, 0);
}

TEST(PeerTextCipher, WithoutASiteSetTheFieldFormIsEmpty)
{
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder, true, false);
    EXPECT_EQ(vms_common::kova_core::encipherForPeerField("pw-1", "test"), "");
}

}  // namespace
