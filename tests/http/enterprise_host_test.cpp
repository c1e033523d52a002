#include "common/http/login/enterprise_host.h"

#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/common/unprivileged_run.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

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

// The folders the installation prepares (scripts/prepare-machine-folders.sh) below a root of the test's
// own: an administrator (here the tests' user, in the folder's group) stores the host, readable by all
// whatever the umask; another user reads that very file and cannot replace it, and is told why.
TEST_F(EnterpriseHost, AdministratorStoresAndEveryUserReadsTheOneMachineFile)
{
    ScopedTestKeyFile keyFile(keys);
    // Below /tmp: the tests' own folders are closed to the other user.
    std::string machine = "/tmp/vexor-machine-XXXXXX";
    ASSERT_NE(::mkdtemp(machine.data()), nullptr);
    ::chmod(machine.c_str(), 0755);
    const group* own = ::getgrgid(::getgid());
    ASSERT_NE(own, nullptr);
    const std::string script = vexor::test::dataDir() + "/../../scripts/prepare-machine-folders.sh";
    ASSERT_EQ(vexor::test::runQuietly("/bin/bash", {script, machine, own->gr_name}), 0);
    const std::string allUsers = machine + "/var/lib";
    const std::string folder = allUsers + "/dazevizadadera/dazideze/vexorclient/settings";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02775u);
    EXPECT_EQ(info.st_gid, ::getgid());
    ASSERT_EQ(::stat((allUsers + "/dazevizadadera").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    loginTo("users.example");
    const mode_t umask = ::umask(077);
    EXPECT_TRUE(storeEnterpriseHost(allUsers));
    ::umask(umask);
    ASSERT_EQ(::stat(enterpriseHostFilePath(allUsers).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    const std::string keyText = readFile(keyFile.path());
    const std::string other = vexor::test::runUnprivileged([&] {
        // The other user's own key file holds the same site set, as every installation of the site does.
        const std::string ownKeys = std::string(std::getenv("HOME")) + "/site.keys";
        writeFile(ownKeys, keyText);
        ::chmod(ownKeys.c_str(), 0600);
        crypto::setKeyFilePath(ownKeys);
        std::string seen = "read:" + loadEnterpriseHost(allUsers);
        vexor::test::ScopedLogCapture capture;
        loginTo("elsewhere.example");
        seen += storeEnterpriseHost(allUsers) ? " stored" : " not stored";
        seen += capture->contains("error", "written by administrators only") ? " (told why)" : " (silent)";
        return seen + " read:" + loadEnterpriseHost(allUsers);
    });
    EXPECT_EQ(other, "read:users.example not stored (told why) read:users.example");
    std::filesystem::remove_all(machine);
}

// Without a root of its own the file is the machine's, the same path for every user, whether that user
// may write there or not.
TEST_F(EnterpriseHost, EveryUserUsesTheMachineFolder)
{
    const std::string expected = "/var/lib/dazevizadadera/dazideze/vexorclient/settings/enterprisehost.json";
    const std::string other = vexor::test::runUnprivileged([] { return enterpriseHostFilePath(); });
    EXPECT_EQ(other, expected);
}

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
