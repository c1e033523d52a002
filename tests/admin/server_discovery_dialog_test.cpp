// The server discovery dialog offscreen: the count texts, rows that may not be checked (listed already, an
// unsupported or empty version, shown in red), select-all, the "Add" button, arrival order while searching
// and the header's order after, equal columns, the controller feeding it and adding what was checked, and
// the form's contract.
#include "client/admin/servers/server_discovery_dialog.h"

#include "client/admin/servers/ctrl_servers.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/discovery/device_description.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/admin_test_app.h"
#include "ui_server_discovery_dialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSizeGrip>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

vms_common::kova_core::TDeviceDescription sdServer(const std::string& name, const std::string& address,
                                                   const std::string& version)
{
    vms_common::kova_core::TDeviceDescription description(name, address);
    description.type = "Vexor Server";
    description.version = version;
    return description;
}

class SdDialog : public ::testing::Test {
protected:
    SdDialog()
    {
        adminTestApp();
        dialog = std::make_unique<TfoServerList>();
        dialog->init();
        dialog->isAddressAcceptable = [](const std::string& address) { return address != "10.0.0.9"; };
    }
    Ui::foServerList& form() { return *dialog->form(); }
    QTableWidget& table() { return *form().lvServerList; }
    std::vector<bool> checked()
    {
        std::vector<bool> states;
        for (int row = 0; row < table().rowCount(); ++row) {
            states.push_back(table().item(row, 0)->checkState() == Qt::Checked);
        }
        return states;
    }
    void fill()
    {
        dialog->startSearch();
        dialog->addServer(sdServer("Yard", "10.0.0.5", "2.7.3"));
        dialog->addServer(sdServer("Listed", "10.0.0.9", "2.7.1"));
        dialog->addServer(sdServer("Newer", "10.0.0.6", "2.8"));
        dialog->addServer(sdServer("Unknown", "10.0.0.7", ""));
        dialog->addServer(sdServer("Gate", "10.0.0.8", "2.7"));
        dialog->setSearching(false);
    }

    std::unique_ptr<TfoServerList> dialog;
};

TEST_F(SdDialog, TheCountSaysHowManyServersAnswered)
{
    const std::vector<std::pair<int, QString>> cases = {{0, "0 Results"}, {1, "1 Result"}, {12, "12 Results"}};
    for (const auto& [count, text] : cases) {
        dialog->startSearch();
        EXPECT_TRUE(form().laServerCount->isHidden());
        EXPECT_FALSE(form().laSearching->isHidden());
        EXPECT_FALSE(form().btFind->isEnabled());
        EXPECT_FALSE(form().cxSelectAll->isEnabled());
        for (int i = 0; i < count; ++i) {
            dialog->addServer(sdServer("S" + std::to_string(i), "10.0.1." + std::to_string(i + 1), "2.7"));
        }
        dialog->setSearching(false);
        EXPECT_EQ(form().laServerCount->text(), text);
        EXPECT_FALSE(form().laServerCount->isHidden());
        EXPECT_TRUE(form().laSearching->isHidden());
        EXPECT_TRUE(form().btFind->isEnabled());
        EXPECT_FALSE(form().btOk->isEnabled());
    }
}

TEST_F(SdDialog, OnlyAcceptableCompatibleRowsCanBeCheckedAndAddFollowsTheChecks)
{
    fill();
    // Sorted by the header's column after the search: names in order.
    ASSERT_EQ(table().rowCount(), 5);
    table().sortItems(0);
    std::vector<std::string> names;
    std::vector<bool> enabled;
    for (int row = 0; row < table().rowCount(); ++row) {
        names.push_back(table().item(row, 0)->text().toStdString());
        enabled.push_back((table().item(row, 0)->flags() & Qt::ItemIsEnabled) != 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Listed", "Newer", "Unknown", "Yard"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(table().item(2, 3)->foreground().color(), QColor(Qt::red)) << "2.8 in red";
    EXPECT_EQ(table().item(3, 3)->foreground().color(), QColor(Qt::red)) << "an empty version is unsupported";
    EXPECT_NE(table().item(0, 3)->foreground().color(), QColor(Qt::red));

    form().cxSelectAll->click();
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, false, true}));
    EXPECT_TRUE(form().btOk->isEnabled());
    EXPECT_EQ(dialog->selectedAddresses(), (std::vector<std::string>{"10.0.0.8", "10.0.0.5"}));

    // Any change of a refused row's check state is put back.
    table().item(1, 0)->setCheckState(Qt::Checked);
    table().item(2, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, false, true}));

    table().item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(form().btOk->isEnabled());
    table().item(4, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(form().btOk->isEnabled()) << "the last checked row off";
    table().item(4, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form().btOk->isEnabled());

    form().cxSelectAll->click();
    EXPECT_EQ(checked(), std::vector<bool>(5, false));
}

TEST_F(SdDialog, RowsKeepTheirArrivalOrderWhileSearching)
{
    dialog->startSearch();
    table().horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    for (const char* name : {"Zulu", "Alpha", "Mike"}) {
        dialog->addServer(sdServer(name, std::string("10.0.2.") + std::to_string(name[0] % 50), "2.7"));
        EXPECT_EQ(table().item(table().rowCount() - 1, 0)->text(), name) << "the row just inserted is the last";
    }
    dialog->setSearching(false);
    EXPECT_EQ(table().item(0, 0)->text(), "Alpha") << "sorted by the indicated column when the search ends";
    EXPECT_EQ(table().item(2, 0)->text(), "Zulu");
}

TEST_F(SdDialog, ColumnsStayEquallyWide)
{
    fill();
    dialog->show();
    for (int width : {575, 900}) {
        dialog->resize(width, 475);
        QCoreApplication::processEvents();
        const int column = table().width() / 4;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(table().columnWidth(i), column) << width;
        }
    }
    dialog->hide();
}

TEST(SdController, TheDiscoveryFillsTheDialogAndAddAddsTheCheckedServers)
{
    adminTestApp();
    CtrlServers servers(1);
    servers.resolveAddress = [](const std::string& name) { return name; };
    int discoveries = 0;
    servers.startDiscovery = [&discoveries] { ++discoveries; };
    servers.init();
    servers.sessions().loadServerList("[10.0.0.9]\r\nid=a\r\n\r\n");
    TfoServerList& dialog = *servers.screens().discoveryDialog();
    EXPECT_NE(dialog.windowFlags() & Qt::FramelessWindowHint, 0);
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    bool accepted = false;
    QTimer::singleShot(0, &dialog, [&] {
        CtrlServers::DeviceDescriptions found(true);
        found.Add(new vms_common::kova_core::TDeviceDescription(sdServer("Yard", "10.0.0.5", "2.7.1")));
        found.Add(new vms_common::kova_core::TDeviceDescription(sdServer("Listed", "10.0.0.9", "2.7.1")));
        found.Add(new vms_common::kova_core::TDeviceDescription(sdServer("Gate", "10.0.0.8", "2.7")));
        servers.screens().discoveryFinished(found);
        dialog.form()->cxSelectAll->click();
        accepted = dialog.checkedCount() == 2;
        dialog.form()->btOk->click();
    });
    servers.actions().findServers();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(discoveries, 1);
    std::vector<std::string> hosts;
    {
        kova::TReadLocker reader(*servers.serverList()->lock);
        for (vms_common::kova_core_client::TKovaServer* server : *servers.serverList()) {
            hosts.push_back(server->Host());
        }
    }
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, (std::vector<std::string>{"10.0.0.5", "10.0.0.8", "10.0.0.9"}));
    ASSERT_NE(servers.model().selectedServer(), nullptr);
    // "Find" clears the results and asks the controller to search again.
    dialog.form()->btFind->setEnabled(true);
    dialog.form()->btFind->click();
    EXPECT_EQ(discoveries, 2);
    EXPECT_EQ(dialog.form()->lvServerList->rowCount(), 0);
}

TEST(ServerPageForms, TheDiscoveryDialogHoldsItsNamedWidgets)
{
    adminTestApp();
    TfoServerList dialog;
    EXPECT_EQ(dialog.objectName(), "foServerList");
    EXPECT_EQ(dialog.size(), QSize(575, 475));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 400));
    Ui::foServerList& form = *dialog.form();
    EXPECT_EQ(form.laTitleBar->text(), "Find servers");
    EXPECT_EQ(form.cxSelectAll->text(), "Select all");
    EXPECT_EQ(form.lvServerList->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(form.lvServerList->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(form.lvServerList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(form.lvServerList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.laServerCount->palette().color(QPalette::Active, QPalette::WindowText), QColor("#c2cd23"));
    EXPECT_EQ(form.laSearching->text(), "Searching...");
    EXPECT_EQ(form.btFind->text(), "Find");
    EXPECT_EQ(form.btOk->text(), "Add");
    EXPECT_EQ(form.btCancel->text(), "Cancel");
    EXPECT_EQ(form.btOk->maximumSize(), QSize(75, 25));
    EXPECT_EQ(form.paButtons->maximumHeight(), 39);
    EXPECT_EQ(form.paResize->maximumWidth(), 16);
    dialog.init();
    ASSERT_EQ(form.lvServerList->columnCount(), 4);
    const QStringList headers = {"Server Name", "IP address", "Type", "Version"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.lvServerList->horizontalHeaderItem(i)->text(), headers[i]);
    }
    EXPECT_FALSE(form.btOk->isEnabled());
    EXPECT_FALSE(form.btFind->isEnabled());
    EXPECT_NE(form.paResize->findChild<QSizeGrip*>(), nullptr);
}

}  // namespace
