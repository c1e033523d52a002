// Result lines and texts of a backup or restore run, and the archive names of a backup.
#include "common/backup/backup_results.h"
#include "common/backup/system_backup.h"
#include "common/marshalling/data_dict/data_dict_resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BackupResultsProbe : public SystemBackupRestore {};

struct ResultTextCase {
    int code;
    const char* text;  // null: a null QString
};

class BackupResultText : public ::testing::TestWithParam<ResultTextCase> {};

TEST_P(BackupResultText, TextOfCode)
{
    const ResultTextCase c = GetParam();
    vms_common::data_dict::resources::ErrorResponse response;
    response.code = c.code;
    const QString text = SystemBackupRestore::errorText(response);
    if (c.text == nullptr) {
        EXPECT_TRUE(text.isNull());
    } else {
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, BackupResultText,
                         ::testing::Values(ResultTextCase{0, "Ok"}, ResultTextCase{1, "Unknown"},
                                           ResultTextCase{-1, "Disconnected"},
                                           ResultTextCase{-2, "Content appears to be empty"},
                                           ResultTextCase{-3, "Unauthorized"}, ResultTextCase{-4, "Invalid parameters"},
                                           ResultTextCase{-5, "7z error"}, ResultTextCase{-6, "Timeout"},
                                           ResultTextCase{-7, "Backup creation error"},
                                           ResultTextCase{-8, "Removing existing settings error"},
                                           ResultTextCase{-9, "Restoring backup failed"}, ResultTextCase{42, nullptr},
                                           ResultTextCase{-10, nullptr}, ResultTextCase{7, nullptr}));

struct ResultLineCase {
    const char* name;
    bool success;
    const char* action;
    const char* host;
    int code;  // its text is the detail of a failure
    const char* line;
};

class BackupResultLine : public ::testing::TestWithParam<ResultLineCase> {};

TEST_P(BackupResultLine, LineOfServer)
{
    const ResultLineCase c = GetParam();
    BackupResultsProbe results;
    const QString detail = c.success ? QString() : SystemBackupRestore::errorText(c.code);
    if (c.success) {
        results.addSucceeded(c.action, c.host, detail);
    } else {
        results.addFailed(c.action, c.host, detail);
    }
    const QStringList& list = c.success ? results.succeededLines() : results.failedLines();
    const QStringList& other = c.success ? results.failedLines() : results.succeededLines();
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(list.front().toStdString(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BackupResultLine,
    ::testing::Values(
        ResultLineCase{"Success", true, "backup settings", "10.0.0.5", 0, " - backup settings (10.0.0.5) \n"},
        ResultLineCase{"Unknown", false, "backup settings", "10.0.0.5", 1, " - backup settings (10.0.0.5) Unknown\n"},
        ResultLineCase{"Timeout", false, "restore settings", "rs1", -6, " - restore settings (rs1) Timeout\n"},
        ResultLineCase{"CodeWithoutText", false, "backup settings", "rs1", 42, " - backup settings (rs1) \n"},
        // A "%" in the action does not disturb the host.
        ResultLineCase{"PercentInAction", true, "back %2 up %1", "h%1", 0, " - back %2 up %1 (h%1) \n"}),
    [](const ::testing::TestParamInfo<ResultLineCase>& info) { return std::string(info.param.name); });

TEST(BackupResults, ReportHandsBothListsOverAndEmptiesThem)
{
    BackupResultsProbe results;
    results.addSucceeded("backup settings", "a", "");
    results.addFailed("backup settings", "b", SystemBackupRestore::errorText(-6));
    QStringList seenSucceeded;
    QStringList seenFailed;
    int calls = 0;
    results.onResults = [&](const QStringList& succeeded, const QStringList& failed) {
        seenSucceeded = succeeded;
        seenFailed = failed;
        ++calls;
    };
    results.reportResults();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenSucceeded, QStringList{" - backup settings (a) \n"});
    EXPECT_EQ(seenFailed, QStringList{" - backup settings (b) Timeout\n"});
    EXPECT_TRUE(results.succeededLines().isEmpty());
    EXPECT_TRUE(results.failedLines().isEmpty());
}

TEST(BackupResults, ReportWithoutReceiverOnlyEmpties)
{
    BackupResultsProbe results;
    results.addSucceeded("backup settings", "a", "");
    results.addFailed("backup settings", "b", "");
    results.reportResults();
    EXPECT_TRUE(results.succeededLines().isEmpty());
    EXPECT_TRUE(results.failedLines().isEmpty());
}

// ---- archive names

struct ArchiveNameCase {
    const char* name;
    const char* site;
    int kind;
    const char* description;
    const char* host;
    const char* expected;
};

class BackupArchiveName : public ::testing::TestWithParam<ArchiveNameCase> {};

TEST_P(BackupArchiveName, Name)
{
    const ArchiveNameCase c = GetParam();
    EXPECT_EQ(SystemBackup::archiveFileName(c.site, c.kind, c.description, c.host, "2026-12-17 11-42-07"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BackupArchiveName,
    ::testing::Values(
        ArchiveNameCase{"Colon", "Site A", 11, "Main: hall", "10.0.0.5",
                        "Site A - settings - Main hall - 10.0.0.5 - 2026-12-17 11-42-07.zip"},
        ArchiveNameCase{"Asterisk", "Site A", 11, "Gate*2", "10.0.0.6",
                        "Site A - settings - Gate2 - 10.0.0.6 - 2026-12-17 11-42-07.zip"},
        // Log backups say "log", not "logs".
        ArchiveNameCase{"Logs", "Site A", 14, "Gate", "h", "Site A - log - Gate - h - 2026-12-17 11-42-07.zip"},
        ArchiveNameCase{"EmptyDescription", "S", 11, "", "h", "S - settings -  - h - 2026-12-17 11-42-07.zip"},
        ArchiveNameCase{"EveryRemovedCharacter", "a<b>c:d\"e/f\\g?h*i|j", 11,
                        "\xC2\xAB"
                        "x"
                        "\xC2\xBB",
                        "h", "abcdefghij - settings - x - h - 2026-12-17 11-42-07.zip"},
        // The host keeps its colons (an IPv6 address) but cannot lead into another folder.
        ArchiveNameCase{"HostKeptButNoFolder", "S", 11, "d", "::1/../x",
                        "S - settings - d - ::1..x - 2026-12-17 11-42-07.zip"},
        ArchiveNameCase{"ControlCharacters", "S\n", 11, "d\t\x01", "h",
                        "S - settings - d - h - 2026-12-17 11-42-07.zip"}),
    [](const ::testing::TestParamInfo<ArchiveNameCase>& info) { return std::string(info.param.name); });

}  // namespace
