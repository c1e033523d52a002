// The client's own settings file: its keys, its encrypted form and what save keeps.
#include "client/app/client_settings.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string settingsPlain(const std::string& path)
{
    return crypto::decrypt(vexor::test::readFile(path));
}

// The file as an ini, whatever its stored form.
kova::TIniFile settingsIni(const std::string& path)
{
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    ini.setText(vexor::test::readFile(path));
    return ini;
}

class ClientSettingsFile_numbers : public ::testing::Test {
protected:
    vexor::test::TempDir dir_;
    std::string file_ = dir_.file("kovaclientsettings.ini");
};

TEST_F(ClientSettingsFile_numbers, MissingFileReadsEmpty)
{
    ClientSettings settings(file_);
    EXPECT_EQ(settings.clientId(), 0u);
    EXPECT_EQ(settings.name(), "");
    EXPECT_EQ(settings.defaultPort(), 0);
    EXPECT_FALSE(settings.isModified());
}

TEST_F(ClientSettingsFile_numbers, IdentifierAndNameFallBack)
{
    vexor::test::writeFile(file_, "[Settings]\r\nUniqueId=905\r\nDefaultPort=8443\r\nDefaultHost=us.local\r\n");
    ClientSettings settings(file_);
    EXPECT_EQ(settings.clientId(), 905u);
    EXPECT_EQ(settings.name(), "905");
    EXPECT_EQ(settings.defaultPort(), 8443);
    EXPECT_EQ(settings.defaultHost(), "us.local");
}

TEST_F(ClientSettingsFile_numbers, FullSixtyFourBitIdentifier)
{
    vexor::test::writeFile(file_, "[Settings]\r\nUniqueId=18446744073709551615\r\nName=Desk 3\r\n");
    ClientSettings settings(file_);
    EXPECT_EQ(settings.clientId(), 18446744073709551615u);
    EXPECT_EQ(settings.name(), "Desk 3");
}

// An identifier that is no decimal number must not become some other number (digit arithmetic on
// letters, or a wrapped overflow): it reads as none, so a new one is made, and that is logged.
TEST_F(ClientSettingsFile_numbers, DamagedIdentifierReadsAsNone)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    for (const char* text : {"12a", "-5", "18446744073709551616", " 7", "0x10"}) {
        vexor::test::writeFile(file_, std::string("[Settings]\r\nUniqueId=") + text + "\r\n");
        ClientSettings settings(file_);
        EXPECT_EQ(settings.clientId(), 0u) << text;
        EXPECT_TRUE(sink->contains("warning", std::string("UniqueId '") + text + "'")) << text;
    }
    vms_common::logger::Logger::instance().removeSink(sink);
}

TEST_F(ClientSettingsFile_numbers, SettersChangeMemoryOnly)
{
    vexor::test::writeFile(file_, "[Settings]\r\nDefaultHost=old\r\n");
    ClientSettings settings(file_);
    settings.setDefaultHost("new");
    EXPECT_TRUE(settings.isModified());
    EXPECT_EQ(vexor::test::readFile(file_), "[Settings]\r\nDefaultHost=old\r\n");
}

TEST_F(ClientSettingsFile_numbers, SaveWritesExactlyTheSevenKeysEncrypted)
{
    vexor::test::writeFile(file_, "[Settings]\r\nUniqueId=1\r\nExtra=x\r\n\r\n[Other]\r\nKeep=no\r\n");
    ClientSettings settings(file_);
    settings.setClientId(281479271743489u);  // 1 << 48 | 1 << 32 | 1
    settings.setUserServerAddress("10.1.2.3");
    settings.setName("Front desk");
    settings.setDefaultUsername("operator");
    settings.setDefaultPassword("pa ss=word");
    settings.setDefaultHost("us.local");
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(settings.isModified());

    const std::string stored = vexor::test::readFile(file_);
    ASSERT_TRUE(crypto::hasEncryptedPrefix(stored));
    EXPECT_EQ(stored.find("pa ss=word"), std::string::npos);
    const kova::TIniFile ini = settingsIni(file_);
    EXPECT_EQ(ini.getSections(), std::vector<std::string>{"Settings"});
    EXPECT_EQ(ini.getKeys("Settings"),
              (std::vector<std::string>{"DefaultHost", "DefaultPassword", "DefaultPort", "DefaultUsername", "Name",
                                        "UniqueId", "UserServerAddress"}));
    EXPECT_EQ(ini.readString("Settings", "UniqueId", ""), "281479271743489");
    EXPECT_EQ(ini.readString("Settings", "DefaultPort", ""), "0");
    EXPECT_EQ(ini.readString("Settings", "DefaultPassword", ""), "pa ss=word");

    ClientSettings again(file_);
    EXPECT_EQ(again.clientId(), 281479271743489u);
    EXPECT_EQ(again.defaultPassword(), "pa ss=word");
    EXPECT_EQ(again.name(), "Front desk");
}

// Each login saves: a file that holds, encrypted, exactly what would be written is left as it is (its bytes,
// salt included, stay); any other file or value is written.
TEST_F(ClientSettingsFile_numbers, SaveWritesOnlyWhatTheFileDoesNotHoldAlready)
{
    {
        ClientSettings first(file_);
        first.setClientId(42);
        first.setName("Desk");
        first.setUserServerAddress("10.1.2.3");
        first.setDefaultPassword("secret");
        ASSERT_TRUE(first.save());
    }
    const std::string written = vexor::test::readFile(file_);
    ClientSettings settings(file_);
    settings.setUserServerAddress("10.1.2.3");
    settings.setDefaultPassword("secret");
    EXPECT_FALSE(settings.isModified());
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(vexor::test::readFile(file_), written);
    settings.setUserServerAddress("10.1.2.4");
    EXPECT_TRUE(settings.isModified());
    ASSERT_TRUE(settings.save());
    EXPECT_NE(vexor::test::readFile(file_), written);
    EXPECT_EQ(settingsIni(file_).readString("Settings", "UserServerAddress", ""), "10.1.2.4");
    // Back to the first value: written again, not taken for the file read at the start.
    settings.setUserServerAddress("10.1.2.3");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(settingsIni(file_).readString("Settings", "UserServerAddress", ""), "10.1.2.3");

    // Files that differ from what save writes: another key, another section, a missing key, a plain file.
    struct Case {
        const char* text;
        bool encrypted;
    };
    const std::string seven = "[Settings]\r\nDefaultHost=\r\nDefaultPassword=\r\nDefaultPort=0\r\nDefaultUsername=\r\n"
                              "Name=7\r\nUniqueId=7\r\nUserServerAddress=\r\n";
    for (const Case& c : std::vector<Case>{{"Extra=x\r\n", true}, {"\r\n[Other]\r\nKeep=no\r\n", true}, {"", false}}) {
        const std::string text = seven + c.text;
        vexor::test::writeFile(file_, c.encrypted ? *crypto::encrypt(text) : text);
        ClientSettings other(file_);
        EXPECT_FALSE(other.isModified());
        ASSERT_TRUE(other.save());
        const kova::TIniFile ini = settingsIni(file_);
        EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(file_))) << c.text;
        EXPECT_EQ(ini.getSections(), std::vector<std::string>{"Settings"}) << c.text;
        EXPECT_EQ(ini.getKeys("Settings").size(), 7U) << c.text;
    }
    vexor::test::writeFile(file_, *crypto::encrypt("[Settings]\r\nUniqueId=7\r\n"));
    ClientSettings missing(file_);
    ASSERT_TRUE(missing.save());
    EXPECT_EQ(settingsIni(file_).getKeys("Settings").size(), 7U);
}

TEST_F(ClientSettingsFile_numbers, FailedSaveKeepsTheChangeAndTheFile)
{
    ClientSettings settings(dir_.file("no/such/folder/kovaclientsettings.ini"));
    settings.setDefaultHost("h");
    EXPECT_FALSE(settings.save());
    EXPECT_TRUE(settings.isModified());
    EXPECT_EQ(settings.defaultHost(), "h");
}

// A file encrypted with keys this installation no longer has (a lost key file) is put aside, not
// overwritten, so it can be recovered with the right keys.
TEST_F(ClientSettingsFile_numbers, UndecryptableFileIsKeptAside)
{
    std::string stored = *crypto::encrypt("[Settings]\r\nUniqueId=77\r\n");
    stored[stored.size() - 1] ^= 0x55;  // as if made with other keys
    vexor::test::writeFile(file_, stored);
    ClientSettings settings(file_);
    EXPECT_EQ(settings.clientId(), 0u);
    settings.setClientId(5);
    ASSERT_TRUE(settings.save());
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("kovaclientsettings.ini.", 0) == 0 && name.size() > 13 &&
            name.compare(name.size() - 14, 14, ".undecryptable") == 0) {
            keptAside = vexor::test::readFile(entry.path().string()) == stored;
        }
    }
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(ClientSettings(file_).clientId(), 5u);
}

// A damaged file is copied beside itself, byte for byte, before the next save replaces it, and the log says
// where the copy is; a sound file gets no copy.
struct DamagedSettingsCase {
    const char* name;
    std::string stored;
    bool damaged;
};

void PrintTo(const DamagedSettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClientSettingsDamage_parser : public ::testing::TestWithParam<DamagedSettingsCase> {
protected:
    vexor::test::TempDir dir_;
    std::string file_ = dir_.file("kovaclientsettings.ini");
};

TEST_P(ClientSettingsDamage_parser, ADamagedFileIsCopiedBesideItBeforeItIsReplaced)
{
    vexor::test::writeFile(file_, GetParam().stored);
    vexor::test::ScopedLogCapture log;
    ClientSettings settings(file_);
    settings.setClientId(41);
    ASSERT_TRUE(settings.save());
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        if (entry.path().filename() != "kovaclientsettings.ini") {
            copies.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(ClientSettings(file_).clientId(), 41u);
    if (!GetParam().damaged) {
        EXPECT_TRUE(copies.empty()) << copies.front();
        EXPECT_FALSE(log->contains("is damaged"));
        return;
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(std::regex_match(std::filesystem::path(copies[0]).filename().string(),
                                 std::regex(R"(kovaclientsettings\.ini\.[0-9]{8}-[0-9]{6}\.damaged)")))
        << copies[0];
    EXPECT_EQ(vexor::test::readFile(copies[0]), GetParam().stored);
    EXPECT_TRUE(log->contains("warning", file_ + " is damaged")) << "the log names the file";
    EXPECT_TRUE(log->contains("warning", "a copy is kept as " + copies[0] + " before it is replaced"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ClientSettingsDamage_parser,
    ::testing::Values(DamagedSettingsCase{"Sound", "[Settings]\r\nUniqueId=7\r\nName=Desk\r\n", false},
                      DamagedSettingsCase{"Binary",
                                          std::string("\x7f"
                                                      "ELF\x02\x01\x01\0\0\0garbage",
                                                      16),
                                          true},
                      DamagedSettingsCase{"TextGoesOnAfterANul",
                                          std::string("[Settings]\r\nUniqueId=7\0\r\nName=x\r\n", 30), true},
                      DamagedSettingsCase{"NoSectionLine", "UniqueId=7\r\nName=Desk\r\n", true},
                      DamagedSettingsCase{"BrokenUtf16", std::string("\xff\xfe[\0S\0\x00\xd8", 8), true},
                      DamagedSettingsCase{"IdentifierIsNoNumber", "[Settings]\r\nUniqueId=12ab\r\n", true}),
    [](const ::testing::TestParamInfo<DamagedSettingsCase>& info) { return std::string(info.param.name); });

// A named pipe in the settings file's place (which would hold the start in open() before any window or log
// line) and a sparse 2 GiB file (which would be read whole) are refused at once with a line in the log; the
// settings are the defaults and the pipe stays where it was. After the generous time-out the pipe is opened
// at both ends until the load gives up, so that a fault fails the case instead of hanging it.
TEST_F(ClientSettingsFile_numbers, APipeOrAHugeFileIsRefusedAtOnceWithTheDefaults)
{
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    const std::string huge = dir_.file("huge.ini");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{2} * 1024 * 1024 * 1024), 0);
        ::close(fd);
    }
    for (const std::string& path : {file_, huge}) {
        SCOPED_TRACE(path);
        vexor::test::ScopedLogCapture log;
        auto loading = std::async(std::launch::async, [&] {
            ClientSettings settings(path);
            return std::make_pair(settings.clientId(), settings.defaultPort());
        });
        if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the settings wait on their file";
            do {
                const int ends = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                if (ends >= 0) {
                    ::close(ends);
                }
            } while (loading.wait_for(std::chrono::seconds(1)) != std::future_status::ready);
        }
        EXPECT_EQ(loading.get(), std::make_pair(uint64_t{0}, 0));
        EXPECT_TRUE(log->contains("error", path + " is refused"));
    }
    struct stat left {};
    ASSERT_EQ(::lstat(file_.c_str(), &left), 0);
    EXPECT_TRUE(S_ISFIFO(left.st_mode));
}

TEST_F(ClientSettingsFile_numbers, PlainFileOfAnOlderVersionIsReadAndWrittenEncrypted)
{
    vexor::test::writeFile(file_, "[Settings]\r\nDefaultUsername=u\r\nDefaultPassword=p\r\n");
    ClientSettings settings(file_);
    EXPECT_EQ(settings.defaultUsername(), "u");
    EXPECT_EQ(settings.defaultPassword(), "p");
    settings.setName("n");
    ASSERT_TRUE(settings.save());
    EXPECT_NE(settingsPlain(file_).find("DefaultPassword=p\r\n"), std::string::npos);
}

}  // namespace
