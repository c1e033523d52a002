// The built client program, started as a user would start it, with a home and XDG folders of its own:
// the informational switches, one instance per user, the end of the session, crash reports, the player
// name, and the settings migration on folders as an older client leaves them, also when the program dies
// at any write.
#include "common/base/ini/ini_file.h"
#include "common/model/version/version_number.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/player_bundle.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Sanitizers install their own fatal-signal handlers; the crash report test runs only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXOR_PROGRAM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXOR_PROGRAM_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;
using vms_common::kova_core::VersionNumber;

// Logged once the program watches SIGTERM and SIGINT, right before its event loop runs.
constexpr char kReadyLine[] = "SIGTERM and SIGINT now go through the exit request";
constexpr char kSessionEndLine[] = "Exiting with error: -2, Query end session";

std::string programBinary()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/VexorClient";
}

const std::string kProgramUsage =
    "Usage: %s [options]\n\nDescription:\n\nOptions:\n     vexormode=player     start in player mode\n\n"
    "     -commandPort         [Description missing]\n\n     -listenPort          [Description missing]\n\n"
    "     -httpPort            [Description missing]\n\n     -m                   Allow multiple instances\n\n"
    "     -nocrashdump         disable crash dumps (Windows only)\n\n"
    "     -host                Client start with this host filled in\n";

// "VexorClient.ini" of a 2.5 client, with the remembered login in its own sections.
const std::string kProgramOldOptions = "[AutoLogoutInterval]\r\nDescription=Interval in minutes to check if user is "
                                       "inactive\r\nValue=17\r\n\r\n[DefaultUsername]\r\nValue=operator\r\n\r\n"
                                       "[DefaultPassword]\r\nValue=Secret-Pass 1\r\n\r\n";

std::string programLayouts(size_t size)
{
    std::string text = "[Layout1]\r\nName=Hall\r\nPanels=";
    text.append(size - text.size() - 2, 'p');
    return text + "\r\n";
}

kova::TIniFile programIni(const std::string& stored)
{
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    ini.setText(stored);
    return ini;
}

class ClientProgram : public ::testing::Test {
protected:
    ClientProgram()
    {
        for (const char* sub : {"/config", "/data", "/cache", "/run", "/tmp"}) {
            fs::create_directories(home_.path() + sub);
            chmod((home_.path() + sub).c_str(), 0700);
        }
        // The log folders exist before the program starts, so their files can be watched from the start.
        fs::create_directories(clientLog());
        fs::create_directories(playerLog());
    }
    ~ClientProgram() override { crypto::setKeyFilePath(""); }

    std::vector<std::string> environment() const
    {
        const std::string h = home_.path();
        return {"HOME=" + h,
                "XDG_CONFIG_HOME=" + h + "/config",
                "XDG_DATA_HOME=" + h + "/data",
                "XDG_CACHE_HOME=" + h + "/cache",
                "XDG_RUNTIME_DIR=" + h + "/run",
                "TMPDIR=" + h + "/tmp",
                "QT_QPA_PLATFORM=offscreen",
                "PATH=/usr/bin:/bin",
                "LANG=C.UTF-8"};
    }

    // The environment, and the sanitizers' settings of a sanitizer build (suppressions).
    std::vector<std::string> programEnvironment() const
    {
        std::vector<std::string> env = environment();
        for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                env.push_back(std::string(name) + "=" + value);
            }
        }
        return env;
    }

    std::string dataFolder(const std::string& root = {}) const
    {
        return (root.empty() ? home_.path() + "/config" : root) + "/vexor/vexorclient/";
    }
    std::string clientLog(const std::string& root = {}) const { return dataFolder(root) + "log"; }
    std::string settingsFolder(const std::string& root = {}) const { return dataFolder(root) + "settings/"; }
    std::string playerLog() const { return home_.path() + "/config/vexor/vexorplayer/log"; }
    std::string defaultKeyFile() const { return home_.path() + "/config/vexor/vexor.keys"; }

    std::unique_ptr<ChildProgram> start(std::vector<std::string> arguments, const std::string& program = {})
    {
        arguments.insert(arguments.begin(), program.empty() ? programBinary() : program);
        auto child = std::make_unique<ChildProgram>(arguments.front(), arguments, programEnvironment(), home_.path());
        EXPECT_TRUE(child->started());
        return child;
    }

    // Starts the program and waits until it has set up and watches the end of the session.
    std::unique_ptr<ChildProgram> startReady(const std::vector<std::string>& arguments, const std::string& logFolder)
    {
        const size_t before = vexor::test::countTextInFolder(logFolder, "DEBUG", kReadyLine);
        auto child = start(arguments);
        EXPECT_TRUE(vexor::test::waitForTextInFolder(logFolder, "DEBUG", kReadyLine, seconds(30), before + 1))
            << child->output();
        return child;
    }

    // Ends a running program the way the session manager does; its exit code (-1 when it did not end).
    static int endSession(ChildProgram& child)
    {
        child.sendSignal(SIGTERM);
        const ChildEnd end = child.wait(seconds(30));
        return end.ended && end.signal == 0 ? end.exitCode : -1;
    }

    // The test's own key file is the program's (both look in the same place), made now.
    void useKeyFile(const std::string& path)
    {
        crypto::setKeyFilePath(path);
        ASSERT_TRUE(crypto::ensureLocalKeys());
    }

    // A client folder as a 2.5 client left it; layouts.ini of the given size.
    void writeOldFolder(const std::string& settings, size_t layoutsSize = 400)
    {
        fs::create_directories(settings);
        vexor::test::writeFile(settings + "VexorClient.ini", kProgramOldOptions);
        vexor::test::writeFile(settings + "layouts.ini", programLayouts(layoutsSize));
        vexor::test::writeFile(settings + "version.ini", *crypto::encrypt("[Version]\r\nvalue=2.5.0\r\n"));
    }

    VersionNumber recordedVersion(const std::string& settings) const
    {
        return VersionNumber::fromText(
            programIni(vexor::test::readFile(settings + "version.ini")).readString("Version", "value", ""));
    }

    void expectMigrated(const std::string& settings, size_t layoutsSize = 400) const
    {
        const kova::TIniFile moved = programIni(vexor::test::readFile(settings + "kovaclientsettings.ini"));
        EXPECT_EQ(moved.readString("Settings", "DefaultUsername", "?"), "operator");
        EXPECT_EQ(moved.readString("Settings", "DefaultPassword", "?"), "Secret-Pass 1");
        EXPECT_NE(moved.readString("Settings", "UniqueId", "0"), "0");
        const std::string options = vexor::test::readFile(settings + "VexorClient.ini");
        EXPECT_EQ(options.find("[DefaultUsername]"), std::string::npos);
        EXPECT_EQ(options.find("[DefaultPassword]"), std::string::npos);
        EXPECT_FALSE(crypto::hasEncryptedPrefix(options));
        const kova::TIniFile optionsIni = programIni(options);
        EXPECT_EQ(optionsIni.readString("AutoLogoutInterval", "Value", ""), "17");
        EXPECT_EQ(crypto::decrypt(vexor::test::readFile(settings + "layouts.ini")), programLayouts(layoutsSize));
        EXPECT_GE(recordedVersion(settings), VersionNumber(2, 6, 1));
    }

    size_t backupCount(const std::string& root = {}) const
    {
        size_t n = 0;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(dataFolder(root) + "backup", error)) {
            n += e.is_directory() && std::regex_match(e.path().filename().string(), std::regex("[0-9]{8}-[0-9]{6}-.*"));
        }
        return n;
    }

    vexor::test::TempDir home_;
};

TEST_F(ClientProgram, HelpIsPrintedBeforeAnythingElse)
{
    const std::string verdict = home_.file("verdict.txt");
    auto child = start({"--help", "x", "--log-hijack-warning=" + verdict});
    const ChildEnd end = child->wait(seconds(30));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    std::string usage = kProgramUsage;
    usage.replace(usage.find("%s"), 2, programBinary());
    EXPECT_EQ(child->output(), usage);
    // Neither the COM check nor anything after it ran.
    EXPECT_FALSE(fs::exists(verdict));
    EXPECT_FALSE(fs::exists(defaultKeyFile()));
}

TEST_F(ClientProgram, BuildJobIsOneLine)
{
    auto child = start({"-hx", "--show-build-job"});  // "-hx" is no help request
    const ChildEnd end = child->wait(seconds(30));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(std::regex_match(child->output(), std::regex("[^ \n]+-[0-9]+\n"))) << child->output();
}

TEST_F(ClientProgram, HijackVerdictGoesToTheFileAndTheProgramEnds)
{
    const std::string verdict = home_.file("hj.txt");
    auto child = start({"--log-hijack-warning=" + verdict});
    const ChildEnd end = child->wait(seconds(30));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(vexor::test::readFile(verdict), "No COM HiJack attempt detected");
    EXPECT_EQ(child->output(), "");
    EXPECT_FALSE(fs::exists(defaultKeyFile()));  // nothing after the check ran
}

// The client's own settings files as named pipes (which would hold the start in open(), before any window
// or log line): the program starts, says in its log that it refused them, and ends in order.
TEST_F(ClientProgram, SettingsFilesThatArePipesHoldNothingAtTheStart)
{
    fs::create_directories(settingsFolder());
    for (const char* name : {"kovaclientsettings.ini", "VexorClient.ini"}) {
        ASSERT_EQ(::mkfifo((settingsFolder() + name).c_str(), 0600), 0) << name;
    }
    auto client = startReady({}, clientLog());
    const std::string written = vexor::test::readFilesInFolder(clientLog(), "vexorclient");
    EXPECT_NE(written.find(settingsFolder() + "kovaclientsettings.ini is refused"), std::string::npos) << written;
    EXPECT_EQ(endSession(*client), 0) << client->output();
}

TEST_F(ClientProgram, SecondInstanceEndsAtOnce)
{
    auto first = startReady({}, clientLog());
    auto second = start({});
    const ChildEnd end = second->wait(seconds(5));
    ASSERT_TRUE(end.ended) << "the second instance is still running";
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_FALSE(first->wait(milliseconds(0)).ended);
    EXPECT_EQ(endSession(*first), 0);
}

// "-m" lets a further instance run; the client and the player never keep each other out.
TEST_F(ClientProgram, MultipleInstancesAndPlayerBesideClient)
{
    auto first = startReady({}, clientLog());
    const std::string site = home_.file("site");
    fs::create_directories(clientLog(site));
    auto second = startReady({"-m", "-configdir", site}, clientLog(site));
    auto player = startReady({"vexormode=player"}, playerLog());
    EXPECT_FALSE(first->wait(milliseconds(0)).ended);
    EXPECT_FALSE(second->wait(milliseconds(0)).ended);
    for (ChildProgram* child : {first.get(), second.get(), player.get()}) {
        child->sendSignal(SIGINT);
    }
    for (ChildProgram* child : {first.get(), second.get(), player.get()}) {
        const ChildEnd end = child->wait(seconds(30));
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.exitCode, 0);
    }
}

class ClientProgramSessionEnd : public ClientProgram, public ::testing::WithParamInterface<int> {};

TEST_P(ClientProgramSessionEnd, SignalEndsTheProgramInOrder)
{
    auto child = startReady({}, clientLog());
    child->sendSignal(GetParam());
    const ChildEnd end = child->wait(seconds(30));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0);
    const std::string log = vexor::test::readFilesInFolder(clientLog(), "vexorclient");
    EXPECT_NE(log.find(kSessionEndLine), std::string::npos) << log;
    // The log writer ended last and closed its files.
    EXPECT_NE(log.rfind("======"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, ClientProgramSessionEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST_F(ClientProgram, CrashLeavesAReportUnlessSwitchedOff)
{
#ifdef VEXOR_PROGRAM_SANITIZED
    GTEST_SKIP() << "the sanitizer handles fatal signals itself";
#endif
    for (const bool reports : {true, false}) {
        const std::string root = home_.file(reports ? "with" : "without");
        fs::create_directories(clientLog(root));
        auto child = startReady(reports ? std::vector<std::string>{"-configdir", root}
                                        : std::vector<std::string>{"-configdir", root, "-nocrashdump"},
                                clientLog(root));
        child->sendSignal(SIGSEGV);
        const ChildEnd end = child->wait(seconds(30));
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.signal, SIGSEGV);
        size_t crashReports = 0;
        for (const auto& e : fs::directory_iterator(clientLog(root) + "/")) {
            crashReports += e.path().filename().string().rfind("CrashReportClient_", 0) == 0;
        }
        EXPECT_EQ(crashReports, reports ? 1u : 0u);
    }
}

TEST_F(ClientProgram, StartedAsVexorPlayerItIsThePlayer)
{
    const std::string link = home_.file("VexorPlayer");
    fs::create_symlink(programBinary(), link);
    auto child = start({}, link);
    ASSERT_TRUE(vexor::test::waitForTextInFolder(playerLog(), "DEBUG", kReadyLine, seconds(30), 1)) << child->output();
    const std::string log = vexor::test::readFilesInFolder(playerLog(), "vexorplayer");
    EXPECT_TRUE(std::regex_search(log, std::regex("\\(INFO\\) Vexor Player [0-9]+\\.[0-9]+\\.[0-9]+ [0-9a-f]{40}")))
        << log;
    EXPECT_EQ(endSession(*child), 0);
}

TEST_F(ClientProgram, MigratesTheDefaultFolderOfAnOlderVersion)
{
    useKeyFile(defaultKeyFile());
    writeOldFolder(settingsFolder());
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    expectMigrated(settingsFolder());
    EXPECT_EQ(backupCount(), 1u);
    // The password is in no log.
    const std::string logs = vexor::test::readFilesInFolder(clientLog(), "");
    EXPECT_EQ(logs.find("Secret-Pass"), std::string::npos);
    EXPECT_NE(logs.find("End of migration to version, 2.6.0 Ok"), std::string::npos);

    // The next start finds nothing to do.
    auto again = startReady({}, clientLog());
    EXPECT_EQ(endSession(*again), 0);
    EXPECT_EQ(backupCount(), 1u);
}

// A first start under a fresh HOME: no earlier settings, so no backup (an empty one named after 2.4.28
// would say a migration happened), the current version recorded, and a log line that it started fresh.
TEST_F(ClientProgram, FirstStartMakesNoBackupAndSaysItStartedFresh)
{
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    EXPECT_EQ(backupCount(), 0u);
    std::error_code error;
    for (const auto& e : fs::directory_iterator(dataFolder() + "backup", error)) {
        ADD_FAILURE() << "left in the backup folder: " << e.path();
    }
    const std::string logs = vexor::test::readFilesInFolder(clientLog(), "");
    EXPECT_NE(logs.find("No earlier settings in " + settingsFolder() + ": started fresh at version 2.7.9"),
              std::string::npos)
        << logs.substr(0, 4000);
    // The version file is encrypted with the keys the program made at its first start.
    useKeyFile(defaultKeyFile());
    EXPECT_EQ(recordedVersion(settingsFolder()), VersionNumber(2, 7, 9));
}

// Every picture the windows' style sheets name is in the program: Qt says so in the log for each one missing
// (a page button of the live controls once had none and showed as a blank strip).
TEST_F(ClientProgram, EveryPictureTheWindowsNameIsInTheProgram)
{
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    const std::string logs = vexor::test::readFilesInFolder(clientLog(), "");
    const size_t missing = logs.find("Could not create pixmap from");
    EXPECT_EQ(missing, std::string::npos) << logs.substr(missing == std::string::npos ? 0 : missing, 300);
}

// Settings of a client from before versions were recorded (no "version.ini"): backed up under 2.4.28.
TEST_F(ClientProgram, OlderSettingsWithoutARecordedVersionAreBackedUpAs2428)
{
    useKeyFile(defaultKeyFile());
    writeOldFolder(settingsFolder());
    fs::remove(settingsFolder() + "version.ini");
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    expectMigrated(settingsFolder());
    ASSERT_EQ(backupCount(), 1u);
    std::error_code error;
    for (const auto& e : fs::directory_iterator(dataFolder() + "backup", error)) {
        EXPECT_TRUE(std::regex_match(e.path().filename().string(), std::regex("[0-9]{8}-[0-9]{6}-2\\.4\\.28")))
            << e.path();
        EXPECT_TRUE(fs::exists(e.path() / "layouts.ini"));
    }
}

// The folder given with "-configdir" is the one the program reads, so it is the one migrated.
TEST_F(ClientProgram, MigratesTheFolderGivenOnTheCommandLine)
{
    useKeyFile(defaultKeyFile());
    const std::string site = home_.file("site");
    writeOldFolder(settingsFolder(site));
    fs::create_directories(clientLog(site));
    auto child = startReady({"-configdir", site}, clientLog(site));
    EXPECT_EQ(endSession(*child), 0);
    expectMigrated(settingsFolder(site));
    EXPECT_EQ(backupCount(site), 1u);
    EXPECT_FALSE(fs::exists(settingsFolder() + "kovaclientsettings.ini"));
}

// The key-file entry of the options file names the installation's keys; they are used from the start.
TEST_F(ClientProgram, KeyFileEntryIsUsedBeforeTheMigration)
{
    const std::string keys = home_.file("site-keys/vexor.keys");
    fs::create_directories(home_.file("site-keys"));
    useKeyFile(keys);
    writeOldFolder(settingsFolder());
    vexor::test::writeFile(settingsFolder() + "VexorClient.ini",
                           kProgramOldOptions + "[KeyFile]\r\nValue= " + keys + "\r\n");
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    expectMigrated(settingsFolder());
    EXPECT_FALSE(fs::exists(defaultKeyFile()));
}

TEST_F(ClientProgram, RelativeKeyFileEntryLiesBesideTheSettings)
{
    fs::create_directories(settingsFolder() + "keys");
    useKeyFile(settingsFolder() + "keys/site.keys");
    writeOldFolder(settingsFolder());
    vexor::test::writeFile(settingsFolder() + "VexorClient.ini",
                           kProgramOldOptions + "[KeyFile]\r\nValue=keys/site.keys\r\n");
    auto child = startReady({}, clientLog());
    EXPECT_EQ(endSession(*child), 0);
    expectMigrated(settingsFolder());
    EXPECT_FALSE(fs::exists(defaultKeyFile()));
    EXPECT_FALSE(fs::exists(home_.file("keys")));
}

// The encryption of 2.6.1 dies at the write of a big file (a file size limit kills the program there);
// the next start runs 2.6.0 again on a file without the old sections and must keep the login it moved.
TEST_F(ClientProgram, FailedEncryptionThenRestartKeepsTheLogin)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    useKeyFile(defaultKeyFile());
    constexpr size_t kBig = 65536;
    writeOldFolder(settingsFolder(), kBig);
    // The backup would store the big file encrypted too and die first: a file where its folder belongs
    // makes it fail (logged; the migration goes on). The encrypted form (kBig + 32) does not fit.
    const std::string backupFolder = dataFolder() + "backup";
    vexor::test::writeFile(backupFolder, "no backup folder");
    // A signal this process ignores stays ignored in what it starts: another case of the same test process
    // may have let the recording store ignore SIGXFSZ, and the limited write must end the client here.
    using SignalHandler = void (*)(int);
    const SignalHandler before = std::signal(SIGXFSZ, SIG_DFL);
    auto limited = start({"--fsize=" + std::to_string(kBig + 16), "--", programBinary()}, prlimit);
    std::signal(SIGXFSZ, before);
    const ChildEnd end = limited->wait(seconds(30));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.signal, SIGXFSZ) << limited->output();
    EXPECT_EQ(vexor::test::readFile(settingsFolder() + "layouts.ini"), programLayouts(kBig));
    EXPECT_EQ(recordedVersion(settingsFolder()), VersionNumber(2, 5, 0));
    EXPECT_EQ(programIni(vexor::test::readFile(settingsFolder() + "kovaclientsettings.ini"))
                  .readString("Settings", "DefaultPassword", ""),
              "Secret-Pass 1");

    fs::remove(backupFolder);
    auto again = startReady({}, clientLog());
    EXPECT_EQ(endSession(*again), 0);
    expectMigrated(settingsFolder(), kBig);
}

// Crashes at any moment of the migration: a file size limit ends the program at one write after the
// other, and kill -9 at moments spread over a start. After each, every file is its old or its new content,
// the login is always somewhere, and the next start completes the migration.
class ClientProgramCrash_slow : public ClientProgram {
protected:
    void expectWhole(const std::string& when)
    {
        SCOPED_TRACE(when);
        const std::string settings = settingsFolder();
        const std::string options = vexor::test::readFile(settings + "VexorClient.ini");
        ASSERT_FALSE(crypto::hasEncryptedPrefix(options));
        const kova::TIniFile optionsIni = programIni(options);
        EXPECT_EQ(optionsIni.readString("AutoLogoutInterval", "Value", ""), "17");
        const bool oldSections = optionsIni.sectionExists("DefaultPassword");
        if (oldSections) {
            EXPECT_EQ(optionsIni.readString("DefaultPassword", "Value", ""), "Secret-Pass 1");
            EXPECT_EQ(optionsIni.readString("DefaultUsername", "Value", ""), "operator");
        }
        bool moved = false;
        const std::string stored = vexor::test::readFile(settings + "kovaclientsettings.ini");
        // Absent, or empty: a writer creates the file it locks empty before it renames the new content over
        // it, and an empty file reads as an absent one.
        if (!stored.empty()) {
            const std::optional<std::string> plain = crypto::tryDecrypt(stored);
            ASSERT_TRUE(plain && crypto::hasEncryptedPrefix(stored))
                << "kovaclientsettings.ini is damaged: " << stored.size() << " bytes";
            const kova::TIniFile moved_ = programIni(stored);
            moved = moved_.readString("Settings", "DefaultPassword", "") == "Secret-Pass 1" &&
                    moved_.readString("Settings", "DefaultUsername", "") == "operator";
        }
        EXPECT_TRUE(oldSections || moved) << "the remembered login is lost";
        const std::string layouts = vexor::test::readFile(settings + "layouts.ini");
        EXPECT_TRUE(layouts == programLayouts(400) || crypto::decrypt(layouts) == programLayouts(400));
        if (fs::exists(settings + "version.ini")) {
            EXPECT_TRUE(crypto::tryDecrypt(vexor::test::readFile(settings + "version.ini")).has_value());
        }
        std::error_code error;
        for (const auto& e : fs::directory_iterator(dataFolder() + "backup", error)) {
            if (std::regex_match(e.path().filename().string(), std::regex("[0-9]{8}-[0-9]{6}-.*"))) {
                // Kept encrypted: the one holds what the migration encrypts, the other a password.
                const std::string options = vexor::test::readFile(e.path().string() + "/VexorClient.ini");
                EXPECT_EQ(crypto::decrypt(vexor::test::readFile(e.path().string() + "/layouts.ini")),
                          programLayouts(400));
                EXPECT_EQ(crypto::decrypt(options), kProgramOldOptions);
                EXPECT_EQ(options.find("Secret-Pass"), std::string::npos);
            }
        }
    }

    void restartCompletes()
    {
        auto child = startReady({}, clientLog());
        EXPECT_EQ(endSession(*child), 0);
        expectMigrated(settingsFolder());
    }

    void freshFolder()
    {
        fs::remove_all(dataFolder());
        fs::create_directories(clientLog());
        writeOldFolder(settingsFolder());
    }
};

TEST_F(ClientProgramCrash_slow, FileSizeLimitAtEachWrite)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    useKeyFile(defaultKeyFile());
    for (const int limit : {0, 40, 100, 200, 300, 400, 450, 500, 700, 1000, 2000, 4000, 20000}) {
        freshFolder();
        const size_t before = vexor::test::countTextInFolder(clientLog(), "DEBUG", kReadyLine);
        auto child = start({"--fsize=" + std::to_string(limit), "--", programBinary()}, prlimit);
        // Either a write over the limit ends it, or it comes up and is ended as at log-off.
        for (;;) {
            if (child->wait(milliseconds(0)).ended ||
                vexor::test::waitForTextInFolder(clientLog(), "DEBUG", kReadyLine, milliseconds(200), before + 1)) {
                break;
            }
        }
        child->sendSignal(SIGTERM);
        ASSERT_TRUE(child->wait(seconds(30)).ended);
        expectWhole("limit " + std::to_string(limit));
        restartCompletes();
    }
}

TEST_F(ClientProgramCrash_slow, KilledAtMomentsOfTheStart)
{
    useKeyFile(defaultKeyFile());
    // How long a start takes here, to spread the kills over it.
    freshFolder();
    const auto started = std::chrono::steady_clock::now();
    restartCompletes();
    const auto whole = std::chrono::steady_clock::now() - started;
    constexpr int kMoments = 12;
    for (int i = 0; i < kMoments; ++i) {
        freshFolder();
        auto child = start({});
        // The point is the moment of the kill, not waiting for something.
        std::this_thread::sleep_for(whole * i / kMoments);
        child->sendSignal(SIGKILL);
        ASSERT_TRUE(child->wait(seconds(30)).ended);
        expectWhole("kill at " + std::to_string(i) + "/" + std::to_string(kMoments));
        restartCompletes();
    }
}

// ---- The player of a received bundle

// What stands in a received bundle's recording in place of one of its files, and when SIGTERM comes.
struct ClientProgramReceivedCase {
    const char* name;
    // "blocks.index" of the device's store, the suffix of its block's files, or a file below the export's
    // folder ("Settings/...").
    const char* file;
    bool link;
    // At once when the program watches for it, else once it said what it refused.
    bool atOnce;
    // Nothing of the device's recording is left to play.
    bool recordingGone;
};

void PrintTo(const ClientProgramReceivedCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClientProgramReceivedExport : public ClientProgram,
                                    public ::testing::WithParamInterface<ClientProgramReceivedCase> {};

// The built program as the player of a received bundle that holds a named pipe (or a link to one) where a
// recording's file belongs: it opens the bundle without waiting on the pipe, says what it refused, and
// SIGTERM ends it in order within 3 s, whether it comes as soon as the program watches for it or once the
// bundle is open.
TEST_P(ClientProgramReceivedExport, APipeInARecordingsPlaceHoldsNothingAndSigtermEndsThePlayer)
{
    const ClientProgramReceivedCase& c = GetParam();
    vexor::test::TempDir folder;
    player_test::PlayerBundle bundle(folder.path());
    // The bundle's player is the built program.
    fs::remove(bundle.program());
    fs::create_symlink(programBinary(), bundle.program());
    const std::string data = bundle.addExport("Export_20260214_101500", "Gate", 25, "<osm/>");
    const std::string store = data + "/Store/KovaStore_001/";
    const std::string suffix = c.file;
    std::string target = suffix.rfind("Settings/", 0) == 0 ? data + "/" + suffix : store + suffix;
    if (suffix.front() == '.') {
        for (const auto& entry : fs::recursive_directory_iterator(store)) {
            const std::string path = entry.path().string();
            if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                target = path;
            }
        }
    }
    ASSERT_TRUE(fs::is_regular_file(target)) << target;
    fs::remove(target);
    const std::string pipe = c.link ? folder.file("pipe") : target;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    if (c.link) {
        fs::create_symlink(pipe, target);
    }

    auto player = start({}, bundle.program());
    ASSERT_TRUE(vexor::test::waitForTextInFolder(playerLog(), "DEBUG", kReadyLine, seconds(60), 1)) << player->output();
    if (!c.atOnce) {
        EXPECT_TRUE(vexor::test::waitForTextInFolder(playerLog(), "DEBUG", target + " is refused", seconds(30), 1))
            << vexor::test::readFilesInFolder(playerLog(), "DEBUG");
    }
    const auto signalled = std::chrono::steady_clock::now();
    player->sendSignal(SIGTERM);
    const ChildEnd end = player->wait(seconds(3));
    ASSERT_TRUE(end.ended) << "still running 3 s after SIGTERM";
    std::cout << c.name << ": ended "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count()
              << " s after SIGTERM\n";
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0);
    const std::string written = vexor::test::readFilesInFolder(playerLog(), "vexorplayer");
    EXPECT_NE(written.find(kSessionEndLine), std::string::npos) << written;
    if (!c.atOnce) {
        // Without its index the recording is found by its files; without a block that can be read the player
        // says that nothing of the device can be read.
        EXPECT_EQ(written.find("no recording of device 1 can be read") != std::string::npos, c.recordingGone)
            << written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ClientProgramReceivedExport,
    ::testing::Values(ClientProgramReceivedCase{"PipeAsBlocksIndex", "blocks.index", false, false, false},
                      ClientProgramReceivedCase{"LinkToAPipeAsBlocksIndex", "blocks.index", true, false, false},
                      ClientProgramReceivedCase{"PipeAsTheBlocksIndex", ".Video.index", false, false, true},
                      ClientProgramReceivedCase{"LinkToAPipeAsTheBlocksData", ".Video.data", true, false, true},
                      ClientProgramReceivedCase{"PipeAsTheOnScreenMessages", "Settings/osm.xml", false, false, false},
                      ClientProgramReceivedCase{"PipeAsBlocksIndexSigtermAtOnce", "blocks.index", false, true, false}),
    [](const ::testing::TestParamInfo<ClientProgramReceivedCase>& info) { return std::string(info.param.name); });

}  // namespace
