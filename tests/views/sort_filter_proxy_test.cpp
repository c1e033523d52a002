// The client's sort and filter proxy: six filters that must all accept a row, and natural order by the
// view's column or by named columns.
#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "common/base/text/text_conversions.h"
#include "tests/views/views_test_support.h"

#include <QAbstractTableModel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Row {
    QString name;  // display role of "Name"
    QString editName;  // edit role of "Name"
    QString id;
    int subType;
    QString address;
};

// Columns "Name", "Id", "SubType", "Address" (headers under the edit role, as columnIndex reads them);
// "Name" answers the edit role with its own text so the roles the filters read can be told apart.
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(std::vector<Row> rows) : rows_(std::move(rows)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : headers_.size();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
            section >= headers_.size()) {
            return QVariant();
        }
        return headers_.at(section);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return QVariant();
        }
        const Row& row = rows_[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return role == Qt::EditRole ? row.editName : row.name;
        case 1:
            return row.id;
        case 2:
            return row.subType;
        case 3:
            return row.address;
        default:
            return QVariant();
        }
    }
    // Renames the row's "Name" (both roles) and announces it.
    void rename(int row, const QString& name)
    {
        rows_[static_cast<size_t>(row)].name = name;
        rows_[static_cast<size_t>(row)].editName = name;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // Renames the headers and announces it, as a model does when its columns change meaning.
    void renameHeaders(const QStringList& headers)
    {
        headers_ = headers;
        emit headerDataChanged(Qt::Horizontal, 0, headers_.size() - 1);
    }

private:
    std::vector<Row> rows_;
    QStringList headers_{"Name", "Id", "SubType", "Address"};
};

constexpr int kName = 0;
constexpr int kId = 1;
constexpr int kAddress = 3;

// Counts the row tests, to tell whether an operation filtered again.
class CountingProxy : public ClientSortFilterProxyModel {
public:
    mutable int rowTests = 0;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        ++rowTests;
        return ClientSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    }
};

QStringList shownNames(const QAbstractItemModel& proxy)
{
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        names << proxy.index(row, kName).data().toString();
    }
    return names;
}

std::vector<Row> sampleRows()
{
    return {
        {"Gate", "gate-edit", "1", 0, "10.0.0.1"},
        {"Yard", "xABCy", "2", 2, "10.0.0.2"},
        {"Hall", "hall", "3", 3, "cam-hall"},
        {"Door", "door", "4", 2, "10.0.0.4"},
    };
}

class SortFilterProxy : public ::testing::Test, public views_test::WithApp {
protected:
    SortFilterProxy() : source(sampleRows())
    {
        proxy.setSourceModel(&source);
        watch = std::make_unique<views_test::ModelWatch>(&proxy);
    }

    RowsModel source;
    CountingProxy proxy;
    std::unique_ptr<views_test::ModelWatch> watch;
};

}  // namespace

TEST_F(SortFilterProxy, ANewProxyShowsEveryRowInSourceOrder)
{
    EXPECT_EQ(shownNames(proxy), (QStringList{"Gate", "Yard", "Hall", "Door"}));
}

TEST_F(SortFilterProxy, IncludedTextsReadTheEditRoleWithoutCase)
{
    proxy.setTextFilter(kName, "abc", false);
    EXPECT_EQ(shownNames(proxy), QStringList{"Yard"});  // its edit text xABCy holds abc
    proxy.removeTextFilter(kName, false);
    proxy.setTextFilter(kName, "EDIT", false);
    EXPECT_EQ(shownNames(proxy), QStringList{"Gate"});  // "Gate" shows, but its edit text holds "edit"
    proxy.setTextFilter(kAddress, "10.0", false);  // both included texts must be present
    EXPECT_EQ(shownNames(proxy), QStringList{"Gate"});
    proxy.setTextFilter(kName, "Yard", false);  // replaces the earlier text of the column
    EXPECT_TRUE(shownNames(proxy).isEmpty());  // Yard's edit text is xABCy
}

// A key column (a server id) is matched whole: "1" keeps the row of id 1, not of 12; "0" keeps none.
TEST(SortFilterProxyExact, ExactTextsMatchTheWholeCell)
{
    views_test::WithApp app;
    RowsModel keys({{"One", "one", "1", 0, ""}, {"Twelve", "twelve", "12", 0, ""}, {"Ten", "ten", "10", 0, ""}});
    ClientSortFilterProxyModel exact;
    exact.setSourceModel(&keys);
    exact.setExactTextFilter(kId, "1");
    EXPECT_EQ(shownNames(exact), QStringList{"One"});
    exact.setExactTextFilter(kId, "0");
    EXPECT_TRUE(shownNames(exact).isEmpty());
    exact.setExactTextFilter(kName, "TWELVE");  // ignoring case, together with the id's
    exact.setExactTextFilter(kId, "12");
    EXPECT_EQ(shownNames(exact), QStringList{"Twelve"});
    exact.setExactTextFilter(kId, QString());  // removed
    exact.setExactTextFilter(kName, QString());
    EXPECT_EQ(shownNames(exact).size(), 3);
    exact.setExactTextFilter(kId, "10");
    exact.clearFilters();
    exact.invalidateFilter();
    EXPECT_EQ(shownNames(exact).size(), 3);
}

TEST_F(SortFilterProxy, ExcludedTextsReadTheDisplayRole)
{
    proxy.setTextFilter(kName, "abc", true);  // no display text holds abc
    EXPECT_EQ(proxy.rowCount(), 4);
    proxy.setTextFilter(kName, "OO", true);
    EXPECT_EQ(shownNames(proxy), (QStringList{"Gate", "Yard", "Hall"}));
}

TEST_F(SortFilterProxy, SearchColumnsNeedOneMatchingColumn)
{
    proxy.setBoolFilter(kName, false);
    proxy.setBoolFilter(kAddress, false);
    proxy.setFilterRegExp(QRegExp("hall", Qt::CaseInsensitive));
    EXPECT_EQ(shownNames(proxy), QStringList{"Hall"});
    proxy.setFilterRegExp(QRegExp("^10\\.0\\.0\\.[24]$"));
    EXPECT_EQ(shownNames(proxy), (QStringList{"Yard", "Door"}));
    // The expression may also be set as a QRegularExpression.
    proxy.setFilterRegularExpression(QRegularExpression("^(G|D)"));
    EXPECT_EQ(shownNames(proxy), (QStringList{"Gate", "Door"}));
    proxy.setFilterRegExp(QString());
    EXPECT_EQ(proxy.rowCount(), 4);
    proxy.removeBoolFilter(kName);
    proxy.removeBoolFilter(kAddress);
    proxy.setFilterRegExp("nothing matches this");
    EXPECT_EQ(proxy.rowCount(), 4);
}

// A search typed as plain text is found as text; every pattern, plain or not, shows exactly the rows whose
// searched cell the expression itself matches, with its options.
TEST(SortFilterProxySearch, ShowsTheRowsTheExpressionMatches)
{
    views_test::WithApp app;
    const std::vector<QString> names = {"Demo camera 1",  "Demo camera 10", "DEMO CAMERA 100", "demo camera 2",
                                        "Gate (north)",   "Gate.north",     "Hall [2]",        "Gatehouse",
                                        "Caf\u00e9 door", "CAFE DOOR",      "Yard #3",         "a+b=c"};
    std::vector<Row> rows;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        rows.push_back({names[static_cast<size_t>(i)], names[static_cast<size_t>(i)], QString::number(i), 0, ""});
    }
    RowsModel source(rows);
    ClientSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setBoolFilter(kName, false);
    const QRegularExpression::PatternOptions caseless = QRegularExpression::CaseInsensitiveOption;
    const struct {
        const char* pattern;
        QRegularExpression::PatternOptions options;
    } cases[] = {
        {"demo camera 1", caseless},
        {"Demo camera 1", QRegularExpression::NoPatternOption},
        {"camera 10", caseless},
        {"gate", caseless},
        {"gate", QRegularExpression::NoPatternOption},
        {"Gate.north", caseless},
        {"Gate (north)", caseless},
        {"[2]", caseless},
        {"^demo", caseless},
        {"1$", caseless},
        {"a+b", caseless},
        {"caf\u00e9", caseless},
        {"CAF", caseless},
        {"#3", caseless},
        // The extended syntax ignores blanks and reads '#' as a comment.
        {"Gate house", caseless | QRegularExpression::ExtendedPatternSyntaxOption},
        {"Yard #3", caseless | QRegularExpression::ExtendedPatternSyntaxOption},
        {"gate", caseless | QRegularExpression::MultilineOption},
        {"(unclosed", caseless},
    };
    for (const auto& c : cases) {
        const QRegularExpression expression(QString::fromUtf8(c.pattern), c.options);
        proxy.setFilterRegularExpression(expression);
        QStringList expected;
        for (const QString& name : names) {
            if (expression.match(name).hasMatch()) {
                expected << name;
            }
        }
        EXPECT_EQ(shownNames(proxy), expected) << c.pattern;
    }
}

TEST_F(SortFilterProxy, ExclusionSearchHidesOnlyRowsWhereEveryListedColumnMatches)
{
    proxy.setBoolFilter(kAddress, true);
    proxy.setFilterRegExp("10\\.0");
    EXPECT_EQ(shownNames(proxy), QStringList{"Hall"});  // one column: a plain exclusion
    proxy.setBoolFilter(kName, true);
    proxy.setFilterRegExp("a");  // names Gate, Yard, Hall match; addresses only cam-hall
    EXPECT_EQ(shownNames(proxy), (QStringList{"Gate", "Yard", "Door"}));
}

TEST_F(SortFilterProxy, IncludedSubTypesShowOnlyEnabledEntries)
{
    proxy.setSubTypeFilter(2, true, false);
    EXPECT_EQ(shownNames(proxy), (QStringList{"Yard", "Door"}));
    proxy.setSubTypeFilter(2, false, false);
    EXPECT_EQ(proxy.rowCount(), 0);  // only disabled entries: nothing shows
    proxy.setFilterRegExp("ignored");
    proxy.resetFilters();
    EXPECT_EQ(shownNames(proxy), (QStringList{"Yard", "Door"}));
    EXPECT_TRUE(proxy.filterRegExp().pattern().isEmpty());
}

TEST_F(SortFilterProxy, ExcludedSubTypesHideOnlyWithOneEnabledEntry)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> entries;
        QStringList shown;
    };
    const Case cases[] = {
        {"{2}", {{2, true}}, {"Gate", "Hall"}},
        {"{2, 3}", {{2, true}, {3, true}}, {"Gate", "Yard", "Hall", "Door"}},
        {"{2, 3 disabled}", {{2, true}, {3, false}}, {"Gate", "Hall"}},
        {"{2 disabled}", {{2, false}}, {}},
    };
    for (const Case& c : cases) {
        proxy.clearFilters();
        for (const auto& [subType, enabled] : c.entries) {
            proxy.storeSubTypeFilter(subType, enabled, true);
        }
        proxy.invalidateFilter();
        EXPECT_EQ(shownNames(proxy), c.shown) << c.what;
    }
}

TEST_F(SortFilterProxy, ASourceWithoutSubTypeReadsZero)
{
    source.renameHeaders({"Name", "Id", "Kind", "Address"});
    proxy.setSubTypeFilter(0, true, false);
    EXPECT_EQ(proxy.rowCount(), 4);
    proxy.setSubTypeFilter(0, false, false);
    proxy.setSubTypeFilter(2, true, false);
    EXPECT_EQ(proxy.rowCount(), 0);
}

TEST_F(SortFilterProxy, IgnoredArgumentsNeitherStoreNorFilter)
{
    const int before = proxy.rowTests;
    proxy.setTextFilter(kName, QString(), false);
    proxy.setTextFilter(-1, "Gate", true);
    proxy.setSubTypeFilter(-1, true, true);
    EXPECT_EQ(proxy.rowTests, before);
    proxy.invalidateFilter();
    EXPECT_EQ(proxy.rowCount(), 4);
}

TEST_F(SortFilterProxy, StoredFiltersWaitForTheNextFiltering)
{
    proxy.storeTextFilter(kName, "Door", false);
    proxy.storeSubTypeFilter(2, true, false);
    EXPECT_EQ(proxy.rowCount(), 4);
    proxy.invalidateFilter();
    EXPECT_EQ(shownNames(proxy), QStringList{"Door"});
    proxy.setSortColumns({"Name"});
    proxy.clearFilters();
    proxy.invalidateFilter();
    EXPECT_EQ(proxy.rowCount(), 4);
    EXPECT_EQ(proxy.sortColumns(), QStringList{"Name"});
}

TEST_F(SortFilterProxy, SortsInNaturalOrder)
{
    RowsModel texts({{"item10", "", "1", 0, ""},
                     {"item9", "", "2", 0, ""},
                     {"a", "", "3", 0, ""},
                     {"", "", "4", 0, ""},
                     {"Item3", "", "5", 0, ""},
                     {"item2", "", "6", 0, ""},
                     {"7b", "", "7", 0, ""}});
    ClientSortFilterProxyModel sorted;
    views_test::ModelWatch sortedWatch(&sorted);
    sorted.setSourceModel(&texts);
    sorted.sort(kName, Qt::AscendingOrder);
    // Digit runs by value and before letters; a difference in case alone goes on to the next character.
    EXPECT_EQ(shownNames(sorted), (QStringList{"", "7b", "a", "item2", "Item3", "item9", "item10"}));
}

TEST_F(SortFilterProxy, SortColumnsOrderEqualNamesByIdWhateverTheViewSorts)
{
    RowsModel rows(
        {{"Cam", "", "10", 0, "c"}, {"Alpha", "", "3", 0, "b"}, {"Cam", "", "9", 0, "a"}, {"Cam", "", "2", 0, "d"}});
    ClientSortFilterProxyModel sorted;
    views_test::ModelWatch sortedWatch(&sorted);
    sorted.setSourceModel(&rows);
    sorted.setSortColumns({"Name", "Id"});
    sorted.sort(kAddress, Qt::AscendingOrder);
    QStringList ids;
    for (int row = 0; row < sorted.rowCount(); ++row) {
        ids << sorted.index(row, kId).data().toString();
    }
    EXPECT_EQ(ids, (QStringList{"3", "2", "9", "10"}));

    // The columns are found by header again once the headers change.
    rows.renameHeaders({"Id", "Name", "SubType", "Address"});
    sorted.invalidate();
    ids.clear();
    for (int row = 0; row < sorted.rowCount(); ++row) {
        ids << sorted.index(row, kId).data().toString();
    }
    EXPECT_EQ(ids, (QStringList{"2", "3", "9", "10"}));  // now column 1 is "Name"
}

namespace {

// One step of a search box: the text typed so far, the case sensitivity, or a row renamed meanwhile.
struct SearchStep {
    const char* text;
    bool caseSensitive = false;
    int renamedRow = -1;
    const char* newName = nullptr;
};

}  // namespace

// Typed one key after another, with keys taken back, the case changed and rows renamed between keys, the
// proxy shows after every key what a filtering of every row by the whole text shows.
TEST(SortFilterProxySearch, EveryKeystrokeShowsWhatTheWholeTextFinds)
{
    views_test::WithApp app;
    const std::vector<QString> initial = {"Demo camera 1", "Demo camera 10", "Demo camera 2", "demo CAMERA 12", "Gate",
                                          "Gatehouse", "Yard 1", "Caf\u00e9 1",
                                          // The Kelvin sign ignores case as "k" does.
                                          "Par\u212a 2",
                                          // Lower-cased it would hold an "i"; its case ignored it holds none.
                                          "\u0130stanbul"};
    std::vector<Row> rows;
    for (int i = 0; i < static_cast<int>(initial.size()); ++i) {
        rows.push_back({initial[static_cast<size_t>(i)], initial[static_cast<size_t>(i)], QString::number(i), 0, ""});
    }
    RowsModel source(rows);
    std::vector<QString> names = initial;
    ClientSortFilterProxyModel proxy;
    views_test::ModelWatch proxyWatch(&proxy);
    proxy.setSourceModel(&source);
    proxy.setBoolFilter(kName, false);
    proxy.setSortColumns({"Name"});
    proxy.sort(kName, Qt::AscendingOrder);
    const SearchStep steps[] = {{"D"},
                                {"De"},
                                {"Dem"},
                                {"Demo"},
                                {"Demo "},
                                {"Demo c"},
                                {"Demo camera 1"},
                                // A row that missed the text before is renamed into it, one that matched out of it.
                                {"Demo camera 1", false, 4, "Demo camera 100"},
                                {"Demo camera 1", false, 1, "Hall"},
                                {"Demo camera 10"},
                                {"Demo camera 1"},
                                {"Demo camera "},
                                {"Demo camera 12"},
                                // The same texts with the case counted, then ignored again.
                                {"Demo camera 1", true},
                                {"Demo camera 12", true},
                                {"Demo camera 12"},
                                {"1"},
                                {"1 "},
                                {"1"},
                                {"a"},
                                {"ga"},
                                {"gat"},
                                {"gat", false, 5, "Gat\u00e9"},
                                {"gate"},
                                // Text that is an expression, then plain again.
                                {"1$"},
                                {"1"},
                                {"caf"},
                                {"caf\u00e9"},
                                {""},
                                {"x"},
                                {"xy"},
                                {"y"},
                                {"p"},
                                {"pa"},
                                {"park"},
                                {"PARK 2"},
                                {"PARK 2", true},
                                {"i"},
                                {"is"}};
    for (const SearchStep& step : steps) {
        if (step.renamedRow >= 0) {
            names[static_cast<size_t>(step.renamedRow)] = QString::fromUtf8(step.newName);
            source.rename(step.renamedRow, names[static_cast<size_t>(step.renamedRow)]);
        }
        const QRegularExpression expression(QString::fromUtf8(step.text),
                                            step.caseSensitive ? QRegularExpression::NoPatternOption
                                                               : QRegularExpression::CaseInsensitiveOption);
        proxy.setFilterRegularExpression(expression);
        QStringList expected;
        for (const QString& name : names) {
            if (expression.match(name).hasMatch()) {
                expected << name;
            }
        }
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return kova::naturalLess(a.toStdString(), b.toStdString());
        });
        EXPECT_EQ(shownNames(proxy), expected) << step.text << (step.renamedRow >= 0 ? " after a rename" : "");
    }
}

namespace {

std::shared_ptr<vms_common::config::BaseConfig> proxyCamera(const std::string& name, int id)
{
    auto camera = std::make_shared<vms_common::config::BaseConfig>("camera");
    camera->uid.value = "uid-" + std::to_string(id);
    camera->name.value = name;
    camera->id.value = id;
    return camera;
}

// Columns Id, Uid, ParentUid, Tag, Name, SubType, as the controllers set a record model up.
class ProxyOverRecords : public ::testing::Test, public views_test::WithApp {
protected:
    ProxyOverRecords()
    {
        const vms_common::config::BaseConfig prototype("camera");
        int column = 0;
        for (const vms_common::config::Member* member : prototype.members()) {
            records.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
        }
        records.setColumnCount(static_cast<int>(prototype.members().size()));
        records.setItems(
            {proxyCamera("Cam 10", 1), proxyCamera("Cam 2", 2), proxyCamera("Gate", 3), proxyCamera("Cam 1", 4)});
        proxy.setSourceModel(&records);
        proxy.setBoolFilter(kRecordName, false);
        proxy.setSortColumns({"Name", "Id"});
        proxy.sort(kRecordName, Qt::AscendingOrder);
    }

    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            shown << proxy.index(row, kRecordName).data().toString();
        }
        return shown;
    }

    static constexpr int kRecordName = 4;
    AbstractBaseModel records;
    ClientSortFilterProxyModel proxy;
};

}  // namespace

// The proxy keeps what it read of each row; every way the rows change must reach what it shows.
TEST_F(ProxyOverRecords, ChangedRowsAreReadAgain)
{
    EXPECT_EQ(names(), (QStringList{"Cam 1", "Cam 2", "Cam 10", "Gate"}));
    proxy.setFilterRegularExpression(QRegularExpression("cam", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(names(), (QStringList{"Cam 1", "Cam 2", "Cam 10"}));

    // A cell written through the model, announced.
    records.setData(records.index(2, kRecordName), QStringLiteral("Cam 3"));
    EXPECT_EQ(names(), (QStringList{"Cam 1", "Cam 2", "Cam 3", "Cam 10"}));

    // Rows appended, inserted and removed.
    records.append(proxyCamera("Cam 0", 5));
    records.insert(proxyCamera("Hall", 6), 0);
    records.insert(proxyCamera("Cam 20", 7), 1);
    EXPECT_EQ(names(), (QStringList{"Cam 0", "Cam 1", "Cam 2", "Cam 3", "Cam 10", "Cam 20"}));
    records.remove(records.index(3, 0));  // "Cam 2"
    EXPECT_EQ(names(), (QStringList{"Cam 0", "Cam 1", "Cam 3", "Cam 10", "Cam 20"}));
    records.setData(records.index(0, kRecordName), QStringLiteral("Cam 15"));  // "Hall"
    EXPECT_EQ(names(), (QStringList{"Cam 0", "Cam 1", "Cam 3", "Cam 10", "Cam 15", "Cam 20"}));

    // Written with the model's signals blocked: nobody hears it, the next filtering reads it.
    records.blockSignals(true);
    records.setData(records.index(1, kRecordName), QStringLiteral("Yard"));  // "Cam 20"
    records.blockSignals(false);
    proxy.invalidate();
    EXPECT_EQ(names(), (QStringList{"Cam 0", "Cam 1", "Cam 3", "Cam 10", "Cam 15"}));
    proxy.setFilterRegularExpression(QRegularExpression());
    EXPECT_EQ(names(), (QStringList{"Cam 0", "Cam 1", "Cam 3", "Cam 10", "Cam 15", "Yard"}));

    // A reset to other records.
    records.setItems({proxyCamera("B", 1), proxyCamera("A", 2)});
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
}

// A page that changes its records in place (texts converted after a load) and then asks for everything to be
// filtered and sorted again: the proxy reads the new texts, also after the list was hidden and shown again.
TEST_F(ProxyOverRecords, RecordsChangedInPlaceAreReadAgainWhenAllIsInvalidated)
{
    proxy.setFilterRegularExpression(QRegularExpression("cam", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(names(), (QStringList{"Cam 1", "Cam 2", "Cam 10"}));
    proxy.setSourceModel(nullptr);
    proxy.setSourceModel(&records);
    proxy.setBoolFilter(kRecordName, false);
    proxy.setFilterRegularExpression(QRegularExpression("cam", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(names().size(), 3);
    auto* gate = dynamic_cast<vms_common::config::BaseConfig*>(records.items()[2].get());
    ASSERT_NE(gate, nullptr);
    gate->name.value = "Cam 7";
    proxy.invalidate();
    EXPECT_EQ(names(), (QStringList{"Cam 1", "Cam 2", "Cam 7", "Cam 10"}));
}

// Equal names are ordered by the next sort column, read from the kept texts as from the cells.
TEST_F(ProxyOverRecords, EqualNamesSortByTheNextColumn)
{
    records.setItems({proxyCamera("Cam", 10), proxyCamera("Cam", 9), proxyCamera("Cam", 2), proxyCamera("Alpha", 30)});
    QStringList ids;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        ids << proxy.index(row, 0).data().toString();
    }
    EXPECT_EQ(ids, (QStringList{"30", "2", "9", "10"}));
}

// The search over a record model's names, typed key after key and with names beyond ASCII and not UTF-8 among
// them: after every key the proxy shows what the expression finds in each name's display text.
TEST_F(ProxyOverRecords, EveryKeystrokeShowsWhatTheDisplayTextsMatch)
{
    // "\xff" is not UTF-8 (its display text is U+FFFD); the Kelvin sign ignores case as "k" does; "\xc4\xb0"
    // (dotted capital I) lower-cased would hold an "i".
    const std::vector<std::string> stored = {"Demo camera 1", "DEMO Camera 12",    "demo camera 2",   "Gate \xff",
                                             "Caf\xc3\xa9 1", "Par\xe2\x84\xaa 2", "\xc4\xb0stanbul", "Yard"};
    std::vector<AbstractBaseModel::Record> cameras;
    for (const std::string& name : stored) {
        cameras.push_back(proxyCamera(name, static_cast<int>(cameras.size()) + 1));
    }
    records.setItems(cameras);
    const struct {
        const char* text;
        bool caseSensitive;
    } keys[] = {{"d", false},   {"de", false},          {"demo", false}, {"demo camera 1", false},
                {"Demo", true}, {"DEMO", true},         {"gate", false}, {"gate \xef\xbf\xbd", false},
                {"caf", false}, {"caf\xc3\xa9", false}, {"park", false}, {"PARK 2", false},
                {"i", false},   {"is", false},          {"", false},     {"yard", false}};
    for (const auto& key : keys) {
        const QRegularExpression expression(QString::fromUtf8(key.text),
                                            key.caseSensitive ? QRegularExpression::NoPatternOption
                                                              : QRegularExpression::CaseInsensitiveOption);
        proxy.setFilterRegularExpression(expression);
        QStringList expected;
        for (const std::string& name : stored) {
            const QString shown = QString::fromStdString(name);
            if (expression.match(shown).hasMatch()) {
                expected << shown;
            }
        }
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return kova::naturalLess(a.toStdString(), b.toStdString());
        });
        EXPECT_EQ(names(), expected) << key.text;
    }
}

// Names written again and again, each followed by a search for it: the proxy folds each new name beside the
// old ones and drops those no row names any more, and still finds every row by the name it has now.
TEST_F(ProxyOverRecords, NamesWrittenAgainAndAgainAreFoundByTheirNewNames)
{
    proxy.setFilterRegularExpression(QRegularExpression("cam", QRegularExpression::CaseInsensitiveOption));
    ASSERT_EQ(names().size(), 3);
    for (int round = 0; round < 1500; ++round) {
        const int row = round % 4;
        const QString name = QStringLiteral("Renamed camera %1 end").arg(round, 4, 10, QLatin1Char('0'));
        records.setData(records.index(row, kRecordName), name);
        proxy.setFilterRegularExpression(
            QRegularExpression(QStringLiteral("CAMERA %1 END").arg(round, 4, 10, QLatin1Char('0')),
                               QRegularExpression::CaseInsensitiveOption));
        ASSERT_EQ(names(), QStringList{name}) << "round " << round;
        // A plain text again, found in every row's folded name.
        proxy.setFilterRegularExpression(QRegularExpression("renamed", QRegularExpression::CaseInsensitiveOption));
        ASSERT_EQ(names().size(), std::min(round + 1, 4)) << "round " << round;
    }
}

namespace {

// A record model that shows each name under a label of its own: a search finds the text the view shows, not
// the name stored in the record.
class LabelledRecords : public AbstractBaseModel {
public:
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant value = AbstractBaseModel::data(index, role);
        return index.column() == 4 ? QVariant(QStringLiteral("Shown ") + value.toString()) : value;
    }
};

}  // namespace

TEST(SortFilterProxySearch, FindsTheTextAClassOfTheRecordModelShows)
{
    views_test::WithApp app;
    LabelledRecords records;
    const vms_common::config::BaseConfig prototype("camera");
    int column = 0;
    for (const vms_common::config::Member* member : prototype.members()) {
        records.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
    }
    records.setColumnCount(static_cast<int>(prototype.members().size()));
    records.setItems({proxyCamera("Gate", 1), proxyCamera("Yard", 2)});
    ClientSortFilterProxyModel proxy;
    proxy.setSourceModel(&records);
    proxy.setBoolFilter(4, false);
    proxy.setFilterRegularExpression(QRegularExpression("shown g", QRegularExpression::CaseInsensitiveOption));
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 4).data().toString(), QStringLiteral("Shown Gate"));
    proxy.setFilterRegularExpression(QRegularExpression("shown", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(proxy.rowCount(), 2);
}

namespace {

constexpr int kOrderedName = 4;

// A record model set up as the controllers set one up, counting the reads of its "Name" cells.
class NameCountingRecords : public AbstractBaseModel {
public:
    NameCountingRecords()
    {
        const vms_common::config::BaseConfig prototype("camera");
        int column = 0;
        for (const vms_common::config::Member* member : prototype.members()) {
            setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
        }
        setColumnCount(static_cast<int>(prototype.members().size()));
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == kOrderedName) {
            ++nameReads;
        }
        return AbstractBaseModel::data(index, role);
    }

    mutable int nameReads = 0;
};

using Records = std::vector<AbstractBaseModel::Record>;

Records orderedCameras(const std::vector<std::string>& names)
{
    Records records;
    for (const std::string& name : names) {
        records.push_back(proxyCamera(name, static_cast<int>(records.size()) + 1));
    }
    return records;
}

std::vector<std::string> recordNames(const Records& records)
{
    std::vector<std::string> names;
    for (const AbstractBaseModel::Record& record : records) {
        names.push_back(record->name.value);
    }
    return names;
}

// Every name of the model in natural order, as a proxy that compared the texts shows them.
QStringList naturallySorted(const AbstractBaseModel& records)
{
    std::vector<std::string> names = recordNames(records.items());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return kova::naturalLess(QString::fromStdString(a).toStdString(), QString::fromStdString(b).toStdString());
    });
    QStringList shown;
    for (const std::string& name : names) {
        shown << QString::fromStdString(name);
    }
    return shown;
}

}  // namespace

TEST(RecordsSortedByName, NaturalOrderStableAndAsTheProxyComparesTheDisplayText)
{
    // "\xff" is not UTF-8: it sorts as its display text, U+FFFD, does (before letters, as every non-letter).
    Records records = orderedCameras({"Cam 10", "\xff", "cam 2", "Cam 9", "Alpha", "Cam 9"});
    records.push_back(nullptr);
    AbstractBaseModel::sortByName(records);
    ASSERT_EQ(records.front(), nullptr);
    records.erase(records.begin());
    EXPECT_EQ(recordNames(records), (std::vector<std::string>{"\xff", "Alpha", "cam 2", "Cam 9", "Cam 9", "Cam 10"}));
    // Equal names keep their order: the first "Cam 9" was the fourth camera.
    EXPECT_EQ(records[3]->id.value, 4);
    EXPECT_EQ(records[4]->id.value, 6);
}

// What the model tells of its order after each kind of change: only rows that do ascend by name claim it.
struct OrderStep {
    const char* name;
    std::function<void(AbstractBaseModel&)> change;
    bool ordered;
};

std::ostream& operator<<(std::ostream& out, const OrderStep& step)
{
    return out << step.name;
}

class RecordsNaturalOrder : public ::testing::TestWithParam<OrderStep>, public views_test::WithApp {};

TEST_P(RecordsNaturalOrder, IsClaimedOnlyWhileTheRowsAscendByName)
{
    NameCountingRecords records;
    EXPECT_EQ(records.naturalOrderColumn(), kOrderedName) << "no rows are in order";
    records.setItems(orderedCameras({"Cam 1", "Cam 2", "Cam 10"}));
    ASSERT_EQ(records.naturalOrderColumn(), kOrderedName);
    GetParam().change(records);
    const bool ordered = naturallySorted(records) == [&] {
        QStringList names;
        for (const std::string& name : recordNames(records.items())) {
            names << QString::fromStdString(name);
        }
        return names;
    }();
    ASSERT_EQ(ordered, GetParam().ordered) << "the case's rows themselves";
    EXPECT_EQ(records.naturalOrderColumn(), GetParam().ordered ? kOrderedName : -1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryChange, RecordsNaturalOrder,
    ::testing::Values(
        OrderStep{"SortedItems", [](AbstractBaseModel&) {}, true},
        OrderStep{"UnsortedItems",
                  [](AbstractBaseModel& m) {
                      m.setItems(orderedCameras({"Cam 10", "Cam 2"}));
                  },
                  false},
        OrderStep{"AppendedAfter", [](AbstractBaseModel& m) { m.append(proxyCamera("Cam 11", 9)); }, true},
        OrderStep{"AppendedBefore", [](AbstractBaseModel& m) { m.append(proxyCamera("Cam 3", 9)); }, false},
        OrderStep{"InsertedBetween", [](AbstractBaseModel& m) { m.insert(proxyCamera("Cam 3", 9), 2); }, true},
        OrderStep{"InsertedAmiss", [](AbstractBaseModel& m) { m.insert(proxyCamera("Cam 30", 9), 0); }, false},
        OrderStep{"RenamedInPlace",
                  [](AbstractBaseModel& m) { m.setData(m.index(1, kOrderedName), QStringLiteral("Cam 5")); }, true},
        OrderStep{"RenamedAmiss",
                  [](AbstractBaseModel& m) { m.setData(m.index(0, kOrderedName), QStringLiteral("Yard")); }, false},
        OrderStep{"RenamedWithSignalsBlocked",
                  [](AbstractBaseModel& m) {
                      m.blockSignals(true);
                      m.setData(m.index(2, kOrderedName), QStringLiteral("Alpha"));
                      m.blockSignals(false);
                  },
                  false},
        OrderStep{"OtherColumnWritten", [](AbstractBaseModel& m) { m.setData(m.index(0, 0), 99); }, true},
        OrderStep{"Removed", [](AbstractBaseModel& m) { m.remove(m.index(1, 0)); }, true},
        OrderStep{"ClearedAfterDisorder",
                  [](AbstractBaseModel& m) {
                      m.append(proxyCamera("A", 9));
                      m.clear();
                  },
                  true},
        OrderStep{"ChangedInPlaceAndChecked",
                  [](AbstractBaseModel& m) {
                      m.items()[0]->name.value = "Zulu";
                      m.checkNaturalOrder();
                  },
                  false},
        OrderStep{"NotUtf8First", [](AbstractBaseModel& m) { m.insert(proxyCamera("\xff", 9), 0); }, true},
        OrderStep{"NotUtf8Last", [](AbstractBaseModel& m) { m.append(proxyCamera("\xff", 9)); }, false}),
    [](const ::testing::TestParamInfo<OrderStep>& info) { return std::string(info.param.name); });

// Records handed in sorted (as the device lists are published) sort in the proxy without a name read, and
// the list still follows every change as a proxy that compares the texts would.
TEST(ProxyOverOrderedRecords, SortsWithoutReadingANameAndFollowsEveryChange)
{
    views_test::WithApp app;
    NameCountingRecords records;
    std::vector<std::string> names;
    for (int n = 500; n >= 1; --n) {
        names.push_back("Demo camera " + std::to_string(n));
    }
    Records cameras = orderedCameras(names);
    AbstractBaseModel::sortByName(cameras);
    records.setItems(cameras);
    ClientSortFilterProxyModel proxy;
    proxy.setSourceModel(&records);
    proxy.setBoolFilter(kOrderedName, false);
    records.nameReads = 0;
    proxy.sort(kOrderedName, Qt::AscendingOrder);
    ASSERT_EQ(proxy.rowCount(), 500);
    EXPECT_EQ(records.nameReads, 0);

    const auto shown = [&proxy] {
        QStringList list;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            list << proxy.index(row, kOrderedName).data().toString();
        }
        return list;
    };
    EXPECT_EQ(shown(), naturallySorted(records));
    EXPECT_EQ(shown()[1], QStringLiteral("Demo camera 2"));

    // A camera renamed out of its place, one added at the end and one inserted before the first: the order is
    // no longer the rows', and the proxy places each by its text.
    records.setData(records.index(1, kOrderedName), QStringLiteral("Yard"));
    records.append(proxyCamera("Demo camera 0", 1000));
    records.insert(proxyCamera("Zoo", 1001), 0);
    EXPECT_EQ(records.naturalOrderColumn(), -1);
    EXPECT_EQ(shown(), naturallySorted(records));
    EXPECT_EQ(shown().front(), QStringLiteral("Demo camera 0"));
    EXPECT_EQ(shown().back(), QStringLiteral("Zoo"));
    records.remove(records.index(0, 0));
    EXPECT_EQ(shown(), naturallySorted(records));

    // The list published again, sorted: every row again without a name read for the order.
    Records again = orderedCameras({"Gate", "Hall 2", "Hall 10", "Alpha"});
    AbstractBaseModel::sortByName(again);
    records.setItems(again);
    EXPECT_EQ(shown(), (QStringList{"Alpha", "Gate", "Hall 2", "Hall 10"}));

    // Changed in place and announced by invalidating: the order is checked again, not trusted.
    records.items()[0]->name.value = "Zulu";
    proxy.invalidate();
    EXPECT_EQ(shown(), (QStringList{"Gate", "Hall 2", "Hall 10", "Zulu"}));

    // The search still finds what it found.
    proxy.setFilterRegularExpression(QRegularExpression("hall", QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(shown(), (QStringList{"Hall 2", "Hall 10"}));
}
