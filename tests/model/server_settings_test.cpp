// Server-wide settings: the value texts the setup sends to a recording server (golden, field mapping,
// refusal of values that would shift fields) and the settings file.
#include "common/model/server/kova_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base/strings/string_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

using vms_common::kova_core::TKovaSettings;

namespace {

std::string serverGolden(const std::string& name)
{
    return vexor::test::readFile(vexor::test::dataDir() + "/model/" + name);
}

// Counts fields, not separators: "a;" holds two, the second one empty. The split ignores a single
// trailing separator, so without the extra one a text ending in an empty field would be counted
// one short.
int fieldCount(const std::string& text)
{
    kova::StringList fields;
    kova::splitToStringList(text + ";", fields, ";");  // keep a last empty field
    return fields.count();
}

}  // namespace

TEST(ServerSettings_numbers, DefaultValueTextMatchesGolden)
{
    TKovaSettings settings;
    EXPECT_EQ(settings.KovaDescription->getText(), kova::computerName());
    // The default description is the name of the computer, so it is replaced by a fixed one before
    // the comparison with the golden text.
    settings.setDescription("Host1");
    const std::string expected = serverGolden("server_settings_value.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(settings.toValueText(), expected);
    EXPECT_EQ(fieldCount(settings.toValueText()), 25);
}

TEST(ServerSettings_numbers, DefaultShortValueTextMatchesGolden)
{
    TKovaSettings settings;
    settings.setDescription("Host1");
    // A password is set on purpose: if it got into the short form, the text would no longer match.
    settings.FailoverOsPassword->setText("secret");
    const std::string expected = serverGolden("server_settings_short_value.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(settings.toShortValueText(), expected);
    // One field fewer than the full text. The password keeps its position as an empty field, while
    // the user name of the management server is left out entirely, which moves the last two fields
    // forward by one.
    EXPECT_EQ(fieldCount(settings.toShortValueText()), 24);
}

TEST(ServerSettings_parser_numbers, EveryFieldLandsInItsParameter)
{
    TKovaSettings settings;
    // Most numbers repeat their position, counted from 0: field 11 is 1111 and field 23 is 2323. A
    // value that lands in a neighbouring parameter is thus easy to trace. Field 2 is read past and
    // has no parameter.
    settings.fromValueText("desc;11;ignored;33;10.9.8.7;4444;66;77;88;-1;1010;1111;1212;1313;1414;"
                           "store;user;pass;DE,NL;1919;-1;E:\\tmp;admin;2323;2424");
    EXPECT_EQ(settings.KovaDescription->getText(), "desc");
    EXPECT_EQ(settings.DaysToStoreMatches->getValue(), 11);
    EXPECT_EQ(settings.TranscodingQuality->getValue(), 33);
    EXPECT_EQ(settings.ManagementServerAddress->getText(), "10.9.8.7");
    EXPECT_EQ(settings.ManagementServerPort->getValue(), 4444);
    EXPECT_EQ(settings.DaysToStorePOSMessages->getValue(), 66);
    EXPECT_EQ(settings.PersonExpirationDate->getValue(), 77);
    EXPECT_EQ(settings.PlaybackLimit->getValue(), 88);
    // The text -1 stands for true in this format.
    EXPECT_TRUE(settings.MinimumStorageEnabled->getValue());
    EXPECT_EQ(settings.MinimumStorage->getValue(), 1010);
    EXPECT_EQ(settings.MinimumStorageThreshold->getValue(), 1111);
    EXPECT_EQ(settings.VideoTagStartOffset->getValue(), 1212);
    EXPECT_EQ(settings.ClipsRetentionTime->getValue(), 1313);
    EXPECT_EQ(settings.ClipsRetentionSize->getValue(), 1414);
    EXPECT_EQ(settings.FailoverStorePath->getText(), "store");
    EXPECT_EQ(settings.FailoverOsUsername->getText(), "user");
    EXPECT_EQ(settings.FailoverOsPassword->getText(), "pass");
    // A comma does not separate fields, so a list of countries fits into one.
    EXPECT_EQ(settings.PlavikAvailableCountries->getText(), "DE,NL");
    EXPECT_EQ(settings.ExternalDBRetentionTime->getValue(), 1919);
    EXPECT_TRUE(settings.DorskSupport->getValue());
    EXPECT_EQ(settings.EdgeTempPath->getText(), "E:\\tmp");
    EXPECT_EQ(settings.ManagementServerUsername->getText(), "admin");
    EXPECT_EQ(settings.PostEventVideoTag->getValue(), 2323);
    EXPECT_EQ(settings.VideoTagMaxStorage->getValue(), 2424);
    // Written back in the same positions, field 2 empty.
    EXPECT_EQ(settings.toValueText(), "desc;11;;33;10.9.8.7;4444;66;77;88;-1;1010;1111;1212;1313;1414;"
                                      "store;user;pass;DE,NL;1919;-1;E:\\tmp;admin;2323;2424");
    EXPECT_EQ(settings.toShortValueText(), "desc;11;;33;10.9.8.7;4444;66;77;88;-1;1010;1111;1212;1313;1414;"
                                           "store;user;;DE,NL;1919;-1;E:\\tmp;2323;2424");
}

TEST(ServerSettings_parser_numbers, DefaultTextLeavesDefaults)
{
    TKovaSettings reference;
    TKovaSettings settings;
    settings.fromValueText(serverGolden("server_settings_value.txt"));
    EXPECT_EQ(settings.KovaDescription->getText(), "Host1");
    // Starts at 1 to leave out the description, which is "Host1" here but the computer's name in
    // the reference. The remaining parameters, including those the text does not carry, must still
    // equal their defaults.
    for (int i = 1; i < settings.size(); ++i) {
        EXPECT_EQ(settings.item(i)->getText(), reference.item(i)->getText()) << settings.item(i)->getName();
    }
}

TEST(ServerSettings_parser_numbers, ShortTextsChangeOnlyTheFieldsPresent)
{
    TKovaSettings settings;
    // Any value other than the default 92 will do: it shows whether a missing field leaves the
    // parameter alone or resets it.
    settings.DaysToStoreMatches->setValue(5);
    settings.fromValueText("Only description");
    EXPECT_EQ(settings.KovaDescription->getText(), "Only description");
    EXPECT_EQ(settings.DaysToStoreMatches->getValue(), 5);

    // A field that is present but unreadable is treated differently from a missing one: "abc"
    // replaces the 5 with the default. Spaces around the description are trimmed.
    settings.fromValueText(" spaced ;abc");
    EXPECT_EQ(settings.KovaDescription->getText(), "spaced");
    EXPECT_EQ(settings.DaysToStoreMatches->getValue(), 92);  // not a number: the default

    // The quality is held between 1 and 100, so 150 becomes 100 and 0 becomes 1. The empty third
    // field only keeps the position.
    settings.fromValueText("x;1;;150");
    EXPECT_EQ(settings.TranscodingQuality->getValue(), 100);  // clamped
    settings.fromValueText("x;1;;0");
    EXPECT_EQ(settings.TranscodingQuality->getValue(), 1);
    EXPECT_EQ(settings.DaysToStoreMatches->getValue(), 1);
}

TEST(ServerSettings_numbers, TrueIsWrittenMinusOne)
{
    TKovaSettings settings;
    settings.setDescription("H");
    settings.MinimumStorageEnabled->setValue(true);
    kova::StringList fields;
    // No extra separator is needed here, because the last field of the default text is not empty.
    kova::splitToStringList(settings.toValueText(), fields, ";");
    ASSERT_EQ(fields.count(), 25);
    // Position 9 is the switch set above. Position 20 is a switch left at its default, and shows
    // that false is written as 0.
    EXPECT_EQ(fields.lines[9], "-1");
    EXPECT_EQ(fields.lines[20], "0");
}

TEST(ServerSettings_parser, ValueThatWouldShiftFieldsIsRefused)
{
    vexor::test::ScopedLogCapture capture;
    TKovaSettings settings;
    // Written out as it is, this value would turn one field into two and move the later ones, so
    // the whole text is withheld instead.
    settings.FailoverOsPassword->setText("pa;ss");
    EXPECT_EQ(settings.toValueText(), "");
    EXPECT_EQ(settings.refusedValueTextField(), "FailoverOsPassword");
    // The log has to name the field for the user to find it, but must not show its content, as it
    // may be a password.
    EXPECT_TRUE(capture->contains("error", "FailoverOsPassword"));
    EXPECT_FALSE(capture->contains("pa;ss"));
    // The short form leaves the password out, so it can still be built.
    EXPECT_NE(settings.toShortValueText(), "");

    settings.FailoverOsPassword->setText("pass");
    // The refused field is worked out from the current values, so correcting the password is
    // enough to clear it.
    EXPECT_EQ(settings.refusedValueTextField(), "");
    // The length 5 is needed for the last entry: without it the string would end at the zero
    // character, and the harmless "nul" would be tested.
    const std::string badValues[] = {"a;b", "line\nbreak", "cr\r", std::string("nul\0x", 5)};
    for (const std::string& bad : badValues) {
        TKovaSettings s;
        s.KovaDescription->setText(bad);
        EXPECT_EQ(s.toValueText(), "");
        EXPECT_EQ(s.toShortValueText(), "");
        EXPECT_EQ(s.refusedValueTextField(), "KovaDescription");
    }
    TKovaSettings edge;
    edge.EdgeTempPath->setText("D:\\a;b");
    EXPECT_EQ(edge.refusedValueTextField(), "EdgeTempPath");
    // Parameters outside the value text may hold anything.
    edge.EdgeTempPath->setText("D:\\ab");
    edge.KovaTitle->setText("a;b");
    // The title contains a separator too, but is not part of the value text and so does not block
    // it.
    EXPECT_NE(edge.toValueText(), "");
}

TEST(ServerSettings_parser, TextWithTooManyFieldsIsRejectedWhole)
{
    vexor::test::ScopedLogCapture capture;
    TKovaSettings settings;
    settings.setDescription("before");
    // A description holding ";" shifted every later field by one: 26 fields.
    settings.fromValueText(
        "Hall;B;92;;50;127.0.0.1;51410;92;92;0;0;1;0;0;7;100;;;;NL;30;0;D:\\EdgeTemp;Administrator;0;99999");
    // The first field of the rejected text is valid by itself. That the old description is still
    // there shows that the fields are counted before any is applied.
    EXPECT_EQ(settings.KovaDescription->getText(), "before");
    EXPECT_EQ(settings.DaysToStoreMatches->getValue(), 92);
    EXPECT_TRUE(capture->contains("error", "fromValueText"));
    // A trailing separator adds no field.
    settings.fromValueText(serverGolden("server_settings_value.txt") + ";");
    EXPECT_EQ(settings.KovaDescription->getText(), "Host1");
}

TEST(ServerSettings_parser_numbers, SaveAndLoadTheStoredParameters)
{
    vexor::test::TempDir dir;
    TKovaSettings settings;
    // Save and Load take their path from this member, so it must be set before either is called.
    settings.fileName = dir.file("kova.ini");
    settings.setDescription("Saved host");
    settings.KovaTitle->setText("not stored");
    settings.DaysToStoreMatches->setValue(31);
    settings.MinimumStorageEnabled->setValue(true);
    // The largest unsigned 64-bit number, which a signed type could not hold. It has to come back
    // digit for digit.
    settings.UniqueId->setText("18446744073709551615");
    settings.ManagementServerPassword->setText("mgmt");
    ASSERT_TRUE(settings.Save());
    const std::string stored = vexor::test::readFile(settings.fileName);
    EXPECT_TRUE(crypto::hasEncryptedPrefix(stored));
    const std::string plain = crypto::decrypt(stored);
    EXPECT_NE(plain.find("[Settings]"), std::string::npos);
    // The file writes true as 1, unlike the value text, where it is -1. The two formats must not
    // be mixed up.
    EXPECT_NE(plain.find("MinimumStorageEnabled=1\r\n"), std::string::npos);
    // Parameters that are not stored leave no key at all, not even an empty one, although the
    // title was given a value above.
    EXPECT_EQ(plain.find("KovaTitle"), std::string::npos);
    EXPECT_EQ(plain.find("KovaVersion"), std::string::npos);
    EXPECT_EQ(plain.find("PlavikInstalledCountries"), std::string::npos);

    TKovaSettings loaded;
    loaded.fileName = settings.fileName;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.KovaDescription->getText(), "Saved host");
    // After loading, the description does not count as modified, whereas the day count of 31,
    // which differs from its default 92, does.
    EXPECT_FALSE(loaded.KovaDescription->isModified());
    EXPECT_EQ(loaded.KovaTitle->getText(), "");
    EXPECT_EQ(loaded.DaysToStoreMatches->getValue(), 31);
    EXPECT_TRUE(loaded.DaysToStoreMatches->isModified());
    EXPECT_TRUE(loaded.MinimumStorageEnabled->getValue());
    EXPECT_EQ(loaded.UniqueId->getText(), "18446744073709551615");
    EXPECT_EQ(loaded.ManagementServerPassword->getText(), "mgmt");

    // Saving again replaces the file (no keys of an older save survive).
    settings.DaysToStoreMatches->setValue(40);
    ASSERT_TRUE(settings.Save());
    // Loads into the same object again, so the 31 from the first load has to give way to the new
    // value.
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.DaysToStoreMatches->getValue(), 40);
}

TEST(ServerSettings, LoadAndSaveReportFailure)
{
    vexor::test::TempDir dir;
    TKovaSettings settings;
    // A fresh object has an empty file name, and loading then fails with a result instead of an
    // exception.
    EXPECT_FALSE(settings.Load());  // no file name
    settings.fileName = dir.file("missing.ini");
    EXPECT_FALSE(settings.Load());
    // Missing folders are not created, so the save must report failure.
    settings.fileName = dir.file("no/such/folder/kova.ini");
    vexor::test::ScopedLogCapture capture;
    EXPECT_FALSE(settings.Save());
}

TEST(ServerSettings_numbers, AssignAndCopyTakeValuesAndIniDocument)
{
    vexor::test::TempDir dir;
    // getIniText enciphers with the site key set, so the test has to provide one before asking for
    // the text.
    vexor::test::ScopedTestKeyFile keys(dir);
    TKovaSettings source;
    source.setDescription("src");
    source.ClipsRetentionSize->setValue(5);
    // A section that matches no parameter, given in plain form. It must survive in the document
    // and be carried over by the copy.
    source.setIniText("[Extra]\r\nkey=value\r\n");
    TKovaSettings copy(source);
    EXPECT_EQ(copy.KovaDescription->getText(), "src");
    EXPECT_EQ(copy.ClipsRetentionSize->getValue(), 5);
    const std::string text = crypto::decrypt(copy.getIniText(), crypto::KeySet::site);
    EXPECT_NE(text.find("[Extra]\r\nkey=value\r\n"), std::string::npos);
    EXPECT_EQ(text, crypto::decrypt(source.getIniText(), crypto::KeySet::site));
    // The server's text comes enciphered the same way.
    TKovaSettings fromServer;
    // encrypt returns an optional, and taking its value here relies on the test keys created
    // above.
    fromServer.setIniText(*crypto::encrypt("[Other]\r\nx=1\r\n", crypto::KeySet::site));
    EXPECT_NE(crypto::decrypt(fromServer.getIniText(), crypto::KeySet::site).find("x=1"), std::string::npos);

    TKovaSettings target;
    target.assign(source);
    // Comparing the value texts checks all the fields they carry at once, and covers assign
    // separately from the copy constructor.
    EXPECT_EQ(target.toValueText(), source.toValueText());
}

TEST(ServerSettings, DefaultManagementPasswordIsAnInstallationSetting)
{
    // The default is shared by all settings objects of the process, so it is remembered here and
    // restored at the end. Otherwise later tests would start with the changed password.
    const std::string before = TKovaSettings::defaultManagementPassword();
    EXPECT_EQ(before, "");  // nothing built in
    EXPECT_EQ(TKovaSettings().ManagementServerPassword->getText(), "");
    TKovaSettings::setDefaultManagementPassword("configured");
    // The default is taken over when an object is constructed, which is why a new one is made for
    // the check.
    EXPECT_EQ(TKovaSettings().ManagementServerPassword->getText(), "configured");
    TKovaSettings::setDefaultManagementPassword(before);
}
