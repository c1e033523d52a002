/*
 * Drives a MacrosAbstractListModel of three macros, two of them with the same name, through Qt's
 * model interface and through its own lookups by row, id, name and uid. A QAbstractItemModelTester
 * is attached before setMacros fills the rows, so filling and later changes are checked against
 * Qt's model rules, and a breach ends the run. Edits arrive through setData or updateMacro and
 * find their row by uid. The fixture collects the names reported to rowChanged, while a spy counts
 * dataChanged.
 */
#include "client/macros/models/macros_list_model.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/recording_log_sink.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Sets just the id and the name. The uid is the one a new MacroModel starts with, and the tests
// rely on it to differ from macro to macro.
MacroModel listMacro(int id, const std::string& name)
{
    MacroModel macro;
    macro.id = id;
    macro.name = name;
    return macro;
}

class MacrosListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        tester =
            std::make_unique<QAbstractItemModelTester>(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.rowChanged = [this](MacroModel& macro) { changed.push_back(macro.name); };
        // The two macros named Gate, in rows 0 and 2, let the tests tell a match by name from a
        // match by uid.
        list.setMacros({listMacro(1, "Gate"), listMacro(2, "Hall"), listMacro(3, "Gate")});
    }

    MacrosAbstractListModel list;
    // Declared after list, so the tester is destroyed before the model it watches.
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<std::string> changed;
};

}  // namespace

TEST_F(MacrosListModelTest, RowsHandOutTheMacroAndItsName)
{
    ASSERT_EQ(list.rowCount(), 3);
    // Column 0 hands out the whole macro as a QVariant even for DisplayRole; the plain name is in
    // column 1.
    const QVariant whole = list.data(list.index(1, 0), Qt::DisplayRole);
    ASSERT_TRUE(whole.canConvert<MacroModel>());
    EXPECT_EQ(whole.value<MacroModel>().name, "Hall");
    EXPECT_EQ(whole.value<MacroModel>().uid, list.macros[1].uid);
    // Column 1 is reachable although one-column views never ask for it.
    const QModelIndex nameIndex = list.index(1, 1);
    ASSERT_TRUE(nameIndex.isValid());
    EXPECT_EQ(list.data(nameIndex, Qt::EditRole).toString(), "Hall");
    EXPECT_FALSE(list.data(nameIndex, Qt::ToolTipRole).isValid());
    // Row 3 is one past the last of three rows, so index gives an invalid index, as it does for
    // -1.
    EXPECT_FALSE(list.index(3, 0).isValid());
    EXPECT_FALSE(list.index(-1, 0).isValid());
    EXPECT_TRUE(list.flags(list.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(list.flags(list.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(list.flags(QModelIndex()).testFlag(Qt::ItemIsEditable));
}

TEST_F(MacrosListModelTest, AnEmptySetMacrosKeepsTheRows)
{
    // An empty vector is ignored and doesn't empty the model; clear does that, and it leaves the
    // rowChanged callback in place.
    list.setMacros({});
    EXPECT_EQ(list.rowCount(), 3);
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(static_cast<bool>(list.rowChanged));
    list.addMacro(listMacro(7, "Lobby"));
    EXPECT_EQ(list.rowOfName("Lobby"), 0);
}

TEST_F(MacrosListModelTest, SetDataStoresByUidAndReportsTheChange)
{
    QSignalSpy spy(&list, &QAbstractItemModel::dataChanged);
    // A copy keeps its uid, so the edit lands in row 2 although the index passed below names row
    // 0.
    MacroModel edited = list.macros[2];
    edited.active = false;
    // Stored by uid, whatever row the index names.
    EXPECT_TRUE(list.setData(list.index(0, 0), QVariant::fromValue(edited), Qt::EditRole));
    EXPECT_FALSE(list.macros[2].active);
    EXPECT_TRUE(list.macros[0].active);
    EXPECT_THAT(changed, ::testing::ElementsAre("Gate"));
    EXPECT_EQ(spy.count(), 2);  // the stored row, then the index

    spy.clear();
    // EditRole with a valid index is required: DisplayRole or an invalid index stores nothing and
    // reports nothing.
    EXPECT_FALSE(list.setData(list.index(0, 0), QVariant::fromValue(edited), Qt::DisplayRole));
    EXPECT_FALSE(list.setData(QModelIndex(), QVariant::fromValue(edited), Qt::EditRole));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(changed.size(), 1U);
}

TEST_F(MacrosListModelTest, SetDataWithAnUnknownUidStoresNothingAndReportsFalse)
{
    QSignalSpy spy(&list, &QAbstractItemModel::dataChanged);
    const MacroModel stranger = listMacro(9, "Stranger");
    // A valid index isn't enough: with no row of that uid, row 0 stays as it is and setData
    // doesn't add the macro.
    EXPECT_FALSE(list.setData(list.index(0, 0), QVariant::fromValue(stranger), Qt::EditRole));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(list.rowOfName("Stranger"), -1);
}

TEST_F(MacrosListModelTest, LookupsTakeTheFirstOfEqualNames)
{
    // Names are compared with case and searched from the top, so "Gate" is row 0 and never row 2,
    // while "gate" finds nothing.
    EXPECT_EQ(list.rowOfName("Gate"), 0);
    EXPECT_EQ(list.rowOfName("gate"), -1);
    EXPECT_EQ(list.uidOfName("Gate").toStdString(), list.macros[0].uidText());
    EXPECT_TRUE(list.uidOfName("None").isEmpty());
    MacroModel out;
    ASSERT_TRUE(list.getMacroByName("Gate", out));
    EXPECT_EQ(out.id, 1);
    ASSERT_TRUE(list.getMacroById(3, out));
    EXPECT_EQ(out.uid, list.macros[2].uid);
    const QString uid = QString::fromStdString(list.macros[1].uidText());
    EXPECT_EQ(list.rowOfUid(uid), 1);
    EXPECT_EQ(list.rowOfUuid(list.macros[1].uid), 1);
    ASSERT_TRUE(list.getMacroByUid(uid, out));
    EXPECT_EQ(out.name, "Hall");
    ASSERT_TRUE(list.getMacro(2, out));
    EXPECT_EQ(out.id, 3);
}

TEST_F(MacrosListModelTest, FailedLookupsLogTheirDebugLinesAndLeaveTheOutput)
{
    vexor::test::ScopedLogCapture log;
    // Filled beforehand so that a failed lookup that wrote to its output would show.
    MacroModel out = listMacro(42, "Kept");
    EXPECT_FALSE(list.getMacro(-1, out));
    EXPECT_FALSE(list.getMacro(3, out));
    EXPECT_FALSE(list.getMacroById(8, out));
    EXPECT_FALSE(list.getMacroByName("Nobody", out));
    EXPECT_FALSE(list.getMacroByUid("AAAAAAAAAAAAAAAAAAAAAA==", out));
    EXPECT_EQ(out.id, 42);
    EXPECT_EQ(out.name, "Kept");
    std::vector<std::string> texts;
    for (const auto& line : log.sink().lines()) {
        // Other kinds of log line are left out, so only the debug texts have to match, in the
        // order of the calls.
        if (line.kind == "debug") {
            texts.push_back(line.text);
        }
    }
    EXPECT_THAT(texts,
                ::testing::ElementsAre("MacroAbstractListModel::getMacro couldn't get a MacroModel for row number -1",
                                       "MacroAbstractListModel::getMacro couldn't get a MacroModel for row number 3",
                                       "getMacro Couldn't get a MacroModel for id 8",
                                       "getMacro Couldn't get a MacroModel for name Nobody",
                                       "getMacro Couldn't get a MacroModel for uid AAAAAAAAAAAAAAAAAAAAAA=="));
}

TEST_F(MacrosListModelTest, UpdateAndRemoveMatchByUid)
{
    QSignalSpy spy(&list, &QAbstractItemModel::dataChanged);
    MacroModel renamed = list.macros[1];
    renamed.name = "Hall 2";
    // The changed name doesn't matter, since the uid still leads to row 1. An unknown uid changes
    // nothing and emits no signal.
    list.updateMacro(renamed);
    EXPECT_EQ(list.macros[1].name, "Hall 2");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toModelIndex().row(), 1);
    list.updateMacro(listMacro(5, "Unknown"));
    EXPECT_EQ(spy.count(), 1);

    EXPECT_EQ(list.removeMacro(listMacro(5, "Unknown").uid), -1);
    // Returns the row that the macro had, or -1 for an unknown uid. The rows below move up, so id
    // 3 goes from row 2 to row 1.
    EXPECT_EQ(list.removeMacro(renamed.uid), 1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowOfName("Gate"), 0);
    EXPECT_EQ(list.macros[1].id, 3);
}
