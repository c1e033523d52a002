// FTP settings of a recording server: the texts exchanged with the server (site key set) and the local
// file (this client's set).
#include <gtest/gtest.h>

#include "common/base/ini/ini_file.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

namespace {

using vms_common::kova_core::TFtpSettings;

// The text is enciphered with the site key set, so the test needs a key file of its own. A record
// that was never edited must still give a text that loads again.
TEST(FtpSettings_parser, NewRecordRoundTripsThroughTheServerText)
{
    vexor::test::TempDir keys;
    // Declared after the directory it is built from, so it is destroyed before that directory goes
    // away.
    vexor::test::ScopedTestKeyFile keyFile(keys);
    TFtpSettings fresh;
    const std::string text = fresh.toText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("FTPPassword"), std::string::npos);  // enciphered as a whole
    TFtpSettings read;
    // Starting from values that differ from the defaults shows that loading overwrites them: "old"
    // becomes empty and 99 becomes 21.
    read.host = "old";
    read.port = 99;
    ASSERT_TRUE(read.loadFromText(text));
    EXPECT_FALSE(read.active);
    EXPECT_EQ(read.host, "");
    EXPECT_EQ(read.port, 21);
    EXPECT_EQ(read.password, "");
}

// Loading replaces the whole record: a key that is absent resets its field to the default instead
// of keeping the earlier value, and a port that is no number reads as 21.
TEST(FtpSettings_parser, MissingKeysFallBackAndBadTextChangesNothing)
{
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile(keys);
    TFtpSettings settings;
    settings.active = true;
    settings.userName = "u";
    settings.port = 2121;
    kova::TIniFile ini(nullptr, false);
    ini.setText("[FTP]\r\nFTPHost=ftp.example\r\nFTPPort=abc\r\n");
    settings.loadFromIni(ini);
    EXPECT_FALSE(settings.active);
    EXPECT_EQ(settings.host, "ftp.example");
    EXPECT_EQ(settings.port, 21);
    EXPECT_EQ(settings.userName, "");

    // The content is well formed but enciphered with the local set, while loadFromText expects the
    // site set. It must return false before touching any field, so the host read above stays.
    const std::optional<std::string> forged = crypto::encrypt("[FTP]\r\nFTPHost=evil\r\n", crypto::KeySet::local);
    ASSERT_TRUE(forged);
    EXPECT_FALSE(settings.loadFromText(*forged));  // not the site set: does not decipher
    EXPECT_EQ(settings.host, "ftp.example");
}

// Kept in 16 bits, 70000 would turn into 4464, 65536 into 0 and -1 into 65535, which look like
// ports but were not entered. The range is checked before narrowing, and the default 21 is used.
TEST(FtpSettings_parser, APortOutOfRangeReadsAsTheDefaultNotItsLowBits)
{
    vexor::test::ScopedLogCapture log;
    for (const char* text : {"70000", "-1", "65536"}) {
        TFtpSettings settings;
        // Neither the default nor a value under test, so a result of 21 proves that the port was
        // assigned.
        settings.port = 2121;
        kova::TIniFile ini(nullptr, false);
        ini.writeString("FTP", "FTPPort", text);
        settings.loadFromIni(ini);
        EXPECT_EQ(settings.port, 21) << text;
    }
    EXPECT_TRUE(log->contains("warning", "port 70000 is out of range"));
    TFtpSettings settings;
    kova::TIniFile ini(nullptr, false);
    // The highest port there is, to show that the upper bound is inclusive.
    ini.writeString("FTP", "FTPPort", "65535");
    settings.loadFromIni(ini);
    EXPECT_EQ(settings.port, 65535);
}

// The setter compares with the current value first. A new record has an empty host, so setting ""
// is no change and must not mark the record for saving.
TEST(FtpSettings, SettersMarkRealChangesOnly)
{
    TFtpSettings settings;
    settings.setHost("");
    EXPECT_FALSE(settings.modified);
    settings.setHost("a");
    EXPECT_TRUE(settings.modified);
}

TEST(FtpSettings, SaveToFileKeepsOtherSections)
{
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile(keys);
    const std::string path = keys.file("ftp.ini");
    {
        // The file starts with a foreign section and an older host, so the save has to merge into
        // what is there: rewriting the file from scratch would lose "Other", and skipping existing
        // keys would leave "old".
        kova::TIniFile other(path, crypto::settingsIniCipher(), false);
        other.writeString("Other", "Key", "kept");
        other.writeString("FTP", "FTPHost", "old");
        ASSERT_TRUE(other.updateFile());
    }
    TFtpSettings settings;
    settings.fileName = path;
    settings.host = "new";
    settings.password = "pw";
    ASSERT_TRUE(settings.saveToFile());
    // Looks at the raw bytes of the file, where the password must not be readable.
    EXPECT_EQ(vexor::test::readFile(path).find("pw"), std::string::npos);
    kova::TIniFile check(path, crypto::settingsIniCipher(), false);
    EXPECT_EQ(check.readString("Other", "Key", ""), "kept");
    EXPECT_EQ(check.readString("FTP", "FTPHost", ""), "new");
    // A fresh record reads the file back, so the password comes from the disk and not from memory.
    TFtpSettings loaded;
    loaded.fileName = path;
    loaded.loadFromFile();
    EXPECT_EQ(loaded.password, "pw");
}

}  // namespace
