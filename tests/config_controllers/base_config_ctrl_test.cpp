/*
 * Drives config controllers through their public calls and checks that the record model, the
 * status model beside it and the backend client stay in step. Rows enter through put, which
 * reports nothing, or through add, insert and copy; the tests then compare uids, names and parents
 * in row order. Where a client is set, it and some controllers write into one CallLog, so the
 * order of reports and results can be compared as a list of strings. The later tests chain four
 * controllers as parent and child, to follow a removal or a copy down the levels.
 */
#include "client/config/controllers/base_config_ctrl.h"

#include "client/views/config/abstract_base_model.h"
#include "tests/common/recording_log_sink.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace config_controllers_test;
using Strings = std::vector<std::string>;

namespace {

// googletest builds a new fixture for each test, so the sink starts empty and a check that nothing
// was logged sees only that test's lines.
class BaseConfigCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        vms_common::logger::Logger::instance().addSink(sink);
    }
    // The logger is one instance for the whole process. Without this, the sink of a finished test
    // would stay registered and go on receiving the lines of later tests.
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(sink); }

    // Shared ownership, because the logger is handed the same pointer; TearDown passes it again so
    // that exactly this sink is taken out.
    std::shared_ptr<vexor::test::RecordingLogSink> sink = std::make_shared<vexor::test::RecordingLogSink>();
};

// The column order matters beyond this test: others use bare positions, 4 for Name and 6 for Note,
// and would have to change with it.
TEST_F(BaseConfigCtrlTest, ModelsTakeColumnsAndNameFromThePrototypes)
{
    TestCtrl ctrl("node", true);
    AbstractBaseModel* model = ctrl.configModel();
    ASSERT_EQ(model->columnCount(), 7);
    Strings headers;
    for (int column = 0; column < model->columnCount(); ++column) {
        headers.push_back(model->headerData(column, Qt::Horizontal).toString().toStdString());
    }
    EXPECT_EQ(headers, (Strings{"Id", "Uid", "ParentUid", "Tag", "Name", "SubType", "Note"}));
    EXPECT_EQ(model->typeName(), "node");
    EXPECT_EQ(ctrl.statusModel()->typeName(), "teststatus");
    EXPECT_EQ(ctrl.statusModel()->columnCount(), 7);
    EXPECT_EQ(ctrl.configurationModel(), model);
    EXPECT_EQ(ctrl.configurationType(), 0);
    // A controller built without the second argument has no status model, so a caller must be
    // ready for null here.
    EXPECT_EQ(TestCtrl("plain").statusModel(), nullptr);
}

// A generated uid has 24 characters, and the status row gets the same one. Adding twice under one
// parent must still give two different uids.
TEST_F(BaseConfigCtrlTest, AddWithoutBackendAppendsOneRowWithARandomUidAndLogsNothing)
{
    TestCtrl ctrl("node", true);
    ModelWatch watch(ctrl.configModel());
    ModelWatch statusWatch(ctrl.statusModel());
    ctrl.add(QStringLiteral("parent"));
    ASSERT_EQ(ctrl.configModel()->rowCount(), 1);
    const auto record = ctrl.items(false).front();
    EXPECT_EQ(record->uid.value.size(), 24u);
    EXPECT_EQ(record->parentUid.value, "parent");
    EXPECT_EQ(ctrl.uids(true), Strings{record->uid.value});
    ctrl.add(QStringLiteral("parent"));
    EXPECT_NE(ctrl.uids()[0], ctrl.uids()[1]);
    EXPECT_TRUE(sink->lines().empty());
}

// The report comes first and the controller's result line after it; the 0 there goes with the text
// "Ok" in the log. The uid is generated before the result is written, since the line already
// carries it.
TEST_F(BaseConfigCtrlTest, AddReportsToTheBackendAndLogsTheResultText)
{
    CallLog log;
    RecordingClient client(log);
    TestCtrl ctrl("node", &log);
    ctrl.setClient(&client);
    auto record = std::make_shared<TestNode>("node");
    record->name.value = "first";
    const std::string uid = ctrl.add(record);
    EXPECT_EQ(uid.size(), 24u);
    EXPECT_EQ(log, (Strings{"add node first", "result " + uid + " 0"}));
    EXPECT_TRUE(sink->contains("debug", "node: Add - Ok"));
    EXPECT_FALSE(sink->contains("message"));

    // A record that has a uid keeps it.
    auto named = std::make_shared<TestNode>("node");
    named->uid.value = "given";
    EXPECT_EQ(ctrl.add(named), "given");
}

// The client reads the row count at the moment of each report. Appending and reporting record by
// record would give 1, 2, 3; the expected 3, 3, 3 shows that the model is complete before the
// backend hears of the first record.
TEST_F(BaseConfigCtrlTest, AddConfigsAppendsAllBeforeReportingAny)
{
    CallLog log;
    // Built without the log, so only the client writes to it and the list holds no "result" lines.
    TestCtrl ctrl("node");
    struct CountingClient : RecordingClient {
        CountingClient(CallLog& log, TestCtrl& ctrl) : RecordingClient(log), ctrl(ctrl) {}
        ConfigResult addConfig(const Record& record) override
        {
            rowsSeen.push_back(ctrl.configModel()->rowCount());
            return RecordingClient::addConfig(record);
        }
        TestCtrl& ctrl;
        std::vector<int> rowsSeen;
    } client(log, ctrl);
    ctrl.setClient(&client);
    std::vector<QBaseConfigCtrl::Record> records;
    for (const char* name : {"a", "b", "c"}) {
        auto record = std::make_shared<TestNode>("node");
        record->name.value = name;
        records.push_back(record);
    }
    // Only the middle record brings a uid, which shows that generated and given ones can be mixed
    // in one call without moving a record from its place.
    records[1]->uid.value = "kept";
    ctrl.addConfigs(records);
    EXPECT_EQ(client.rowsSeen, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(log, (Strings{"add node a", "add node b", "add node c"}));
    EXPECT_EQ(ctrl.uids()[1], "kept");
    EXPECT_EQ(ctrl.uids()[0].size(), 24u);
}

TEST_F(BaseConfigCtrlTest, AddConfigSetsUidParentAndSubType)
{
    TestCtrl ctrl("node", true);
    ctrl.addConfig("u1", "p1", 7);
    const auto record = ctrl.find(QStringLiteral("u1"), false);
    // Stops the test here when the record is missing, as the next lines dereference it.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parentUid.value, "p1");
    EXPECT_EQ(record->subType.value, 7);
    EXPECT_EQ(ctrl.uids(true), Strings{"u1"});
}

TEST_F(BaseConfigCtrlTest, InsertPutsRecordAndStatusAtTheRowAndReportsIt)
{
    CallLog log;
    RecordingClient client(log);
    TestCtrl ctrl("node", true);
    ModelWatch watch(ctrl.configModel());
    ModelWatch statusWatch(ctrl.statusModel());
    ctrl.put("a", "", "a");
    ctrl.put("b", "", "b");
    ctrl.put("c", "", "c");
    ctrl.setClient(&client);
    // Row 1 held "b", which moves to row 2. The status row must go in at the same place, or the
    // two models would pair records with the statuses of their neighbours.
    ctrl.insert(1, QStringLiteral("p"));
    const Strings uids = ctrl.uids();
    ASSERT_EQ(uids.size(), 4u);
    EXPECT_EQ(uids[0], "a");
    EXPECT_EQ(uids[2], "b");
    EXPECT_EQ(ctrl.items(false)[1]->parentUid.value, "p");
    EXPECT_EQ(ctrl.uids(true), uids);
    // The inserted record has no name, so the line ends with the space that follows the type. The
    // three rows put before are not in the log.
    EXPECT_EQ(log, Strings{"add node "});

    // A row past the end lands at the end.
    ctrl.insert(99, QString());
    EXPECT_EQ(ctrl.uids(true), ctrl.uids());
    EXPECT_EQ(ctrl.configModel()->rowCount(), 5);
}

// Uid "a" stands in rows 0 and 2, and a lookup by uid stops at row 0. An unknown uid or column
// gives an invalid index, and reading through it an invalid value.
TEST_F(BaseConfigCtrlTest, IndexFindsTheFirstRowOfTheUid)
{
    TestCtrl ctrl("node", true);
    ctrl.put("a", "", "first");
    ctrl.put("b", "", "second");
    ctrl.put("a", "", "third");
    EXPECT_EQ(ctrl.index(QStringLiteral("a"), "Name", false).row(), 0);
    EXPECT_EQ(ctrl.index(QStringLiteral("a"), "Name", false).column(), 4);
    EXPECT_EQ(ctrl.data(QStringLiteral("b"), "Name", false).toString(), "second");
    // The last argument chooses the status model; "complete" is read from there and is false until
    // it is set.
    EXPECT_EQ(ctrl.data(QStringLiteral("b"), "complete", true), QVariant(false));
    EXPECT_FALSE(ctrl.index(QStringLiteral("x"), "Name", false).isValid());
    EXPECT_FALSE(ctrl.index(QStringLiteral("a"), "NoSuchColumn", false).isValid());
    EXPECT_FALSE(ctrl.data(QStringLiteral("a"), "NoSuchColumn", false).isValid());
    // An index of another model (a status row) names its record by uid.
    const QModelIndex statusRow = ctrl.statusModel()->index(1, 0);
    EXPECT_EQ(ctrl.data(statusRow, "Name", false).toString(), "second");
    EXPECT_FALSE(ctrl.index(QModelIndex(), "Name", false).isValid());
}

// Panels of a layouts text without tags all have the empty uid: a child index names its own row, so each
// panel reads and writes its own values, not those of the first panel without a uid.
TEST_F(BaseConfigCtrlTest, AnIndexOfTheRecordModelNamesItsOwnRowAlsoWithoutAUid)
{
    TestCtrl ctrl("node");
    ctrl.put("", "layout", "first");
    ctrl.put("", "layout", "second");
    ctrl.put("", "layout", "third");
    // These indexes belong to the record model, so their row is used directly. A search by the
    // empty uid would end at row 0 and return "first" for all three panels.
    const QModelIndexList panels = ctrl.childIndexes(QStringLiteral("layout"), false);
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(ctrl.data(panels[1], "Name", false).toString(), "second");
    EXPECT_EQ(ctrl.data(panels[2], "Name", false).toString(), "third");
    ctrl.setData(panels[2], "Name", QStringLiteral("changed"), false, false);
    EXPECT_EQ(ctrl.names(), (Strings{"first", "second", "changed"}));
    EXPECT_FALSE(ctrl.index(panels[1], "NoSuchColumn", false).isValid());
}

// Reading or writing one status value does not fall back to the record: the index is invalid and
// the write is dropped, so "first" keeps its name. Listing and finding do fall back, as checked
// further down.
TEST_F(BaseConfigCtrlTest, StatusOperationsOnAControllerWithoutStatuses)
{
    TestCtrl ctrl("node");
    ctrl.put("a", "p", "first");
    ctrl.put("b", "q", "second");
    EXPECT_FALSE(ctrl.index(QStringLiteral("a"), "Uid", true).isValid());
    EXPECT_FALSE(ctrl.data(QStringLiteral("a"), "Name", true).isValid());
    ctrl.setData(QStringLiteral("a"), "Name", QStringLiteral("changed"), true, false);
    EXPECT_EQ(ctrl.names(), (Strings{"first", "second"}));
    // These fall back to the record model.
    EXPECT_EQ(ctrl.items(true).size(), 2u);
    EXPECT_EQ(ctrl.find(QStringLiteral("b"), true)->name.value, "second");
    EXPECT_EQ(ctrl.childIndexes(QStringLiteral("q"), true).size(), 1);
}

TEST_F(BaseConfigCtrlTest, ChildAndColumnIndexes)
{
    TestCtrl ctrl("node");
    ctrl.put("a", "p", "first");
    ctrl.put("b", "q", "second");
    ctrl.put("c", "p", "third");
    QModelIndexList under = ctrl.childIndexes(QStringLiteral("p"), false);
    ASSERT_EQ(under.size(), 2);
    EXPECT_EQ(under[0].data().toString(), "a");
    EXPECT_EQ(under[1].data().toString(), "c");
    // An empty parent means no filter, so all three rows come back although none of them has an
    // empty parent uid.
    EXPECT_EQ(ctrl.childIndexes(QString(), false).size(), 3);
    EXPECT_TRUE(ctrl.childIndexes(QStringLiteral("none"), false).isEmpty());

    const QModelIndexList names = ctrl.columnIndexes("Name");
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[2].data().toString(), "third");
    const QModelIndexList unknown = ctrl.columnIndexes("NoSuchColumn");
    // An unknown column still gives one index a row, each of them invalid. The length of the list
    // therefore says nothing about whether the column exists.
    ASSERT_EQ(unknown.size(), 3);
    EXPECT_TRUE(std::none_of(unknown.begin(), unknown.end(), [](const QModelIndex& i) { return i.isValid(); }));
}

// The last argument of setData keeps the model quiet: the value is written but dataChanged is not
// emitted, so the count stays at 1. Signals must be open again afterwards, or views would miss
// later changes.
TEST_F(BaseConfigCtrlTest, SetDataWritesWithOrWithoutSignals)
{
    TestCtrl ctrl("node", true);
    ModelWatch watch(ctrl.configModel());
    ctrl.put("a", "", "first");
    QSignalSpy changed(ctrl.configModel(), &QAbstractItemModel::dataChanged);
    ctrl.setData(QStringLiteral("a"), "Name", QStringLiteral("loud"), false, false);
    EXPECT_EQ(changed.count(), 1);
    ctrl.setData(QStringLiteral("a"), "Name", QStringLiteral("quiet"), false, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ctrl.names(), Strings{"quiet"});
    EXPECT_FALSE(ctrl.configModel()->signalsBlocked());

    ctrl.setData(ctrl.configModel()->index(0, 6), QStringLiteral("note"), false, false);
    EXPECT_EQ(ctrl.data(QStringLiteral("a"), "Note", false).toString(), "note");
    EXPECT_EQ(changed.count(), 2);
    // An index of the other model is not written through this one.
    ctrl.setData(ctrl.statusModel()->index(0, 6), QStringLiteral("wrong"), false, false);
    EXPECT_EQ(ctrl.data(QStringLiteral("a"), "Note", false).toString(), "note");

    // With the status flag set, the same call by uid writes into the status row.
    ctrl.setData(QStringLiteral("a"), "complete", true, true, false);
    EXPECT_EQ(ctrl.data(QStringLiteral("a"), "complete", true), QVariant(true));
}

// The values are copied into the object already in the row, found by uid; the passed record does
// not replace it. That is why the stored pointer differs from the one given.
TEST_F(BaseConfigCtrlTest, UpdateWritesEveryMemberIntoTheRowOfTheUid)
{
    TestCtrl ctrl("node");
    ctrl.put("a", "p", "first");
    auto changed = std::make_shared<TestNode>("node");
    changed->uid.value = "a";
    changed->parentUid.value = "p2";
    changed->name.value = "renamed";
    changed->note.value = "noted";
    changed->subType.value = 4;
    QSignalSpy spy(ctrl.configModel(), &QAbstractItemModel::dataChanged);
    ctrl.update(changed, false, true);
    EXPECT_EQ(spy.count(), 0);
    const auto stored = std::dynamic_pointer_cast<TestNode>(ctrl.find(QStringLiteral("a"), false));
    EXPECT_EQ(stored->parentUid.value, "p2");
    EXPECT_EQ(stored->name.value, "renamed");
    EXPECT_EQ(stored->note.value, "noted");
    EXPECT_EQ(stored->subType.value, 4);
    EXPECT_NE(stored, changed);
}

// Without a client the query is empty rather than an error. With one, the comparison is of
// pointers, so the backend's own record objects must come back.
TEST_F(BaseConfigCtrlTest, QueryAsksTheBackend)
{
    CallLog log;
    RecordingClient client(log);
    TestCtrl ctrl("node");
    EXPECT_TRUE(ctrl.query().empty());
    client.held = {std::make_shared<TestNode>("node"), std::make_shared<TestNode>("node")};
    ctrl.setClient(&client);
    EXPECT_EQ(ctrl.query(), client.held);
}

// The first copy is "x_copy", since the row of that name under "q" is not a sibling; the next find
// it taken and become "x_copy(2)" and "x_copy(3)". An empty parent argument keeps the original's
// parent.
TEST_F(BaseConfigCtrlTest, CopiesAreNamedUniquelyUnderTheOriginalsParent)
{
    TestCtrl ctrl("node", true);
    ModelWatch watch(ctrl.configModel());
    ctrl.put("x", "p", "x");
    ctrl.put("other", "q", "x_copy");  // another parent: does not count
    for (int i = 0; i < 3; ++i) {
        ctrl.copy(QStringLiteral("x"), QString(), false);
    }
    EXPECT_EQ(ctrl.names(), (Strings{"x", "x_copy", "x_copy", "x_copy(2)", "x_copy(3)"}));
    // Rows 0 and 1 were put by hand, so row 2 is the first copy. Copying it appends the suffix
    // again instead of raising the counter.
    const std::string firstCopy = ctrl.uids()[2];
    ctrl.copy(QString::fromStdString(firstCopy), QString(), false);
    EXPECT_EQ(ctrl.names().back(), "x_copy_copy");
    const auto copyRecord = ctrl.items(false)[2];
    EXPECT_EQ(copyRecord->parentUid.value, "p");
    EXPECT_EQ(copyRecord->uid.value.size(), 24u);
    EXPECT_EQ(ctrl.uids(true), ctrl.uids());

    // A new parent takes the copy, named against the original's parent.
    ctrl.copy(QStringLiteral("x"), QStringLiteral("q"), false);
    // Under "p" the plain name, (2) and (3) are taken, which gives (4). Checking under the new
    // parent "q", where only "x_copy" exists, would have given (2).
    EXPECT_EQ(ctrl.names().back(), "x_copy(4)");
    EXPECT_EQ(ctrl.items(false).back()->parentUid.value, "q");
}

TEST_F(BaseConfigCtrlTest, UniqueNameTakesTheSmallestFreeCounter)
{
    struct Case {
        Strings names;
        const char* expected;
    };
    // The plain name wins when it is free, even if "x(2)" exists. Otherwise counting starts at 2
    // and fills the first gap: "x" with "x(3)" gives "x(2)". Only the exact form counts, so
    // "x(02)", "x(+2)" and "x()" do not occupy 2, and a duplicate "x(2)" does not push the counter
    // further.
    const Case cases[] = {
        {{}, "x"},
        {{"x"}, "x(2)"},
        {{"x", "x(3)"}, "x(2)"},
        {{"x", "x(2)", "x(3)"}, "x(4)"},
        {{"x", "x(02)", "x(2", "x(+2)", "x()", "y(2)"}, "x(2)"},
        {{"x(2)"}, "x"},
        {{"x", "x(2)", "x(2)", "x(4)"}, "x(3)"},
    };
    for (const Case& testCase : cases) {
        TestCtrl ctrl("node");
        int uid = 0;
        for (const std::string& name : testCase.names) {
            ctrl.put("u" + std::to_string(++uid), "p", name);
        }
        EXPECT_EQ(ctrl.uniqueName(QStringLiteral("x"), QString(), "Name", QStringLiteral("p")), testCase.expected);
    }
    // A column of numbers is compared as the model shows it.
    TestCtrl numbers("node");
    numbers.put("a", "p", "a");
    numbers.setData(QStringLiteral("a"), "SubType", 7, false, false);
    EXPECT_EQ(numbers.uniqueName(QStringLiteral("7"), QString(), "SubType", QString()), "7(2)");
    // With an unknown column there is nothing to compare with, so the name comes back unchanged.
    EXPECT_EQ(numbers.uniqueName(QStringLiteral("x"), QString(), "NoSuchColumn", QString()), "x");
}

// Under "p" only "cam" is taken, so 2 is free; under "q" only "cam(2)" is, so the plain name is
// free. With an empty parent both count, and the result is "cam(3)".
TEST_F(BaseConfigCtrlTest, UniqueNameUnderAnEmptyParentChecksEveryRecord)
{
    TestCtrl ctrl("node");
    ctrl.put("a", "p", "cam");
    ctrl.put("b", "q", "cam(2)");
    EXPECT_EQ(ctrl.uniqueName(QStringLiteral("cam"), QString(), "Name", QString()), "cam(3)");
    EXPECT_EQ(ctrl.uniqueName(QStringLiteral("cam"), QString(), "Name", QStringLiteral("q")), "cam");
    EXPECT_EQ(ctrl.uniqueName(QStringLiteral("cam"), QString(), "Name", QStringLiteral("p")), "cam(2)");
    EXPECT_TRUE(ctrl.isTaken(QStringLiteral("cam(2)"), "Name", QString()));
    EXPECT_FALSE(ctrl.isTaken(QStringLiteral("cam(2)"), "Name", QStringLiteral("p")));
}

// A layout with two panels, each with map images that hold map items.
class CascadeTest : public BaseConfigCtrlTest {
protected:
    // The base set-up must run first, as it registers the sink. The addChild calls link the four
    // levels; a removal or copy with children follows these links.
    void SetUp() override
    {
        BaseConfigCtrlTest::SetUp();
        layouts.addChild(&panels);
        panels.addChild(&images);
        images.addChild(&items);
        for (TestCtrl* ctrl : {&layouts, &panels, &images, &items}) {
            ctrl->setClient(&client);
        }
        layouts.put("L", "", "layout");
        layouts.put("L2", "", "other layout");
        panels.put("P1", "L", "panel1");
        panels.put("Q", "L2", "other panel");
        panels.put("P2", "L", "panel2");
        images.put("I1", "P1", "image1");
        images.put("I2", "P2", "image2");
        images.put("I3", "P2", "image3");
        // M3 is put before M2 on purpose of order: the tests can then tell a walk through the
        // parents from a walk through the item rows.
        items.put("M1", "I1", "item1");
        items.put("M3", "I3", "item3");
        items.put("M2", "I2", "item2");
    }

    // Members are built in this order and destroyed in reverse, so the log must stay ahead of the
    // client and the controllers that are given it.
    CallLog log;
    RecordingClient client{log};
    TestCtrl layouts{"layout", &log};
    TestCtrl panels{"panel", true, &log};
    TestCtrl images{"image", &log};
    TestCtrl items{"item", &log};
};

// Children go from last to first, and what lies below a record goes before the record itself: P2
// before P1, and in P2 item3, image3, item2, image2, then the panel. The layout is not among the
// reports, because the last argument is false.
TEST_F(CascadeTest, RemovingALayoutWithChildrenRemovesEveryDescendantFromItsBackend)
{
    ModelWatch watch(panels.configModel());
    ModelWatch statusWatch(panels.statusModel());
    layouts.remove(QStringLiteral("L"), true, false);
    // Result lines stand between the removals in the log, so only lines beginning with "remove"
    // are kept for the comparison of order.
    const Strings removals = [&] {
        Strings only;
        std::copy_if(log.begin(), log.end(), std::back_inserter(only),
                     [](const std::string& line) { return line.rfind("remove", 0) == 0; });
        return only;
    }();
    EXPECT_EQ(removals,
              (Strings{"remove item item3", "remove image image3", "remove item item2", "remove image image2",
                       "remove panel panel2", "remove item item1", "remove image image1", "remove panel panel1"}));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("result", 0) == 0; }), 8);
    EXPECT_EQ(layouts.uids(), Strings{"L2"});
    // Q belongs to L2 and has to survive, in the record model as well as in the status model.
    EXPECT_EQ(panels.uids(), Strings{"Q"});
    EXPECT_EQ(panels.uids(true), Strings{"Q"});
    EXPECT_TRUE(images.uids().empty());
    EXPECT_TRUE(items.uids().empty());
    EXPECT_TRUE(sink->contains("debug", "panel: Remove - Ok"));
}

TEST_F(CascadeTest, RemovingWithoutChildrenLeavesThemAndFromBackendTellsIt)
{
    // Here the layout itself is reported and the children are not visited, so P1 and P2 stay in
    // their model with a parent uid that no longer has a record.
    layouts.remove(QStringLiteral("L"), false, true);
    EXPECT_EQ(log, (Strings{"remove layout layout", "result L 0"}));
    EXPECT_EQ(layouts.uids(), Strings{"L2"});
    EXPECT_EQ(panels.uids().size(), 3u);
    EXPECT_EQ(items.uids().size(), 3u);
    // An unknown uid changes nothing.
    layouts.remove(QStringLiteral("none"), true, true);
    EXPECT_EQ(layouts.uids(), Strings{"L2"});
    EXPECT_EQ(log.size(), 2u);
}

// Images are copied in row order, each with its items. So item2's copy comes before item3's,
// although M3 stands before M2 in the item model.
TEST_F(CascadeTest, CopyingAPanelCopiesItsImagesAndTheirItems)
{
    panels.copy(QStringLiteral("P2"), QString(), true);
    const auto copy = panels.items(false).back();
    EXPECT_EQ(copy->name.value, "panel2_copy");
    EXPECT_EQ(copy->parentUid.value, "L");
    const auto imageCopies = images.childIndexes(QString::fromStdString(copy->uid.value), false);
    ASSERT_EQ(imageCopies.size(), 2);
    EXPECT_EQ(images.names(), (Strings{"image1", "image2", "image3", "image2_copy", "image3_copy"}));
    EXPECT_EQ(items.names(), (Strings{"item1", "item3", "item2", "item2_copy", "item3_copy"}));
    // Rows 3 and 4 are the copies in both models. Each copied item must point to the copied image,
    // not to the I2 or I3 it came from.
    EXPECT_EQ(items.items(false)[3]->parentUid.value, images.uids()[3]);
    EXPECT_EQ(items.items(false)[4]->parentUid.value, images.uids()[4]);
    // Copies are not reported.
    EXPECT_TRUE(log.empty());
}

// Statuses are matched by uid, not by row: "c" moves from row 2 to 1 and "a" from 0 to 3, each
// with its old status object. "b" disappears, while "n1" and "n2" get status rows of their own.
TEST_F(BaseConfigCtrlTest, SetConfigsKeepsTheStatusObjectsOfRecordsThatStay)
{
    TestCtrl ctrl("node", true);
    ModelWatch watch(ctrl.configModel());
    ModelWatch statusWatch(ctrl.statusModel());
    ctrl.put("a", "", "a");
    ctrl.put("b", "", "b");
    ctrl.put("c", "", "c");
    const auto statusA = ctrl.find(QStringLiteral("a"), true);
    const auto statusC = ctrl.find(QStringLiteral("c"), true);
    std::vector<QBaseConfigCtrl::Record> records;
    for (const char* uid : {"n1", "c", "n2", "a"}) {
        auto record = std::make_shared<TestNode>("node");
        record->uid.value = uid;
        records.push_back(record);
    }
    ctrl.setConfigs(records);
    EXPECT_EQ(ctrl.uids(), (Strings{"n1", "c", "n2", "a"}));
    EXPECT_EQ(ctrl.uids(true), (Strings{"n1", "c", "n2", "a"}));
    EXPECT_EQ(ctrl.items(true)[1], statusC);
    EXPECT_EQ(ctrl.items(true)[3], statusA);
    // Compares pointers: unlike update, setConfigs puts the given record objects themselves into
    // the model.
    EXPECT_EQ(ctrl.items(false), records);

    ctrl.clear();
    EXPECT_EQ(ctrl.configModel()->rowCount(), 0);
    EXPECT_EQ(ctrl.statusModel()->rowCount(), 0);
}

}  // namespace
