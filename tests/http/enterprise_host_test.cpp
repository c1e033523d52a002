#include "common/http/login/enterprise_host.h"

#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

using vexor::test::readFile;
using vexor::test::RecordingLogSink;
using vexor::test::ScopedTestKeyFile;
using vexor::test::TempDir;
using vexor::test::writeFile;

class EnterpriseHost : public ::testing::Test {
protected:
    EnterpriseHost() { vms_common::logger::Logger::instance().addSink(log); }
    ~EnterpriseHost() override
    {
        vms_common::logger::Logger::instance().removeSink(log);
        CurrentLogin::instance().reset();
    }

    void loginTo(const std::string& host)
    {
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) { record.host = host; });
    }
    std::string path() const
    {
        return root.path() + "/dazevizadadera/dazideze/vexorclient/settings/enterprisehost.json";
    }

    TempDir keys;
    TempDir root;
    std::shared_ptr<RecordingLogSink> log = std::make_shared<RecordingLogSink>();
};

TEST_F(EnterpriseHost, PathLiesBelowTheRootAndItsFoldersAreMade)
{
    EXPECT_EQ(enterpriseHostFilePath(root.path()), path());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path()).parent_path()));
}

TEST_F(EnterpriseHost, StoresEncryptedWithTheSiteSetAndLoadsBack)
{
    ScopedTestKeyFile keyFile(keys);
    const std::string host = "gr\xc3\xbc\xc3\x9f"
                             "e.example";  // "grüße.example"
    loginTo(host);
    ASSERT_TRUE(storeEnterpriseHost(root.path()));
    EXPECT_TRUE(log->contains("cmd: store host for enterprise users, path: \"" + path() + "\""));

    const std::string stored = readFile(path());
    EXPECT_TRUE(crypto::hasEncryptedPrefix(stored));
    EXPECT_EQ(crypto::decrypt(stored, crypto::KeySet::site), "{\n  \"host\": \"" + host + "\"\n}");
    EXPECT_EQ(crypto::tryDecrypt(stored, crypto::KeySet::local), std::nullopt);  // not the per-user set
    struct stat info {};
    ASSERT_EQ(stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    loginTo("");
    EXPECT_EQ(loadEnterpriseHost(root.path()), host);
    ASSERT_TRUE(storeEnterpriseHost(root.path()));
    EXPECT_EQ(loadEnterpriseHost(root.path()), "");
    EXPECT_EQ(crypto::decrypt(readFile(path()), crypto::KeySet::site), "{\n  \"host\": \"\"\n}");
}

TEST_F(EnterpriseHost, WithoutSiteKeysNothingIsWritten)
{
    ScopedTestKeyFile keyFile(keys, true, false);
    loginTo("users.example");
    EXPECT_FALSE(storeEnterpriseHost(root.path()));
    EXPECT_TRUE(log->contains("no site key"));
    EXPECT_FALSE(std::filesystem::exists(path()));
}

struct HostFileCase {
    const char* name;
    std::string content;  // written as is; "<missing>" for no file
    bool encrypt;
    std::string host;
};

void PrintTo(const HostFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class EnterpriseHost_parser : public EnterpriseHost, public ::testing::WithParamInterface<HostFileCase> {};

TEST_P(EnterpriseHost_parser, LoadsWhatTheFileHolds)
{
    ScopedTestKeyFile keyFile(keys);
    const HostFileCase& c = GetParam();
    enterpriseHostFilePath(root.path());
    if (c.content != "<missing>") {
        writeFile(path(), c.encrypt ? crypto::encrypt(c.content, crypto::KeySet::site).value() : c.content);
    }
    EXPECT_EQ(loadEnterpriseHost(root.path()), c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EnterpriseHost_parser,
    ::testing::Values(HostFileCase{"Missing", "<missing>", false, ""}, HostFileCase{"ZeroBytes", "", false, ""},
                      HostFileCase{"Encrypted", "{\"host\": \"a.example\"}", true, "a.example"},
                      HostFileCase{"PlainJson", "{\n  \"host\": \"plain.example\"\n}", false, "plain.example"},
                      HostFileCase{"NotJson", "host=a.example", true, ""},
                      HostFileCase{"HostNumber", "{\"host\":5}", true, ""},
                      HostFileCase{"HostNull", "{\"host\":null}", true, ""},
                      HostFileCase{"NoHost", "{\"name\":\"x\"}", true, ""}, HostFileCase{"Null", "null", true, ""},
                      HostFileCase{"Array", "[1]", true, ""}, HostFileCase{"Number", "5", false, ""},
                      HostFileCase{"Comment", "{\"host\":\"a\" /* c */}", true, ""},
                      HostFileCase{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'), false, ""},
                      HostFileCase{"TamperedCipher", "RYXENC_\x02garbage-that-does-not-decrypt", false, ""}),
    [](const ::testing::TestParamInfo<HostFileCase>& info) { return info.param.name; });

TEST_F(EnterpriseHost, AFolderInPlaceOfTheFileLoadsEmpty)
{
    std::filesystem::create_directories(path());
    EXPECT_EQ(loadEnterpriseHost(root.path()), "");
    removeEnterpriseHostFile(root.path());  // a folder is not removed as the file: logged, not thrown
    EXPECT_TRUE(std::filesystem::exists(path()));
}

TEST_F(EnterpriseHost, RemovesOnlyAnExistingFile)
{
    removeEnterpriseHostFile(root.path());
    EXPECT_FALSE(log->contains("remove host for enterprise users"));

    writeFile(enterpriseHostFilePath(root.path()), "x");
    removeEnterpriseHostFile(root.path());
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(log->contains("cmd: remove host for enterprise users, path: \"" + path() + "\""));
}

}  // namespace
