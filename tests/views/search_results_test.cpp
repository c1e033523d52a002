// The search results table: columns by search kind, translated event names and values, and the CSV file.
#include "client/views/search/search_results_table_model.h"
#include "common/macros/signals/signal_viewer.h"
#include "tests/common/test_support.h"
#include "tests/views/views_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using vms_common::kova_core_client::SignalViewer;

namespace {

// Adds the texts in the order given, which is the order of the columns: the tests read text n back
// from column n.
std::shared_ptr<SignalViewer> result(const std::vector<std::string>& texts)
{
    auto signal = std::make_shared<SignalViewer>();
    for (const std::string& text : texts) {
        signal->addDisplayText(text);
    }
    return signal;
}

// The first result fills all seven columns and the second stops after five, so the wide table also
// meets missing texts. The quotes around "north" put the CSV quote character inside a cell. A
// change here also needs new golden files.
std::vector<KovaSearchResultsTableModel::Result> goldenResults()
{
    return {result({"2024-03-01 10:20:30", "Main server", "Gate", "Motion", "42", "120", "3"}),
            result({"2024-03-01 10:21:00", "Main server", "Door \"north\"", "Door open", "Zone 1 entered"})};
}

class SearchResults : public ::testing::Test, public views_test::WithApp {
protected:
    SearchResults() { watch = std::make_unique<views_test::ModelWatch>(&model); }

    KovaSearchResultsTableModel model;
    // Declared after the model, so it is destroyed first and its pointer to the model stays valid
    // to the end.
    std::unique_ptr<views_test::ModelWatch> watch;
    vexor::test::TempDir folder;
};

// Lowers the file size limit of the process for its lifetime, so that writes beyond it fail as on a full
// disk (EFBIG instead of the SIGXFSZ that would end the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit drops. With the hard limit unchanged, a process without privileges
        // may raise the soft one again in the destructor.
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler; the other way round, a write between the
        // two calls could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool active_ = false;
};

}  // namespace

TEST_F(SearchResults, ColumnsFollowTheSearchKind)
{
    EXPECT_EQ(model.columnCount(), 5);
    model.searchKind = 5;
    EXPECT_EQ(model.columnCount(), 7);
    model.searchKind = 4;
    EXPECT_EQ(model.columnCount(), 5);
    const QStringList expected{"Date/Time", "Server",     "Device",          "Event type",
                               "Value",     "Alarm Size", "Object Life Time"};
    // The kind is 4 here, with five columns, yet sections 5 and 6 have headers too: headerData
    // does not stop at columnCount.
    for (int section = 0; section < 7; ++section) {
        EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
    }
    EXPECT_FALSE(model.headerData(7, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
}

TEST_F(SearchResults, CellsAddUnitsAndAnswerThreeRolesAlike)
{
    // Kind 5 opens columns 5 and 6, where the first result's "120" and "3" gain their units.
    model.searchKind = 5;
    const auto results = goldenResults();
    model.setResults(&results);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 5).data().toString(), "120 px");
    EXPECT_EQ(model.index(0, 6).data().toString(), "3 Sec");
    EXPECT_EQ(model.index(1, 6).data().toString(), "_ Sec");  // a text the result lacks reads "_"
    for (const int role : {Qt::DisplayRole, Qt::EditRole, Qt::UserRole}) {
        EXPECT_EQ(model.index(0, 2).data(role).toString(), "Gate") << role;
    }
    EXPECT_FALSE(model.index(0, 2).data(Qt::ToolTipRole).isValid());
    // Pointers compare by address, so this asks for the same object, not for one with equal texts.
    EXPECT_EQ(model.resultAt(1), results[1]);
    EXPECT_EQ(model.resultAt(2), nullptr);
    EXPECT_EQ(model.resultAt(-1), nullptr);
}

TEST_F(SearchResults, EmptyListsAndEmptyClearsAnnounceNothing)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const std::vector<KovaSearchResultsTableModel::Result> none;
    // An empty list and a null pointer are both accepted and count as no results.
    model.setResults(&none);
    model.setResults(nullptr);
    model.clear();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    const auto results = goldenResults();
    model.setResults(&results);
    model.clear();
    // The spy has counted since the start of the test, so filling the model and clearing it make
    // one reset together.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(SearchResults, CsvFilesMatchTheGoldenFilesByteForByte)
{
    const auto results = goldenResults();
    model.setResults(&results);
    struct Case {
        int kind;
        const char* golden;
    };
    // Kind 2 writes five columns and kind 5 seven. The results stay in the model, so only the kind
    // changes between the two files.
    for (const Case& c : {Case{2, "search_5col.csv"}, Case{5, "search_7col.csv"}}) {
        model.searchKind = c.kind;
        const std::string path = folder.file(c.golden);
        ASSERT_TRUE(model.writeCsv(path)) << c.golden;
        const std::string written = vexor::test::readFile(path);
        EXPECT_EQ(written, vexor::test::readFile(vexor::test::dataDir() + "/views/" + c.golden)) << c.golden;
        // The file must not begin with the UTF-8 byte order mark.
        EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
    }
}

TEST_F(SearchResults, AnEmptyModelWritesTheHeaderLineOnly)
{
    const std::string path = folder.file("empty.csv");
    ASSERT_TRUE(model.writeCsv(path));
    // Each cell is quoted and followed by a semicolon, the last one included, and the line ends in
    // CR LF.
    EXPECT_EQ(vexor::test::readFile(path), "\"Date/Time\";\"Server\";\"Device\";\"Event type\";\"Value\";\r\n");
    EXPECT_FALSE(model.writeCsv(""));
}

TEST_F(SearchResults, AFullDiskReportsFailureAndKeepsTheOldFile)
{
    const std::string path = folder.file("results.csv");
    vexor::test::writeFile(path, "old content");
    std::vector<KovaSearchResultsTableModel::Result> many;
    // In the format of the header line a row takes at least 62 bytes: 45 of text, 15 of quotes and
    // semicolons, 2 of line end. 400 rows make 24,800 bytes or more, about six times the limit of
    // 4096, so the write cannot fit.
    for (int i = 0; i < 400; ++i) {
        many.push_back(result({"2024-03-01 10:20:30", "Main server", "Camera " + std::to_string(i), "Motion", "1"}));
    }
    model.setResults(&many);
    bool written = true;
    {
        // The block ends the limit right after the write. The checks below then run under the
        // normal limit, and so does the last write, which has to succeed.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        written = model.writeCsv(path);
    }
    EXPECT_FALSE(written);
    // Truncating the target before the new content was complete would have lost these bytes.
    EXPECT_EQ(vexor::test::readFile(path), "old content");
    EXPECT_TRUE(model.writeCsv(path));  // and works again with room
}

TEST_F(SearchResults, EventNamesAndHeadersAreTranslated)
{
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    const auto results = goldenResults();
    model.setResults(&results);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Datum/Zeit");
    EXPECT_EQ(model.index(0, 3).data().toString(), "Bewegung");
    EXPECT_EQ(model.index(1, 3).data().toString(), QString::fromUtf8("Tür offen"));
    // Only the counting word changes; the rest of the sentence stays as the server sent it.
    EXPECT_EQ(model.index(1, 4).data().toString(), "Bereich 1 entered");
}

TEST_F(SearchResults, ValuesTranslateTheirCountingAndObjectParts)
{
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    struct Case {
        std::string value;
        std::string shown;
    };
    // In the longest case "Zone" becomes "Bereich", the labels "Type=" and "Text=" become "Art="
    // and "Beschriftung=", and "Person" becomes "Mensch" both as the type and inside the text.
    // "Left Object" stays English itself but still lets its "Type=" be translated, while "Car"
    // does not.
    const Case cases[] = {
        {"Motion", "Bewegung"},  // translated as a whole only
        {"Car Type=Person", "Car Type=Person"},  // no line, zone or left object
        {"Zone 1 entered", "Bereich 1 entered"},
        {"Line crossed", "Linie crossed"},
        {"Zone A, Type=Person, Text=Person left", "Bereich A, Art=Mensch, Beschriftung=Mensch left"},
        {"Left Object Type=Bag", "Left Object Art=Bag"},
        {"Zone Type=,x", "Bereich Art=,x"},  // an empty type replaces nothing
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.translateValue(c.value), c.shown) << c.value;
    }
}

TEST(SearchValue_parser, LongServerTextsAreTranslatedWithoutExhaustingTheStack)
{
    // There is no fixture here, so the application is created by hand before the model.
    views_test::app();
    KovaSearchResultsTableModel model;
    // The tail holds no blank, so "Zone" and 300,000 letters form a single word; a matcher that
    // recursed once for each character would go that deep.
    const std::string tail(300000, 'x');
    EXPECT_EQ(model.translateValue("Zone" + tail), "Zone" + tail);
    // 20,000 times "Line " is 100,000 characters, this time with many matches instead of one long
    // word.
    const std::string zones = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) {
            text += "Line ";
        }
        return text;
    }();
    // Without a catalogue every word stands for itself: the value comes back whole.
    EXPECT_EQ(model.translateValue(zones + "Type=Car"), zones + "Type=Car");
    EXPECT_EQ(model.translateValue(zones), zones);
}

// A value of 400 KB with 20,000 zones and types: translated once, in one pass, and shown from then on as
// it is at every paint. (Translated at each call, with each word replaced in place, one call took over a
// third of a second.)
TEST_F(SearchResults, ALargeValueIsTranslatedOnceAndInLinearTime)
{
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    std::string value;
    std::string shown;
    for (int i = 0; i < 20000; ++i) {
        value += "Zone A, Type=Person, ";
        // Each piece ends in a blank, so the comparison below also requires the blank at the very
        // end to survive.
        shown += "Bereich A, Art=Mensch, ";
    }
    const std::vector<KovaSearchResultsTableModel::Result> results = {
        result({"2024-03-01 10:20:30", "Main server", "Gate", "Counting", value})};
    model.setResults(&results);

    // The clock covers the first read and 20 repeats. If each of the 21 reads translated again at
    // a third of a second, they would take about 7 seconds, well over the limit of 1.
    const double start = vexor::test::threadCpuSeconds();
    const QString first = model.data(model.index(0, 4)).toString();
    for (int paint = 0; paint < 20; ++paint) {
        // Comparing sizes keeps the test's own work in the timed part small; the full text is
        // compared once the clock has been read.
        EXPECT_EQ(model.data(model.index(0, 4)).toString().size(), first.size());
    }
    const double seconds = vexor::test::threadCpuSeconds() - start;
    EXPECT_EQ(first.toStdString(), shown);
    // Thread CPU time, so a loaded machine does not count; the work itself takes milliseconds.
    EXPECT_LT(seconds, 1.0);
}
