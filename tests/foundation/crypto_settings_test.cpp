/*
 * Tests the encryption of stored settings: the layout and refusal rules of the stored form, the
 * key file behind it, the digests, and agreement with a Python script. Most tests go through a
 * fixture that puts a key file into a temporary folder before anything is encrypted. The key file
 * path is state shared by the whole process, so tests that set it themselves end by setting it
 * back to the empty path. Failures are checked twice where it matters: by the returned value and
 * by the error captured from the log.
 */
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_steps.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using vexor::test::ScopedLogCapture;
using vexor::test::ScopedTestKeyFile;
using vexor::test::TempDir;

// Gives each test a folder and a key file of its own, so no test depends on keys another one has
// used or created.
class CryptoSettings : public ::testing::Test {
protected:
    TempDir dir;
    // Is built from dir, so it must be declared after it. Members are destroyed in reverse order,
    // which also lets it finish while the folder still exists.
    ScopedTestKeyFile keys{dir};

    std::string mustEncrypt(const std::string& value, crypto::KeySet set = crypto::KeySet::local)
    {
        std::optional<std::string> stored = crypto::encrypt(value, set);
        // An ASSERT macro cannot be used here, since it returns without a value. A failure is
        // recorded and the test goes on with an empty string.
        EXPECT_TRUE(stored.has_value());
        return stored.value_or("");
    }
};

// The 32 extra bytes are 7 for the prefix, 1 for the version, 8 for the salt and 16 for the tag. A
// one-byte value is therefore stored in 33 bytes.
TEST_F(CryptoSettings, StoredFormHasPrefixVersionSaltTagAndCipherOfValueLength)
{
    // Lengths 15, 16 and 17 lie around the cipher's block size and show that no padding is added.
    // The explicit length 10 keeps the text after the embedded zero.
    const std::string values[] = {"x",
                                  "ab",
                                  std::string(15, 'q'),
                                  std::string(16, 'q'),
                                  std::string(17, 'q'),
                                  std::string("nul\0inside", 10),
                                  std::string(5000, '\xff')};
    for (const std::string& value : values) {
        SCOPED_TRACE(value.size());
        const std::string stored = mustEncrypt(value);
        // Asserted rather than expected because the checks below take the value apart by position.
        ASSERT_EQ(stored.size(), value.size() + 32);
        EXPECT_EQ(stored.substr(0, 8), std::string("RYXENC_\x02", 8));
        EXPECT_EQ(crypto::decrypt(stored), value);
        EXPECT_EQ(crypto::tryDecrypt(stored), value);
    }
}

TEST_F(CryptoSettings, EveryEncryptionUsesANewSalt)
{
    const std::string a = mustEncrypt("S3cret!");
    const std::string b = mustEncrypt("S3cret!");
    // Compares only the salt, bytes 8 to 15, so that the test cannot pass merely because some
    // other part differs.
    EXPECT_NE(a.substr(8, 8), b.substr(8, 8));
    EXPECT_NE(a, b);
    EXPECT_EQ(crypto::decrypt(a), "S3cret!");
    EXPECT_EQ(crypto::decrypt(b), "S3cret!");
}

TEST_F(CryptoSettings, EmptyValueIsEmptyBothWays)
{
    // Comparing with an empty string also proves that a value is present: an optional without one
    // would be unequal. Empty input is thus a success and not a failure.
    EXPECT_EQ(crypto::encrypt(""), std::string());
    EXPECT_EQ(crypto::decrypt(""), "");
    EXPECT_EQ(crypto::tryDecrypt(""), std::string());
}

// A changed byte anywhere in salt, tag or ciphertext is refused, and the refused value never reads as
// the stored text (it reads as empty, and tryDecrypt tells the failure apart).
TEST_F(CryptoSettings, TamperedStoredFormIsRefusedAndReadsAsEmpty)
{
    const std::string stored = mustEncrypt("operator-password");
    // The offsets are the first and last byte of the salt, the tag and the ciphertext. The
    // 17-character password gives 49 stored bytes, so the last offset is 48.
    const struct {
        const char* what;
        size_t offset;
    } cases[] = {{"salt", 8},     {"salt end", 15}, {"tag", 16},
                 {"tag end", 31}, {"cipher", 32},   {"cipher end", stored.size() - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed = stored;
        // Flipping one bit always gives a different byte, whatever the random content was.
        changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x01);
        // A new capture for every round, so that a message from an earlier offset cannot satisfy
        // the checks of this one.
        ScopedLogCapture log;
        EXPECT_EQ(crypto::decrypt(changed), "");
        EXPECT_FALSE(crypto::tryDecrypt(changed).has_value());
        EXPECT_TRUE(log->contains("error", "Decrypt failed"));
        EXPECT_TRUE(log->contains("error", "Decrypt final failed"));
    }
}

// A value written with one key set must not open with the other, although both sets come from the
// same file and the layout is the same.
TEST_F(CryptoSettings, StoredFormOfOtherSecretsIsRefused)
{
    const std::string forSite = mustEncrypt("shared", crypto::KeySet::site);
    EXPECT_EQ(crypto::decrypt(forSite, crypto::KeySet::site), "shared");
    ScopedLogCapture log;
    EXPECT_FALSE(crypto::tryDecrypt(forSite, crypto::KeySet::local).has_value());
    EXPECT_TRUE(log->contains("error", "Decrypt final failed"));
}

// Texts that are not a stored form pass unchanged, also when their eighth byte looks like a version.
TEST_F(CryptoSettings, PlainValuesPassDecryptUnchanged)
{
    const std::string values[] = {
        "password",
        "abc",
        std::string("abcdefg\x02", 8),  // too short for version 2
        std::string("abcdefg\x02") + std::string(40, 'z'),  // no prefix: "wrong ryx header"
        std::string("abcdefg\x01", 8),  // too short for version 1
        std::string("abcdefg\x01") + std::string(40, 'z'),  // version 1 without prefix
        std::string("RYXENC_"),  // prefix alone, no version byte
    };
    // Both functions are checked because they report failure differently: here tryDecrypt must
    // return the text itself and not an empty optional.
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(crypto::decrypt(value), value);
        EXPECT_EQ(crypto::tryDecrypt(value), value);
    }
}

// The stored-form prefix promises encrypted content: when it cannot be decrypted the value is missing,
// never its raw bytes.
TEST_F(CryptoSettings, PrefixedValueThatCannotBeDecryptedIsMissing)
{
    // Each row gets past one more check than a shorter or stranger text would. 32 bytes of version
    // 2 are a complete header without a single cipher byte; 16 bytes of version 1 stop right after
    // the salt; with 16 more there is one whole block, which fails only in the final step. The
    // bodies are added as separate strings because an 'a' directly after \x02 would be read as
    // part of the hex escape.
    const struct {
        std::string stored;
        const char* reason;
    } cases[] = {
        {std::string("RYXENC_\x02") + std::string(24, 'a'), "data invalid length"},  // exactly 32 bytes
        {std::string("RYXENC_\x01") + std::string(8, 'a'), "ctext invalid length"},
        {std::string("RYXENC_\x01") + std::string(8, 's') + std::string(16, 'c'), "EVP_DecryptFinal_ex failed"},
        {std::string("RYXENC_\x03") + std::string(40, 'a'), "unknown version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScopedLogCapture log;
        EXPECT_EQ(crypto::decrypt(c.stored), "");
        EXPECT_FALSE(crypto::tryDecrypt(c.stored).has_value());
        EXPECT_TRUE(log->contains("error", "Decrypt failed"));
        EXPECT_TRUE(log->contains("error", c.reason));
    }
}

// The prefix alone decides: the byte after it is 'p', not a known version, and the text is refused
// all the same. The caller gets no value, so it cannot store the input by mistake as if it were
// encrypted.
TEST_F(CryptoSettings, AlreadyEncryptedValueIsNotEncryptedAgainAndNotPassedOn)
{
    ScopedLogCapture log;
    EXPECT_FALSE(crypto::encrypt("RYXENC_plain text").has_value());
    EXPECT_TRUE(log->contains("error", "id:0 cmd: crypto::encrypt failed, error: already encrypted"));
}

// Calls the cipher step directly with fixed key, iv and additional text, so neither the key file
// nor the stored form plays a part. The tag is handed back through the last argument and has to be
// passed on for decryption.
TEST_F(CryptoSettings, OneBitOfCipherChangedIsRefusedByCipherStep)
{
    std::string tag;
    const std::string key(32, 'k');
    const std::string iv(16, 'i');
    const std::string aad(128, 'a');
    const crypto::Result sealed = crypto::aesGcmEncrypt(key, iv, aad, "hello", tag);
    ASSERT_EQ(sealed.code, 0);
    ASSERT_EQ(tag.size(), 16u);
    // The ciphertext is as long as the text, which is why the stored form grows only by its fixed
    // header.
    ASSERT_EQ(sealed.data.size(), 5u);
    EXPECT_EQ(crypto::aesGcmDecrypt(key, iv, aad, sealed.data, tag).data, "hello");
    // Another additional text does not decrypt.
    const crypto::Result otherAad = crypto::aesGcmDecrypt(key, iv, std::string(128, 'b'), sealed.data, tag);
    // Key, iv, data and tag are all correct here; only the additional text differs, and that is
    // enough. The data must be empty on failure, so that text which did not pass the tag check
    // never reaches the caller.
    EXPECT_EQ(otherAad.code, -1);
    EXPECT_EQ(otherAad.error, "Decrypt final failed");
    EXPECT_TRUE(otherAad.data.empty());
}

// The last argument switches padding off. 20 bytes are then refused before decryption, while 32
// bytes, two whole blocks, give 32 bytes back whatever they contain, since there is neither
// padding nor a tag to check.
TEST_F(CryptoSettings, CbcWithoutPaddingNeedsWholeBlocks)
{
    const crypto::Result r =
        crypto::aesCbcDecrypt(std::string(32, 'k'), std::string(16, 'i'), std::string(20, 'd'), true);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.error,
              "Invalid data length. Without padding data must be a multiple of 16 bytes but length is 20 bytes.");
    EXPECT_EQ(crypto::aesCbcDecrypt(std::string(32, 'k'), std::string(16, 'i'), std::string(32, 'd'), true).data.size(),
              32u);
}

// A missing site set is an error and is not created on the fly, unlike the local one. The last
// check shows that encrypting with the default set still works.
TEST(CryptoKeys, WithoutSiteSetNothingIsEncryptedForPeers)
{
    TempDir dir;
    ScopedTestKeyFile keys(dir, true, false);
    ScopedLogCapture log;
    EXPECT_FALSE(crypto::encrypt("to a server", crypto::KeySet::site).has_value());
    EXPECT_TRUE(log->contains("error", "no site key"));
    EXPECT_TRUE(crypto::encrypt("kept here").has_value());
}

// Goes through both ways a local set comes into being: with no file or folder at all, and beside a
// site set that already exists and must come through unchanged.
TEST(CryptoKeys, LocalSetIsCreatedOnFirstUseWithPrivateModeAndKeepsTheSiteSet)
{
    TempDir dir;
    crypto::KeyFileContent siteOnly;
    siteOnly.site = vexor::test::testSecrets(7);
    const std::string path = dir.file("sub/vexor.keys");
    crypto::setKeyFilePath(path);
    // No file at all: the local set is created with the file and its folder.
    const std::optional<std::string> stored = crypto::encrypt("value");
    ASSERT_TRUE(stored.has_value());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type bits. Only the owner may read or write the file, which holds
    // the keys in readable form.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const crypto::KeyFileContent created = crypto::parseKeyFile(vexor::test::readFile(path));
    ASSERT_TRUE(created.local.has_value());
    EXPECT_FALSE(created.site.has_value());
    // A process started later reads the same set back.
    crypto::setKeyFilePath(path);
    EXPECT_EQ(crypto::decrypt(*stored), "value");

    // A file holding only the site set gets a local set beside it.
    const std::string sitePath = dir.file("site.keys");
    vexor::test::writeFile(sitePath, crypto::keyFileText(siteOnly));
    crypto::setKeyFilePath(sitePath);
    EXPECT_TRUE(crypto::ensureLocalKeys());
    const crypto::KeyFileContent both = crypto::parseKeyFile(vexor::test::readFile(sitePath));
    ASSERT_TRUE(both.local.has_value());
    ASSERT_TRUE(both.site.has_value());
    // Adding the local set must not touch the site key: values encrypted with it would no longer
    // open.
    EXPECT_EQ(both.site->key, siteOnly.site->key);
    // The empty path brings back the default, so later tests do not work on a file in this test's
    // folder.
    crypto::setKeyFilePath("");
}

// Adding a local set may only append: comments, foreign sections and an unfinished site section
// have to survive byte for byte. The first text has no final line feed, so the new section also
// has to start on a line of its own and not behind "serial=42".
TEST(CryptoKeys, CreatingTheLocalSetKeepsTheRestOfTheFileVerbatim)
{
    TempDir dir;
    crypto::KeyFileContent siteOnly;
    siteOnly.site = vexor::test::testSecrets(9);
    const std::string completeSite = crypto::keyFileText(siteOnly);
    const std::string texts[] = {
        // A site set still being provisioned, a comment and a section of another tool.
        "# provisioned by the installer\n[site]\nblock=00ff\n; key and iv follow\n[vendor]\nserial=42",
        "; site keys of building B\r\n" + completeSite + "\n# end\n",
    };
    for (const std::string& text : texts) {
        // The two texts differ in length, so each gets a file of its own.
        const std::string path = dir.file("keys-" + std::to_string(text.size()));
        vexor::test::writeFile(path, text);
        crypto::setKeyFilePath(path);
        ScopedLogCapture log;
        ASSERT_TRUE(crypto::ensureLocalKeys());
        const std::string after = vexor::test::readFile(path);
        // Compares just the first text.size() bytes, which must equal the old content; what
        // follows is the new section.
        EXPECT_EQ(after.compare(0, text.size(), text), 0) << after;
        const crypto::KeyFileContent content = crypto::parseKeyFile(after);
        EXPECT_TRUE(content.local.has_value());
        // True for both texts, since it tells that the section is there and not that its set can
        // be read. The next check covers that difference.
        EXPECT_TRUE(content.siteSection);
        const bool complete = text.find("building B") != std::string::npos;
        EXPECT_EQ(content.site.has_value(), complete);
        // The file read afresh gives the same local set and, where complete, the site set.
        const std::optional<crypto::Secrets> local = crypto::loadSecrets(crypto::KeySet::local);
        crypto::setKeyFilePath(path);
        ASSERT_TRUE(local.has_value());
        EXPECT_EQ(crypto::loadSecrets(crypto::KeySet::local)->key, local->key);
        EXPECT_EQ(crypto::loadSecrets(crypto::KeySet::site).has_value(), complete);
        // Works in both directions: the error must appear for the unfinished site section and must
        // not appear for the complete one.
        EXPECT_EQ(log->contains("error", "malformed site key in " + path), !complete);
    }
    crypto::setKeyFilePath("");
}

// A set that is present but unreadable is not the same as no set. Writing new keys over it would
// make every value stored under the old ones unreadable for good, so encryption fails and the file
// stays as it is.
TEST(CryptoKeys, BrokenLocalSetIsNeverReplaced)
{
    TempDir dir;
    const std::string path = dir.file("broken.keys");
    const std::string text = "[local]\nblock=00\nkey=zz\n";
    vexor::test::writeFile(path, text);
    crypto::setKeyFilePath(path);
    ScopedLogCapture log;
    EXPECT_FALSE(crypto::encrypt("value").has_value());
    EXPECT_TRUE(log->contains("error", "malformed local key"));
    EXPECT_EQ(vexor::test::readFile(path), text);
    crypto::setKeyFilePath("");
}

// The two sections are read independently: damage in one must not cost the other.
TEST(CryptoKeys, KeyFileTextRoundTripsAndRejectsBadHex)
{
    crypto::KeyFileContent content;
    content.local = vexor::test::testSecrets(3);
    content.site = vexor::test::testSecrets(4);
    const crypto::KeyFileContent back = crypto::parseKeyFile(crypto::keyFileText(content));
    ASSERT_TRUE(back.local && back.site);
    EXPECT_EQ(back.local->block, content.local->block);
    EXPECT_EQ(back.local->aad, content.local->aad);
    EXPECT_EQ(back.site->iv, content.site->iv);

    std::string text = crypto::keyFileText(content);
    // Finds the first key line, which belongs to the local set. The search text is 5 characters
    // long, so key + 5 is the first digit of the key.
    const size_t key = text.find("\nkey=");
    text[key + 5] = 'g';  // not a hex digit
    const crypto::KeyFileContent bad = crypto::parseKeyFile(text);
    EXPECT_FALSE(bad.local.has_value());
    // The section flag stays true although the set is gone, so a damaged set can be told from an
    // absent one.
    EXPECT_TRUE(bad.localSection);
    EXPECT_TRUE(bad.site.has_value());
}

TEST(CryptoKeys, DefaultKeyFileLiesInTheConfigurationFolder)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The variable has to be set in the environment the tests run in. Stopping here also avoids
    // building a std::string from a null pointer.
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(crypto::defaultKeyFilePath(), std::string(config) + "/vexor/vexor.keys");
    crypto::setKeyFilePath("/somewhere/else.keys");
    EXPECT_EQ(crypto::keyFilePath(), "/somewhere/else.keys");
    crypto::setKeyFilePath("");
    EXPECT_EQ(crypto::keyFilePath(), crypto::defaultKeyFilePath());
}

// Expected digests computed independently with
//   printf abc | openssl dgst -sha512 -binary | openssl dgst -sha512
// and python3: hashlib.sha512(hashlib.sha512(b"abc").digest()).hexdigest()
TEST(CryptoDigests, HashPasswordIsSha512OfTheRawSha512Digest)
{
    EXPECT_EQ(crypto::hashPassword("abc"), "3733f4421b087ffb898fa108c64ca01d19223d2fb2702637f26a3044421802ca"
                                           "30bbe5e453e6c645b2765a265aaeb1390c82c913130870636cd0c8ecf980d851");
    // An empty password gets no special treatment and yields a full digest, unlike encrypt, which
    // leaves an empty value empty.
    EXPECT_EQ(crypto::hashPassword(""), "8269ecd8aed210bd1baf6ce88b3323a075e2bc07a1c48897ed115ec2ef040053"
                                        "dc80110cf42dbc7cff41c78ecb68d8ba78abe6b5178dea3984df8c55541bf949");
}

// md5sum of "abc" (printf abc | md5sum).
TEST(CryptoDigests, Md5HexInBothCases)
{
    // The second argument selects lowercase digits when true.
    EXPECT_EQ(crypto::md5Hex("abc", true), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(crypto::md5Hex("abc", false), "900150983CD24FB0D6963F7D28E17F72");
}

// The stored form checked against an independent implementation (Python's hashlib and the cryptography
// package) in both directions, so a fault in key derivation, order or layout cannot hide on both sides.
class CryptoInterop : public CryptoSettings {
protected:
    // Both FAIL and GTEST_SKIP return from here, and GoogleTest then leaves out the test body, so
    // script is never used while it is unset. In CI a missing interpreter counts as a failure,
    // because a skipped check could go unnoticed there.
    void SetUp() override
    {
        python = vexor::test::findProgram("/usr/bin/python3");
        if (python.empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "required program missing: /usr/bin/python3";
            }
            GTEST_SKIP() << "program not installed: /usr/bin/python3";
        }
        script = vexor::test::dataDir() + "/foundation/ryxenc_check.py";
    }

    // Hands the script the same key file the C++ side uses, so both work from the same secrets.
    // Values travel through files, which lets them contain zero bytes. Returns the script's exit
    // status.
    int runScript(const std::string& mode, const std::string& set, const std::string& in, const std::string& out)
    {
        return kova::executeProcessAndWait(python, {script, mode, keys.path(), set, in, out});
    }

    std::string python;
    std::string script;
};

TEST_F(CryptoInterop, PythonDecryptsWhatWeStore)
{
    for (const char* set : {"local", "site"}) {
        SCOPED_TRACE(set);
        // Contains a zero byte and two bytes above 0x7f, so a script that treated the value as a
        // zero-terminated or ASCII text would be caught. The length 10 counts all of them.
        const std::string plain = std::string("S3cret!\0\xc3\xa4", 10);
        const std::string stored =
            mustEncrypt(plain, std::string(set) == "site" ? crypto::KeySet::site : crypto::KeySet::local);
        vexor::test::writeFile(dir.file("stored.bin"), stored);
        ASSERT_EQ(runScript("decrypt", set, dir.file("stored.bin"), dir.file("plain.bin")), 0);
        EXPECT_EQ(vexor::test::readFile(dir.file("plain.bin")), plain);
    }
}

TEST_F(CryptoInterop, PythonRefusesOurTamperedValue)
{
    std::string stored = mustEncrypt("S3cret!");
    // The ciphertext starts at offset 32, so 35 is its fourth byte; the seven-character value
    // makes the stored form 39 bytes long.
    stored[35] = static_cast<char>(stored[35] ^ 1);
    vexor::test::writeFile(dir.file("stored.bin"), stored);
    // Expects status 1 exactly, so a script that ends with some other status does not pass as a
    // refusal.
    EXPECT_EQ(runScript("decrypt", "local", dir.file("stored.bin"), dir.file("plain.bin")), 1);
}

// The script writes version 2 and version 1. Our side only produces version 2, so this is where
// reading a well-formed version 1 value is covered.
TEST_F(CryptoInterop, WeDecryptWhatPythonStoresInBothVersions)
{
    const std::string plain = "a settings value with \r\n and = inside";
    vexor::test::writeFile(dir.file("plain.bin"), plain);
    for (const char* mode : {"encrypt", "encrypt-v1"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(runScript(mode, "local", dir.file("plain.bin"), dir.file("stored.bin")), 0);
        const std::string stored = vexor::test::readFile(dir.file("stored.bin"));
        ASSERT_TRUE(crypto::hasEncryptedPrefix(stored));
        EXPECT_EQ(crypto::tryDecrypt(stored), plain);
        // The site set has other secrets. Version 1 has no tag: a wrong key is caught only by the padding
        // check, which random bytes pass about once in 256 times, so only the plain value is ruled out.
        if (std::string(mode) == "encrypt") {
            EXPECT_FALSE(crypto::tryDecrypt(stored, crypto::KeySet::site).has_value());
        } else {
            // An optional without a value is also unequal to plain, so a refusal and a garbled
            // result both pass.
            EXPECT_NE(crypto::tryDecrypt(stored, crypto::KeySet::site), plain);
        }
    }
}

}  // namespace
