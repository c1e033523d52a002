// The POS page's table of links and the pump dialog: one row per link or the hint row over all columns,
// refreshing off while the dialog is open, read-only double clicks, and how the dialog ends.
#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_over_view.h"

#include "client/setup/pos/pump_models.h"
#include "tests/widgets/widgets_test_support.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PumpDeviceModel overviewDome(int id, const char* name, int preset1, int grab, int preset2, int toPreset2, int toHome)
{
    PumpDeviceModel d;
    d.deviceId = id;
    d.deviceName = name;
    d.preset1 = preset1;
    d.grabImageTime = grab;
    d.preset2 = preset2;
    d.timeToPreset2 = toPreset2;
    d.timeToHomePreset = toHome;
    return d;
}

std::vector<std::string> rowTexts(const QTableWidget* table, int row)
{
    std::vector<std::string> texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(row, c);
        texts.push_back(item != nullptr ? item->text().toStdString() : "-");
    }
    return texts;
}

class PumpOverViewTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    QTableWidget* table() { return view.findChild<QTableWidget*>("twPump"); }

    PumpOverView view;
};

TEST_F(PumpOverViewTest, WithoutLinksOnlyTheHintRowSpansAllColumns)
{
    for (bool withPumps : {false, true}) {
        PumpsModel pumps;
        if (withPumps) {
            pumps.pumps.push_back({0, 4, {}});
        }
        view.update(&pumps);
        ASSERT_EQ(table()->rowCount(), 1) << withPumps;
        EXPECT_EQ(table()->columnSpan(0, 0), 7);
        EXPECT_EQ(table()->item(0, 0)->text(),
                  "There are 0 POS Settings configured yet! Click here to add POS Settings.");
        EXPECT_EQ(table()->item(0, 0)->textAlignment(), Qt::AlignCenter);
        table()->setCurrentCell(0, 0);
        EXPECT_EQ(view.getSelectedPumpId(), 0);
        EXPECT_EQ(view.getSelectedDeviceId(), -1);
    }
}

TEST_F(PumpOverViewTest, OneRowPerLinkWithThePumpOnEachOfItsRows)
{
    PumpsModel pumps;
    pumps.pumps.push_back({7, 2, {}});
    pumps.pumps.push_back({8, 5, {}});
    pumps.pumps[0].devices.devices = {overviewDome(30, "Süd", 3, 2, 4, 5, 10), overviewDome(31, "Nord", 1, 2, 2, 2, 2)};
    pumps.pumps[1].devices.devices = {overviewDome(32, "Shop", 6, 1, 7, 3, 9)};
    view.update(&pumps);
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(table()->columnSpan(0, 0), 1);
    EXPECT_EQ(rowTexts(table(), 0), (std::vector<std::string>{"2", "Süd", "Preset 3", "2", "Preset 4", "5", "10"}));
    EXPECT_EQ(rowTexts(table(), 1)[0], "2");
    EXPECT_EQ(rowTexts(table(), 2)[0], "5");
    EXPECT_EQ(view.getSelectedPumpId(), -1);
    EXPECT_EQ(view.getSelectedDeviceId(), -1);
    table()->setCurrentCell(1, 3);
    EXPECT_EQ(view.getSelectedPumpId(), 7);
    EXPECT_EQ(view.getSelectedDeviceId(), 31);
    // The columns are named above the rows; the row numbers are not shown.
    EXPECT_FALSE(table()->horizontalHeader()->isHidden());
    EXPECT_TRUE(table()->verticalHeader()->isHidden());
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), "LPR preset");
}

TEST_F(PumpOverViewTest, WhileRefreshingIsOffModelChangesAreIgnored)
{
    PumpsModel pumps;
    pumps.pumps.push_back({0, 1, {}});
    pumps.pumps[0].devices.devices = {overviewDome(1, "A", 1, 2, 2, 2, 2)};
    view.update(&pumps);
    view.setRefreshEnabled(false);
    PumpsModel none;
    view.update(&none);
    EXPECT_EQ(rowTexts(table(), 0)[1], "A");
    view.setRefreshEnabled(true);
    view.update(&none);
    EXPECT_EQ(table()->columnSpan(0, 0), 7);
}

TEST_F(PumpOverViewTest, ADoubleClickAsksForTheDialogUnlessReadOnly)
{
    view.resize(1070, 422);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PumpsModel none;
    view.update(&none);
    int asked = 0;
    view.onDoubleClicked = [&] { ++asked; };
    const QPoint hint = table()->visualItemRect(table()->item(0, 0)).center();
    view.setReadOnly(true);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, hint);
    EXPECT_EQ(asked, 0);
    view.setReadOnly(false);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, hint);
    EXPECT_EQ(asked, 1);
}

TEST(PumpDialog, CloseEndsWithTrueAndEscapeWithFalse)
{
    widgets_test::app();
    TfoAddPumpSettingsDlg dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowTitle(), "Add POS settings");
    EXPECT_EQ(dialog.minimumSize(), QSize(1160, 675));
    ASSERT_NE(dialog.pumpListLayout(), nullptr);
    ASSERT_NE(dialog.detailViewLayout(), nullptr);
    // Posted before the modal loop starts; each runs once the dialog is up.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("btClose")->click(); });
    EXPECT_TRUE(dialog.execute());
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(dialog.execute());
}

}  // namespace
