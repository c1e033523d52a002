// The dialog of stations found on the local network, offscreen: the rows of both modes, stations that
// already are monitors shown disabled and never handed back (also not by "Select All"), the result count
// and the searching state.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/find_remote_tovan_view.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vms_common::kova_core::TDeviceDescription;
using vms_common::kova_core::TDeviceDescriptionList;

namespace {

class MonitorsSetupFindTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        dialog.init();
        dialog.setModel(&model);
        auto* hall = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        hall->setTag("h");
        hall->setType(ILayoutMonitorView::kRemoteClient);
        hall->setName("Hall");
        hall->setAddress("10.0.0.7");
        // Goes in after setModel(), so the disabled rows expected below cannot come from a
        // snapshot of the monitors taken there.
        model.monitors.Add(hall);
    }
    // Runs while all members still exist, so the dialog lets go of the model before either is
    // destroyed.
    void TearDown() override { dialog.setModel(nullptr); }

    // Returns the stored station so that a test can fill in further fields before showResults().
    TDeviceDescription* station(const std::string& name, const std::string& address)
    {
        auto* found = new TDeviceDescription(name, address);
        found->setType("Vexor Client");
        stations.Add(found);
        return found;
    }
    std::vector<std::string> checkedNames()
    {
        std::vector<std::string> names;
        for (TDeviceDescription* found : dialog.checkedStations()) {
            names.push_back(found->getName() + "@" + found->getIpAddress());
        }
        return names;
    }
    QTableWidget* table() { return dialog.form()->lvDeviceList; }
    // The row must exist: item() gives null for a row outside the table, and this dereferences it.
    bool rowEnabled(int row) { return (table()->item(row, 0)->flags() & Qt::ItemIsEnabled) != 0; }

    // Declared before the dialog and therefore destroyed after it.
    MonitorsModel model;
    FindRemoteTovanView dialog;
    TDeviceDescriptionList stations{true};
};

}  // namespace

TEST_F(MonitorsSetupFindTest, AConfiguredClientIsDisabledAndSelectAllSkipsIt)
{
    dialog.prepare(false);
    EXPECT_FALSE(dialog.form()->btFind->isEnabled());
    // The dialog is not shown yet, so isVisible() would be false for every child; isVisibleTo()
    // tells whether the child would show along with the dialog.
    EXPECT_FALSE(dialog.form()->laDeviceCount->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.form()->paSearching->isVisibleTo(&dialog));
    station("Hall", "10.0.0.7");  // already a monitor
    station("Other", "10.0.0.7");  // same address, another monitor of that client
    station("Lobby", "10.0.0.8");
    dialog.showResults(stations);
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(table()->columnCount(), 3);
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), "Monitor");
    EXPECT_EQ(dialog.form()->laTitleBar->text(), "Find Vexor Clients");
    // For clients, name and address must both match a monitor: row 0 matches Hall in both, row 1
    // only in the address and stays selectable.
    EXPECT_FALSE(rowEnabled(0));
    EXPECT_TRUE(rowEnabled(1));
    EXPECT_EQ(table()->item(1, 1)->text(), "Vexor Client");
    // The count includes the disabled row.
    EXPECT_EQ(dialog.form()->laDeviceCount->text(), "3 Results");
    EXPECT_TRUE(dialog.form()->btFind->isEnabled());
    EXPECT_FALSE(dialog.form()->btOk->isEnabled());

    QTest::mouseClick(dialog.form()->cxSelectAll, Qt::LeftButton);
    // Stops here if the click missed the box, since the checks after it would then say nothing
    // about "Select All".
    ASSERT_TRUE(dialog.form()->cxSelectAll->isChecked());
    EXPECT_EQ(table()->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialog.form()->btOk->isEnabled());
    // A disabled row checked anyway is still not handed back.
    table()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(checkedNames(), (std::vector<std::string>{"Other@10.0.0.7", "Lobby@10.0.0.8"}));

    std::vector<std::string> saved;
    dialog.onSaveClients = [&](TDeviceDescriptionList& checked) {
        for (TDeviceDescription* found : checked) {
            saved.push_back(found->getName());
        }
    };
    // open() returns at once, unlike exec(), so the click on OK can follow in the same thread.
    // That click runs onSaveClients before mouseClick() returns.
    dialog.open();
    QTest::mouseClick(dialog.form()->btOk, Qt::LeftButton);
    EXPECT_EQ(saved, (std::vector<std::string>{"Other", "Lobby"}));
    EXPECT_EQ(dialog.result(), 1);
}

TEST_F(MonitorsSetupFindTest, DecodersShowTheirMacDeviceClassAndServers)
{
    dialog.prepare(true);
    // The name differs from "Hall" on purpose, so that only the address can make this row known.
    TDeviceDescription* known = station("Another name", "10.0.0.7");  // a monitor has this address
    known->setMacAddress("00-1a-2b-3c-4d-5e");
    known->kind = TDeviceDescription::kindDecoder;
    TDeviceDescription* other = station("Decoder B", "10.0.0.9");
    // A kind without a device class text: its cell in column 2 stays empty instead of showing a
    // number.
    other->kind = 5;
    other->setDeviceBrand("Pelmar");
    other->setType("PD-4");
    // The Server column joins the children's addresses in the order they were added and leaves out
    // their names.
    other->addChild(TDeviceDescription("s1", "10.1.0.1"));
    other->addChild(TDeviceDescription("s2", "10.1.0.2"));
    dialog.showResults(stations);
    EXPECT_EQ(dialog.form()->laTitleBar->text(), "Find Vexor Decoders");
    ASSERT_EQ(table()->columnCount(), 6);
    const QStringList headers = {"Ip Address", "Mac Address", "Device Type", "Type", "Product", "Server"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(table()->horizontalHeaderItem(column)->text(), headers.at(column));
    }
    EXPECT_EQ(table()->item(0, 1)->text(), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(table()->item(0, 2)->text(), "Decoder");
    EXPECT_EQ(table()->item(1, 2)->text(), "");
    EXPECT_EQ(table()->item(1, 3)->text(), "Pelmar");
    EXPECT_EQ(table()->item(1, 4)->text(), "PD-4");
    EXPECT_EQ(table()->item(1, 5)->text(), "10.1.0.1, 10.1.0.2");
    // Whatever its name: the address alone makes a decoder known.
    EXPECT_FALSE(rowEnabled(0));
    EXPECT_TRUE(rowEnabled(1));
    EXPECT_EQ(dialog.form()->laDeviceCount->text(), "2 Results");
}

TEST_F(MonitorsSetupFindTest, TheCountReadsOneResultAndFindSearchesTheModeAgain)
{
    int clientSearches = 0;
    int decoderSearches = 0;
    dialog.onSearchClients = [&] { ++clientSearches; };
    dialog.onSearchDecoders = [&] { ++decoderSearches; };
    for (int count : {0, 1, 2}) {
        // Without this the stations of earlier rounds would add up, and the last round would show
        // 3 instead of 2.
        stations.Clear();
        for (int i = 0; i < count; ++i) {
            station("S" + std::to_string(i), "10.2.0." + std::to_string(i));
        }
        dialog.prepare(false);
        dialog.showResults(stations);
        // Only a count of 1 takes the singular; an empty search reads "0 Results".
        EXPECT_EQ(dialog.form()->laDeviceCount->text().toStdString(),
                  count == 1 ? std::string("1 Result") : std::to_string(count) + " Results");
    }
    // The loop left the dialog in client mode, so this starts a client search: the old rows go and
    // the button is disabled until the search ends.
    QTest::mouseClick(dialog.form()->btFind, Qt::LeftButton);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_FALSE(dialog.form()->btFind->isEnabled());
    dialog.setMode(true);
    // Ends the search by hand, as no results come in here; a click on the still disabled button
    // would do nothing.
    dialog.setSearching(false);
    QTest::mouseClick(dialog.form()->btFind, Qt::LeftButton);
    // One each, although prepare() ran three times above: prepare() itself does not start a search
    // through these callbacks.
    EXPECT_EQ(clientSearches, 1);
    EXPECT_EQ(decoderSearches, 1);
    EXPECT_EQ(foundStationMacText("aa-bb"), "AA:BB");
    EXPECT_EQ(foundStationKindText(3), "I/O Device");
}
