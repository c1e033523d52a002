// The configuration migration: which tasks run for a recorded version, the backup before them, the
// version recorded only after success, and the exact lines of the migration log.
#include "common/model/migration/migration_runner.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using vms_common::kova_core::VersionNumber;
using vms_common::migration::IConfigurationBackup;
using vms_common::migration::MigrationRunner;
using vms_common::migration::migrationStatusText;
using vms_common::migration::MigrationTaskBase;
using vms_common::migration::VersionChecker;

namespace {

namespace fs = std::filesystem;

// A task that records that it ran and ends with a chosen status.
class RecordingTask : public MigrationTaskBase {
public:
    // The list of names is held by reference and shared by the tasks of a test, so it records
    // their order across tasks and has to outlive them.
    RecordingTask(std::ostream& log, VersionNumber version, std::string name, std::vector<std::string>& ran,
                  int32_t result = 0)
        : MigrationTaskBase(log, std::move(version)), name_(std::move(name)), ran_(ran), result_(result)
    {
    }
    std::string name() const override { return name_; }
    // Called through the base class, which writes the start and end lines around it. The task
    // itself logs nothing, and the value returned here selects the text of the end line.
    int32_t execute() override
    {
        ran_.push_back(name_);
        return result_;
    }

private:
    std::string name_;
    std::vector<std::string>& ran_;
    int32_t result_;
};

// Takes the place of the real backup and only counts the calls, so the runner tests see whether a
// backup was asked for without any files being copied.
class CountingBackup : public IConfigurationBackup {
public:
    void backup() override { ++count; }
    int count = 0;
};

// The lines of the log, each matched against one pattern in order ("@" stands for the time).
void expectLogLines(const std::string& log, const std::vector<std::string>& patterns)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Guards the loop below, which uses one index for both vectors. A fatal failure leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(lines.size(), patterns.size()) << log;
    const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string pattern = patterns[i];
        // Only the first "@" of a pattern is replaced, so a pattern can hold one time.
        const size_t at = pattern.find('@');
        if (at != std::string::npos) {
            pattern.replace(at, 1, time);
        }
        // The whole line has to match, and the patterns are regular expressions. That is why the
        // dots in their versions are escaped.
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(pattern))) << lines[i] << "\n  vs " << pattern;
    }
}

// The plain text of "version.ini"; nullopt when there is none.
std::optional<std::string> recordedVersion(const std::string& settings)
{
    const std::string path = settings + "version.ini";
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    const std::string stored = vexor::test::readFile(path);
    // Checked on the raw bytes, because reading through the cipher would not show how the file is
    // stored.
    EXPECT_TRUE(crypto::hasEncryptedPrefix(stored)) << "version.ini is stored encrypted";
    const kova::TIniFile ini(path, crypto::settingsIniCipher(), false);
    // The default tells a file that lacks the value apart from no file at all, which gives nullopt
    // above.
    return ini.readString("Version", "value", "(none)");
}

// Writes with the same cipher, section and key that recordedVersion reads, so the checker finds
// the file as if an earlier run had recorded it. The write is checked, since a case whose version
// never reached the disk would test something else.
void writeVersionFile(const std::string& settings, const std::string& version)
{
    kova::TIniFile ini(settings + "version.ini", crypto::settingsIniCipher(), false);
    ini.writeString("Version", "value", version);
    ASSERT_TRUE(ini.updateFile());
}

// One row of the table: the state before the run, the status the 2.6.0 task ends with, and
// everything that must be seen afterwards. The 2.6.1 task succeeds in every row.
struct RunCase {
    const char* name;
    std::optional<std::string> recorded;  // nullopt: no version.ini
    int failingStatus;  // status of the 2.6.0 task
    int backups;
    std::vector<std::string> ran;
    std::optional<std::string> recordedAfter;
    std::vector<std::string> logLines;
};

class MigrationRunnerTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(MigrationRunnerTable, RunsTheTasksAboveTheRecordedVersion)
{
    const RunCase& c = GetParam();
    vexor::test::TempDir dir;
    const std::string settings = dir.path() + "/";
    // A recorded version and a bare settings file are two ways of having something to migrate.
    // Without either, the run would count as a fresh start and skip the tasks.
    if (c.recorded) {
        writeVersionFile(settings, *c.recorded);
    } else {
        // Settings of a client from before versions were recorded.
        vexor::test::writeFile(settings + "layouts.ini", "[Layout1]\r\n");
    }
    std::ostringstream log;
    std::vector<std::string> ran;
    auto backup = std::make_shared<CountingBackup>();
    // No version is requested, so the checker takes it from the settings folder.
    MigrationRunner runner(std::make_shared<VersionChecker>("", settings), backup);
    // Registered out of order: the runner orders by version.
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 1), "MigrateEncryptSettings", ran));
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 0), "MigrateAutoLoginCredentials", ran,
                                                   c.failingStatus));
    const bool recorded = runner.run();

    EXPECT_EQ(backup->count, c.backups);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(recordedVersion(settings), c.recordedAfter);
    // The result tells whether the current version was recorded, not whether a task ran: it is
    // true for "Current" and "Newer" as well, where nothing runs.
    EXPECT_EQ(recorded, c.failingStatus == 0);
    EXPECT_EQ(runner.firstFailedStatus(), c.failingStatus);
    EXPECT_EQ(runner.failedTaskName(), c.failingStatus ? "MigrateAutoLoginCredentials" : "");
    expectLogLines(log.str(), c.logLines);
}

// The 2.6.0 task comes first although it is registered second. "@" becomes the time pattern, and
// the double backslash leaves an escaped dot for the regular expression.
const std::vector<std::string> bothTasksLog = {
    "MigrateAutoLoginCredentials - @ Start migration to version 2\\.6\\.0",
    "MigrateAutoLoginCredentials - @ End of migration to version, 2\\.6\\.0 Ok",
    "MigrateEncryptSettings - @ Start migration to version 2\\.6\\.1",
    "MigrateEncryptSettings - @ End of migration to version, 2\\.6\\.1 Ok",
};
const std::vector<std::string> secondTaskLog = {
    "MigrateEncryptSettings - @ Start migration to version 2\\.6\\.1",
    "MigrateEncryptSettings - @ End of migration to version, 2\\.6\\.1 Ok",
};

INSTANTIATE_TEST_SUITE_P(
    Versions, MigrationRunnerTable,
    ::testing::Values(
        RunCase{"NoVersionFile",
                std::nullopt,
                0,
                1,
                {"MigrateAutoLoginCredentials", "MigrateEncryptSettings"},
                "2.7.9",
                bothTasksLog},
        RunCase{"TwoParts", "2.6", 0, 1, {"MigrateEncryptSettings"}, "2.7.9", secondTaskLog},
        RunCase{"SameVersionAsTask", "2.6.0", 0, 1, {"MigrateEncryptSettings"}, "2.7.9", secondTaskLog},
        RunCase{"FourParts", "2.6.1.7", 0, 1, {}, "2.7.9", {}}, RunCase{"Current", "2.7.9", 0, 0, {}, "2.7.9", {}},
        RunCase{"Newer", "3.0.0", 0, 0, {}, "2.7.9", {}},
        RunCase{"FailingTask",
                std::nullopt,
                5,
                1,
                {"MigrateAutoLoginCredentials", "MigrateEncryptSettings"},
                std::nullopt,
                {"MigrateAutoLoginCredentials - @ Start migration to version 2\\.6\\.0",
                 "MigrateAutoLoginCredentials - @ End of migration to version, 2\\.6\\.0 authorization failed",
                 "MigrateEncryptSettings - @ Start migration to version 2\\.6\\.1",
                 "MigrateEncryptSettings - @ End of migration to version, 2\\.6\\.1 Ok"}},
        RunCase{"FailingTaskKeepsTheOldVersion",
                "2.5.0",
                3,
                1,
                {"MigrateAutoLoginCredentials", "MigrateEncryptSettings"},
                "2.5.0",
                {"MigrateAutoLoginCredentials - @ Start migration to version 2\\.6\\.0",
                 "MigrateAutoLoginCredentials - @ End of migration to version, 2\\.6\\.0 Internal Server Error",
                 "MigrateEncryptSettings - @ Start migration to version 2\\.6\\.1",
                 "MigrateEncryptSettings - @ End of migration to version, 2\\.6\\.1 Ok"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(MigrationRunner, WithoutTasksNothingIsBackedUpOrRecorded)
{
    vexor::test::TempDir dir;
    auto backup = std::make_shared<CountingBackup>();
    MigrationRunner runner(std::make_shared<VersionChecker>("", dir.path() + "/"), backup);
    // Without tasks the run returns false and does not write the version, unlike a fresh start
    // with tasks, which records it.
    EXPECT_FALSE(runner.run());
    EXPECT_EQ(backup->count, 0);
    EXPECT_FALSE(fs::exists(dir.path() + "/version.ini"));
}

TEST(MigrationRunner, TasksOfOneVersionRunInRegistrationOrderAndNewerOnesRunToo)
{
    vexor::test::TempDir dir;
    std::ostringstream log;
    std::vector<std::string> ran;
    // The version is requested directly, so neither a version file nor a settings file is needed
    // to make the tasks run.
    MigrationRunner runner(std::make_shared<VersionChecker>("2.6.0", dir.path() + "/"),
                           std::make_shared<CountingBackup>());
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(3, 1, 0), "Future", ran));
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 7, 0), "Second", ran));
    // Has the same version as the starting one, and only higher versions run.
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 0), "Skipped", ran));
    // "2.7" ranks equal to 2.7.0, so this task stays behind "Second", which was registered
    // earlier. A sort that mixed up equal versions would break this.
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber::fromText("2.7"), "Third", ran));
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 5), "First", ran));
    EXPECT_TRUE(runner.run());
    // "Future" is for 3.1.0, above the current 2.7.9, and still runs: the current version is no
    // upper limit for the tasks.
    EXPECT_EQ(ran, (std::vector<std::string>{"First", "Second", "Third", "Future"}));
}

TEST(MigrationRunner, BaseTaskDoesNothingAndKeepsTheVersion)
{
    vexor::test::TempDir dir;
    // Without a settings file the run would count as a fresh start and the task would not be
    // called.
    vexor::test::writeFile(dir.file("layouts.ini"), "[Layout1]\r\n");
    std::ostringstream log;
    MigrationRunner runner(std::make_shared<VersionChecker>("", dir.path() + "/"), std::make_shared<CountingBackup>());
    // The base class can be run directly. Its status 1 counts as a failure, so a task that forgets
    // to override execute() keeps the version from being recorded.
    runner.addTask(std::make_shared<MigrationTaskBase>(log, VersionNumber(2, 5, 0)));
    EXPECT_FALSE(runner.run());
    EXPECT_EQ(runner.firstFailedStatus(), 1);
    EXPECT_EQ(runner.failedTaskName(), "MigrationTaskBase");
    EXPECT_FALSE(fs::exists(dir.path() + "/version.ini"));
    // The message appears twice: as a line of its own written while the task runs, and again as
    // the status text of the end line.
    expectLogLines(log.str(),
                   {"MigrationTaskBase - @ Start migration to version 2\\.5\\.0",
                    "MigrationTaskBase instance of MigrationTaskBase does not do anything!",
                    "MigrationTaskBase - @ End of migration to version, 2\\.5\\.0 instance of MigrationTaskBase does "
                    "not do anything!"});
}

TEST(MigrationRunner, StatusTexts)
{
    EXPECT_EQ(migrationStatusText(0), "Ok");
    EXPECT_EQ(migrationStatusText(1), "instance of MigrationTaskBase does not do anything!");
    EXPECT_EQ(migrationStatusText(2), "Connection can't be made");
    EXPECT_EQ(migrationStatusText(3), "Internal Server Error");
    EXPECT_EQ(migrationStatusText(4), "config directory does not exist");
    EXPECT_EQ(migrationStatusText(5), "authorization failed");
    // Values outside 0 to 5 give an empty text, so the end line of such a task names no reason.
    EXPECT_EQ(migrationStatusText(6), "");
    EXPECT_EQ(migrationStatusText(-1), "");
}

TEST(MigrationRunner, LogThatCannotBeOpenedDoesNotStopTheMigration)
{
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("layouts.ini"), "[Layout1]\r\n");
    // The parent folders do not exist, so the stream starts in a failed state. Whatever is written
    // to it is dropped without an exception, and the task runs as usual.
    std::ofstream log(dir.path() + "/missing/folder/migration.log", std::ios::app);
    ASSERT_FALSE(log.is_open());
    std::vector<std::string> ran;
    MigrationRunner runner(std::make_shared<VersionChecker>("", dir.path() + "/"), std::make_shared<CountingBackup>());
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 1), "Task", ran));
    EXPECT_TRUE(runner.run());
    EXPECT_EQ(ran, (std::vector<std::string>{"Task"}));
    EXPECT_EQ(recordedVersion(dir.path() + "/"), "2.7.9");
}

TEST(VersionChecker, RecordedVersionIsReadFromTheEncryptedFile)
{
    vexor::test::ScopedLogCapture capture;
    vexor::test::TempDir dir;
    const std::string settings = dir.path() + "/";
    // Earlier settings without a recorded version: those of a client before versions were recorded.
    vexor::test::writeFile(settings + "layouts.ini", "[Layout1]\r\n");
    VersionChecker checker("", settings);
    // Settings without a recorded version are taken to be from 2.4.28, so tasks for later versions
    // will run on them.
    EXPECT_EQ(checker.fromVersion().toString(), "2.4.28");
    // The two debug lines show the order of the search: the requested version first, then the
    // file.
    EXPECT_TRUE(capture->contains("debug", "fromVersion empty, trying " + settings + "version.ini"));
    EXPECT_TRUE(capture->contains("debug", settings + "version.ini does not exist"));
    EXPECT_EQ(checker.currentVersion().toString(), "2.7.9");
    ASSERT_TRUE(checker.writeCurrentVersion());
    // The same checker now gives a different answer, so the version is read anew on each call and
    // not kept from the first.
    EXPECT_EQ(checker.fromVersion().toString(), "2.7.9");
    // Stored as one encrypted value of the whole ini text.
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(settings + "version.ini")), "[Version]\r\nvalue=2.7.9\r\n\r\n");
    // A requested version wins over the file.
    EXPECT_EQ(VersionChecker("2.5", settings).fromVersion().toString(), "");
    // A two-part version equals 2.5.0 although its text form is empty, as the line above shows.
    // Versions therefore have to be compared as values, not through toString().
    EXPECT_TRUE(VersionChecker("2.5", settings).fromVersion() == VersionNumber(2, 5, 0));
    // A folder of that name is no version file.
    vexor::test::TempDir other;
    // The path exists but is a folder, so a test for mere existence would take it for a recorded
    // version.
    fs::create_directories(other.path() + "/version.ini");
    vexor::test::writeFile(other.file("layouts.ini"), "[Layout1]\r\n");
    EXPECT_EQ(VersionChecker("", other.path() + "/").fromVersion().toString(), "2.4.28");
}

// A first start: nothing recorded and no settings file anywhere in the folder. There is nothing to migrate,
// so no backup is taken (it would be an empty folder named after 2.4.28), the tasks do not run, the current
// version is recorded, and the log says the client started fresh. A file of another kind, or a settings file
// in a sub-folder, decides as the backup's copy would.
TEST(VersionChecker, AFolderWithoutSettingsFilesStartsFreshWithoutABackup)
{
    // One folder content and whether it counts as a fresh start. The name is printed with a
    // failure through SCOPED_TRACE, since all the cases share one loop.
    struct Case {
        const char* name;
        std::vector<std::string> files;  // relative to the settings folder
        bool fresh;
    };
    // Only names decide, as each file just holds "x". Extensions such as .log, .keys and .png do
    // not count as settings, even in a sub-folder, while .ini, .xml and .json do, in either case
    // and at any depth.
    const Case cases[] = {
        {"empty", {}, true},
        {"other files only", {"notes.log", "vexor.keys", "sub/picture.png"}, true},
        {"a settings file", {"VexorClient.ini"}, false},
        {"upper-case extension", {"LAYOUTS.XML"}, false},
        {"in a sub-folder", {"profiles/operator.json"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the message of an earlier fresh start is not found in a
        // later one.
        vexor::test::ScopedLogCapture capture;
        vexor::test::TempDir dir;
        const std::string settings = dir.path() + "/";
        for (const std::string& file : c.files) {
            fs::create_directories(fs::path(settings + file).parent_path());
            vexor::test::writeFile(settings + file, "x");
        }
        std::ostringstream log;
        std::vector<std::string> ran;
        auto backup = std::make_shared<CountingBackup>();
        MigrationRunner runner(std::make_shared<VersionChecker>("", settings), backup);
        runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 1), "Task", ran));
        // True for both kinds of folder: either way the run ends with the current version
        // recorded.
        EXPECT_TRUE(runner.run());
        EXPECT_EQ(backup->count, c.fresh ? 0 : 1);
        EXPECT_EQ(ran.size(), c.fresh ? 0u : 1u);
        // Compared with the flag and not just expected, so the message must also be absent when
        // there were settings to migrate.
        EXPECT_EQ(capture->contains("info", "No earlier settings in " + settings + ": started fresh at version 2.7.9"),
                  c.fresh);
        // Read by a new checker from the file, so a fresh folder is no longer fresh at the next
        // start.
        EXPECT_EQ(VersionChecker("", settings).fromVersion().toString(), "2.7.9");
    }
}

TEST(VersionChecker, FailedWriteIsReportedAndTheRunDoesNotClaimSuccess)
{
    vexor::test::ScopedLogCapture capture;
    vexor::test::TempDir dir;
    // A regular file where the settings folder should be, so "version.ini" cannot be created below
    // it whatever rights the user has.
    vexor::test::writeFile(dir.file("file"), "x");
    std::ostringstream log;
    std::vector<std::string> ran;
    MigrationRunner runner(std::make_shared<VersionChecker>("", dir.file("file") + "/"),
                           std::make_shared<CountingBackup>());
    runner.addTask(std::make_shared<RecordingTask>(log, VersionNumber(2, 6, 1), "Task", ran));
    // The result follows the write of the version, so a caller does not take the migration as done
    // when the record could not be stored.
    EXPECT_FALSE(runner.run());
    EXPECT_TRUE(capture->contains("error", "could not record version 2.7.9"));
}

}  // namespace
