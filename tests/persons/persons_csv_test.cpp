// The person CSV exchange: the import text test (NUL passes, a form feed fails, non-files and files over the
// packet limit fail), the lines sent with "\r\n" after each (their rows equal python3's csv reading of the
// file), the export line quoting only what needs it (read back by python3's csv module), the ".csv" name
// rule and the atomic save.
#include "client/search/persons/person_csv.h"

#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include "tests/common/test_support.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace persons_csv_test {

using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

// python3 reads the file with its csv module and prints each row's values joined by "|", one row a line.
std::string csvPythonRows(const std::string& python, const std::string& path, const std::string& delimiter)
{
    QProcess run;
    run.start(QString::fromStdString(python), {"-c",
                                               "import csv,sys\n"
                                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                               "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
                                               "        sys.stdout.write('|'.join(row) + '\\n')\n",
                                               QString::fromStdString(path), QString::fromStdString(delimiter)});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        return "python failed: " + run.readAllStandardError().toStdString();
    }
    return run.readAllStandardOutput().toStdString();
}

TEST(PersonCsv_parser, TheTextTest)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},      {"a,b\r\nc,d\n", true}, {std::string("a\0b\tc\r\n", 7), true}, {"Z\xc3\xbcrich\x7f", true},
        {"a\fb", false}, {"\x1b[0m", false},     {std::string("ok\x01", 3), false},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(person_csv::isText(bytes), text) << testing::PrintToString(bytes);
    }
}

TEST(PersonCsv_parser, TheImportFileTest)
{
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("ok.csv"), std::string("a\0b\tc\r\n", 7));
    vexor::test::writeFile(folder.file("bad.csv"), "a\fb");
    EXPECT_TRUE(person_csv::isTextFile(folder.file("ok.csv")));
    EXPECT_FALSE(person_csv::isTextFile(folder.file("bad.csv")));
    // A missing file reads as empty; no regular file and a file over the packet limit fail.
    EXPECT_TRUE(person_csv::isTextFile(folder.file("missing.csv")));
    EXPECT_FALSE(person_csv::isTextFile(folder.path()));
    EXPECT_FALSE(person_csv::isTextFile("/dev/zero"));
    const std::string huge = folder.file("huge.csv");
    {
        std::ofstream(huge) << "a";
    }
    std::filesystem::resize_file(huge, static_cast<uintmax_t>(person_csv::kMaxImportBytes) + 1);
    EXPECT_FALSE(person_csv::isTextFile(huge));
    EXPECT_TRUE(person_csv::importLines(huge).lines.empty());
}

TEST(PersonCsv_parser, ImportLinesEndInCrLfAndKeepPythonsRows)
{
    VEXOR_REQUIRE_PROGRAM(python, "python3");
    vexor::test::TempDir folder;
    const std::string file = folder.file("i.csv");
    vexor::test::writeFile(file, "a,b\nc,d\n\"Lee, Ann\",\"say \"\"hi\"\"\"\nlast,row");
    const kova::StringList lines = person_csv::importLines(file);
    EXPECT_EQ(lines.getText(), "a,b\r\nc,d\r\n\"Lee, Ann\",\"say \"\"hi\"\"\"\r\nlast,row\r\n");
    vexor::test::writeFile(folder.file("sent.csv"), lines.getText());
    const std::string original = csvPythonRows(python, file, ",");
    EXPECT_EQ(original, "a|b\nc|d\nLee, Ann|say \"hi\"\nlast|row\n");
    EXPECT_EQ(csvPythonRows(python, folder.file("sent.csv"), ","), original);

    // The four fields' texts of the import: the field names go the same way.
    kova::StringList names(std::vector<std::string>{"firstname", "lastname"});
    EXPECT_EQ(names.getText(), "firstname\r\nlastname\r\n");
    EXPECT_EQ(person_csv::importLinesFromText("a,b\r\nc,d\r\n").getText(), "a,b\r\nc,d\r\n");
    // Empty and missing files give nothing to send.
    vexor::test::writeFile(folder.file("empty.csv"), "");
    EXPECT_TRUE(person_csv::importLines(folder.file("empty.csv")).lines.empty());
    EXPECT_TRUE(person_csv::importLines(folder.file("missing.csv")).lines.empty());
}

TEST(PersonCsv_parser, ValuesAreQuotedOnlyWhenTheyMustBe)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Lee", ",", "Lee"},
        {"Lee, Ann", ",", "\"Lee, Ann\""},
        {"Lee, Ann", ";", "Lee, Ann"},
        {"say \"hi\"", "\t", "\"say \"\"hi\"\"\""},
        {"two\nlines", " ", "\"two\nlines\""},
        {"cr\r", ";", "\"cr\r\""},
        {"a b", " ", "\"a b\""},
        {"", ",", ""},
        // A delimiter of several characters quotes only where all of it occurs; none quotes only quotes
        // and line breaks.
        {"a::b", "::", "\"a::b\""},
        {"a:b", "::", "a:b"},
        {"say \"hi\"", "::", "\"say \"\"hi\"\"\""},
        {"a,b", "", "a,b"},
        {"a\nb", "", "\"a\nb\""},
    };
    for (const auto& [value, delimiter, written] : cases) {
        EXPECT_EQ(person_csv::csvValue(value, delimiter), written) << value;
    }
}

class PersonCsvExport : public ::testing::Test {
protected:
    PersonCsvExport()
    {
        persons.loadFromList(kova::StringList(std::vector<std::string>{
            "1;John;Doe;Main St, 4;;;;;;;;said \"no\";;2026-01-02 03:04:05.000;true;;false",
            "2;Ann;Lee;;;;;;;;van;;;;;;",
            "15;Bob;O'Neil;;;;;;;;;;;;;;",
        }));
    }
    TPersonList persons{true};
    vexor::test::TempDir folder;
};

TEST_F(PersonCsvExport, ReadBackByPythonsCsvWithTheSameValues)
{
    VEXOR_REQUIRE_PROGRAM(python, "python3");
    const kova::StringList fields(
        std::vector<std::string>{"id", "lastname", "firstname", "address", "notes", "enableexpirationdate", "nokey"});
    for (const auto& [code, delimiter] : std::vector<std::pair<int, std::string>>{{1, ";"}, {2, ","}, {0, "\t"}}) {
        const std::string path = folder.file("export" + std::to_string(code) + ".csv");
        ASSERT_TRUE(person_csv::saveCsvFile(path, person_csv::exportLines(persons, fields, code)));
        const std::string bytes = vexor::test::readFile(path);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        EXPECT_EQ(csvPythonRows(python, path, delimiter),
                  "1|Doe|John|Main St, 4|said \"no\"|true|\n2|Lee|Ann||||\n15|O'Neil|Bob||||\n")
            << code;
    }
    // Rows without anything to quote stay byte for byte as joined.
    EXPECT_EQ(person_csv::exportLines(persons, fields, 1).lines[1], "2;Lee;Ann;;;;");
}

TEST_F(PersonCsvExport, OneIdPerLineAndNobodyIsAnEmptyFile)
{
    const kova::StringList id(std::vector<std::string>{"id"});
    const std::string ids = folder.file("ids.csv");
    ASSERT_TRUE(person_csv::saveCsvFile(ids, person_csv::exportLines(persons, id, 1)));
    EXPECT_EQ(vexor::test::readFile(ids), "1\r\n2\r\n15\r\n");
    TPersonList nobody(true);
    const std::string empty = folder.file("empty.csv");
    ASSERT_TRUE(person_csv::saveCsvFile(empty, person_csv::exportLines(nobody, id, 1)));
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    // A target that cannot be written reports it.
    EXPECT_FALSE(person_csv::saveCsvFile(folder.file("no/such/folder/x.csv"), person_csv::exportLines(persons, id, 1)));
}

TEST(PersonCsv_parser, ExportNamesGetCsvOnlyWithoutAnExtension)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/op/persons", "/home/op/persons.csv"},
        {"/home/op/persons.txt", "/home/op/persons.txt"},
        {"/home/op/persons.CSV", "/home/op/persons.CSV"},
        {"/home/op.d/persons", "/home/op.d/persons.csv"},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_EQ(person_csv::exportFileName(name), file);
    }
}

}  // namespace persons_csv_test
